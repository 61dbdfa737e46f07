/*
 * Helpers shared by the Move-menu operations: shadowed windows, centred messages, yes/no and name
 * prompts, the wildcard choice, free space, and the checks made before one file is copied or
 * moved. checkSingleFile combines them. It opens the source through SourceFile from the source's
 * own folder and reads the free space of the destination drive. It then makes the destination
 * current and plans the Delivery, returning SameFile, NoRoom or CannotOpen when the transfer
 * cannot go ahead. The free-space lookup goes through a replaceable function so tests can supply
 * their own.
 */
#include "fileops/fileops_common.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "base/config.h"
#include "console/console.h"
#include "dos/dos_names.h"
#include "dos/dos_place.h"
#include "toolkit/field.h"
#include "toolkit/menu.h"

namespace {

// setDiskFreeQuery swaps this; passing null puts dosGetDiskFree back.
DiskFreeQuery g_diskFreeQuery = dosGetDiskFree;

// False when the DOS path has no host path or the host stat fails, which makes sameFolder false.
bool hostStat(const std::string& dosPath, struct stat* info) {
    std::string host;
    return dosHostPath(dosPath.c_str(), &host) == DOS_OK && stat(host.c_str(), info) == 0;
}

// The same device and inode is the same object, even when it is reached through another name or
// drive.
bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Pick list "*.*" / "Select": 0 on Esc, else the item.
int pickWildcardKind() {
    static const char* const kItems[] = {"", "*.*", "Select"};
    Tmenu list;
    list.define(2, kItems, 66, 6, 11, 0, 3, 15, 1, 1, 0);
    // run gives the item's number: 1 for "*.*", 2 for "Select".
    const int item = list.run();
    list.close();
    return item;
}

// The wildcard window and its field; false on Esc.
bool editWildcard(const char* example, std::string* typed) {
    Twindow window;
    defineShadowed(window, 20, 8, 60, 14, 0, 4);
    window.open();
    printMessageLines(window, centredLines({{1, "Enter wildcard"},
                                            {2, example},
                                            {3, "with the first 3 letters \"any\"."},
                                            {4, "ESC aborts"}}));
    Tstring field;
    field.define(34, 13, 12, 1);
    field.setColors(14, 0);
    showCursor();
    field.edit();
    hideCursor();
    window.close();
    *typed = field.text();
    return !field.escapePressed();
}

}  // namespace

void defineShadowed(Twindow& window, int x1, int y1, int x2, int y2, int foreground, int background) {
    window.define(x1, y1, x2, y2, foreground, background, 1, 0);
}

int driveOfPath(const std::string& path) {
    // Drive 0 is A: "c:\work" gives 'C' minus 'A', which is 2. An empty path gives the current
    // drive.
    return path.empty() ? dosGetDrive() : std::toupper(static_cast<unsigned char>(path[0])) - 'A';
}

DiskFreeQuery setDiskFreeQuery(DiskFreeQuery query) {
    const DiskFreeQuery previous = g_diskFreeQuery;
    g_diskFreeQuery = query ? query : dosGetDiskFree;
    // Returning the previous query lets a test put it back.
    return previous;
}

uint64_t freeSpaceOf(int drive) {
    DosDiskFree free;
    // The query takes drive plus one, so D (3) is asked as 4. A failed query reports 0 bytes free,
    // and any non-empty copy then gets NoRoom.
    return g_diskFreeQuery(drive + 1, &free) == DOS_OK ? free.availableBytes() : 0;
}

bool sameFolder(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return hostStat(a, &first) && hostStat(b, &second) && sameInode(first, second);
}

bool SourceFile::open(const std::string& name) {
    // Closing first releases any earlier handle; on failure handle_ stays -1.
    close();
    int handle = -1;
    if (dosOpenChosen(name.c_str(), &handle, &entry_) == DOS_OK) handle_ = handle;
    return isOpen();
}

// The size recorded in the entry when the file was opened; the file is not measured again.
uint64_t SourceFile::length() const { return isOpen() ? entry_.size : 0; }

void SourceFile::close() {
    if (handle_ >= 0) dosClose(handle_);
    handle_ = -1;
}

bool planOneOfMany(const SourceFile& file, const std::string& name, const std::string& destination,
                   Delivery* delivery) {
    // A failed plan and a target that is the source itself both give false, and callers treat both
    // as the same file.
    return planDelivery(file.entry(), name, destination, delivery) == DOS_OK &&
           !arrivesOnItself(file.handle(), *delivery);
}

