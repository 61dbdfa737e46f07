// DFT.DBF: the six blank-separated words that hold every setting, read one
// field at a time from the home directory.
#pragma once

#include <cstddef>
#include <cstdint>

enum ConfigField : int16_t {
    kAdvancedOptionsField = 0,  // "ON" / "OFF"
    kSwapModeField = 1,         // SWAP_DISK, SWAP_XMS, SWAP_EMS, SWAP_EXT, SWAP_ANY
    kCommDirField = 2,          // directory of the communications program
    kCommProgramField = 3,      // full path and name of the communications program
    kDownloadDirField = 4,      // default download directory
    kWorkDirField = 5,          // default work directory
};
constexpr int kConfigFieldCount = 6;
constexpr int kConfigTextBytes = 80;  // every caller's buffer: 79 characters and the zero

// The words of DFT.DBF's bytes as readConfigField hands them out: the first
// kConfigWordSlots words in file order, each cut to 79 characters, separated by
// any whitespace. A NUL byte in what is read makes the file corrupt: it then has
// no words at all, so the start-up checks of fields 0 and 1 refuse it.
constexpr int kConfigWordSlots = 8;
struct ConfigWords {
    char slot[kConfigWordSlots][kConfigTextBytes] = {};
};

// Takes the file's bytes piece by piece, as they are read.
class ConfigParser {
public:
    // False once the last slot's word is complete: nothing after it is kept.
    bool feed(const unsigned char* bytes, size_t size);
    ConfigWords words() const;

private:
    ConfigWords words_;
    int slot_ = 0;
    int length_ = 0;
    bool inWord_ = false;
    bool corrupt_ = false;
};
ConfigWords parseConfigWords(const unsigned char* bytes, size_t size);

// Field 0's value: 0 for "OFF", 1 for "ON", -1 for anything else.
int advancedOptionsOf(const char* text);
// The launcher's swap types for a field 1 keyword, -1 for anything else.
int swapTypesOf(const char* text);

// 0 ("OFF") or 1 ("ON"), set by validateAdvancedField and the Setup screen.
extern int16_t advancedOptions;

// Copies word `field` of DFT.DBF into out (kConfigTextBytes bytes); an empty
// text when the file or the word is missing. Always returns 0.
int readConfigField(int16_t field, char* out);
// 0 when DFT.DBF exists in the home directory; 1 after the "not found" notice.
int checkConfigFile();
// 0 and advancedOptions set when field 0 is "ON" or "OFF", else 1.
int validateAdvancedField();
// 0 with the swap types of field 1 (what initSwapping takes), else 1.
int validateSwapField(int* swapTypes);

// Replaces DFT.DBF in the home directory with the six texts joined by single
// blanks, no line end. The new file appears whole or not at all. 0 on success.
int writeConfigFile(const char* const texts[kConfigFieldCount]);
// The settings the first run starts from: OFF SWAP_DISK C:\ C:\ C:\ C:\FOLDRIX\WORK
extern const char* const kFirstRunDefaults[kConfigFieldCount];
