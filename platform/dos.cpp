#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

namespace {

constexpr int kMaxDrives = 26;
constexpr int kMinLogicalDrives = 5;
constexpr size_t kMaxDirectoryPath = kDosMaxDirectoryPath;
constexpr size_t kMaxFullPath = 79;
constexpr int kFirstHandle = 5;
constexpr int kWriteProtect = 0, kDriveNotReady = 2, kWriteFault = 10, kReadFault = 11;
constexpr size_t kNone = static_cast<size_t>(-1);

struct Component {
    std::string host;  // the host entry's own name
    std::string dos;   // what it shows as
};
using Components = std::vector<Component>;

struct Drive {
    bool mapped = false;
    std::string root;  // absolute host folder, no trailing slash but for "/"
    Components cwd;
};

struct World {
    Drive drives[kMaxDrives];
    int logical = kMinLogicalDrives;
    int current = 2;
};

World g_world;
CriticalErrorHandler g_criticalHandler = nullptr;
void (*g_abortHandler)() = nullptr;
struct OpenFile {
    int fd = -1;  // -1: the handle is free
    int drive = 0;
};
std::vector<OpenFile> g_files;  // by handle, from kFirstHandle

// ---- host paths -------------------------------------------------------------

std::string joinHost(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string hostPathOf(const Drive& drive, const Components& parts, size_t count = kNone) {
    std::string path = drive.root;
    for (size_t i = 0; i < parts.size() && i < count; ++i) path = joinHost(path, parts[i].host);
    return path;
}

std::string dosPathOf(int drive, const Components& parts) {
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
        absolute = std::string(getcwd(buffer, sizeof buffer) ? buffer : "/") + "/" + path;
    }
    std::vector<std::string> kept;
    for (const std::string& name : splitNames(absolute, "/")) {
        if (name == ".") continue;
        if (name == "..") {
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
    return path == root || (path.compare(0, root.size(), root) == 0 && path.size() > root.size() &&
                            path[root.size()] == '/');
}

// ---- device errors ------------------------------------------------------------

void endProgram() {
    if (g_abortHandler)
        g_abortHandler();
    else
        std::exit(0);
}

// Reports a device error; true when the user wants the request tried again.
bool retryAfterDeviceError(int code, int drive) {
    const int action = dosCriticalError(code, drive);
    if (action == DOS_ACTION_RETRY) return true;
    if (action == DOS_ACTION_ABORT) endProgram();
    return false;
}

// The critical-error code of a failed host call, or -1 for an ordinary error.
int deviceErrorFor(int err, bool writing) {
    switch (err) {
    case EROFS: return kWriteProtect;
    case EIO: return writing ? kWriteFault : kReadFault;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ESTALE: return kDriveNotReady;
    default: return -1;
    }
}

int dosErrorFor(int err, int notFound) {
    switch (err) {
    case ENOENT: return notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN;
    case EXDEV: return DOS_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT: return DOS_DISK_FULL;
    default: return DOS_ACCESS_DENIED;
    }
}

// Runs a host call (true on success, errno set on failure) as one DOS request:
// device errors go to the critical-error handler and are retried while the
// user asks for it; ordinary errors come back as DOS error codes.
template <class Call>
int hostRequest(int drive, bool writing, int notFound, Call call) {
    for (;;) {
        if (call()) return DOS_OK;
        const int err = errno;
        const int device = deviceErrorFor(err, writing);
        if (device < 0) return dosErrorFor(err, notFound);
        if (!retryAfterDeviceError(device, drive)) return DOS_FAIL;
    }
}

bool driveMapped(int drive) { return drive >= 0 && drive < kMaxDrives && g_world.drives[drive].mapped; }

bool rootPresent(const Drive& drive) {
    struct stat st;
    return stat(drive.root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A drive whose folder is missing is a drive that is not ready.
int ensureReady(int drive) {
    while (!rootPresent(g_world.drives[drive]))
        if (!retryAfterDeviceError(kDriveNotReady, drive)) return DOS_FAIL;
    return DOS_OK;
}

// ---- attributes -----------------------------------------------------------------

bool inGroup(gid_t gid) {
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> list(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
        const int n = getgroups(static_cast<int>(list.size()), list.data());
        list.resize(static_cast<size_t>(std::max(n, 0)));
        return list;
    }();
    return gid == getegid() || std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Read-only is decided from the mode bits, for root too (which may write
// anything): root sees a file as read-only when nobody may write it.
bool writeForbidden(const struct stat& st) {
    const uid_t uid = geteuid();
    if (uid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (st.st_uid == uid) return (st.st_mode & S_IWUSR) == 0;
    if (inGroup(st.st_gid)) return (st.st_mode & S_IWGRP) == 0;
    return (st.st_mode & S_IWOTH) == 0;
}

// `st` is what the entry (a link followed) is; null when a link leads nowhere.
uint8_t attributesOf(std::string_view name, const struct stat* st) {
    uint8_t attrib = dosattr::System;
    if (st && S_ISDIR(st->st_mode))
        attrib = dosattr::Directory;
    else if (st && S_ISREG(st->st_mode))
        attrib = dosattr::Archive | (writeForbidden(*st) ? dosattr::ReadOnly : 0);
    if (!name.empty() && name[0] == '.') attrib |= dosattr::Hidden;
    return attrib;
}

void packDateTime(time_t when, uint16_t* date, uint16_t* time) {
    struct tm local {};
    localtime_r(&when, &local);
    const int year = local.tm_year + 1900;
    if (year < 1980) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    if (year > 2107) {
        *date = (127 << 9) | (12 << 5) | 31;
        *time = (23 << 11) | (59 << 5) | 29;
        return;
    }
    *date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// ---- folders and names -----------------------------------------------------------

// The entries of one host folder, read in one go, in the host's order,
// without "." and "..". All names sit in one buffer: a folder of 100,000
// files costs no 100,000 allocations.
static_assert(DosNameTable::npos == kNone, "one 'no entry' for listings and name tables");

class Listing {
public:
    Listing() = default;
    Listing(const Listing&) = delete;  // names_ points into text_
    Listing& operator=(const Listing&) = delete;
    void read(DIR* dir) {
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            const size_t length = std::strlen(name);
            items_.push_back({text_.size(), static_cast<uint16_t>(length), entry->d_type});
            text_.append(name, length + 1);
        }
        names_.reserve(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) names_.push_back(name(i));
    }
    size_t size() const { return items_.size(); }
    std::string_view name(size_t i) const { return {text_.data() + items_[i].offset, items_[i].length}; }
    const char* cName(size_t i) const { return text_.data() + items_[i].offset; }
    unsigned char type(size_t i) const { return items_[i].type; }
    // What entry i shows as; the first call works out every entry's name.
    std::string dosName(size_t i) {
        if (table_.size() != names_.size()) table_ = DosNameTable(names_);
        return table_.name(i);
    }
    // The same for one entry or one name alone, from its possible rivals only.
    std::string soleDosName(size_t i) const { return DosNameTable::nameIn(names_, i); }
    size_t listedAs(std::string_view dosName) const { return DosNameTable::findIn(names_, dosName); }

private:
    struct Item {
        size_t offset;
        uint16_t length;
        unsigned char type;
    };
    std::string text_;  // the names, each ended by a NUL
    std::vector<Item> items_;
    std::vector<std::string_view> names_;  // into text_
    DosNameTable table_;
};

bool listFolder(const std::string& folder, Listing* out) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    out->read(dir);
    closedir(dir);
    return true;
}

// What host entry `name` of folder `folder` shows as, its neighbours considered.
std::string dosNameIn(const std::string& folder, const std::string& name) {
    if (isDosName(name)) return name;
    Listing entries;
    listFolder(folder, &entries);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries.name(i) == name) return entries.soleDosName(i);
    return dosAliasFor(name);
}

// The entry a name given by a program stands for when it is no listed name:
// the host name itself, else (for names that cannot be 8.3 names) the host
// name in another case, the first in byte order.
size_t entryOfHostName(const Listing& entries, const std::string& name, bool shortName) {
    const std::string upper = dosUpper(name);
    size_t best = kNone;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string_view host = entries.name(i);
        if (host == name) return i;
        if (!shortName && dosUpper(host) == upper && (best == kNone || host < entries.name(best))) best = i;
    }
    return best;
}

// Finds the entry of host folder `folder` that a name given by a program
// stands for: the entry listed under that 8.3 name or alias, else (for names
// that cannot be 8.3 names) the host name itself, exactly or in any case.
bool findEntry(const std::string& folder, const std::string& name, Component* found) {
    if (name.empty() || dosHasWildcards(name)) return false;
    const std::string upper = dosUpper(name);
    const bool shortName = isDosName(upper);
    struct stat st;
    if (shortName && lstat(joinHost(folder, upper).c_str(), &st) == 0) {
        *found = {upper, upper};  // an upper-case 8.3 host name always shows as itself
        return true;
    }
    Listing entries;
    if (!listFolder(folder, &entries)) {
        // A folder that may be entered but not read: only the host name reaches an entry.
        if (lstat(joinHost(folder, name).c_str(), &st) != 0) return false;
        *found = {name, dosAliasFor(name)};
        return true;
    }
    const size_t listed = shortName ? entries.listedAs(upper) : kNone;
    if (listed != kNone) {
        *found = {std::string(entries.name(listed)), upper};
        return true;
    }
    const size_t entry = entryOfHostName(entries, name, shortName);
    if (entry == kNone) return false;
    *found = {std::string(entries.name(entry)), entries.soleDosName(entry)};
    return true;
}

// ---- DOS paths ----------------------------------------------------------------

struct Resolved {
    int drive = 0;
    Components parts;
    size_t missingFrom = kNone;  // first component with nothing behind it on the host
    std::string spelling;        // the last name as the program wrote it
    bool exists() const { return missingFrom == kNone; }
    bool parentExists() const { return missingFrom == kNone || missingFrom + 1 == parts.size(); }
    const Drive& driveRef() const { return g_world.drives[drive]; }
    std::string host() const { return hostPathOf(driveRef(), parts); }
    std::string parentHost() const { return hostPathOf(driveRef(), parts, parts.size() - 1); }
    std::string dos() const { return dosPathOf(drive, parts); }
};

// Splits off a drive letter ("C:"); without one the path is on the current drive.
int pathDrive(std::string_view* path, int* drive) {
    *drive = g_world.current;
    if (path->size() >= 2 && (*path)[1] == ':') {
        const char letter = dosUpper(path->substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z') return DOS_INVALID_DRIVE;
        *drive = letter - 'A';
        path->remove_prefix(2);
    }
    return driveMapped(*drive) ? DOS_OK : DOS_INVALID_DRIVE;
}

// Walks a DOS path over the host folders: ".." never climbs above the drive's
// root, and existing names are matched as the program may spell them.
int resolve(const char* path, Resolved* out) {
    std::string_view text = path ? path : "";
    if (int rc = pathDrive(&text, &out->drive)) return rc;
    if (int rc = ensureReady(out->drive)) return rc;
    const Drive& drive = out->driveRef();
    const bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
    out->parts = absolute ? Components() : drive.cwd;
    out->missingFrom = kNone;
    std::string folder = hostPathOf(drive, out->parts);
    for (const std::string& name : splitNames(text, "\\/")) {
        out->spelling.clear();
        if (name == ".") continue;
        if (name == "..") {
            if (out->parts.empty()) continue;
            out->parts.pop_back();
            if (out->missingFrom != kNone && out->missingFrom >= out->parts.size()) out->missingFrom = kNone;
            folder = hostPathOf(drive, out->parts);
            continue;
        }
        Component c;
        if (!(out->exists() && findEntry(folder, name, &c))) {
            c = {name, dosHasWildcards(name) ? dosUpper(name) : dosAliasFor(name)};
            if (out->exists()) out->missingFrom = out->parts.size();
        }
        out->spelling = name;
        folder = joinHost(folder, c.host);
        out->parts.push_back(std::move(c));
    }
    return DOS_OK;
}

int missingError(const Resolved& r) { return r.parentExists() ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND; }

// A name a program may give a new entry.
bool isNewEntryName(const std::string& name) {
    if (name.empty() || dosHasWildcards(name)) return false;
    for (unsigned char c : name)
        if (c < 32) return false;
    return true;
}

int driveOfNumber(int drive /* 0 = default, 1 = A */) { return drive == 0 ? g_world.current : drive - 1; }

// ---- start-up -------------------------------------------------------------------

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    const passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "/";
}

// The working folder, spelled as the user reached it ($PWD) when that still names it.
std::string hostWorkingFolder() {
    char buffer[PATH_MAX];
    const char* cwd = getcwd(buffer, sizeof buffer);
    const char* pwd = std::getenv("PWD");
    struct stat a, b;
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
        std::string roots[2] = {g_world.drives[d].root, ""};
        char real[PATH_MAX];
        if (realpath(roots[0].c_str(), real)) roots[1] = real;
        for (const std::string& root : roots) {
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
    Components parts;
    std::string folder = drive.root;
    for (const std::string& name : names) {
        parts.push_back({name, dosNameIn(folder, name)});
        folder = joinHost(folder, name);
    }
    return parts;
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
    g_world.current = 2;
    for (int d = 0; !driveMapped(g_world.current) && d < kMaxDrives; ++d)
        if (driveMapped(d)) g_world.current = d;
}

bool parseDriveMap(const std::string& text, std::string roots[kMaxDrives], std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error) *error = "FOLDRIX_DRIVES: " + message;
        return false;
    };
    bool any = false;
    for (const std::string& item : splitNames(text, ";")) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos) return fail("\"" + item + "\" has no '=' (write drives as C=/folder;D=/)");
        const std::string letter = dosUpper(item.substr(0, eq)), folder = item.substr(eq + 1);
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z')
            return fail("\"" + item.substr(0, eq) + "\" in \"" + item + "\" is not a drive letter A to Z");
        const int drive = letter[0] - 'A';
        if (folder.empty() || folder[0] != '/')
            return fail("drive " + letter + ": needs an absolute folder (starting with /), not \"" + folder + "\"");
        if (!roots[drive].empty()) return fail("drive " + letter + ": is given more than once");
        roots[drive] = folder;
        any = true;
    }
    return any || fail("no drives given (write them as C=/folder;D=/)");
}

// ---- handles -----------------------------------------------------------------------

int newHandle(int fd, int drive) {
    size_t i = 0;
    while (i < g_files.size() && g_files[i].fd >= 0) ++i;
    if (i == g_files.size()) g_files.emplace_back();
    g_files[i] = {fd, drive};
    return static_cast<int>(i) + kFirstHandle;
}

OpenFile* fileOf(int handle) {
    const long index = static_cast<long>(handle) - kFirstHandle;
    if (index < 0 || index >= static_cast<long>(g_files.size())) return nullptr;
    OpenFile* file = &g_files[static_cast<size_t>(index)];
    return file->fd >= 0 ? file : nullptr;
}

// Opens without blocking on a pipe or taking a terminal. Opening a pipe for
// writing without a reader, or a device that is not there, fails with ENXIO:
// that is a special file, refused like any other, not a drive that is not ready.
bool openQuietly(const std::string& host, int flags, int* fd) {
    *fd = open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (*fd < 0 && errno == ENXIO) errno = EACCES;
    return *fd >= 0;
}

// Only plain files are kept open: what the name led to is checked on the
// descriptor itself, so nothing swapped in after a look can slip through.
int keepIfPlainFile(int fd, bool writing) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && writeForbidden(st))) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    return DOS_OK;
}

