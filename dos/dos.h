// The DOS world over host folders: drive letters mapped to host folders, a
// current drive and a current directory per drive, 8.3 names (with stable
// aliases for host names that are not 8.3), find-first/find-next, free space,
// files and the critical-error handler for device failures.
//
// Paths are DOS paths: "C:\DL\UTIL.ZIP", "UTIL.ZIP", "..\X", "\", "C:".
// Drive numbers are 0 = A unless a function says otherwise.
// Results: 0 on success, else a DOS error code (see DosError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dosattr {
constexpr uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, Directory = 0x10, Archive = 0x20;
// Search flag of the port only: report plain files and directories from the
// directory listing alone, without looking at each file (no size, date or
// read-only bit). Large folders list several times faster.
constexpr uint8_t NamesOnly = 0x80;
}

enum DosError : int {
    DOS_OK = 0,
    DOS_FILE_NOT_FOUND = 2,
    DOS_PATH_NOT_FOUND = 3,
    DOS_TOO_MANY_OPEN = 4,
    DOS_ACCESS_DENIED = 5,
    DOS_INVALID_HANDLE = 6,
    DOS_INVALID_DRIVE = 15,
    DOS_NOT_SAME_DEVICE = 17,
    DOS_NO_MORE_FILES = 18,
    DOS_DISK_FULL = 39,  // a write stopped short: no room left on the drive
    DOS_FILE_EXISTS = 80,
    DOS_FAIL = 83,  // a device error the user chose to abort or ignore
};

// ---- set-up ---------------------------------------------------------------
// Builds the drive map from a FOLDRIX_DRIVES text ("C=/home/ann;D=/"), or the
// default (C= $HOME, D= /) when driveMap is null. Then makes the current drive and
// directory the DOS form of the host working directory when a drive covers
// it, else C:\. On a malformed driveMap returns false with a message in *error.
bool dosInitDrives(const char* driveMap, std::string* error);
// Maps one more drive over a host folder (a home no drive covers); the
// number of logical drives grows to hold it. False when the letter is taken.
bool dosMapDrive(int drive, const std::string& hostFolder);
// The user's home folder: HOME when it is an absolute path, else the one the
// password database gives; "" when neither has one.
std::string hostUserHome();

// ---- drives and directories -----------------------------------------------
// A current directory is at most "C:\" and 63 more characters, so that it, a
// backslash and an 8.3 name always fit an 80-byte path buffer.
constexpr size_t kDosMaxDirectoryPath = 66;

int dosGetDrive();                 // current drive, 0 = A
int dosSetDrive(int drive);        // selects it when it exists; returns the number of logical drives
int dosLogicalDrives();            // highest mapped letter + 1, at least 5
bool dosDriveExists(int drive);    // a folder is mapped to it (it may still be not ready)
std::string dosDriveHostRoot(int drive);
// Current directory of a drive (0 = default drive, 1 = A, as DOS function 47h):
// no drive letter, no leading backslash ("DL\NEW", "" at the root).
int dosGetCurDir(int drive, std::string* dir);
// Full current path of the current drive: "C:\DL\NEW", "C:\" at the root.
std::string dosCurrentPath();
int dosChDir(const char* path);    // on the path's drive (or the current one)
int dosMkDir(const char* path);
int dosRmDir(const char* path);

// Makes "C:\DL" (or any absolute DOS path) current: selects the drive named by
// its first letter, changes to "\" and then to the path. 0, or the error of
// the step that failed (the place is then wherever that step left it).
int dosMakeCurrent(const char* path);

// ---- directory search -------------------------------------------------------
struct DosFindState;  // the snapshot a search walks through
struct DosFindData {
    uint8_t attrib = 0;
    uint16_t time = 0;     // DOS packed time
    uint16_t date = 0;     // DOS packed date
    uint64_t size = 0;
    char name[13] = {};    // 8.3 name or alias, upper case
    std::string host;      // of the port only: the host entry's own name
    std::shared_ptr<DosFindState> state;
};
// Search attribute: 0 or 0x20 ordinary files (read-only included); 0x10 adds
// directories; 0x02/0x04 add hidden/system entries. DOS wildcard rules.
int dosFindFirst(const char* pattern, uint8_t attrib, DosFindData* found);
int dosFindNext(DosFindData* found);
// Of the port only: the caller takes no more files from this search, so
// find-next reports directories only from now on and can pass over the rest of
// a large folder's files without naming them.
void dosFindFoldersOnly(DosFindData* found);
// Of the port only: how many entries a search of FOLDER\*.* for ordinary
// files (attribute 0x20) would report, counted in one reading without
// naming them ("." is the current directory).
int dosCountFiles(const char* folder, uint64_t* count);

// ---- free space -----------------------------------------------------------------
struct DosDiskFree {
    uint32_t availableClusters = 0;
    uint32_t totalClusters = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t bytesPerSector = 0;
    uint64_t availableBytes() const {
        return static_cast<uint64_t>(availableClusters) * sectorsPerCluster * bytesPerSector;
    }
};
int dosGetDiskFree(int drive /* 0 = default, 1 = A */, DosDiskFree* out);
// The cluster form of a free-space figure given in blocks: clusters that fit
// 32 bits, whose product is the available bytes, or within one cluster of it.
DosDiskFree dosDiskFreeFromBlocks(uint64_t availableBlocks, uint64_t totalBlocks, uint64_t blockSize);

