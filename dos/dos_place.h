// Where an operation is on the DOS drives, and the way back: a guard that
// puts the current drive and directory back on every way out of a scope, and
// the one split and join of DOS paths.
#pragma once

#include <string>
#include <vector>

// Saves the current drive and its directory; puts them back when it goes out
// of scope, unless told to stay.
class DosPlaceGuard {
public:
    DosPlaceGuard();
    ~DosPlaceGuard();
    DosPlaceGuard(const DosPlaceGuard&) = delete;
    DosPlaceGuard& operator=(const DosPlaceGuard&) = delete;

    // Also puts back the directory `drive` (0 = A) has now: for an operation
    // that changes directory on a drive other than the current one.
    void keepDrive(int drive);
    // Leaves wherever the operation ended up current.
    void stay() { stay_ = true; }

private:
    std::string current_;             // "C:\DL"
    std::vector<std::string> others_; // "D:\WORK", put back before current_
    bool stay_ = false;
};

// "C:\DL\UTIL.ZIP" -> {"C:\DL", "UTIL.ZIP"}; "C:\UTIL.ZIP" -> {"C:\", "UTIL.ZIP"};
// "C:UTIL.ZIP" -> {"C:", "UTIL.ZIP"}; "UTIL.ZIP" -> {"", "UTIL.ZIP"}.
struct DosPathParts {
    std::string folder;
    std::string name;
};
DosPathParts dosSplitPath(const std::string& path);

// A folder and a name as one path, with exactly one backslash between them:
// "C:\" + "X" -> "C:\X", "C:\DL" + "X" -> "C:\DL\X", "C:" + "X" -> "C:X",
// "" + "X" -> "X".
std::string dosJoinPath(const std::string& folder, const std::string& name);

// Deletes the ordinary files of a folder ("" = the current directory) and
// nothing else: subfolders, hidden and system entries stay, and so does a
// file that refuses. Returns how many went.
int dosDeleteOrdinaryFiles(const std::string& folder);