int openExisting(int drive, const std::string& host, int flags, bool writing, int* fd) {
    if (int rc = hostRequest(drive, writing, DOS_FILE_NOT_FOUND, [&] { return openQuietly(host, flags, fd); }))
        return rc;
    return keepIfPlainFile(*fd, writing);
}

// Creates the file, or opens the one there and empties it once it proved
// to be a plain file DOS may write. A link that leads nowhere cannot be
// created through (access denied).
int createOrTruncate(int drive, const std::string& host, int* fd) {
    bool created = false;
    const int rc = hostRequest(drive, true, DOS_PATH_NOT_FOUND, [&] {
        for (int attempt = 0; attempt < 2; ++attempt) {  // a file removed meanwhile is created after all
            created = openQuietly(host, O_RDWR | O_CREAT | O_EXCL, fd);
            if (created || errno != EEXIST) return created;
            if (openQuietly(host, O_RDWR, fd)) return true;
            if (errno != ENOENT) return false;
        }
        errno = EACCES;
        return false;
    });
    if (rc) return rc;
    if (created) return keepIfPlainFile(*fd, false);
    if (int check = keepIfPlainFile(*fd, true)) return check;
    const int emptied = hostRequest(drive, true, DOS_ACCESS_DENIED, [&] { return ftruncate(*fd, 0) == 0; });
    if (emptied) close(*fd);
    return emptied;
}

