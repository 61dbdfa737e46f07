// DOS paths over host folders: the walk of a path, current directories,
// and the DOS form of host paths.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "dos/dos_internal.h"

namespace dosworld {

namespace {

// One stat or lstat result for a path, kept so that later looks at the same path during a request
// need no call to the host.
struct Look {
    std::string path;
    bool followed;  // stat, else lstat
    struct stat st;
};
// The cache holds at most this many looks; when it is full the oldest one is dropped.
constexpr size_t kKeptLooks = 8;
// Nesting count of DosSharedLooks objects alive; looks are cached only while it is above zero.
int g_requestDepth = 0;
std::vector<Look> g_looks;  // of the request under way

// Splits off a drive letter ("C:"); without one the path is on the current drive.
int pathDrive(std::string_view* path, int* drive) {
    *drive = g_world.current;
    // "c:" and "C:" both give drive 2, while "1:" fails the letter check. A path without a colon
    // keeps the current drive and its text is left as it was.
    if (path->size() >= 2 && (*path)[1] == ':') {
        const char letter = dosUpper(path->substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z') return DOS_INVALID_DRIVE;
        *drive = letter - 'A';
        path->remove_prefix(2);
    }
    // A drive letter that no root is mapped to fails here as well.
    return driveMapped(*drive) ? DOS_OK : DOS_INVALID_DRIVE;
}

// The working folder, spelled as the user reached it ($PWD) when that still names it.
std::string hostWorkingFolder() {
    char buffer[PATH_MAX];
    const char* cwd = getcwd(buffer, sizeof buffer);
    const char* pwd = std::getenv("PWD");
    struct stat a, b;
    // $PWD is used only when it is absolute and names the same device and inode as ".", so a path
    // the user reached through a symlink keeps that spelling. Otherwise the result is getcwd's, or
    // empty if getcwd fails.
    if (pwd && pwd[0] == '/' && stat(pwd, &a) == 0 && stat(".", &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
        return normalizeHostPath(pwd);
    return cwd ? std::string(cwd) : std::string();
}

// The drive with the longest root holding `host`, and the host names below it.
bool locate(const std::string& host, int* drive, std::vector<std::string>* names) {
    size_t bestLength = 0;
    bool found = false;
    for (int d = 0; d < kMaxDrives; ++d) {
        if (!g_world.drives[d].mapped) continue;
        // Each drive is tried both by its root as written and by that root with symlinks resolved,
        // so a host path given in either form is found.
        std::string roots[2] = {g_world.drives[d].root, ""};
        char real[PATH_MAX];
        if (realpath(roots[0].c_str(), real)) roots[1] = real;
        for (const std::string& root : roots) {
            // A root of the same length as the best one found so far is skipped, so the lower
            // drive wins a tie. For example, "/home/u/dos/GAMES" under root "/home/u/dos" gives
            // the names {"GAMES"}.
            if (root.empty() || !isWithin(host, root) || (found && root.size() <= bestLength)) continue;
            found = true;
            bestLength = root.size();
            *drive = d;
            *names = splitNames(std::string_view(host).substr(root == "/" ? 0 : root.size()), "/");
        }
    }
    return found;
}

Components componentsBelow(const Drive& drive, const std::vector<std::string>& names) {
    // Each host name gets the DOS name it shows as in its own parent folder; the folder then moves
    // one level down for the next name.
    Components parts;
    std::string folder = drive.root;
    for (const std::string& name : names) {
        parts.push_back({name, dosNameIn(folder, name)});
        folder = joinHost(folder, name);
    }
    return parts;
}

// Gone from the host: a folder that is missing, or something else now.
bool isGone(const std::string& folder) {
    struct stat st;
    if (statInRequest(folder, &st)) return !S_ISDIR(st.st_mode);
    // A failure other than ENOENT or ENOTDIR, such as a permission error, does not count as gone.
    return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

bool isFolder(const std::string& path) {
    struct stat st;
    return statInRequest(path, &st) && S_ISDIR(st.st_mode);
}

bool lookInRequest(const std::string& path, bool follow, struct stat* st) {
    // The search is linear and the follow flag must match, so a stat result never answers for an
    // lstat of the same path.
    for (const Look& look : g_looks)
        if (look.followed == follow && look.path == path) {
            *st = look.st;
            return true;
        }
    // A failed look is never cached, so errno still holds the host's reason when false is
    // returned.
    if ((follow ? stat(path.c_str(), st) : lstat(path.c_str(), st)) != 0) return false;
    // Outside a request nothing is cached, and every look reaches the host.
    if (g_requestDepth > 0) {
        if (g_looks.size() == kKeptLooks) g_looks.erase(g_looks.begin());
        g_looks.push_back({path, follow, *st});
    }
    return true;
}

bool statInRequest(const std::string& path, struct stat* st) { return lookInRequest(path, true, st); }

bool lstatInRequest(const std::string& path, struct stat* st) { return lookInRequest(path, false, st); }

Components& currentDir(int drive) {
    Drive& d = g_world.drives[drive];
    // This is the usual case and needs only one look.
    if (isFolder(hostPathOf(d, d.cwd))) return d.cwd;  // one look while it is there
    if (isGone(d.root)) return d.cwd;  // a drive not ready keeps its place for when it is back
    while (!d.cwd.empty() && isGone(hostPathOf(d, d.cwd))) d.cwd.pop_back();
    return d.cwd;
}

std::string joinHost(const std::string& folder, const std::string& name) {
    // The check for "/" keeps a root folder from producing "//name".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string hostPathOf(const Drive& drive, const Components& parts, size_t count) {
    std::string path = drive.root;
    // Only the first `count` parts are joined; with a count of 1 the result is the root plus the
    // first name.
    for (size_t i = 0; i < parts.size() && i < count; ++i) path = joinHost(path, parts[i].host);
    return path;
}

std::string dosPathOf(int drive, const Components& parts) {
    // Drive 2 gives "C:\", and no parts leaves just the root.
    std::string path(1, static_cast<char>('A' + drive));
    path += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) path += '\\';
        path += parts[i].dos;
    }
    return path;
}

std::vector<std::string> splitNames(std::string_view text, std::string_view separators) {
    std::vector<std::string> names;
    size_t start = 0;
    // Empty pieces are dropped, so "a//b/" gives {"a","b"} and empty text gives no names.
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) names.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// "/a/./b/../c/" -> "/a/c"; a relative path is taken from the working folder.
std::string normalizeHostPath(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char buffer[PATH_MAX];
        // If getcwd fails, the relative path is taken from "/".
        absolute = std::string(getcwd(buffer, sizeof buffer) ? buffer : "/") + "/" + path;
    }
    std::vector<std::string> kept;
    for (const std::string& name : splitNames(absolute, "/")) {
        if (name == ".") continue;
        if (name == "..") {
            // A ".." at the root stays at the root instead of failing.
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(name);
    }
    std::string out;
    for (const std::string& name : kept) out += "/" + name;
    return out.empty() ? "/" : out;
}

bool isWithin(const std::string& path, const std::string& root) {
    if (root == "/") return !path.empty() && path[0] == '/';
    // The check for a following '/' keeps "/a/bc" from counting as within "/a/b".
    return path == root || (path.compare(0, root.size(), root) == 0 && path.size() > root.size() &&
                            path[root.size()] == '/');
}

// Walks a DOS path over the host folders: ".." never climbs above the drive's
// root, and existing names are matched as the program may spell them.
int resolve(const char* path, Resolved* out) {
    std::string_view text = path ? path : "";
    if (int rc = pathDrive(&text, &out->drive)) return rc;
    const Drive& drive = out->driveRef();
    // A path that starts with either slash or backslash begins at the drive's root. Any other path
    // starts from the drive's current directory.
    const bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
    // A current directory that is there shows its drive is ready: one look.
    const bool placeThere = !absolute && isFolder(hostPathOf(drive, drive.cwd));
    // The ready check runs only when the current directory did not already show the drive is
    // there; an absolute path is always checked.
    if (!placeThere)
        if (int rc = ensureReady(out->drive)) return rc;
    // currentDir may trim directories that have gone from the host before the walk starts.
    out->parts = absolute ? Components() : currentDir(out->drive);
    out->missingFrom = kNone;
    std::string folder = hostPathOf(drive, out->parts);
    for (const std::string& name : splitNames(text, "\\/")) {
        // spelling is cleared at every step, so it ends up holding the last name only if that name
        // was neither "." nor "..".
        out->spelling.clear();
        if (name == ".") continue;
        if (name == "..") {
            if (out->parts.empty()) continue;
            out->parts.pop_back();
            // When ".." climbs back to or above the first missing name, the remaining path is all
            // found again.
            if (out->missingFrom != kNone && out->missingFrom >= out->parts.size()) out->missingFrom = kNone;
            folder = hostPathOf(drive, out->parts);
            continue;
        }
        Component c;
        // Names are looked up only while the walk so far exists. A name that is not found takes
        // its host spelling as typed, and its DOS name is either upper-cased (for a wildcard
        // pattern) or an alias.
        if (!(out->exists() && findEntry(folder, name, &c))) {
            c = {name, dosHasWildcards(name) ? dosUpper(name) : dosAliasFor(name)};
            // Only the first missing name sets missingFrom, since after that the walk no longer
            // exists.
            if (out->exists()) out->missingFrom = out->parts.size();
        }
        out->spelling = name;
        folder = joinHost(folder, c.host);
        out->parts.push_back(std::move(c));
    }
    return DOS_OK;
}

// A missing last name gives file not found, and a missing folder before it gives path not found.
int missingError(const Resolved& r) { return r.parentExists() ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND; }

// A name a program may give a new entry.
bool isNewEntryName(const std::string& name) {
    if (name.empty() || dosHasWildcards(name)) return false;
    // Control characters (below 32) are refused, as are empty names and wildcards.
    for (unsigned char c : name)
        if (c < 32) return false;
    return true;
}

void chooseStartLocation() {
    int drive = 0;
    std::vector<std::string> names;
    const std::string cwd = hostWorkingFolder();
    if (!cwd.empty() && locate(cwd, &drive, &names)) {
        Drive& d = g_world.drives[drive];
        d.cwd = componentsBelow(d, names);
        while (dosPathOf(drive, d.cwd).size() > kMaxDirectoryPath) d.cwd.pop_back();
        g_world.current = drive;
        return;
    }
    // C: is the default; if C: is not mapped, the lowest mapped drive is used. If no drive is
    // mapped, the current drive stays 2.
    g_world.current = 2;
    for (int d = 0; !driveMapped(g_world.current) && d < kMaxDrives; ++d)
        if (driveMapped(d)) g_world.current = d;
}

}  // namespace dosworld

using namespace dosworld;

DosSharedLooks::DosSharedLooks() { ++g_requestDepth; }

DosSharedLooks::~DosSharedLooks() {
    // The cache is cleared only when the outermost object ends, so one request's looks never serve
    // the next.
    if (--g_requestDepth == 0) g_looks.clear();
}

int dosGetCurDir(int drive, std::string* dir) {
    const int d = driveOfNumber(drive);
    if (!driveMapped(d)) return DOS_INVALID_DRIVE;
    const std::string full = dosPathOf(d, currentDir(d));
    *dir = full.substr(3);
    return DOS_OK;
}

std::string dosCurrentPath() { return dosPathOf(g_world.current, currentDir(g_world.current)); }

std::string dosCurrentHostDir() {
    const Drive& d = g_world.drives[g_world.current];
    // An unmapped current drive gives an empty string.
    return d.mapped ? hostPathOf(d, currentDir(g_world.current)) : std::string();
}

int dosChDir(const char* path) {
    RequestLooks looks;
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (!r.exists()) return DOS_PATH_NOT_FOUND;
    const std::string host = r.host();
    struct stat st;
    if (int rc = hostRequest(r.drive, false, DOS_PATH_NOT_FOUND, [&] { return statInRequest(host, &st); }))
        return rc;
    // Both this check and the access check use the stat above, taken through the request's cache.
    if (!S_ISDIR(st.st_mode)) return DOS_PATH_NOT_FOUND;
    if (access(host.c_str(), R_OK | X_OK) != 0) return DOS_ACCESS_DENIED;
    if (r.dos().size() > kMaxDirectoryPath) return DOS_PATH_NOT_FOUND;
    // This sets the directory of the path's own drive without changing the current drive, so
    // "D:WORK" moves on D: while C: stays current.
    g_world.drives[r.drive].cwd = std::move(r.parts);
    return DOS_OK;
}

int dosMkDir(const char* path) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    // The root (no parts) and an existing entry are both refused with access denied, not path not
    // found.
    if (r.parts.empty() || r.exists()) return DOS_ACCESS_DENIED;
    // A path that ends in "." or ".." leaves spelling empty, which fails the name check.
    if (!r.parentExists() || !isNewEntryName(r.spelling)) return DOS_PATH_NOT_FOUND;
    // The length is checked before creating, so a folder that could never become current is not
    // made.
    if (r.dos().size() > kMaxDirectoryPath) return DOS_PATH_NOT_FOUND;
    const std::string host = r.host();
    return hostRequest(r.drive, true, DOS_PATH_NOT_FOUND, [&] { return mkdir(host.c_str(), 0777) == 0; });
}

int dosRmDir(const char* path) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (r.parts.empty()) return DOS_ACCESS_DENIED;
    if (!r.exists()) return DOS_PATH_NOT_FOUND;
    const std::string host = r.host();
    // isWithin also matches an exact path, so both a drive's current directory and any folder
    // above it are refused. The check uses each drive's stored directory without trimming.
    for (const Drive& d : g_world.drives)  // no drive may be left in a removed folder
        if (d.mapped && isWithin(hostPathOf(d, d.cwd), host)) return DOS_ACCESS_DENIED;
    return hostRequest(r.drive, true, DOS_PATH_NOT_FOUND, [&] { return rmdir(host.c_str()) == 0; });
}

int dosMakeCurrent(const char* path) {
    if (!path || !path[0]) return DOS_PATH_NOT_FOUND;
    const int drive = dosUpper(std::string_view(path, 1))[0] - 'A';
    dosSetDrive(drive);
    if (dosGetDrive() != drive) return DOS_INVALID_DRIVE;
    const std::string_view text(path);
    const bool absolute = text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
    // If the absolute change fails, the drive is moved to its root and the path is tried once
    // more, so a failed change leaves the drive at its root.
    if (absolute && dosChDir(path) == DOS_OK) return DOS_OK;  // the root first would change nothing
    dosChDir("\\");
    return dosChDir(path);
}

// ---- paths --------------------------------------------------------------------------------

int dosFullPath(const char* path, std::string* full) {
    Resolved r;
    // Existence is not required: names that are missing appear as their aliases.
    if (int rc = resolve(path, &r)) return rc;
    std::string text = r.dos();
    if (text.size() > kMaxFullPath) return DOS_PATH_NOT_FOUND;
    *full = std::move(text);
    return DOS_OK;
}

int dosHostPath(const char* path, std::string* host) {
    RequestLooks looks;
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    // Only the folders must exist; a missing last name is returned as its host spelling, for
    // creating.
    if (!r.parentExists()) return DOS_PATH_NOT_FOUND;
    *host = r.host();
    return DOS_OK;
}

bool dosFromHostPath(const std::string& host, std::string* dos) {
    int drive = 0;
    std::vector<std::string> names;
    // This fails for a host path that is under no mapped drive, or one whose DOS form is longer
    // than the limit.
    if (!locate(normalizeHostPath(host), &drive, &names)) return false;
    const std::string text = dosPathOf(drive, componentsBelow(g_world.drives[drive], names));
    if (text.size() > kMaxFullPath) return false;
    *dos = text;
    return true;
}

bool dosDriveCovers(const std::string& host) {
    int drive = 0;
    std::vector<std::string> names;
    return locate(normalizeHostPath(host), &drive, &names);
}
