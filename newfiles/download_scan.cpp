/*
 * Lists the current folder through the DOS find calls and finds which names arrived.
 * scanCurrentFolder keeps up to kNameTableEntries names and, once that is exceeded, takes its
 * total from a separate count. findNewFiles then compares a before scan with an after scan.
 */
#include "newfiles/download_scan.h"

#include <algorithm>

#include "dos/dos.h"

// The names the table holds; the files beyond it are counted, not named.
FolderScan scanCurrentFolder() {
    FolderScan scan;
    DosFindData found;
    constexpr uint8_t kFilesByName = dosattr::Archive | dosattr::NamesOnly;
    for (int rc = dosFindFirst("*.*", kFilesByName, &found); rc == DOS_OK; rc = dosFindNext(&found)) {
        // Tested before adding, so only a 201st entry triggers the recount: with 205 files, 200
        // names are kept and total is 205.
        if (scan.names.size() == kNameTableEntries) {
            scan.total = countCurrentFolder();
            return scan;
        }
        scan.names.emplace_back(found.name);
    }
    scan.total = static_cast<int>(scan.names.size());
    return scan;
}

int countCurrentFolder() {
    uint64_t count = 0;
    dosCountFiles(".", &count);
    return static_cast<int>(count);
}

std::vector<int> findNewFiles(const std::vector<std::string>& before, const std::vector<std::string>& after,
                              bool* more) {
    std::vector<int> list;
    *more = false;
    for (size_t i = 0; i < after.size(); ++i) {
        if (std::find(before.begin(), before.end(), after[i]) != before.end()) continue;
        // Reached only when another new name is found, so *more is true only when a 151st new name
        // really exists.
        if (list.size() == kNewFileEntries) {
            *more = true;
            break;
        }
        list.push_back(static_cast<int>(i));
    }
    return list;
}