// Moves `count` bytes through an open file by `step` (read or write from
// `done` on), as one DOS request; a step that moves nothing ends it early.
template <class Step>
int transferAll(int handle, bool writing, size_t count, size_t* done, Step step) {
    *done = 0;
    const OpenFile* file = fileOf(handle);
    if (!file) return DOS_INVALID_HANDLE;
    const int fd = file->fd, drive = file->drive;  // the handler may open files meanwhile
    while (*done < count) {
        ssize_t n = 0;
        const int rc = hostRequest(drive, writing, DOS_ACCESS_DENIED, [&] {
            do n = step(fd, *done);
            while (n < 0 && errno == EINTR);
            return n >= 0;
        });
        if (rc) return rc;
        if (n == 0) break;
        *done += static_cast<size_t>(n);
    }
    return DOS_OK;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st;  // a file system without the flag: look first
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

// ---- directory search ---------------------------------------------------------------

struct DosFindState {
    DIR* dir = nullptr;  // kept open so each entry is looked at relative to it
    std::string folder, parentFolder;
    size_t dotEntries = 0;  // "." and ".." lead outside a drive's root
    Listing entries;
    size_t next = 0;
    DosPattern pattern{};
    uint8_t attrib = 0;

    DosFindState() = default;
    DosFindState(const DosFindState&) = delete;
    DosFindState& operator=(const DosFindState&) = delete;
    ~DosFindState() {
        if (dir) closedir(dir);
    }
};

namespace {

// Entries the search attribute rules out, told from the name and the host's
// entry type alone, so they cost no look at the file.
bool ruledOutEarly(const Listing& entries, size_t i, uint8_t attrib) {
    if (entries.name(i)[0] == '.' && !(attrib & dosattr::Hidden)) return true;
    switch (entries.type(i)) {
    case DT_DIR: return !(attrib & dosattr::Directory);
    case DT_REG:
    case DT_LNK:
    case DT_UNKNOWN: return false;
    default: return !(attrib & dosattr::System);
    }
}

bool knownFromListing(unsigned char type) { return type == DT_REG || type == DT_DIR; }

uint8_t listedAttributes(std::string_view name, unsigned char type) {
    uint8_t attrib = type == DT_DIR ? dosattr::Directory : dosattr::Archive;
    if (!name.empty() && name[0] == '.') attrib |= dosattr::Hidden;
    return attrib;
}

// "." (index 0) or ".." of a folder below a drive's root, when folders are
// searched for and the pattern takes it.
bool dotEntry(const DosFindState& s, size_t index, std::string* name, struct stat* st) {
    *name = index == 0 ? "." : "..";
    return (s.attrib & dosattr::Directory) && dosPatternMatches(s.pattern, *name) &&
           stat(index == 0 ? s.folder.c_str() : s.parentFolder.c_str(), st) == 0;
}

// The attributes of listing entry i, and in *st what the host says of it:
// nothing (all zero) when a names-only search tells it from the listing or
// a link leads nowhere.
uint8_t entryAttributes(const DosFindState& s, size_t i, struct stat* st) {
    const std::string_view host = s.entries.name(i);
    if ((s.attrib & dosattr::NamesOnly) && knownFromListing(s.entries.type(i))) {
        std::memset(st, 0, sizeof *st);
        return listedAttributes(host, s.entries.type(i));
    }
    if (fstatat(dirfd(s.dir), s.entries.cName(i), st, 0) == 0) return attributesOf(host, st);
    std::memset(st, 0, sizeof *st);
    return attributesOf(host, nullptr);
}

int report(DosFindData* found, uint8_t attrib, const struct stat& st, const std::string& name) {
    found->attrib = attrib;
    found->size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    packDateTime(st.st_mtime, &found->date, &found->time);
    std::snprintf(found->name, sizeof found->name, "%s", name.c_str());
    return DOS_OK;
}

int nextMatch(DosFindState& s, DosFindData* found) {
    constexpr uint8_t kSpecial = dosattr::Hidden | dosattr::System | dosattr::Directory;
    while (s.next < s.dotEntries + s.entries.size()) {
        const size_t index = s.next++;
        std::string name;
        struct stat st;
        uint8_t attrib = dosattr::Directory;
        if (index < s.dotEntries) {
            if (!dotEntry(s, index, &name, &st)) continue;
        } else {
            const size_t i = index - s.dotEntries;
            if (ruledOutEarly(s.entries, i, s.attrib)) continue;
            name = s.entries.dosName(i);
            if (!dosPatternMatches(s.pattern, name)) continue;
            attrib = entryAttributes(s, i, &st);
            if (attrib & kSpecial & ~s.attrib) continue;
        }
        return report(found, attrib, st, name);
    }
    return DOS_NO_MORE_FILES;
}

}  // namespace

int dosFindFirst(const char* pattern, uint8_t attrib, DosFindData* found) {
    found->state.reset();
    const std::string text = pattern ? pattern : "";
    const size_t nameStart = dosNameStart(text);
    const std::string folderPart = text.substr(0, nameStart), name = text.substr(nameStart);

    Resolved folder;
    if (int rc = resolve(folderPart.c_str(), &folder)) return rc;
    if (!folder.exists()) return DOS_PATH_NOT_FOUND;
    if (name.empty()) return DOS_NO_MORE_FILES;

    auto state = std::make_shared<DosFindState>();
    state->folder = folder.host();
    if (int rc = hostRequest(folder.drive, false, DOS_PATH_NOT_FOUND, [&] {
            state->dir = opendir(state->folder.c_str());
            return state->dir != nullptr;
        }))
        return rc;
    if (!folder.parts.empty()) {
        state->dotEntries = 2;
        state->parentFolder = folder.parentHost();
    }
    state->entries.read(state->dir);
    state->pattern = dosCompilePattern(name);
    state->attrib = attrib;

    found->state = state;
    return dosFindNext(found);
}

int dosFindNext(DosFindData* found) {
    if (!found->state) return DOS_NO_MORE_FILES;
    const int rc = nextMatch(*found->state, found);
    if (rc) found->state.reset();  // the snapshot is done with
    return rc;
}

// ---- set-up -------------------------------------------------------------------------

bool dosInitDrives(const char* driveMap, std::string* error) {
    std::string roots[kMaxDrives];
    if (!driveMap) {
        roots[2] = homeFolder();
        roots[3] = "/";
    } else if (!parseDriveMap(driveMap, roots, error)) {
        return false;
    }
    g_world = World();
    int highest = 0;
    for (int d = 0; d < kMaxDrives; ++d) {
        if (roots[d].empty()) continue;
        g_world.drives[d].mapped = true;
        g_world.drives[d].root = normalizeHostPath(roots[d]);
        highest = d;
    }
    g_world.logical = std::max(highest + 1, kMinLogicalDrives);
    chooseStartLocation();
    return true;
}

// ---- drives and directories -----------------------------------------------------------

int dosGetDrive() { return g_world.current; }

int dosSetDrive(int drive) {
    if (driveMapped(drive)) g_world.current = drive;
    return g_world.logical;
}

int dosLogicalDrives() { return g_world.logical; }

bool dosDriveExists(int drive) { return driveMapped(drive); }

std::string dosDriveHostRoot(int drive) { return driveMapped(drive) ? g_world.drives[drive].root : std::string(); }

int dosGetCurDir(int drive, std::string* dir) {
    const int d = driveOfNumber(drive);
    if (!driveMapped(d)) return DOS_INVALID_DRIVE;
    const std::string full = dosPathOf(d, g_world.drives[d].cwd);
    *dir = full.substr(3);
    return DOS_OK;
}

std::string dosCurrentPath() { return dosPathOf(g_world.current, g_world.drives[g_world.current].cwd); }

std::string dosCurrentHostDir() {
    const Drive& d = g_world.drives[g_world.current];
    return d.mapped ? hostPathOf(d, d.cwd) : std::string();
}

int dosChDir(const char* path) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (!r.exists()) return DOS_PATH_NOT_FOUND;
    const std::string host = r.host();
    struct stat st;
    if (int rc = hostRequest(r.drive, false, DOS_PATH_NOT_FOUND, [&] { return stat(host.c_str(), &st) == 0; }))
        return rc;
    if (!S_ISDIR(st.st_mode)) return DOS_PATH_NOT_FOUND;
    if (access(host.c_str(), R_OK | X_OK) != 0) return DOS_ACCESS_DENIED;
    if (r.dos().size() > kMaxDirectoryPath) return DOS_PATH_NOT_FOUND;
    g_world.drives[r.drive].cwd = std::move(r.parts);
    return DOS_OK;
}

