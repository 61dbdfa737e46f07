// The program's home directory: where DFT.DBF, the help files, the manual and
// the listing files live, and the way every access to them goes there and back.
#pragma once

#include <string>
#include <vector>

#include "dos/dos_place.h"

constexpr int kHomeDirBytes = 80;  // 79 characters and the terminating zero

// Drive and directory of the program, without a trailing backslash ("C:\FOLDRIX",
// or "C:" for a root). Set once at start-up.
extern char homeDir[kHomeDirBytes];

// The directory part of a DOS program path: everything before the last
// backslash that is not the first character; "" when there is none. Never
// writes more than kHomeDirBytes bytes into out.
void homeDirFromProgramPath(const char* programPath, char* out);

// Sets homeDir from a host folder (FOLDRIX_HOME, or the folder holding the
// binary). A folder no drive covers gets a drive of its own: H: when free,
// else the first free letter from Z down (homeDir is then "H:"). False with
// a message when no letter is free or the DOS path does not fit.
bool setHomeDirFromHost(const std::string& hostFolder, std::string* error);

// The host folder of the running binary.
std::string programHostFolder();

// The file every build and install ships (the user manual): where it lies,
// the other shipped files lie.
constexpr const char* kShippedMarker = "folduser.man";

// The host folder of the shipped files: beside the binary in a build tree,
// else ../share/foldrix from it (any install prefix).
std::string shippedFilesFolder();
// Puts the shipped files elsewhere (tests); "" finds them from the binary again.
void setShippedFilesFolder(const std::string& folder);

// The host folder to be the home: FOLDRIX_HOME when set; else the binary's
// folder when it holds the shipped files and may be written (a build tree);
// else the per-user folder $XDG_CONFIG_HOME/foldrix (~/.config/foldrix, the
// home folder taken from the password database when HOME is unset),
// created when missing. False with a message naming the folder and the
// variable to set when that folder cannot be made or there is no home.
bool chooseHomeFolder(std::string* folder, std::string* error);

// Where a shipped file (help topics, the manual) is looked for, as host
// paths in order: the copy in the home directory, then the shipped one,
// wherever it lies (no drive needs to cover it).
std::vector<std::string> shippedFileCandidates(const char* name);
// The host path of the first candidate that is a readable file; "" when none.
std::string shippedFilePath(const char* name);
// What to tell the user when no candidate can be read: the file's name and
// every place it was looked for, one a line.
std::vector<std::string> shippedFileProblem(const char* name);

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
