// Drives: the drive table and its set-up, free space, and device errors
// reported through the critical-error handler.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "dos/dos_internal.h"

namespace dosworld {

// The single drive table shared by the whole DOS layer; dosInitDrives replaces it wholesale.
World g_world;

namespace {

// Null until one is installed; dosCriticalError then answers abort.
CriticalErrorHandler g_criticalHandler = nullptr;
void (*g_abortHandler)() = nullptr;

// If an installed abort handler returns, control goes back to retryAfterDeviceError, which then
// returns false.
void endProgram() {
    if (g_abortHandler)
        g_abortHandler();
    else
        std::exit(0);
}

// A drive is ready only while its root is a folder; a root deleted or unmounted later makes
// ensureReady ask the handler.
bool rootPresent(const Drive& drive) { return isFolder(drive.root); }

// Falls back to "/" so the default drive C always gets a root.
std::string homeFolder() {
    const std::string home = hostUserHome();
    return home.empty() ? "/" : home;
}

// Items are separated by ';' and each is LETTER=/absolute/folder, the letter in either case:
// "C=/home/ann;D=/" fills roots[2] and roots[3]. The first bad item, a repeated letter or a
// relative or empty folder stops parsing with a message.
bool parseDriveMap(const std::string& text, std::string roots[kMaxDrives], std::string* error) {
    // error may be null; every message is prefixed with the name of the setting.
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
    // Succeeds only when at least one item was accepted.
    return any || fail("no drives given (write them as C=/folder;D=/)");
}

}  // namespace

// Reports a device error; true when the user wants the request tried again.
bool retryAfterDeviceError(int code, int drive) {
    // Retry gives true, abort ends the program, and ignore or any other answer gives false.
    const int action = dosCriticalError(code, drive);
    if (action == DOS_ACTION_RETRY) return true;
    if (action == DOS_ACTION_ABORT) endProgram();
    return false;
}

// The critical-error code of a failed host call, or -1 for an ordinary error.
int deviceErrorFor(int err, bool writing) {
    // EIO splits by direction into write or read fault; missing media and stale handles mean not
    // ready; -1 tells the caller to use dosErrorFor instead.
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

// notFound lets the caller choose file or path not found for ENOENT; anything unlisted, permission
// errors included, becomes access denied.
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

// Checks bounds before indexing, so any out-of-range number is simply unmapped.
bool driveMapped(int drive) { return drive >= 0 && drive < kMaxDrives && g_world.drives[drive].mapped; }

// A drive whose folder is missing is a drive that is not ready.
int ensureReady(int drive) {
    // Asks for as long as the root is missing and the answer is retry; ignore gives DOS_FAIL. The
    // drive must already be known mapped, as it indexes unchecked.
    while (!rootPresent(g_world.drives[drive]))
        if (!retryAfterDeviceError(kDriveNotReady, drive)) return DOS_FAIL;
    return DOS_OK;
}

// 0 gives the current drive, 3 gives 2 (C). No bounds check: callers pass the result to
// driveMapped.
int driveOfNumber(int drive /* 0 = default, 1 = A */) { return drive == 0 ? g_world.current : drive - 1; }

}  // namespace dosworld

using namespace dosworld;

// ---- set-up -------------------------------------------------------------------------

bool dosInitDrives(const char* driveMap, std::string* error) {
    // Filled locally, so a malformed map leaves the current table untouched.
    std::string roots[kMaxDrives];
    if (!driveMap) {
        roots[2] = homeFolder();
        roots[3] = "/";
    } else if (!parseDriveMap(driveMap, roots, error)) {
        return false;
    }
    // Reset only after parsing succeeds; mappings and the current place from any earlier call are
    // dropped.
    g_world = World();
    int highest = 0;
    for (int d = 0; d < kMaxDrives; ++d) {
        if (roots[d].empty()) continue;
        g_world.drives[d].mapped = true;
        g_world.drives[d].root = normalizeHostPath(roots[d]);
        highest = d;
    }
    // Only C mapped gives highest 2, so 3, raised to the minimum.
    g_world.logical = std::max(highest + 1, kMinLogicalDrives);
    // Runs only once the table holds every root and the drive count.
    chooseStartLocation();
    return true;
}

// Refuses a mapped letter, so an existing root is never replaced; the count only grows.
bool dosMapDrive(int drive, const std::string& hostFolder) {
    if (drive < 0 || drive >= kMaxDrives || driveMapped(drive)) return false;
    g_world.drives[drive].mapped = true;
    g_world.drives[drive].root = normalizeHostPath(hostFolder);
    g_world.logical = std::max(g_world.logical, drive + 1);
    return true;
}

// A relative HOME is ignored in favour of the password entry.
std::string hostUserHome() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    const passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
}