int dosMkDir(const char* path) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (r.parts.empty() || r.exists()) return DOS_ACCESS_DENIED;
    if (!r.parentExists() || !isNewEntryName(r.spelling)) return DOS_PATH_NOT_FOUND;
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
    for (const Drive& d : g_world.drives)  // no drive may be left in a removed folder
        if (d.mapped && isWithin(hostPathOf(d, d.cwd), host)) return DOS_ACCESS_DENIED;
    return hostRequest(r.drive, true, DOS_PATH_NOT_FOUND, [&] { return rmdir(host.c_str()) == 0; });
}

void dosMakeCurrent(const char* path) {
    if (!path || !path[0]) return;
    dosSetDrive(dosUpper(std::string_view(path, 1))[0] - 'A');
    dosChDir("\\");
    dosChDir(path);
}

// ---- free space -------------------------------------------------------------------------

DosDiskFree dosDiskFreeFromBlocks(uint64_t availableBlocks, uint64_t totalBlocks, uint64_t blockSize) {
    DosDiskFree out;
    if (blockSize == 0 || blockSize > UINT32_MAX) return out;
    const uint64_t bytesPerSector = blockSize % 512 == 0 ? 512 : blockSize;
    // The fewest blocks per cluster that keep the cluster count within 32 bits.
    const uint64_t blocksPerCluster = std::max<uint64_t>(1, (availableBlocks + UINT32_MAX - 1) / UINT32_MAX);
    out.bytesPerSector = static_cast<uint32_t>(bytesPerSector);
    out.sectorsPerCluster = static_cast<uint32_t>(
        std::min<uint64_t>(blockSize / bytesPerSector * blocksPerCluster, UINT32_MAX));
    out.availableClusters = static_cast<uint32_t>(availableBlocks / blocksPerCluster);
    out.totalClusters = static_cast<uint32_t>(std::min<uint64_t>(totalBlocks / blocksPerCluster, UINT32_MAX));
    return out;
}

