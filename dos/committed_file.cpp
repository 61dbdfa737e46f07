#include "dos/committed_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "dos/dos_internal.h"
#include "dos/host_folders.h"

namespace {

bool g_unnamedFiles = true;

int dosErrorOfWrite(int err) { return err == ENOSPC || err == EDQUOT ? DOS_DISK_FULL : DOS_ACCESS_DENIED; }

// Named temporary files live in a subfolder of the target's folder, one per
// user, so that finding a killed run's leftovers reads that subfolder only.
std::string tempFolderOf(const std::string& folder) {
    return folder + "/.foldrix-temp-" + std::to_string(geteuid());
}

// The subfolder, opened only when it is a real folder of ours (a link or a
// stranger's folder planted there is not used); -1 when there is none.
int openTempFolder(const std::string& folder) {
    const int fd = ::open(tempFolderOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != geteuid())) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

bool processAlive(long pid) { return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// "PID-N": the process that made it.
long ownerOf(const char* name) {
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    return end != name && *end == '-' ? pid : -1;
}

// The file the bytes will land in: a link's target, so the link stays.
std::string resolvedTarget(const std::string& host) {
    struct stat link {};
    if (lstat(host.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return host;
    char real[PATH_MAX];
    return realpath(host.c_str(), real) ? std::string(real) : host;
}

// The permission bits of any new file: the umask is read once (setting it
// back at once), as it does not change while the program runs.
int newFileMode() {
    static const int mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<int>(0666 & ~mask);
    }();
    return mode;
}

// 0 when a new file may take the entry's place: nothing there, a link, or an
// ordinary file DOS may write (no folder, device, pipe or read-only file).
// *mode: the bits the new file gets (a plain file's own, else a new file's).
int checkEntry(const std::string& host, int* mode) {
    struct stat st;
    *mode = newFileMode();
    if (lstat(host.c_str(), &st) != 0) return errno == ENOENT ? DOS_OK : DOS_PATH_NOT_FOUND;
    if (S_ISLNK(st.st_mode)) return DOS_OK;
    if (!S_ISREG(st.st_mode) || dosworld::writeForbidden(st)) return DOS_ACCESS_DENIED;
    *mode = static_cast<int>(st.st_mode & 07777);
    return DOS_OK;
}

// The permission bits of an existing file, to keep them; else those of any new file.
int modeFor(const std::string& host) {
    struct stat info {};
    return stat(host.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : newFileMode();
}

// A new named file in the folder's temporary subfolder, readable by its owner only.
int createNamed(const std::string& folder, std::string* path) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temps = tempFolderOf(folder);
        if (mkdir(temps.c_str(), 0700) != 0 && errno != EEXIST) return -1;
        const int dir = openTempFolder(folder);
        if (dir < 0) {
            if (errno == ENOENT) continue;  // another run removed it meanwhile
            return -1;
        }
        const std::string name = std::to_string(getpid()) + "-" + std::to_string(++counter);
        const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        const int err = errno;
        ::close(dir);
        if (fd >= 0) *path = temps + "/" + name;
        if (fd >= 0 || (err != EEXIST && err != ENOENT)) return errno = err, fd;
    }
    errno = EEXIST;
    return -1;
}

void removeEmptyTempFolder(const std::string& folder) { rmdir(tempFolderOf(folder).c_str()); }

// The hidden name beside the target that goes with a marker (or named
// temporary file) "FOLDER/.foldrix-temp-UID/PID-N": "FOLDER/.foldrix-PID-N".
std::string leftoverBeside(const std::string& inTempFolder) {
    const size_t slash = inTempFolder.rfind('/');
    return hostFolderOf(inTempFolder.substr(0, slash)) + "/.foldrix-" + inTempFolder.substr(slash + 1);
}

}  // namespace

std::string hostFolderOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
}

bool syncHostFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0 || errno == EINVAL;  // a file system that cannot sync folders
    ::close(fd);
    return ok;
}

bool CommittedFile::useUnnamedFiles(bool use) {
    const bool previous = g_unnamedFiles;
    g_unnamedFiles = use;
    return previous;
}

bool CommittedFile::removeLeftovers(const std::string& folder) {
    const int fd = openTempFolder(folder);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return true;
    }
    while (const dirent* entry = readdir(dir)) {
        const long owner = ownerOf(entry->d_name);
        if (owner <= 0 || processAlive(owner)) continue;
        ::unlink((folder + "/.foldrix-" + entry->d_name).c_str());  // a hidden name it may have left
        unlinkat(fd, entry->d_name, 0);
    }
    closedir(dir);
    removeEmptyTempFolder(folder);
    return access(tempFolderOf(folder).c_str(), F_OK) == 0;  // another run's files are still in it
}

