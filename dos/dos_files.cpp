// Handles and file I/O, attributes, and dates and times in DOS form.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "dos/dos_internal.h"

namespace dosworld {

namespace {

constexpr int kFirstHandle = 5;

struct OpenFile {
    int fd = -1;  // -1: the handle is free
    int drive = 0;
};
std::vector<OpenFile> g_files;  // by handle, from kFirstHandle

bool inGroup(gid_t gid) {
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> list(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
        const int n = getgroups(static_cast<int>(list.size()), list.data());
        list.resize(static_cast<size_t>(std::max(n, 0)));
        return list;
    }();
    return gid == getegid() || std::find(groups.begin(), groups.end(), gid) != groups.end();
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
// *opened (when given) is what the descriptor is.
int keepIfPlainFile(int fd, bool writing, struct stat* opened = nullptr) {
    struct stat st;
    // F_SETFL changes only the status flags, and O_NONBLOCK is the only one
    // openQuietly sets: clearing them all needs no F_GETFL first.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writing && writeForbidden(st)) ||
        fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    if (opened) *opened = st;
    return DOS_OK;
}

int openExisting(int drive, const std::string& host, int flags, bool writing, int* fd,
                 struct stat* opened = nullptr) {
    if (int rc = hostRequest(drive, writing, DOS_FILE_NOT_FOUND, [&] { return openQuietly(host, flags, fd); }))
        return rc;
    return keepIfPlainFile(*fd, writing, opened);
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

// The entry at a host path as it is now; *followed (when given) is what it
// leads to (the entry itself unless it is a link), zeroed for a dangling link.
int identify(int drive, const std::string& host, DosEntry* entry, struct stat* followed = nullptr) {
    struct stat st;
    if (!lstatInRequest(host, &st)) return dosErrorFor(errno, DOS_FILE_NOT_FOUND);
    entry->host = host;
    entry->hostName = host.substr(host.rfind('/') + 1);
    entry->drive = drive;
    entry->device = st.st_dev;
    entry->inode = st.st_ino;
    entry->link = S_ISLNK(st.st_mode);
    entry->regular = S_ISREG(st.st_mode);
    struct stat target = st;
    const bool leads = !entry->link || stat(host.c_str(), &target) == 0;
    if (!leads) target = {};
    entry->attrib = attributesOf(entry->hostName, leads ? &target : nullptr);
    entry->size = static_cast<uint64_t>(target.st_size);
    if (followed) *followed = target;
    return DOS_OK;
}

bool sameEntry(const DosEntry& entry, const struct stat& st) {
    return entry.device == static_cast<uint64_t>(st.st_dev) && entry.inode == static_cast<uint64_t>(st.st_ino);
}

}  // namespace

// Read-only is decided from the mode bits, for root too (which may write
// anything): root sees a file as read-only when nobody may write it.
bool writeForbidden(const struct stat& st) {
    static const uid_t uid = geteuid();  // asked once: a search may ask for every entry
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

}  // namespace dosworld

using namespace dosworld;

// ---- files ------------------------------------------------------------------------------

namespace {

// Opens what a DOS path names; *entry (when given) is the entry it was
// opened through, which must still lead to the file opened.
int openPath(const char* path, DosOpenMode mode, int* handle, DosEntry* entry) {
    RequestLooks looks;
    static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    if (mode < DOS_READ || mode > DOS_READWRITE) return DOS_ACCESS_DENIED;
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (r.parts.empty()) return DOS_ACCESS_DENIED;
    if (!r.exists()) return missingError(r);
    const std::string host = r.host();
    int fd = -1;
    struct stat opened {}, named {};
    if (int rc = openExisting(r.drive, host, kFlags[mode], mode != DOS_READ, &fd, &opened)) return rc;
    if (entry && (identify(r.drive, host, entry, &named) != DOS_OK || opened.st_dev != named.st_dev ||
                  opened.st_ino != named.st_ino)) {
        close(fd);
        return DOS_ACCESS_DENIED;  // a name swapped in between is not the file chosen
    }
    *handle = newHandle(fd, r.drive);
    return DOS_OK;
}

}  // namespace

int dosOpen(const char* path, DosOpenMode mode, int* handle) { return openPath(path, mode, handle, nullptr); }

int dosOpenChosen(const char* path, int* handle, DosEntry* entry) { return openPath(path, DOS_READ, handle, entry); }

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
    DosEntry entry;
    if (int rc = dosLookUp(path, &entry)) return rc;
    return dosDeleteEntry(entry);
}

// ---- chosen entries -------------------------------------------------------------------

int dosLookUp(const char* path, DosEntry* entry) {
    Resolved r;
    if (int rc = resolve(path, &r)) return rc;
    if (r.parts.empty()) return DOS_ACCESS_DENIED;
    if (!r.exists()) return missingError(r);
    return identify(r.drive, r.host(), entry);
}

bool dosEntryUnchanged(const DosEntry& entry) {
    struct stat st;
    return lstat(entry.host.c_str(), &st) == 0 && sameEntry(entry, st);
}

int dosDeleteEntry(const DosEntry& entry) {
    struct stat st;
    if (lstat(entry.host.c_str(), &st) != 0) return DOS_FILE_NOT_FOUND;
    if (!sameEntry(entry, st)) return DOS_ACCESS_DENIED;
    if (stat(entry.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && writeForbidden(st))))
        return DOS_ACCESS_DENIED;
    return hostRequest(entry.drive, true, DOS_FILE_NOT_FOUND, [&] { return unlink(entry.host.c_str()) == 0; });
}

int dosArrivalClashes(const char* folder, const std::string& hostName, const std::string& dosName,
                      std::vector<DosEntry>* clashes, std::string* hostFolderOut) {
    clashes->clear();
    Resolved r;
    if (int rc = resolve(folder, &r)) return rc;
    if (!r.exists()) return DOS_PATH_NOT_FOUND;
    const std::string hostFolder = r.host();
    *hostFolderOut = hostFolder;
    const auto add = [&](const std::string& name) {
        DosEntry entry;
        if (identify(r.drive, joinHost(hostFolder, name), &entry) != DOS_OK) return;
        for (const DosEntry& known : *clashes)
            if (known.host == entry.host) return;
        clashes->push_back(std::move(entry));
    };
    add(hostName);
    Component found;
    if (findEntry(hostFolder, hostName, &found)) add(found.host);
    if (findEntry(hostFolder, dosName, &found)) add(found.host);
    return DOS_OK;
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
    RequestLooks looks;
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