int dosGetDiskFree(int drive, DosDiskFree* out) {
    const int d = driveOfNumber(drive);
    if (!driveMapped(d)) return DOS_INVALID_DRIVE;
    if (int rc = ensureReady(d)) return rc;
    struct statvfs vfs;
    const std::string root = g_world.drives[d].root;
    if (int rc = hostRequest(d, false, DOS_PATH_NOT_FOUND, [&] { return statvfs(root.c_str(), &vfs) == 0; }))
        return rc;
    *out = dosDiskFreeFromBlocks(vfs.f_bavail, vfs.f_blocks, vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    return DOS_OK;
}

// ---- files ------------------------------------------------------------------------------

int dosOpen(const char* path, DosOpenMode mode, int* handle) {
    static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    if (mode < DOS_READ || mode > DOS_READWRITE) return DOS_ACCESS_DENIED;
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (r.parts.empty()) return DOS_ACCESS_DENIED;
    if (!r.exists()) return missingError(r);
    int fd = -1;
    if (int rc = openExisting(r.drive, r.host(), kFlags[mode], mode != DOS_READ, &fd)) return rc;
    *handle = newHandle(fd, r.drive);
    return DOS_OK;
}

int dosCreate(const char* path, int* handle) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (r.parts.empty()) return DOS_ACCESS_DENIED;
    if (!r.parentExists() || !isNewEntryName(r.spelling)) return DOS_PATH_NOT_FOUND;
    int fd = -1;
    if (int rc = createOrTruncate(r.drive, r.host(), &fd)) return rc;
    *handle = newHandle(fd, r.drive);
    return DOS_OK;
}

