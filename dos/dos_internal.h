// What the files of the DOS world share behind dos/dos.h: the drive
// table, host paths, device-error requests, a folder's listing and the walk
// of a DOS path over host folders. Not for use outside dos/.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_names.h"

namespace dosworld {

constexpr int kMaxDrives = 26;
constexpr int kMinLogicalDrives = 5;
constexpr size_t kMaxDirectoryPath = kDosMaxDirectoryPath;
constexpr size_t kMaxFullPath = 79;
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

extern World g_world;

// ---- one request's looks at folders (dos_paths.cpp) ----------------------------
// A request that looks at the same folder several times (the drive ready,
// the walk of its path, an index's identity check, the folder it goes to)
// holds a DosSharedLooks (dos.h): within it a folder found there once is not
// looked at again. Failures are never kept, nor anything past its end.
using RequestLooks = DosSharedLooks;
// stat() and lstat(), answered from this request's earlier look at the same
// path (an entry's name looked up, then opened and identified: one look).
bool statInRequest(const std::string& path, struct stat* st);
bool lstatInRequest(const std::string& path, struct stat* st);
// A folder is there (that look).
bool isFolder(const std::string& path);

// ---- host paths (dos_paths.cpp) ------------------------------------------------
std::string joinHost(const std::string& folder, const std::string& name);
std::string hostPathOf(const Drive& drive, const Components& parts, size_t count = kNone);
std::string dosPathOf(int drive, const Components& parts);
std::vector<std::string> splitNames(std::string_view text, std::string_view separators);
// "/a/./b/../c/" -> "/a/c"; a relative path is taken from the working folder.
std::string normalizeHostPath(const std::string& path);
bool isWithin(const std::string& path, const std::string& root);
// Makes current the drive and folder of the host working folder (C:\ when none covers it).
void chooseStartLocation();
// The current directory of a mapped drive; when it was removed on the host,
// first moved up to its nearest parent still there (the root at worst).
Components& currentDir(int drive);

// ---- drives and device errors (dos_drives.cpp) ----------------------------------
// Reports a device error; true when the user wants the request tried again.
bool retryAfterDeviceError(int code, int drive);
// The critical-error code of a failed host call, or -1 for an ordinary error.
int deviceErrorFor(int err, bool writing);
int dosErrorFor(int err, int notFound);
bool driveMapped(int drive);
// A drive whose folder is missing is a drive that is not ready.
int ensureReady(int drive);
int driveOfNumber(int drive /* 0 = default, 1 = A */);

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

// ---- attributes (dos_files.cpp) ---------------------------------------------------
bool writeForbidden(const struct stat& st);
// `st` is what the entry (a link followed) is; null when a link leads nowhere.
uint8_t attributesOf(std::string_view name, const struct stat* st);
void packDateTime(time_t when, uint16_t* date, uint16_t* time);

// ---- a folder's entries and their names (dos_listing.cpp) --------------------------

// The entries of one host folder, read in one go, in the host's order,
// without "." and "..". All names sit in one buffer: a folder of 100,000
// files costs no 100,000 allocations.
static_assert(DosNameTable::npos == kNone, "one 'no entry' for listings and name tables");

class Listing {
public:
    Listing() = default;
    Listing(const Listing&) = delete;  // names_ points into text_
    Listing& operator=(const Listing&) = delete;
    void read(DIR* dir);
    size_t size() const { return items_.size(); }
    std::string_view name(size_t i) const { return {text_.data() + items_[i].offset, items_[i].length}; }
    const char* cName(size_t i) const { return text_.data() + items_[i].offset; }
    unsigned char type(size_t i) const { return items_[i].type; }
    // What entry i shows as, or which entry shows as a name, from the
    // entries that could clash with it only.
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
};

inline bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool listFolder(const std::string& folder, Listing* out);
// Every reading of a whole host folder counts (dosFolderReads).
extern uint64_t g_folderReads;
inline void countFolderRead() { ++g_folderReads; }
// What host entry `name` of folder `folder` shows as, its neighbours considered.
std::string dosNameIn(const std::string& folder, const std::string& name);
// Finds the entry of host folder `folder` that a name given by a program
// stands for: the entry listed under that 8.3 name or alias, else (for names
// that cannot be 8.3 names) the host name itself, exactly or in any case.
bool findEntry(const std::string& folder, const std::string& name, Component* found);

// ---- DOS paths (dos_paths.cpp) -------------------------------------------------------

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

// Walks a DOS path over the host folders: ".." never climbs above the drive's
// root, and existing names are matched as the program may spell them.
int resolve(const char* path, Resolved* out);
int missingError(const Resolved& r);
// A name a program may give a new entry.
bool isNewEntryName(const std::string& name);

}  // namespace dosworld
