#include "platform/committed_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos.h"

namespace {

int dosErrorOfWrite(int err) { return err == ENOSPC || err == EDQUOT ? DOS_DISK_FULL : DOS_ACCESS_DENIED; }

std::string folderOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// The file the bytes will land in: a link's target, so the link stays.
std::string resolvedTarget(const std::string& host) {
    struct stat link {};
    if (lstat(host.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return host;
    char real[PATH_MAX];
    return realpath(host.c_str(), real) ? std::string(real) : host;
}

// 0 when a file may be put at the DOS path: nothing there, or an ordinary
// file DOS may write (not read-only, no folder, device or pipe).
int checkTarget(const char* dosPath) {
    uint8_t attrib = 0;
    const int rc = dosGetAttributes(dosPath, &attrib);
    if (rc == DOS_FILE_NOT_FOUND) return DOS_OK;
    if (rc != DOS_OK) return rc;
    constexpr uint8_t kRefused = dosattr::ReadOnly | dosattr::Directory | dosattr::System;
    return attrib & kRefused ? DOS_ACCESS_DENIED : DOS_OK;
}

// The permission bits of an existing file, to keep them; -1 when none.
int modeOf(const std::string& host) {
    struct stat info {};
    return stat(host.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// A new hidden file in `folder`, created as any new file is (the umask holds).
int createTemporary(const std::string& folder, std::string* path) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = folder + "/.foldrix-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

CommittedFile::~CommittedFile() { abandon(); }

int CommittedFile::create(const char* dosPath) {
    abandon();
    std::string host;
    if (int rc = dosHostPath(dosPath, &host)) return rc;
    const std::string name = dosPath ? std::string(dosPath) : "";
    if (name.find_first_of("*?") != std::string::npos) return DOS_ACCESS_DENIED;
    if (int rc = checkTarget(dosPath)) return rc;
    target_ = resolvedTarget(host);
    const int mode = modeOf(target_);
    fd_ = createTemporary(folderOf(target_), &temp_);
    if (fd_ < 0) {
        const int err = errno;
        temp_.clear();
        return err == ENOENT || err == ENOTDIR ? DOS_PATH_NOT_FOUND : dosErrorOfWrite(err);
    }
    if (mode >= 0) fchmod(fd_, static_cast<mode_t>(mode));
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

int CommittedFile::commit(bool durable) {
    if (fd_ < 0 || failed_) {
        abandon();
        return DOS_ACCESS_DENIED;
    }
    bool ok = !durable || fsync(fd_) == 0;
    const int err = ok ? 0 : errno;
    ok = ::close(fd_) == 0 && ok;  // a network disk may report a lost write only here
    const int closeErr = ok ? 0 : (err ? err : errno);
    fd_ = -1;
    if (ok && ::rename(temp_.c_str(), target_.c_str()) == 0) {
        temp_.clear();
        return DOS_OK;
    }
    const int failure = closeErr ? closeErr : errno;
    abandon();
    return dosErrorOfWrite(failure);
}

void CommittedFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}