int dosRead(int handle, void* buffer, size_t count, size_t* got) {
    char* out = static_cast<char*>(buffer);
    return transferAll(handle, false, count, got,
                       [&](int fd, size_t done) { return read(fd, out + done, count - done); });
}

int dosWrite(int handle, const void* buffer, size_t count, size_t* written) {
    const char* in = static_cast<const char*>(buffer);
    return transferAll(handle, true, count, written,
                       [&](int fd, size_t done) { return write(fd, in + done, count - done); });
}

int64_t dosFileLength(int handle) {
    struct stat st;
    const OpenFile* file = fileOf(handle);
    if (!file || fstat(file->fd, &st) != 0) return -1;
    return st.st_size;
}

int dosClose(int handle) {
    OpenFile* file = fileOf(handle);
    if (!file) return DOS_INVALID_HANDLE;
    const int fd = file->fd;
    file->fd = -1;
    return close(fd) == 0 || errno == EINTR ? DOS_OK : dosErrorFor(errno, DOS_ACCESS_DENIED);
}

int dosDelete(const char* path) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (r.parts.empty()) return DOS_ACCESS_DENIED;
    if (!r.exists()) return missingError(r);
    const std::string host = r.host();
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && writeForbidden(st))))
        return DOS_ACCESS_DENIED;
    return hostRequest(r.drive, true, DOS_FILE_NOT_FOUND, [&] { return unlink(host.c_str()) == 0; });
}

