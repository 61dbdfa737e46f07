// The download folder before and after the communications program: the
// names a search of "*.*" for ordinary files returns, in its order, and the
// names that were not there before. The tables are bounded; what lies beyond
// them is counted but not kept.
#pragma once

#include <string>
#include <vector>

constexpr int kNameTableEntries = 200;
constexpr int kNewFileEntries = 150;

struct FolderScan {
    std::vector<std::string> names;  // the first kNameTableEntries, in search order
    int total = 0;                   // every ordinary file the search returned
    bool overflowed() const { return total > static_cast<int>(names.size()); }
};

// Ordinary files (read-only ones too) of the current directory; never
// directories, hidden or system entries.
FolderScan scanCurrentFolder();
int countCurrentFolder();

// After-table indices of the names the before table does not hold, exact
// and case-sensitive, in after-table order; at most kNewFileEntries. *more
// is set when further new names were left out.
std::vector<int> findNewFiles(const std::vector<std::string>& before, const std::vector<std::string>& after,
                              bool* more);
