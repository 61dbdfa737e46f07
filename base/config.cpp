#include "base/config.h"


#include <cstdio>
#include <cstring>
#include <string>

#include "base/home.h"
#include "dos/committed_file.h"
#include "console/console.h"
#include "dos/dos.h"
#include "toolkit/window.h"

int16_t advancedOptions = 0;

namespace {

constexpr const char* kConfigName = "DFT.DBF";
constexpr int kWordMax = kConfigTextBytes - 1;

// The file is named with the home directory in front: should the change into
// the home directory fail (the folder went away), nothing else stands in for it.
std::string configPath() { return std::string(homeDir) + "\\" + kConfigName; }

// Blank, tab, line end, vertical tab and form feed, whatever the locale.
bool isSeparator(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

ConfigWords readWords(int handle) {
    ConfigParser parser;
    unsigned char buffer[512];
    size_t got = 0;
    bool wantsMore = true;
    while (wantsMore && dosRead(handle, buffer, sizeof buffer, &got) == DOS_OK && got > 0)
        wantsMore = parser.feed(buffer, got);
    return parser.words();
}

void copyText(char* out, const char* text) {
    std::snprintf(out, kConfigTextBytes, "%s", text);
}

void showMissingNotice() {
    fillScreen(' ', 15, 0);
    hideCursor();
    mouseInit();
    mouseDisable();
    Twindow notice;
    notice.define(20, 5, 60, 11, 15, 4, 0, 0);
    notice.openExploding();
    notice.printCentered(3, 15, 4, "FOLDRIX configuration file");
    notice.printCentered(4, 15, 4, "not found running setup.");
    waitTicks(20);
    notice.close();
}

struct SwapMode {
    const char* keyword;
    int swapTypes;
};
constexpr SwapMode kSwapModes[] = {
    {"SWAP_DISK", 0}, {"SWAP_XMS", 1}, {"SWAP_EMS", 2}, {"SWAP_EXT", 4}, {"SWAP_ANY", 255},
};

}  // namespace

// A word longer than a slot keeps its first 79 characters; the rest of it is
// skipped, so later words keep their numbers.
bool ConfigParser::feed(const unsigned char* bytes, size_t size) {
    for (size_t i = 0; i < size && slot_ < kConfigWordSlots; ++i) {
        if (isSeparator(bytes[i])) {
            if (inWord_) {
                ++slot_;
                length_ = 0;
                inWord_ = false;
            }
            continue;
        }
        // A NUL would cut the word short wherever it is used as text.
        if (bytes[i] == '\0') corrupt_ = true;
        inWord_ = true;
        if (length_ < kWordMax) words_.slot[slot_][length_++] = static_cast<char>(bytes[i]);
    }
    return slot_ < kConfigWordSlots;
}

ConfigWords ConfigParser::words() const { return corrupt_ ? ConfigWords{} : words_; }

ConfigWords parseConfigWords(const unsigned char* bytes, size_t size) {
    ConfigParser parser;
    parser.feed(bytes, size);
    return parser.words();
}

int advancedOptionsOf(const char* text) {
    if (std::strcmp(text, "OFF") == 0) return 0;
    if (std::strcmp(text, "ON") == 0) return 1;
    return -1;
}

int swapTypesOf(const char* text) {
    for (const SwapMode& mode : kSwapModes)
        if (std::strcmp(text, mode.keyword) == 0) return mode.swapTypes;
    return -1;
}

int readConfigField(int16_t field, char* out) {
    ConfigWords words;
    {
        HomeDirVisit visit;
        int handle = -1;
        if (dosOpen(configPath().c_str(), DOS_READ, &handle) == DOS_OK) {
            words = readWords(handle);
            dosClose(handle);
        }
    }
    copyText(out, field >= 0 && field < kConfigWordSlots ? words.slot[field] : "");
    return 0;
}

int checkConfigFile() {
    HomeDirVisit visit;
    int handle = -1;
    const int result = dosOpen(configPath().c_str(), DOS_READ, &handle);
    if (result == DOS_OK) {
        dosClose(handle);
        return 0;
    }
    // A file that is there but cannot be read is not missing: the first run
    // must not replace it, and the validation that follows reports it.
    if (result != DOS_FILE_NOT_FOUND && result != DOS_PATH_NOT_FOUND) return 0;
    visit.stayHome();
    showMissingNotice();
    return 1;
}

int validateAdvancedField() {
    char text[kConfigTextBytes];
    readConfigField(kAdvancedOptionsField, text);
    const int value = advancedOptionsOf(text);
    if (value < 0) return 1;
    advancedOptions = static_cast<int16_t>(value);
    return 0;
}

int validateSwapField(int* swapTypes) {
    char text[kConfigTextBytes];
    readConfigField(kSwapModeField, text);
    const int types = swapTypesOf(text);
    if (types < 0) return 1;
    *swapTypes = types;
    return 0;
}

int writeConfigFile(const char* const texts[kConfigFieldCount]) {
    std::string line;
    for (int i = 0; i < kConfigFieldCount; ++i) {
        if (i > 0) line += ' ';
        line += texts[i];
    }
    HomeDirVisit visit;
    // Replaced whole, and on the disk first: a reader never sees half a file.
    CommittedFile file;
    if (file.create(configPath().c_str()) != DOS_OK) return 1;
    if (file.write(line.data(), line.size()) != DOS_OK) return 1;
    return file.commit(true) == DOS_OK ? 0 : 1;
}

const char* const kFirstRunDefaults[kConfigFieldCount] = {"OFF", "SWAP_DISK", "C:\\", "C:\\", "C:\\",
                                                          "C:\\FOLDRIX\\WORK"};