SingleFileCheck checkSingleFile(const std::string& sourcePath, const std::string& destination, bool move,
                                SourceFile* file, SingleFile* chosen) {
    chosen->source = dosSplitPath(sourcePath);
    // The source is opened from its own folder, so its bare name is enough.
    dosMakeCurrent(chosen->source.folder.c_str());
    if (!file->open(chosen->source.name)) return SingleFileCheck::CannotOpen;
    chosen->free = freeSpaceOf(driveOfPath(destination));
    dosMakeCurrent(destination.c_str());
    chosen->length = file->length();
    // sameFolder compares inodes, so two drives that reach one host folder count as the same
    // folder.
    if (sameFolder(chosen->source.folder, destination) ||
        !planOneOfMany(*file, chosen->source.name, destination, &chosen->delivery))
        return SingleFileCheck::SameFile;
    // A renaming move needs no room. Otherwise a length of 1000 with 999 bytes free gives NoRoom
    // and closes the file; on SameFile it stays open.
    if (!(move && renamesOnMove(chosen->delivery)) && chosen->length > chosen->free) {
        file->close();
        return SingleFileCheck::NoRoom;
    }
    return SingleFileCheck::Ready;
}

// A window too narrow for the refusal on one line (the new-files Move's)
// gets it on two, never over its frame.
void showSameFile(Twindow& message, int firstRow, const std::string& outcome, const char* what) {
    const std::string refusal = std::string("Source and destination are the same ") + what;
    std::vector<std::pair<int, std::string>> rows = {{firstRow, refusal}};
    // Inside width is right minus left minus 1 (59 for 10 to 70). A longer refusal is split, and
    // firstRow moves down so the outcome follows the second line.
    if (static_cast<int>(refusal.size()) > message.right() - message.left() - 1)
        rows = {{firstRow, "Source and destination"}, {++firstRow, std::string("are the same ") + what}};
    rows.push_back({firstRow + 1, outcome});
    rows.push_back({firstRow + 2, "Press any key"});
    showMessage(message, centredLines(rows));
}

std::vector<MessageLine> centredLines(const std::vector<std::pair<int, std::string>>& rows) {
    std::vector<MessageLine> lines;
    for (const auto& [row, text] : rows) lines.push_back({row, text});
    return lines;
}

std::string fitInside(const Twindow& window, const std::string& text, int column) {
    const int inside = window.right() - window.left() - 1;
    const int room = column > 0 ? inside - (column - 1) : inside - 2;
    // Here room is 3 or less, or the text fits: the text is cut from its end to room characters,
    // or to nothing when room is negative.
    if (room <= 3 || static_cast<int>(text.size()) <= room) return text.substr(0, static_cast<size_t>(std::max(room, 0)));
    // For example, column 0 in a 59-wide inside gives room 57, and an 80-character text becomes
    // "..." plus its last 54 characters; column 5 gives room 55.
    return "..." + text.substr(text.size() - static_cast<size_t>(room - 3));
}

std::string existingEntry(const std::string& name, bool link) { return (link ? "Link " : "File ") + name; }

void showSourceStayed(Twindow& message, int firstRow) {
    showMessage(message, centredLines({{firstRow, "Copied, but the file"},
                                       {firstRow + 1, "can't be deleted here"},
                                       {firstRow + 2, "Press any key"}}));
}

bool overwriteAgreed(Twindow& progress, const std::string& name, const char* yesNo, bool link) {
    progress.printCentered(2, 0, progress.background(), (existingEntry(name, link) + " already exists overwrite ?").c_str());
    printMessageLines(progress, centredLines({{3, yesNo}}));
    const bool yes = readYesNo();
    // Only a yes clears the window; after a no the question stays on screen.
    if (yes) progress.clearInside();
    return yes;
}

void printHighlighted(Twindow& window, int row, const std::string& text) {
    window.printCentered(row, 14, 0, text.c_str());
}

bool chooseWildcard(const char* example, bool emptyMeansAll, std::string* wildcard) {
    *wildcard = "*.*";
    // Without advanced options nothing is asked and "*.*" stands.
    if (!advancedOptions) return true;
    const int kind = pickWildcardKind();
    // Esc (0) gives false; "*.*" (1) gives true with "*.*" kept.
    if (kind != 2) return kind == 1;
    std::string typed;
    if (!editWildcard(example, &typed)) return false;
    // The wildcard is still "*.*" here, so emptyMeansAll alone decides.
    if (typed.empty()) return emptyMeansAll;
    // A pattern names files of the chosen folder only: "..\*.*" would reach past it.
    if (typed.find_first_of("\\/:") != std::string::npos) return false;
    *wildcard = typed;
    return true;
}

// Upper-cased first, so lower-case letters pass.
bool isDosFileName(const std::string& name) { return isDosName(dosUpper(name)); }

bool askName(Twindow& window, const std::vector<MessageLine>& prompt, std::string* name) {
    Tstring field;
    field.define(35, 11, 14, 1);
    field.setColors(14, 0);
    window.open();
    printMessageLines(window, prompt);
    showCursor();
    field.edit();
    hideCursor();
    // Only Esc closes the window here; after a name is entered it stays open for the caller.
    if (field.escapePressed()) {
        window.close();
        return false;
    }
    *name = field.text();
    return true;
}

void showRefusal(Twindow& window, const std::vector<MessageLine>& lines) {
    window.clearInside();
    printMessageLines(window, lines);
    readKey();
}
