#include "base/work_area.h"

#include <sys/stat.h>

#include <vector>

#include "base/config.h"
#include "base/home.h"
#include "dos/dos.h"
#include "dos/host_folders.h"
#include "dos/dos_place.h"

namespace {

bool hostFolder(const std::string& dosPath, std::string* host) {
    return !dosPath.empty() && dosHostPath(dosPath.c_str(), host) == DOS_OK;
}

bool sameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// `work` is the folder `host` or one of the folders above it.
bool holds(const struct stat& work, std::string host) {
    for (;;) {
        struct stat st;
        if (stat(host.c_str(), &st) == 0 && sameFolder(st, work)) return true;
        if (host == "/" || host.empty()) return false;
        host = hostFolderOf(host);
    }
}

std::string configText(ConfigField field) {
    char text[kConfigTextBytes];
    readConfigField(field, text);
    return text;
}

// The folders a clean must not reach: every drive's root, the home folder,
// the download folder, the communications folder and its program's folder.
std::vector<std::string> keptFolders() {
    std::vector<std::string> kept;
    for (int drive = 0; drive < dosLogicalDrives(); ++drive)
        if (dosDriveExists(drive)) kept.push_back(dosDriveHostRoot(drive));
    const std::string program = configText(kCommProgramField);
    for (const std::string& dos : {std::string(homeDir), configText(kDownloadDirField), configText(kCommDirField),
                                   dosSplitPath(program).folder}) {
        std::string host;
        if (hostFolder(dos, &host)) kept.push_back(host);
    }
    return kept;
}

}  // namespace

bool mayCleanWorkArea(const std::string& work) {
    std::string host;
    struct stat st;
    if (!hostFolder(work, &host) || stat(host.c_str(), &st) != 0) return false;
    for (const std::string& folder : keptFolders())
        if (holds(st, folder)) return false;
    return true;
}
