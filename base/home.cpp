/*
 * Finds the program's home folder and gives it a DOS form. chooseHomeFolder picks a host folder,
 * and setHomeDirFromHost converts it through the drive map, mapping a drive of its own when none
 * covers it. The result is stored in the shared homeDir through homeDirFromProgramPath.
 * shippedFileCandidates and HomeDirVisit both read homeDir, so it must be set before either is
 * used. Shipped files are looked for first in the home and then in the shipped-files folder.
 */
#include "base/home.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"

char homeDir[kHomeDirBytes] = "";

// Scans back from the terminating zero to the last backslash but never tests index 0, so a path
// without a backslash, or with only a leading one, gives "". "C:\FOLDRIX.EXE" stops at index 2 and
// gives "C:".
void homeDirFromProgramPath(const char* programPath, char* out) {
    size_t end = std::strlen(programPath);
    while (end > 0 && programPath[end] != '\\') --end;
    // The length is capped at 79, so a 200-letter folder is cut to "C:\" plus 76 letters and out
    // never takes more than kHomeDirBytes bytes.
    if (end > kHomeDirBytes - 1) end = kHomeDirBytes - 1;
    std::memcpy(out, programPath, end);
    out[end] = '\0';
}

namespace {

constexpr int kOwnHomeDrive = 'H' - 'A';
constexpr int kLastDrive = 'Z' - 'A';

// A home no drive covers gets a drive of its own: H: when it is free, else
// the first free letter from Z down; -1 when every letter is taken.
int mapOwnHomeDrive(const std::string& folder) {
    // A false from dosMapDrive moves on to the next letter; the loop runs from Z down to A, so H
    // is tried a second time on the way.
    if (dosMapDrive(kOwnHomeDrive, folder)) return kOwnHomeDrive;
    for (int drive = kLastDrive; drive >= 0; --drive)
        if (dosMapDrive(drive, folder)) return drive;
    return -1;
}

bool dosFormOfHome(const std::string& folder, std::string* dos, std::string* error) {
    // A new drive is mapped only when no drive covers the folder; once it is mapped,
    // dosFromHostPath below can resolve the folder through it.
    if (!dosDriveCovers(folder) && mapOwnHomeDrive(folder) < 0) {
        *error = "the home folder " + folder +
                 " lies outside every drive and no drive letter is free for it; map a drive over it in"
                 " FOLDRIX_DRIVES or set FOLDRIX_HOME";
        return false;
    }
    // At this point a drive covers the folder, so a failure here is reported as a DOS path that is
    // too long.
    if (dosFromHostPath(folder, dos)) return true;
    *error = "the home folder " + folder +
             " has a DOS path longer than 79 characters; map a drive nearer to it in FOLDRIX_DRIVES"
             " or set FOLDRIX_HOME";
    return false;
}

}  // namespace

bool setHomeDirFromHost(const std::string& hostFolder, std::string* error) {
    std::error_code ec;
    // canonical fails on a folder that does not exist, which gives the "cannot be found" message.
    // It also drops a trailing slash and resolves "..".
    const std::filesystem::path folder = std::filesystem::canonical(hostFolder, ec);
    if (ec) {
        *error = "the home folder " + hostFolder + " cannot be found: " + ec.message();
        return false;
    }
    std::string dos;
    if (!dosFormOfHome(folder.string(), &dos, error)) return false;
    while (dos.size() > 2 && dos.back() == '\\') dos.pop_back();
    // Settings and help files are reached by making the home current.
    if (dos.size() > kDosMaxDirectoryPath) {
        *error = "the home folder " + folder.string() + " is " + dos + " on its drive, deeper than the " +
                 std::to_string(kDosMaxDirectoryPath) +
                 " characters a DOS current directory may hold; map a drive nearer to it in"
                 " FOLDRIX_DRIVES or set FOLDRIX_HOME";
        return false;
    }
    // The path of the program inside that folder, cut back as DOS start-up does.
    homeDirFromProgramPath((dos + "\\FOLDRIX.EXE").c_str(), homeDir);
    return true;
}

