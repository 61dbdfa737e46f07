// A host folder's entries and the names they show as.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "dos/dos_internal.h"
#include "dos/dos_index.h"

namespace dosworld {

namespace {

// The entry a name given by a program stands for when it is no listed name:
// the host name itself, else (for names that cannot be 8.3 names) the host
// name in another case, the first in byte order.
size_t entryOfHostName(const Listing& entries, const std::string& name, bool shortName) {
    const std::string upper = dosUpper(name);
    size_t best = kNone;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string_view host = entries.name(i);
        if (host == name) return i;
        if (!shortName && dosUpper(host) == upper && (best == kNone || host < entries.name(best))) best = i;
    }
    return best;
}

bool findEntryReading(const std::string& folder, const std::string& name, Component* found);

}  // namespace

void Listing::read(DIR* dir) {
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (isDotOrDotDot(name)) continue;
        const size_t length = std::strlen(name);
        items_.push_back({text_.size(), static_cast<uint16_t>(length), entry->d_type});
        text_.append(name, length + 1);
    }
    names_.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) names_.push_back(name(i));
}

uint64_t g_folderReads = 0;

bool listFolder(const std::string& folder, Listing* out) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    countFolderRead();
    out->read(dir);
    closedir(dir);
    return true;
}

// What host entry `name` of folder `folder` shows as, its neighbours considered.
std::string dosNameIn(const std::string& folder, const std::string& name) {
    if (isDosName(name)) return name;
    std::string shown;
    if (FolderIndex* index = folderIndex(folder)) {
        if (index->shownName(name, &shown)) return shown;
        if (index->settled()) return dosAliasFor(name);
    }
    Listing entries;
    listFolder(folder, &entries);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries.name(i) == name) return entries.soleDosName(i);
    return dosAliasFor(name);
}

// Finds the entry of host folder `folder` that a name given by a program
// stands for: the entry listed under that 8.3 name or alias, else (for names
// that cannot be 8.3 names) the host name itself, exactly or in any case.
bool findEntry(const std::string& folder, const std::string& name, Component* found) {
    if (name.empty() || dosHasWildcards(name)) return false;
    const std::string upper = dosUpper(name);
    struct stat st;
    // An upper-case 8.3 host name always shows as itself: one look, where no
    // index answers anyway (a batch's target folder asks mostly for names not there).
    if (isDosName(upper) && !hasFolderIndex(folder) && lstatInRequest(joinHost(folder, upper), &st)) {
        *found = {upper, upper};
        return true;
    }
    if (isDosName(upper) && !dosLooksLikeAlias(upper) && walkShowsNone(folder, upper)) return false;
    if (FolderIndex* index = folderIndex(folder)) {
        if (index->find(name, found)) return true;
        if (index->settled()) return false;  // else a name may be left out for a moment: read
    }
    return findEntryReading(folder, name, found);
}

namespace {

// The same for a folder without an index: a reading of the folder.
bool findEntryReading(const std::string& folder, const std::string& name, Component* found) {
    const std::string upper = dosUpper(name);
    const bool shortName = isDosName(upper);
    struct stat st;
    Listing entries;
    if (!listFolder(folder, &entries)) {
        // A folder that may be entered but not read: only the host name reaches an entry.
        if (lstat(joinHost(folder, name).c_str(), &st) != 0) return false;
        *found = {name, dosAliasFor(name)};
        return true;
    }
    const size_t listed = shortName ? entries.listedAs(upper) : kNone;
    if (listed != kNone) {
        *found = {std::string(entries.name(listed)), upper};
        return true;
    }
    const size_t entry = entryOfHostName(entries, name, shortName);
    if (entry == kNone) return false;
    *found = {std::string(entries.name(entry)), entries.soleDosName(entry)};
    return true;
}

}  // namespace

}  // namespace dosworld

std::string dosAliasFor(const std::string& hostName) {
    const std::string upper = dosUpper(hostName);
    return isDosName(upper) ? upper : dosHashAlias(hostName);
}

uint64_t dosFolderReads() { return dosworld::g_folderReads; }
