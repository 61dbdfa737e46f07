// The program's home directory: where DFT.DBF, the help files, the manual and
// the listing files live, and the way every access to them goes there and back.
#pragma once

#include <string>

#include "platform/dos_place.h"

constexpr int kHomeDirBytes = 80;  // 79 characters and the terminating zero

// Drive and directory of the program, without a trailing backslash ("C:\FOLDRIX",
// or "C:" for a root). Set once at start-up.
extern char homeDir[kHomeDirBytes];

// The directory part of a DOS program path: everything before the last
// backslash that is not the first character; "" when there is none. Never
// writes more than kHomeDirBytes bytes into out.
void homeDirFromProgramPath(const char* programPath, char* out);

// Sets homeDir from a host folder (FOLDRIX_HOME, or the folder holding the
// binary). False with a message when no drive covers the folder or its DOS
// path does not fit.
bool setHomeDirFromHost(const std::string& hostFolder, std::string* error);

// The host folder of the running binary.
std::string programHostFolder();

// The file every build and install ships (the user manual): where it lies,
// the other shipped files lie.
constexpr const char* kShippedMarker = "folduser.man";

// The host folder of the shipped files: beside the binary in a build tree,
// else ../share/foldrix from it (any install prefix).
std::string shippedFilesFolder();

// The host folder to be the home: FOLDRIX_HOME when set; else the binary's
// folder when it holds the shipped files and may be written (a build tree);
// else the per-user folder $XDG_CONFIG_HOME/foldrix (~/.config/foldrix),
// created when missing. False with a message naming the folder and the
// variable to set when that folder cannot be made.
bool chooseHomeFolder(std::string* folder, std::string* error);

// The DOS path of a shipped file (help topics, the manual): the copy in the
// home directory when there is one, else the shipped one when a drive covers
// it; "" when neither is there.
std::string shippedFilePath(const char* name);

// Makes the home directory current for the lifetime of the object and then
// puts the caller's current drive and directory back (and the home drive's own
// current directory, when the caller was on another drive).
class HomeDirVisit {
public:
    HomeDirVisit();
    HomeDirVisit(const HomeDirVisit&) = delete;
    HomeDirVisit& operator=(const HomeDirVisit&) = delete;
    // Leave the home directory current when the visit ends.
    void stayHome() { guard_.stay(); }

private:
    DosPlaceGuard guard_;
};
