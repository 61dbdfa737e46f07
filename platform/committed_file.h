// A file written whole or not at all. The bytes go to a fresh hidden file in
// the target's folder; commit() puts it in the target's place only when every
// byte was written and the file closed cleanly. Anything short of that (an
// error, no commit) removes the temporary file and leaves the target as it
// was, so an overwritten file survives a failed write.
//
// The target is a DOS path. A target that exists must be a writable regular
// file (a read-only one is refused as DOS refuses to create over it); a
// symbolic link is written through, as DOS sees a link as what it points to.
#pragma once

#include <cstddef>
#include <string>

class CommittedFile {
public:
    CommittedFile() = default;
    ~CommittedFile();  // abandons an uncommitted file
    CommittedFile(const CommittedFile&) = delete;
    CommittedFile& operator=(const CommittedFile&) = delete;

    // 0, or a DOS error: path not found, access denied (read-only target,
    // a folder or a device in the way, wildcards in the name), disk full.
    int create(const char* dosPath);
    // Writes all of it: 0, or DOS_DISK_FULL / DOS_ACCESS_DENIED; after an
    // error the file can only be abandoned.
    int write(const void* bytes, size_t count);
    // durable: on the disk before it replaces the target (settings files);
    // a copy leaves that to the system, as cp does. 0, or a DOS error.
    int commit(bool durable);
    void abandon();
    // The open temporary file, for a caller that sets times or modes.
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool failed_ = false;
    std::string temp_;    // host path of the temporary file
    std::string target_;  // host path the file will replace
};