int dosRename(const char* from, const char* to) {
    Resolved source, target;
    if (int rc = resolve(from, &source)) return rc;
    if (int rc = resolve(to, &target)) return rc;
    if (source.drive != target.drive) return DOS_NOT_SAME_DEVICE;
    if (source.parts.empty()) return DOS_ACCESS_DENIED;
    if (!source.exists()) return missingError(source);
    if (target.parts.empty() || !target.parentExists() || !isNewEntryName(target.spelling))
        return DOS_PATH_NOT_FOUND;
    const std::string fromHost = source.host();
    // A name that is taken refuses the rename, unless it is the source itself
    // under another spelling: then only the spelling changes.
    if (target.exists() && target.host() != fromHost) return DOS_ACCESS_DENIED;
    const std::string toHost = joinHost(target.parentHost(), target.spelling);
    if (toHost == fromHost) return DOS_OK;
    return hostRequest(source.drive, true, DOS_FILE_NOT_FOUND,
                       [&] { return renameWithoutReplacing(fromHost, toHost); });
}

int dosGetAttributes(const char* path, uint8_t* attrib) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (r.parts.empty()) {
        *attrib = dosattr::Directory;
        return DOS_OK;
    }
    if (!r.exists()) return missingError(r);
    struct stat st;
    const bool present = stat(r.host().c_str(), &st) == 0;
    *attrib = attributesOf(r.parts.back().host, present ? &st : nullptr);
    return DOS_OK;
}

