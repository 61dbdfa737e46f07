// Pieces the Move menu's operations share: the drive of a path, the free
// space of a drive (tests put their own figure in), the duplicate search, the
// same-file tests, the checks before a single-file copy or move, the wildcard
// choice, the name question and the windows' common settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileops/file_transfer.h"
#include "dos/dos.h"
#include "dos/dos_place.h"
#include "toolkit/message.h"
#include "toolkit/window.h"

// Every window of these operations has a shadow of attribute 0.
void defineShadowed(Twindow& window, int x1, int y1, int x2, int y2, int foreground, int background);

// Drive number (0 = A) of the first letter of a DOS path.
int driveOfPath(const std::string& path);

// The free-space query, as dosGetDiskFree (drive 0 = default, 1 = A). Tests
// install one that reports a figure of their own; returns the one replaced.
using DiskFreeQuery = int (*)(int drive, DosDiskFree* out);
DiskFreeQuery setDiskFreeQuery(DiskFreeQuery query);
// Available bytes on a drive (0 = A); 0 when the drive cannot say.
uint64_t freeSpaceOf(int drive);

// Two DOS folders are one host folder (another drive or an alias of it).
bool sameFolder(const std::string& a, const std::string& b);
// A source file open for reading in the current directory, with the entry
// that was opened (what a move may delete later), closed on every way out.
class SourceFile {
public:
    SourceFile() = default;
    explicit SourceFile(const std::string& name) { open(name); }
    ~SourceFile() { close(); }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    // Closes what was open first; true when the name opened (and still
    // named the opened file right after).
    bool open(const std::string& name);
    bool isOpen() const { return handle_ >= 0; }
    int handle() const { return handle_; }
    const DosEntry& entry() const { return entry_; }
    uint64_t length() const;  // as opened
    void close();

private:
    int handle_ = -1;
    DosEntry entry_;
};

// The two windows of Copy and Move: the progress window, placed by each, and
// the message window their endings share.
struct TransferWindows {
    Twindow progress, message;
    TransferWindows(int left, int top, int right, int bottom) {
        defineShadowed(progress, left, top, right, bottom, 0, 4);
        defineShadowed(message, 5, 5, 58, 15, 0, 4);
    }
    void closeProgress() {
        if (progress.isOpen()) progress.close();
    }
};

// The checks before one chosen file is copied or moved into a directory, in
// the order Copy and Move report them: the source opens in its folder, it is
// not its own target, and it fits the destination's free space (a move
// within one file system needs no room). On Ready the file is open and the
// current directory is the destination.
enum class SingleFileCheck { Ready, CannotOpen, SameFile, NoRoom };
struct SingleFile {
    DosPathParts source;
    Delivery delivery;  // where it arrives and what it replaces
    uint64_t length = 0, free = 0;
};
SingleFileCheck checkSingleFile(const std::string& sourcePath, const std::string& destination, bool move,
                                SourceFile* file, SingleFile* chosen);
// The checks of one file of a batch, its source open in the current
// directory: false when the file arrives on itself.
bool planOneOfMany(const SourceFile& file, const std::string& name, const std::string& destination,
                   Delivery* delivery);
// A move whose copy is whole but whose source stayed (it refused, or its
// name holds another file now).
void showSourceStayed(Twindow& message, int firstRow);

// The refusal of a copy or move onto its own source: nothing is truncated
// or deleted. `what` is "file" or "directory"; `outcome` "Nothing was
// copied" or "Nothing was moved".
void showSameFile(Twindow& message, int firstRow, const std::string& outcome, const char* what = "file");

// Lines of a message window, centred, in yellow on its background.
std::vector<MessageLine> centredLines(const std::vector<std::pair<int, std::string>>& rows);

// The overwrite question in the open progress window, the name on row 2 in
// black, `yesNo` on row 3: true for Y (the window is then cleared). A link
// in the way is called one.
bool overwriteAgreed(Twindow& progress, const std::string& name, const char* yesNo, bool link = false);
// "File NAME" or, for a link in the target's place, "Link NAME".
std::string existingEntry(const std::string& name, bool link);

// A text that fits inside the window written from `column`, or centred with
// a blank each side when column is 0: a longer one keeps its end behind
// "...", as the end of a path says most. The writers do not clip, and a text
// past the frame would stay on the screen after the window closed.
std::string fitInside(const Twindow& window, const std::string& text, int column = 0);

// A centred line in yellow on black (a name or path the line is about).
void printHighlighted(Twindow& window, int row, const std::string& text);

// The wildcard of "Copy all", "Move all" and "Delete all": "*.*" when
// advanced options are off; else the pick list "*.*"/"Select", and for
// Select a window asking for it with `example` as its second line. False
// when the user left with Esc (or an empty field where that ends it).
bool chooseWildcard(const char* example, bool emptyMeansAll, std::string* wildcard);

// A name DOS could hold: 8.3, no wildcards or reserved characters.
bool isDosFileName(const std::string& name);

// The name question of Rename and Make dir: opens `window` with the prompt
// lines and edits the 14-character name field at (35, 11) in yellow on
// black. False on Esc (the window is then closed); else *name is the text.
bool askName(Twindow& window, const std::vector<MessageLine>& prompt, std::string* name);

// A refusal in the open window: the lines replace what it showed until a key.
void showRefusal(Twindow& window, const std::vector<MessageLine>& lines);
