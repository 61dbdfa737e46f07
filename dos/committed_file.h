// A file written whole or not at all. The bytes go to a new file of the
// target's folder that nobody else may read: an unnamed one where the file
// system has them (O_TMPFILE), else a hidden one in the folder's
// ".foldrix-temp-UID" subfolder. Over an existing file an unnamed one gets a
// hidden name beside the target for the rename, marked in that subfolder. commit() puts it in the target's place only when
// every byte was written and the file closed cleanly. Anything short of that
// (an error, no commit) leaves the target as it was, so an overwritten file
// survives a failed write. Named leftovers of a killed run are removed the
// next time their folder is written to (and at start-up for the home folder).
//
// create() takes a DOS path, for settings files: a target that exists must be
// a writable regular file (a read-only one is refused as DOS refuses to
// create over it), and a symbolic link is written through, as DOS sees a link
// as what it points to. createEntry() takes the host entry a copy replaces:
// a link there is replaced itself, never written through.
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
    // The same for a host path whose folder exists: what is there (a file or
    // a link) is replaced on commit.
    int createEntry(const std::string& hostPath);
    // The same for a host path a lookup found free a moment ago, not looked
    // at again (a batch asks that of every file it copies).
    int createWhereFree(const std::string& hostPath);
    // Writes all of it: 0, or DOS_DISK_FULL / DOS_ACCESS_DENIED; after an
    // error the file can only be abandoned.
    int write(const void* bytes, size_t count);
    // durable: the file and then its folder are on the disk when this returns
    // (settings, and a move before it deletes its source); a copy leaves that
    // to the system, as cp does. 0, or a DOS error.
    int commit(bool durable);
    void abandon();
    // The open temporary file, for a caller that sets times or modes.
    int descriptor() const { return fd_; }
    // The permission bits the file gets on commit (else the replaced file's,
    // or a new file's under the umask).
    void setMode(int mode) { mode_ = mode; }
    // Host path of what the file will replace.
    const std::string& target() const { return target_; }

    // Removes the temporary files of runs that ended without cleaning up
    // from a host folder; true when files of runs still going remain.
    static bool removeLeftovers(const std::string& folder);
    // Tests turn unnamed files off to exercise the named ones; returns the
    // previous setting.
    static bool useUnnamedFiles(bool use);

private:
    int open(const std::string& target, int mode);
    int putInPlace();
    void dropMarker();

    int fd_ = -1;
    bool failed_ = false;
    bool unnamed_ = false;
    bool usedTempFolder_ = false;  // a named file or a marker went into the temp subfolder
    int mode_ = -1;       // the permission bits the file gets on commit
    std::string temp_;    // host path of a named temporary file
    std::string marker_;  // host path of the marker of an unnamed file's hidden name
    std::string target_;  // host path the file will replace
};
