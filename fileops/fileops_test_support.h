// Scenario set-up of the Move menu's tests: real folders as drives C:, D:
// and E:, the headless console, and the key scripts that choose in the file
// selector.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/testing/test_support.h"

// The selector's choices used here: in file mode a drive letter and Enter
// take the first file of that drive's root; in directory mode a letter and
// Enter take the root (a root without subdirectories wants one more key),
// a letter, Tab and Enter its first subdirectory.
inline std::vector<int> rootFile(char drive) { return {drive, key::Enter}; }
inline std::vector<int> rootDir(char drive) { return {drive, key::Enter}; }
inline std::vector<int> bareRootDir(char drive) { return {drive, 'x'}; }
inline std::vector<int> firstSubdir(char drive) { return {drive, key::Tab, key::Enter}; }

// Where a window (left, top, right) centres a text on its row `row`.
struct WindowBox {
    int left, top, right;
    int column(const std::string& text) const {
        return left + (right - left) / 2 - static_cast<int>(text.size()) / 2;
    }
    // The text as the grid shows it there, to compare with `text`.
    std::string at(int row, const std::string& text) const {
        return screenText(column(text), top + row, static_cast<int>(text.size()));
    }
    uint8_t attr(int row, const std::string& text) const { return attrAt(column(text), top + row); }
};

// A drive's free space as the test sets it: exactly `bytes`.
void setFreeSpaceForTest(uint64_t bytes);
// Back to the real figure.
void useRealFreeSpace();

// Writes of every file the process makes stop at `bytes` (RLIMIT_FSIZE, the
// signal ignored) while in scope: a disk that fills half-way through a copy.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();

private:
    uint64_t previous_;
};

// Names of the host entries of a folder, hidden ones included.
std::vector<std::string> hostEntries(const std::string& folder);

// A file of `size` bytes that are not all alike.
std::string patternBytes(size_t size);

// Rows 1 to 24: row 25 is the hint line, which the main menu writes again
// after every menu.
inline std::vector<Cell> rowsAbove25() { return std::vector<Cell>(screenGrid(), screenGrid() + 24 * kScreenCols); }

// D:\A1234567\...\LONGNAME.TXT, `levels` folders deep; the keys that choose it
// in file mode (Tab to the folders, past ".." below the root, Enter; then the
// file).
inline std::string makeDeepFile(const TempDir& drive, int levels, std::vector<int>* keys) {
    std::string host, dos = "D:";
    *keys = {'d'};
    for (int level = 0; level < levels; ++level) {
        const std::string folder = std::string(1, static_cast<char>('A' + level)) + "1234567";
        host += folder + "/";
        dos += "\\" + folder;
        keys->push_back(key::Tab);
        if (level > 0) keys->push_back(ext(key::Down));
        keys->push_back(key::Enter);
    }
    drive.write(host + "LONGNAME.TXT", "x");
    keys->push_back(key::Enter);
    return dos + "\\LONGNAME.TXT";
}

class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mapDrives("C=" + c.path() + ";D=" + d.path() + ";E=" + e.path());
        c.mkdir("work");
        dosMakeCurrent("C:\\WORK");
        advancedOptions = 0;
    }
    void TearDown() override {
        advancedOptions = 0;
        useRealFreeSpace();
    }

    // Runs an operation; true when its keys ran out while it still waited.
    bool run(int (*operation)(), int* result = nullptr) {
        int rc = -1;
        const bool waiting = runUntilKeysRunOut([&] { rc = operation(); });
        if (result) *result = rc;
        return waiting;
    }

    TempDir c, d, e;
    HeadlessConsole console;
};
