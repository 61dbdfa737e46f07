/*
 * Host-side helpers for the Move menu's tests. A fixed free-space figure is installed with
 * setDiskFreeQuery, and useRealFreeSpace passes it a null query. FileSizeLimit lowers the
 * process's soft file-size limit for one scope. hostEntries lists a host folder in sorted order,
 * and patternBytes makes repeatable filler data.
 */
#include "fileops/fileops_test_support.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include "fileops/fileops_common.h"

namespace {

uint64_t g_freeBytes = 0;

// Reports the figure as clusters of one sector of one byte, so the byte count is the cluster count
// itself: 69632 gives 69632 bytes.
int fixedDiskFree(int, DosDiskFree* out) {
    out->availableClusters = static_cast<uint32_t>(g_freeBytes);
    out->totalClusters = out->availableClusters;
    out->sectorsPerCluster = 1;
    out->bytesPerSector = 1;
    return DOS_OK;
}

}  // namespace

void setFreeSpaceForTest(uint64_t bytes) {
    g_freeBytes = bytes;
    setDiskFreeQuery(fixedDiskFree);
}

void useRealFreeSpace() { setDiskFreeQuery(nullptr); }

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit moves. The destructor puts the saved value back.
    previous_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<std::string> hostEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // Sorted so tests can compare with a fixed list whatever order readdir gives. A folder that
    // cannot be opened yields an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string patternBytes(size_t size) {
    std::string bytes(size, '\0');
    // A fixed seed, so every call of one size returns the same bytes.
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}
