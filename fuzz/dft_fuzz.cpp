// DFT.DBF's bytes through the settings reader. Whichever pieces the bytes
// arrive in, the words are the same; a file that start-up accepts (fields 0
// and 1 valid) gives six settings of at most 79 characters, none holding a
// separator or a NUL, that read back the same once written as the Setup
// screen writes them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config.h"

namespace {

constexpr const char* kSeparators = " \t\n\v\f\r";

void require(bool condition) {
    if (!condition) std::abort();
}

// Nothing hides behind the end of a word's text: no word holds a NUL.
bool holdsOnlyItsText(const char (&slot)[kConfigTextBytes]) {
    const char* end = slot + strnlen(slot, kConfigTextBytes);
    return end < slot + kConfigTextBytes && std::all_of(end, slot + kConfigTextBytes, [](char c) { return c == '\0'; });
}

bool sameWords(const ConfigWords& a, const ConfigWords& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The bytes fed in two pieces, cut where the first byte says.
ConfigWords parsedInTwoPieces(const unsigned char* bytes, size_t size) {
    const size_t cut = size == 0 ? 0 : bytes[0] * size / 256;
    ConfigParser parser;
    if (parser.feed(bytes, cut)) parser.feed(bytes + cut, size - cut);
    return parser.words();
}

bool accepted(const ConfigWords& words) {
    return advancedOptionsOf(words.slot[kAdvancedOptionsField]) >= 0 && swapTypesOf(words.slot[kSwapModeField]) >= 0;
}

// The six fields joined by single blanks, as writeConfigFile writes them.
std::string writtenLine(const ConfigWords& words) {
    std::string line;
    for (int i = 0; i < kConfigFieldCount; ++i) line += std::string(i > 0 ? " " : "") + words.slot[i];
    return line;
}

void checkAcceptedSettings(const ConfigWords& words) {
    for (int i = 0; i < kConfigFieldCount; ++i) {
        const char* text = words.slot[i];
        require(std::strpbrk(text, kSeparators) == nullptr);
    }
    const std::string line = writtenLine(words);
    const ConfigWords again = parseConfigWords(reinterpret_cast<const unsigned char*>(line.data()), line.size());
    for (int i = 0; i < kConfigFieldCount; ++i) require(std::strcmp(again.slot[i], words.slot[i]) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ConfigWords words = parseConfigWords(data, size);
    for (const auto& slot : words.slot) require(holdsOnlyItsText(slot));
    require(sameWords(words, parsedInTwoPieces(data, size)));
    if (accepted(words)) checkAcceptedSettings(words);
    return 0;
}
