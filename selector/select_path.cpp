#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "dos/dos.h"
#include "dos/dos_place.h"
#include "selector/selector.h"
#include "selector/selector_screen.h"
#include "toolkit/window.h"

namespace {

constexpr int kNameBytes = 14;  // an 8.3 name and its terminating zero
constexpr int kDirSlots = 300;  // ".." included
constexpr int kFileSlots = 500;  // one spare entry
constexpr int kMaxDirs = kDirSlots;
constexpr int kMaxFiles = kFileSlots - 1;
constexpr int kGroupSize = 12;  // subdirectories shown at a time
constexpr int kPageSize = 48;   // file names on a page: four columns of twelve
constexpr int kHeadingPathColumn = 18;
constexpr int kHeadingPathLast = 50;  // a blank before "Page" at 52
constexpr int kChosenPathColumn = 21;  // directory mode

constexpr char kDriveHint[] =
    "                        Press letter for drive selection                        ";

const char* const kInvalidDriveText[] = {" Invalid drive selection.", " You must press a letter",
                                         "corresponding to the drive", "    you want to use."};
const char* const kPathTooLongText[] = {" Path too long.", " DOS directory paths hold",
                                        " at most 66 characters.", ""};

// What a key loop ends in.
enum class Action { SwitchFocus, ChangeDirectory, Abort, DirectoryChosen, FileChosen };

void copyName(char (&slot)[kNameBytes], const char* name) {
    std::snprintf(slot, sizeof slot, "%s", name);
}

void closeIfOpen(Twindow& window) {
    if (window.isOpen()) window.close();
}

// A whole hint row: the text centred between blanks, 80 characters.
std::string hintRow(const char* text) {
    const std::string body(text);
    const size_t left = (kScreenCols - body.size()) / 2;
    std::string row(left, ' ');
    row += body;
    row.resize(kScreenCols, ' ');
    return row;
}

class Selector {
public:
    Selector(int mode, const char* title, const char* prompt);
    int run(char* result);

private:
    // Drive page
    void openFrame(const char* title, const char* prompt);
    void drawDriveLetters();
    void printDriveLetter(int drive, int foreground, int background);
    int chooseDrive();  // the drive number, or -1 on Esc
    void enterDrive(int drive);

    // Directory scan
    void scan();
    void addDirectory(const DosFindData& found);
    void addFile(const DosFindData& found);
    void writeHintRow();
    void changeDirectory();

    // Drawing and keys of one directory
    Action showDirectory();
    void drawFileWindow();
    void drawDirWindow();
    void drawDirHeading();
    void drawChosenDirectory();
    Action runFileMode();
    Action runFilePage();
    Action runDirList();

    // Subdirectory list
    void drawDirEntries(int first);
    void drawDirName(int index, bool highlighted);
    void moveDirHighlight(int step);
    void resetDirWindow();

    // File pages
    void drawFileHeadings();
    void drawFilePage();
    void drawPageNames(int first);
    void highlightFirstNameOfPage();
    void drawFileName(int index, bool highlighted);
    void moveFileHighlight(int step);
    void turnPage(int step);
    void drawHeadingPath();
    void drawPageNumber();
    void drawFreeSpace(const char* format);
    std::string fileResult() const;

    // Exits
    void leave();
    std::string chosenPath(Action action) const;

    DosPlaceGuard place_;  // the caller's drive and directory come back on every exit
    const int mode_;
    Twindow background_, promptBar_, fileWindow_, dirWindow_;
    int driveCount_ = 0;
    uint64_t freeSpace_ = 0;
    std::string cwd_;

    char dirs_[kDirSlots][kNameBytes] = {};
    int dirCount_ = 0;
    bool moreDirs_ = false;
    int dirIndex_ = 0;

