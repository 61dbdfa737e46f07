#include "newfiles/download_scan.h"

#include <algorithm>

#include "platform/dos.h"

namespace {

// Walks the ordinary files of the current directory, handing each name on.
// Names only: the entry type the folder gives tells a file, no look at each.
template <typename Visit>
int forEachOrdinaryFile(Visit visit) {
    DosFindData found;
    int count = 0;
    constexpr uint8_t kFilesByName = dosattr::Archive | dosattr::NamesOnly;
    for (int rc = dosFindFirst("*.*", kFilesByName, &found); rc == DOS_OK; rc = dosFindNext(&found)) {
        visit(found.name);
        ++count;
    }
    return count;
}

}  // namespace

FolderScan scanCurrentFolder() {
    FolderScan scan;
    scan.total = forEachOrdinaryFile([&scan](const char* name) {
        if (scan.names.size() < kNameTableEntries) scan.names.emplace_back(name);
    });
    return scan;
}

int countCurrentFolder() {
    return forEachOrdinaryFile([](const char*) {});
}

std::vector<int> findNewFiles(const std::vector<std::string>& before, const std::vector<std::string>& after,
                              bool* more) {
    std::vector<int> list;
    *more = false;
    for (size_t i = 0; i < after.size(); ++i) {
        if (std::find(before.begin(), before.end(), after[i]) != before.end()) continue;
        if (list.size() == kNewFileEntries) {
            *more = true;
            break;
        }
        list.push_back(static_cast<int>(i));
    }
    return list;
}