// ---- files ----------------------------------------------------------------------
enum DosOpenMode { DOS_READ = 0, DOS_WRITE = 1, DOS_READWRITE = 2 };
int dosOpen(const char* path, DosOpenMode mode, int* handle);
int dosCreate(const char* path, int* handle);  // read-write, truncated when it exists
int dosRead(int handle, void* buffer, size_t count, size_t* got);
int dosWrite(int handle, const void* buffer, size_t count, size_t* written);
int64_t dosFileLength(int handle);             // -1 on error
int dosClose(int handle);
int dosDelete(const char* path);
int dosRename(const char* from, const char* to);
int dosGetAttributes(const char* path, uint8_t* attrib);
// The host descriptor behind an open handle, for a child program's redirected
// input or output; -1 when the handle is not open. The handle keeps it.
int dosHostDescriptor(int handle);

// ---- requests made in one go (of the port) -----------------------------------------
// Held around requests made one after another with nothing waited for
// between them (a batch's look at one file and where it goes): a folder or
// an entry one of them found is not looked at again by the next. Never held
// across a question to the user.
class DosSharedLooks {
public:
    DosSharedLooks();
    ~DosSharedLooks();
    DosSharedLooks(const DosSharedLooks&) = delete;
    DosSharedLooks& operator=(const DosSharedLooks&) = delete;
};

// ---- chosen entries (of the port) -------------------------------------------------
// What a DOS path leads to at one moment: the host entry and the file it is
// (a link is an entry of its own). Requests on a DosEntry act on that very
// file or not at all, whatever holds the name later.
struct DosEntry {
    std::string host;       // host path of the entry
    std::string hostName;   // its last component: the long name a copy keeps
    int drive = 0;          // 0 = A
    uint64_t device = 0, inode = 0;
    bool link = false;      // a symbolic link
    bool regular = false;   // a plain file (not a link)
    uint8_t attrib = 0;     // what it shows as, a link followed
    uint64_t size = 0;      // the bytes of what it leads to, when looked up
};
int dosLookUp(const char* path, DosEntry* entry);
// Opens a file for reading as dosOpen does, with the entry it was opened
// through, which still leads to the very file opened (else access denied).
int dosOpenChosen(const char* path, int* handle, DosEntry* entry);
// The name still holds the very entry looked up.
bool dosEntryUnchanged(const DosEntry& entry);
// Deletes the entry as dosDelete would, only while its name still holds it:
// DOS_ACCESS_DENIED when the name holds another file now (or a folder, or a
// read-only file), DOS_FILE_NOT_FOUND when it is gone.
int dosDeleteEntry(const DosEntry& entry);
// The entries of DOS folder `folder` that a file arriving under host name
// `hostName`, listed as `dosName`, would replace in a DOS user's eyes: the
// entry of that very name, one that differs only in case, and the one
// listed under `dosName`. Each once; none when the folder has none of them.
// *hostFolder: the folder's host path.
int dosArrivalClashes(const char* folder, const std::string& hostName, const std::string& dosName,
                      std::vector<DosEntry>* clashes, std::string* hostFolder);

// ---- paths ----------------------------------------------------------------------
// Full DOS form of a path ("C:\DL\FILE.TXT"), existing components spelled as
// their 8.3 names or aliases. Errors: invalid drive, path too long.
int dosFullPath(const char* path, std::string* full);
// Host path of a DOS path; existing components are found case-insensitively
// or by alias, a last component that does not exist keeps its spelling.
int dosHostPath(const char* path, std::string* host);
// Host folder of the current directory of the current drive.
std::string dosCurrentHostDir();
// DOS form of a host path when a drive covers it.
bool dosFromHostPath(const std::string& host, std::string* dos);
// Some drive's folder holds the host path (its DOS form may still be too long).
bool dosDriveCovers(const std::string& host);
// The 8.3 name a host entry name shows as, ignoring clashes with its neighbours.
std::string dosAliasFor(const std::string& hostName);

// How many times the DOS world has read a whole host folder so far: tests
// hold work over many files to a bounded number of readings with it.
uint64_t dosFolderReads();

// ---- date and time --------------------------------------------------------------
struct DosDate { int year, month, day, dayOfWeek; };
struct DosTime { int hour, minute, second, hundredths; };
DosDate dosGetDate();
DosTime dosGetTime();

// ---- device errors --------------------------------------------------------------
// Action codes of the critical-error interface.
enum DosAction { DOS_ACTION_IGNORE = 0, DOS_ACTION_RETRY = 1, DOS_ACTION_ABORT = 2 };
// Error codes: 0 write protect, 2 drive not ready, 9 printer out of paper,
// 10 write fault, 11 read fault, 12 general failure.
using CriticalErrorHandler = int (*)(int errorCode, int drive);
void dosSetCriticalErrorHandler(CriticalErrorHandler handler);
// Reports a device error through the installed handler; returns its action.
// Without a handler: abort.
int dosCriticalError(int errorCode, int drive);
// Reports a device error and acts on the answer as every DOS request does:
// true for retry; abort ends the program; ignore gives false.
bool dosAskRetry(int errorCode, int drive);
// What abort does: DOS ends the program. The shell installs the ending that
// restores the terminal; without one the process exits with code 0.
void dosSetAbortHandler(void (*onAbort)());
