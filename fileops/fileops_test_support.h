// Scenario set-up of the Move menu's tests: real folders as drives C:, D:
// and E:, the headless console, and the key scripts that choose in the file
// selector.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/config.h"
#include "fileops/file_transfer.h"
#include "fileops/moves_across_for_test.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

// The selector's choices used here: in file mode a drive letter and Enter
// take the first file of that drive's root; in directory mode a letter and
// Enter take the root (a root without subdirectories wants one more key),
// a letter, Tab and Enter its first subdirectory.
inline std::vector<int> rootFile(char drive) { return {drive, key::Enter}; }
inline std::vector<int> rootDir(char drive) { return {drive, key::Enter}; }
inline std::vector<int> bareRootDir(char drive) { return {drive, 'x'}; }
inline std::vector<int> firstSubdir(char drive) { return {drive, key::Tab, key::Enter}; }

// Copy and Move's choice: the one file of D:\ into E:\ (a root without
// subdirectories).
inline void chooseRootFileOfDIntoE(HeadlessConsole& console) { console.keys(rootFile('d')).keys(bareRootDir('e')); }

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

// The lines a window shows, each checked where it is centred.
inline void expectLines(const WindowBox& box, const std::vector<std::pair<int, std::string>>& lines) {
    for (const auto& [row, text] : lines) EXPECT_EQ(box.at(row, text), text) << "row " << row << "\n" << screenDump();
}

// The overwrite question in the progress window: the question in black on
// row 2, `yesNo` on row 3.
inline void expectOverwriteQuestion(const WindowBox& progress, const std::string& name, const std::string& yesNo) {
    const std::string question = "File " + name + " already exists overwrite ?";
    EXPECT_EQ(progress.at(2, question), question);
    EXPECT_EQ(progress.attr(2, question), attrOf(0, 4));
    EXPECT_EQ(progress.at(3, yesNo), yesNo);
}

// Ordinary files of a DOS folder in the order a search reports them.
inline std::vector<std::string> dosFiles(const std::string& pattern) {
    std::vector<std::string> names;
    DosFindData found;
    for (int rc = dosFindFirst(pattern.c_str(), dosattr::Archive, &found); rc == DOS_OK; rc = dosFindNext(&found))
        names.push_back(found.name);
    return names;
}

// A host file's modification time in whole seconds: set, and read back.
inline void setModifiedTime(const std::string& hostPath, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    utimensat(AT_FDCWD, hostPath.c_str(), times, 0);
}
inline time_t modifiedTime(const std::string& hostPath) {
    struct stat info {};
    return stat(hostPath.c_str(), &info) == 0 ? info.st_mtim.tv_sec : -1;
}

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
