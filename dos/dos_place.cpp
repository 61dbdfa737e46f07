/*
 * Saves and restores the place on the DOS drives around an operation, splits and joins DOS paths,
 * and empties a folder of its ordinary files. DosPlaceGuard records the full current path when it
 * is built, and keepDrive adds the directory of any other drive an operation may move on. The
 * destructor goes back to each other drive first and to the saved current path last, so the saved
 * drive is the one left current.
 */
#include "dos/dos_place.h"

#include "dos/dos.h"

#include <vector>

DosPlaceGuard::DosPlaceGuard() : current_(dosCurrentPath()) {}

DosPlaceGuard::~DosPlaceGuard() {
    if (stay_) return;
    // The other drives are restored first, because each dosMakeCurrent also changes the current
    // drive; the saved current path comes last so its drive ends up current.
    for (const std::string& other : others_) dosMakeCurrent(other.c_str());
    dosMakeCurrent(current_.c_str());
}

void DosPlaceGuard::keepDrive(int drive) {
    std::string dir;
    // The number passed is drive+1. A drive that cannot report its directory is not kept. Drive 3
    // with directory "WORK" is kept as "D:\WORK".
    if (dosGetCurDir(drive + 1, &dir) != DOS_OK) return;
    others_.push_back(std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir);
}

DosPathParts dosSplitPath(const std::string& path) {
    const size_t slash = path.rfind('\\');
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (slash == std::string::npos) {
        if (drive) return {path.substr(0, 2), path.substr(2)};
        return {"", path};
    }
    // The backslash of a root stays with the folder.
    const bool root = slash == 0 || (drive && slash == 2);
    return {path.substr(0, root ? slash + 1 : slash), path.substr(slash + 1)};
}

std::string dosJoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    // A bare "C:" stays drive-relative: "C:" + "X" gives "C:X".
    if (last == '\\' || (folder.size() == 2 && last == ':')) return folder + name;
    return folder + "\\" + name;
}

int dosDeleteOrdinaryFiles(const std::string& folder) {
    // The names first: deleting while searching would change what the search walks.
    std::vector<std::string> names;
    DosFindData found;
    const std::string pattern = dosJoinPath(folder, "*.*");
    for (int rc = dosFindFirst(pattern.c_str(), dosattr::Archive, &found); rc == DOS_OK; rc = dosFindNext(&found))
        names.push_back(found.name);
    int deleted = 0;
    // A file that fails to delete is not counted and does not stop the others.
    for (const std::string& name : names)
        if (dosDelete(dosJoinPath(folder, name).c_str()) == DOS_OK) ++deleted;
    return deleted;
}