int dosHostDescriptor(int handle) {
    const OpenFile* file = fileOf(handle);
    return file ? file->fd : -1;
}

// ---- paths --------------------------------------------------------------------------------

int dosFullPath(const char* path, std::string* full) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    std::string text = r.dos();
    if (text.size() > kMaxFullPath) return DOS_PATH_NOT_FOUND;
    *full = std::move(text);
    return DOS_OK;
}

int dosHostPath(const char* path, std::string* host) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (!r.parentExists()) return DOS_PATH_NOT_FOUND;
    *host = r.host();
    return DOS_OK;
}

bool dosFromHostPath(const std::string& host, std::string* dos) {
    int drive = 0;
    std::vector<std::string> names;
    if (!locate(normalizeHostPath(host), &drive, &names)) return false;
    const std::string text = dosPathOf(drive, componentsBelow(g_world.drives[drive], names));
    if (text.size() > kMaxFullPath) return false;
    *dos = text;
    return true;
}

std::string dosAliasFor(const std::string& hostName) {
    const std::string upper = dosUpper(hostName);
    return isDosName(upper) ? upper : dosHashAlias(hostName);
}

// ---- date and time ------------------------------------------------------------------------

DosDate dosGetDate() {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

DosTime dosGetTime() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

// ---- device errors ------------------------------------------------------------------------

void dosSetCriticalErrorHandler(CriticalErrorHandler handler) { g_criticalHandler = handler; }

int dosCriticalError(int errorCode, int drive) {
    return g_criticalHandler ? g_criticalHandler(errorCode, drive) : DOS_ACTION_ABORT;
}

void dosSetAbortHandler(void (*onAbort)()) { g_abortHandler = onAbort; }

bool dosAskRetry(int errorCode, int drive) { return retryAfterDeviceError(errorCode, drive); }