CommittedFile::~CommittedFile() { abandon(); }

int CommittedFile::create(const char* dosPath) {
    abandon();
    std::string host;
    if (int rc = dosHostPath(dosPath, &host)) return rc;
    const std::string name = dosPath ? std::string(dosPath) : "";
    if (name.find_first_of("*?") != std::string::npos) return DOS_ACCESS_DENIED;
    uint8_t attrib = 0;
    const int rc = dosGetAttributes(dosPath, &attrib);
    constexpr uint8_t kRefused = dosattr::ReadOnly | dosattr::Directory | dosattr::System;
    if (rc == DOS_OK && (attrib & kRefused)) return DOS_ACCESS_DENIED;
    if (rc != DOS_OK && rc != DOS_FILE_NOT_FOUND) return rc;
    const std::string target = resolvedTarget(host);
    return open(target, modeFor(target));
}

int CommittedFile::createEntry(const std::string& hostPath) {
    abandon();
    int mode = 0;
    if (int rc = checkEntry(hostPath, &mode)) return rc;
    return open(hostPath, mode);
}

int CommittedFile::createWhereFree(const std::string& hostPath) {
    abandon();
    return open(hostPath, newFileMode());
}

int CommittedFile::open(const std::string& target, int mode) {
    const std::string folder = hostFolderOf(target);
    // A dead run's leftovers are there before we write, not after: one look
    // at the folder we last wrote to is enough while we keep writing there.
    static std::string swept;
    if (folder != swept) {
        usedTempFolder_ = removeLeftovers(folder);  // then try to remove it once we are done
        swept = folder;
    }
    target_ = target;
    mode_ = mode;
    unnamed_ = false;
    if (g_unnamedFiles) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        unnamed_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        fd_ = createNamed(folder, &temp_);
        usedTempFolder_ = true;
    }
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        target_.clear();
        return err == ENOENT || err == ENOTDIR ? DOS_PATH_NOT_FOUND : dosErrorOfWrite(err);
    }
    failed_ = false;
    return DOS_OK;
}

int CommittedFile::write(const void* bytes, size_t count) {
    if (fd_ < 0 || failed_) return DOS_ACCESS_DENIED;
    const char* from = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(fd_, from, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return dosErrorOfWrite(n < 0 ? errno : ENOSPC);
        }
        from += n;
        count -= static_cast<size_t>(n);
    }
    return DOS_OK;
}

// An unnamed file takes a free name at once; over an existing entry it
// first gets a temporary name, as a named file has.
int CommittedFile::putInPlace() {
    if (unnamed_) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return errno;
        // Over an existing file it takes a hidden name beside the target first,
        // so the rename stays within the folder; a marker in our own subfolder
        // tells a later run which name to take away if we are killed between.
        usedTempFolder_ = true;
        while (temp_.empty()) {
            const int marker = createNamed(hostFolderOf(target_), &marker_);
            if (marker < 0) return errno;
            ::close(marker);
            const std::string hidden = leftoverBeside(marker_);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) temp_ = hidden;
            else if (errno != EEXIST) return errno;
        }
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
    temp_.clear();
    dropMarker();
    return 0;
}

void CommittedFile::dropMarker() {
    if (!marker_.empty()) ::unlink(marker_.c_str());
    marker_.clear();
}

int CommittedFile::commit(bool durable) {
    if (fd_ < 0 || failed_) {
        abandon();
        return DOS_ACCESS_DENIED;
    }
    if (mode_ >= 0) fchmod(fd_, static_cast<mode_t>(mode_));
    int err = durable && fsync(fd_) != 0 ? errno : 0;
    if (!unnamed_ && ::close(fd_) != 0 && !err) err = errno;  // a network disk may report a lost write only here
    if (!unnamed_) fd_ = -1;
    if (!err) err = putInPlace();
    const std::string folder = hostFolderOf(target_);
    if (!err && durable && !syncHostFolder(folder)) err = errno;
    if (err) {
        abandon();
        return dosErrorOfWrite(err);
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (usedTempFolder_) removeEmptyTempFolder(folder);
    return DOS_OK;
}

void CommittedFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    dropMarker();
    if (usedTempFolder_ && !target_.empty()) removeEmptyTempFolder(hostFolderOf(target_));
    usedTempFolder_ = false;
}