std::string programHostFolder() {
    char path[PATH_MAX];
    // readlink does not add a terminating zero, so one byte is held back for it. On failure the
    // current folder "." stands in.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    path[length] = '\0';
    return std::filesystem::path(path).parent_path().string();
}

namespace {

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// $XDG_CONFIG_HOME/foldrix, else ~/.config/foldrix; "" when there is no
// home folder to put it in.
std::string perUserFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, and the folder under the user's home is used.
    if (config && config[0] == '/') return std::string(config) + "/foldrix";
    const std::string home = hostUserHome();
    return home.empty() ? "" : home + "/.config/foldrix";
}

std::string g_shippedFolder;  // set by tests; else found from the binary

}  // namespace

void setShippedFilesFolder(const std::string& folder) { g_shippedFolder = folder; }

std::string shippedFilesFolder() {
    if (!g_shippedFolder.empty()) return g_shippedFolder;
    const std::string beside = programHostFolder();
    // The marker file beside the binary means a build tree; otherwise ../share/foldrix from the
    // binary's folder covers an install prefix.
    if (isFile(beside + "/" + kShippedMarker)) return beside;
    return std::filesystem::path(beside).parent_path().string() + "/share/foldrix";
}

bool chooseHomeFolder(std::string* folder, std::string* error) {
    const char* set = std::getenv("FOLDRIX_HOME");
    if (set && *set) {
        *folder = set;
        return true;
    }
    const std::string beside = programHostFolder();
    // The binary's folder becomes the home only when it holds the shipped files and can also be
    // written.
    if (isFile(beside + "/" + kShippedMarker) && access(beside.c_str(), W_OK) == 0) {
        *folder = beside;
        return true;
    }
    *folder = perUserFolder();
    if (folder->empty()) {
        *error = "HOME is not set and the password database has no home folder for user id " +
                 std::to_string(geteuid()) + "; set HOME, or FOLDRIX_HOME to a folder you can write to";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    // create_directories succeeds on a folder that is already there, so the write test decides for
    // an existing folder that cannot be written.
    if (ec || access(folder->c_str(), W_OK) != 0) {
        *error = "cannot make the home folder " + *folder + ": " +
                 (ec ? ec.message() : std::string("not writable")) +
                 "; set FOLDRIX_HOME to a folder you can write to";
        return false;
    }
    return true;
}

std::vector<std::string> shippedFileCandidates(const char* name) {
    std::vector<std::string> places;
    std::string inHome;
    // Joining "C:" and a name with a backslash gives "C:\name", so a root home needs no special
    // case.
    if (dosHostPath((std::string(homeDir) + "\\" + name).c_str(), &inHome) == DOS_OK)  // homeDir "C:" is a root
        places.push_back(inHome);
    places.push_back(shippedFilesFolder() + "/" + name);
    return places;
}

std::string shippedFilePath(const char* name) {
    for (const std::string& place : shippedFileCandidates(name))
        if (isFile(place) && access(place.c_str(), R_OK) == 0) return place;
    return "";
}

std::vector<std::string> shippedFileProblem(const char* name) {
    std::vector<std::string> lines = {std::string("Cannot read ") + name + ", looked for it as:"};
    for (const std::string& place : shippedFileCandidates(name)) lines.push_back(place);
    return lines;
}

HomeDirVisit::HomeDirVisit() {
    // guard_ is constructed before this body runs. When the home is on another drive, that drive's
    // own current directory is also kept, because dosMakeCurrent changes it.
    const int homeDrive = std::toupper(static_cast<unsigned char>(homeDir[0])) - 'A';
    if (homeDrive != dosGetDrive()) guard_.keepDrive(homeDrive);
    dosMakeCurrent(homeDir);
}