// ---- drives and directories -----------------------------------------------------------

int dosGetDrive() { return g_world.current; }

// An unmapped drive is ignored; the count comes back either way, so the result does not show
// whether the drive changed.
int dosSetDrive(int drive) {
    if (driveMapped(drive)) g_world.current = drive;
    return g_world.logical;
}

int dosLogicalDrives() { return g_world.logical; }

bool dosDriveExists(int drive) { return driveMapped(drive); }

std::string dosDriveHostRoot(int drive) { return driveMapped(drive) ? g_world.drives[drive].root : std::string(); }

// ---- free space -------------------------------------------------------------------------

DosDiskFree dosDiskFreeFromBlocks(uint64_t availableBlocks, uint64_t totalBlocks, uint64_t blockSize) {
    DosDiskFree out;
    // A zero or over-32-bit block size gives an all-zero result.
    if (blockSize == 0 || blockSize > UINT32_MAX) return out;
    // 512 when the block size is a multiple of it, else the block itself: 4096 gives 512-byte
    // sectors, 8 per block.
    const uint64_t bytesPerSector = blockSize % 512 == 0 ? 512 : blockSize;
    // The fewest blocks per cluster that keep the cluster count within 32 bits.
    const uint64_t blocksPerCluster = std::max<uint64_t>(1, (availableBlocks + UINT32_MAX - 1) / UINT32_MAX);
    out.bytesPerSector = static_cast<uint32_t>(bytesPerSector);
    // Clamped so the product cannot overflow 32 bits.
    out.sectorsPerCluster = static_cast<uint32_t>(
        std::min<uint64_t>(blockSize / bytesPerSector * blocksPerCluster, UINT32_MAX));
    // 10,000,000,000 blocks of 4096 need 3 blocks per cluster: 3,333,333,333 clusters of 24
    // sectors, 40,959,999,995,904 bytes against 40,960,000,000,000, within one cluster.
    out.availableClusters = static_cast<uint32_t>(availableBlocks / blocksPerCluster);
    // The total may exceed the available count the cluster size was chosen for, so it alone needs
    // clamping.
    out.totalClusters = static_cast<uint32_t>(std::min<uint64_t>(totalBlocks / blocksPerCluster, UINT32_MAX));
    return out;
}

int dosGetDiskFree(int drive, DosDiskFree* out) {
    const int d = driveOfNumber(drive);
    if (!driveMapped(d)) return DOS_INVALID_DRIVE;
    if (int rc = ensureReady(d)) return rc;
    struct statvfs vfs;
    const std::string root = g_world.drives[d].root;
    // Readiness is settled first, so a missing root is asked about as not ready; the fragment size
    // is then used, or the block size when it is zero.
    if (int rc = hostRequest(d, false, DOS_PATH_NOT_FOUND, [&] { return statvfs(root.c_str(), &vfs) == 0; }))
        return rc;
    *out = dosDiskFreeFromBlocks(vfs.f_bavail, vfs.f_blocks, vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    return DOS_OK;
}

// ---- device errors ------------------------------------------------------------------------

void dosSetCriticalErrorHandler(CriticalErrorHandler handler) { g_criticalHandler = handler; }

// Without a handler every device error ends the program.
int dosCriticalError(int errorCode, int drive) {
    return g_criticalHandler ? g_criticalHandler(errorCode, drive) : DOS_ACTION_ABORT;
}

void dosSetAbortHandler(void (*onAbort)()) { g_abortHandler = onAbort; }

bool dosAskRetry(int errorCode, int drive) { return retryAfterDeviceError(errorCode, drive); }