    char files_[kFileSlots][kNameBytes] = {};
    int fileCount_ = 0;  // in directory mode only counted
    bool moreFiles_ = false;
    int fileIndex_ = 0;
    int page_ = 1;
    bool emptyName_ = false;  // "DISK EMPTY" leaves with no file name
};

Selector::Selector(int mode, const char* title, const char* prompt) : mode_(mode) {
    driveCount_ = dosLogicalDrives();
    openFrame(title, prompt);
    drawDriveLetters();
}

int Selector::run(char* result) {
    result[0] = '\0';
    const int drive = chooseDrive();
    if (drive < 0) {
        // Nothing was changed yet, and typed-ahead keys stay for the caller.
        promptBar_.close();
        background_.close();
        return 1;
    }
    enterDrive(drive);
    for (;;) {
        scan();
        const Action action = showDirectory();
        if (action == Action::ChangeDirectory) {
            changeDirectory();
            continue;
        }
        leave();
        std::snprintf(result, kPathBufferBytes, "%s", chosenPath(action).c_str());
        return action == Action::Abort ? 1 : 0;
    }
}

// ---- drive page ---------------------------------------------------------------

void Selector::openFrame(const char* title, const char* prompt) {
    background_.define(1, 1, 80, 24, 14, 1, 0, 0);
    promptBar_.define(1, 22, 80, 24, 0, 4, 0, 0);
    fileWindow_.define(1, 4, 60, 20, 0, 4, 0, 0);
    dirWindow_.define(62, 4, 80, 20, 0, 4, 0, 0);
    fileWindow_.setTitle(mode_ == kSelectDirectory ? "Directory page" : "File page");
    background_.setTitle(title);
    background_.open();
    background_.drawDivider(0, 0, 2);
    promptBar_.open();
    promptBar_.printCentered(1, 14, 4, prompt);
    putText(1, 25, 0, 14, kDriveHint);
}

void Selector::drawDriveLetters() {
    for (int drive = 0; drive < driveCount_; ++drive) printDriveLetter(drive, 12, 1);
}

void Selector::printDriveLetter(int drive, int foreground, int background) {
    const char letter[] = {static_cast<char>('A' + drive), ':', '\0'};
    background_.printAt(4 + 4 * drive, 1, foreground, background, letter);
}

int Selector::chooseDrive() {
    for (;;) {
        int code = readKey();
        if (code == key::Esc) return -1;
        if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
        const int drive = code - 'A';
        // A letter inside the count with no folder behind it is no drive either.
        if (drive >= 0 && drive < driveCount_ && dosDriveExists(drive)) return drive;
        showMessageBox(kInvalidDriveText);
    }
}

void Selector::enterDrive(int drive) {
    dosSetDrive(drive);
    printDriveLetter(drive, 10, 0);
    DosDiskFree space;
    freeSpace_ = dosGetDiskFree(drive + 1, &space) == DOS_OK ? space.availableBytes() : 0;
}

// ---- directory scan -------------------------------------------------------------

// One search lists both: with the directory attribute DOS reports the
// subdirectories and the ordinary files (read-only included, hidden and system
// ones not), each in directory order. "*.*" rather than "*", which would match
// only names without an extension and hide directories such as CONF.D.
void Selector::scan() {
    cwd_ = dosCurrentPath();
    dirCount_ = 0;
    fileCount_ = 0;
    moreDirs_ = false;
    moreFiles_ = false;
    // Names only: the pages need no sizes, and a stat per entry is most of the
    // time a folder of 100,000 files takes.
    DosFindData found;
    const uint8_t search = dosattr::Directory | dosattr::NamesOnly;
    for (int rc = dosFindFirst("*.*", search, &found); rc == DOS_OK; rc = dosFindNext(&found)) {
        if (found.attrib & dosattr::Directory)
            addDirectory(found);
        else
            addFile(found);
        if (moreDirs_ && moreFiles_) break;
        if (moreFiles_) dosFindFoldersOnly(&found);  // only folders can still be listed
    }
    writeHintRow();
}

void Selector::addDirectory(const DosFindData& found) {
    // Only plain directories: hidden, system or read-only ones are neither listed nor entered.
    if (found.attrib != dosattr::Directory || std::strcmp(found.name, ".") == 0) return;
    if (dirCount_ == kMaxDirs) {
        moreDirs_ = true;
        return;
    }
    copyName(dirs_[dirCount_++], found.name);
}

void Selector::addFile(const DosFindData& found) {
    if (mode_ == kSelectDirectory) {
        ++fileCount_;
        return;
    }
    if (fileCount_ == kMaxFiles) {
        moreFiles_ = true;
        return;
    }
    copyName(files_[fileCount_++], found.name);
}

// Row 25 says when a directory holds more than the tables list.
void Selector::writeHintRow() {
    const int subdirectories = dirCount_ - (dirCount_ > 0 && std::strcmp(dirs_[0], "..") == 0 ? 1 : 0);
    char text[80] = "";
    if (moreFiles_ && moreDirs_)
        std::snprintf(text, sizeof text, "Only the first %d files and %d subdirectories here are listed", kMaxFiles,
                      subdirectories);
    else if (moreFiles_)
        std::snprintf(text, sizeof text, "Only the first %d files of this directory are listed", kMaxFiles);
    else if (moreDirs_)
        std::snprintf(text, sizeof text, "Only the first %d subdirectories of this directory are listed", subdirectories);
    putText(1, 25, 0, 14, text[0] ? hintRow(text).c_str() : kDriveHint);
}

void Selector::changeDirectory() {
    dirWindow_.close();
    fileWindow_.close();
    const char* name = dirs_[dirIndex_];
    // A directory that cannot be entered leaves the current one as it is;
    // one too deep for DOS paths says so.
    if (dosChDir(name) != DOS_OK &&
        dosJoinPath(cwd_, name).size() > kDosMaxDirectoryPath)
        showMessageBox(kPathTooLongText);
    fileIndex_ = 0;
    page_ = 1;
}

// ---- one directory -------------------------------------------------------------

Action Selector::showDirectory() {
    emptyName_ = false;
    drawFileWindow();
    drawDirWindow();
    if (mode_ == kSelectFile) drawFileHeadings();

    if (fileCount_ == 0 && dirCount_ == 0) {
        fileWindow_.printAt(2, 3, 0, 4, "DISK EMPTY");
        dirWindow_.printAt(2, 3, 0, 4, "DISK EMPTY");
        readKey();
        emptyName_ = true;
        return Action::FileChosen;
    }
    if (dirCount_ == 0) {
        if (mode_ == kSelectDirectory) {
            fileWindow_.printCentered(3, 14, 4, "DIRVE SELECTED HAS NO SUB DIRECTORYS");
            fileWindow_.printCentered(4, 14, 4, "Press ESC to exit or any key to continue");
            dirWindow_.printAt(2, 3, 14, 4, "NO SUBDIRS");
            return readKey() == key::Esc ? Action::Abort : Action::DirectoryChosen;
        }
        dirWindow_.printAt(2, 3, 14, 4, "NO SUBDIRS");
    } else {
        drawDirEntries(0);
        if (dirCount_ > kGroupSize) dirWindow_.printAt(2, 15, 14, 4, "+");
    }

    if (mode_ == kSelectFile) return runFileMode();
    drawChosenDirectory();
    fileWindow_.printCentered(5, 14, 4, "SELECT DIRECTORY PAGE");
    fileWindow_.printCentered(6, 14, 4, "ENTER SELECTS DIR SHOWN ABOVE");
    fileWindow_.printCentered(7, 14, 4, "TAB KEY CHANGES DIR");
    fileWindow_.printCentered(8, 14, 4, "ESC ABORTS");
    return runDirList();
}

void Selector::drawFileWindow() {
    fileWindow_.open();
    fileWindow_.drawDivider(0, 0, 2);
    if (mode_ == kSelectDirectory) {
        fileWindow_.printAt(2, 1, 0, 4, "Directory selected ");
        drawChosenDirectory();
        if (fileCount_ == 0) {
            fileWindow_.printCentered(10, 14, 0, "Directory selected has no files");
        } else {
            char total[40];
            std::snprintf(total, sizeof total, "Total files this dir %d", fileCount_);
            fileWindow_.printCentered(10, 0, 4, total);
        }
    }
    drawFreeSpace("Available disk space: %" PRIu64);
}

// A deep directory is cut at the window's side rather than run over the frame.
void Selector::drawChosenDirectory() {
    printClipped(fileWindow_, kChosenPathColumn, 1, 14, 0, cwd_, lastInsideColumn(fileWindow_));
}

void Selector::drawDirWindow() {
    dirWindow_.open();
    drawDirHeading();
}

void Selector::drawDirHeading() {
    dirWindow_.drawDivider(0, 0, 2);
    dirWindow_.printAt(6, 1, 0, 4, "Dirs");
}

// File mode: focus starts on the file page, or on the subdirectories when
// there are no files, and Tab moves it between the two.
Action Selector::runFileMode() {
    bool onFiles = fileCount_ > 0;
    if (onFiles)
        drawFilePage();
    else
        fileWindow_.printAt(2, 3, 0, 4, "NO FILES");
    for (;;) {
        if (onFiles) {
            const Action action = runFilePage();
            if (action != Action::SwitchFocus) return action;
            if (dirCount_ == 0) {
                dirWindow_.printAt(2, 3, 14, 4, "NO SUBDIRS");
                highlightFirstNameOfPage();
                continue;
            }
        }
        const Action action = runDirList();
        if (action != Action::SwitchFocus) return action;
        resetDirWindow();
        // With no files to go back to, the focus stays on the subdirectories.
        onFiles = fileCount_ > 0;
        if (onFiles) highlightFirstNameOfPage();
    }
}

Action Selector::runFilePage() {
    for (;;) {
        switch (readKey()) {
        case key::Up:
            moveFileHighlight(-1);
            break;
        case key::Down:
            moveFileHighlight(1);
            break;
        case key::Tab:
            drawFileName(fileIndex_, false);
            return Action::SwitchFocus;
        case key::Esc:
            return Action::Abort;
        case key::Enter:
            return Action::FileChosen;
        default:
            break;
        }
    }
}

Action Selector::runDirList() {
    dirIndex_ = 0;
    drawDirName(0, true);
    for (;;) {
        switch (readKey()) {
        case key::Up:
            moveDirHighlight(-1);
            break;
        case key::Down:
            moveDirHighlight(1);
            break;
        case key::Esc:
            return Action::Abort;
        case key::Enter:
            return mode_ == kSelectFile ? Action::ChangeDirectory : Action::DirectoryChosen;
        case key::Tab:
            return mode_ == kSelectFile ? Action::SwitchFocus : Action::ChangeDirectory;
        default:
            break;
        }
    }
}

// ---- subdirectory list ----------------------------------------------------------

void Selector::drawDirEntries(int first) {
    for (int i = 0; i < kGroupSize && first + i < dirCount_; ++i) drawDirName(first + i, false);
}

void Selector::drawDirName(int index, bool highlighted) {
    const int row = 3 + index % kGroupSize;
    dirWindow_.printAt(2, row, highlighted ? 14 : 1, highlighted ? 0 : 4, dirs_[index]);
}

void Selector::moveDirHighlight(int step) {
    const int next = dirIndex_ + step;
    if (next < 0 || next >= dirCount_) return;
    const bool otherGroup = next / kGroupSize != dirIndex_ / kGroupSize;
    if (otherGroup) {
        for (int row = 3; row < 3 + kGroupSize; ++row) dirWindow_.printAt(2, row, 4, 4, "             ");
        drawDirEntries(next / kGroupSize * kGroupSize);
    } else {
        drawDirName(dirIndex_, false);
    }
    dirIndex_ = next;
    drawDirName(dirIndex_, true);
}

// Back from the subdirectories to the files: the first group again, without the "+".
void Selector::resetDirWindow() {
    dirWindow_.clearInside();
    drawDirHeading();
    drawDirEntries(0);
    dirIndex_ = 0;
}

// ---- file pages -------------------------------------------------------------------

// The free-space line is drawn with the window.
void Selector::drawFileHeadings() {
    drawPageNumber();
    fileWindow_.printAt(2, 1, 0, 4, "File list dir");
    drawHeadingPath();
}

// Cut before "Page", whichever of the two is drawn first.
void Selector::drawHeadingPath() { printClipped(fileWindow_, kHeadingPathColumn, 1, 0, 4, cwd_, kHeadingPathLast); }

void Selector::drawPageNumber() {
    char text[16];
    std::snprintf(text, sizeof text, "Page %d", page_);
    fileWindow_.printAt(52, 1, 0, 4, text);
}

void Selector::drawFreeSpace(const char* format) {
    char line[64];
    std::snprintf(line, sizeof line, format, freeSpace_);
    fileWindow_.printCentered(15, 14, 4, line);
}

// The page that holds the highlight, with the highlight on its first name.
void Selector::drawFilePage() {
    drawPageNames(fileIndex_ / kPageSize * kPageSize);
    highlightFirstNameOfPage();
}

void Selector::drawPageNames(int first) {
    for (int index = first; index < first + kPageSize && index < fileCount_; ++index)
        drawFileName(index, false);
}

void Selector::highlightFirstNameOfPage() {
    fileIndex_ = fileIndex_ / kPageSize * kPageSize;
    drawFileName(fileIndex_, true);
}

void Selector::drawFileName(int index, bool highlighted) {
    const int place = index % kPageSize;
    const int column = 2 + 14 * (place / kGroupSize);
    const int row = 3 + place % kGroupSize;
    fileWindow_.printAt(column, row, highlighted ? 14 : 0, highlighted ? 0 : 4, files_[index]);
}

void Selector::moveFileHighlight(int step) {
    const int next = fileIndex_ + step;
    if (next < 0 || next >= fileCount_) return;
    if (next / kPageSize != fileIndex_ / kPageSize) {
        turnPage(step);
        fileIndex_ = next;
        drawFileName(fileIndex_, true);
        return;
    }
    drawFileName(fileIndex_, false);
    fileIndex_ = next;
    drawFileName(fileIndex_, true);
}

// Paging redraws the window with the headings of the paging direction.
void Selector::turnPage(int step) {
    page_ += step;
    fileWindow_.clearInside();
    fileWindow_.drawDivider(0, 0, 2);
    fileWindow_.printAt(2, 1, 0, 4, step < 0 ? "File list dir " : "Flie list dir ");
    drawHeadingPath();
    drawPageNumber();
    drawFreeSpace("Availiable disk space: %" PRIu64);
    drawPageNames((fileIndex_ + step) / kPageSize * kPageSize);
}

std::string Selector::fileResult() const {
    return dosJoinPath(cwd_, emptyName_ ? "" : files_[fileIndex_]);
}

// ---- exits ---------------------------------------------------------------------------

std::string Selector::chosenPath(Action action) const {
    if (action == Action::DirectoryChosen) return cwd_;
    if (action == Action::FileChosen) return fileResult();
    return "";
}

void Selector::leave() {
    closeIfOpen(dirWindow_);
    closeIfOpen(fileWindow_);
    closeIfOpen(promptBar_);
    closeIfOpen(background_);
    flushKeyboard();
}

}  // namespace

int selectPath(int mode, char* result, const char* title, const char* prompt) {
    Selector selector(mode, title, prompt);
    return selector.run(result);
}
