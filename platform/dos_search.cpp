// Directory search: find-first counts what a folder's entries want to show as,
// find-next walks the folder again and names them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dos_internal.h"

using namespace dosworld;

// ---- directory search ---------------------------------------------------------------

// A search walks the folder itself: a first walk works out what the names
// depend on, and find-next reads the folder again entry by entry; the few
// entries whose names compete come last. Nothing of the folder is kept but
// about 9 bytes an entry.
struct DosFindState {
    DIR* dir = nullptr;  // kept open so each entry is looked at relative to it
    std::string folder, parentFolder;
    size_t dotEntries = 0;  // "." and ".." lead outside a drive's root
    size_t dotsReported = 0;
    std::unique_ptr<DosFolderNames> names;
    bool walked = false;             // the second walk is over: the held entries are next
    struct Ahead {                   // the entry read before the one being named, if any
        bool read = false;
        unsigned char type = 0;
        char name[256];
        DosFolderNames::Want want;
    } ahead;
    std::vector<unsigned char> heldTypes;  // the host's entry type of each held entry, 0xff: not searched for
    size_t heldReported = 0;
    DosPattern pattern{};
    uint8_t attrib = 0;

    DosFindState() = default;
    DosFindState(const DosFindState&) = delete;
    DosFindState& operator=(const DosFindState&) = delete;
    ~DosFindState() {
        if (dir) closedir(dir);
    }
};

namespace {

constexpr unsigned char kNotSearched = 0xff;  // a held entry the search does not take

// Entries the search attribute rules out, told from the name and the host's
// entry type alone, so they cost no look at the file.
bool ruledOutEarly(const char* name, unsigned char type, uint8_t attrib) {
    if (name[0] == '.' && !(attrib & dosattr::Hidden)) return true;
    switch (type) {
    case DT_DIR: return !(attrib & dosattr::Directory);
    case DT_REG:
    case DT_LNK:
    case DT_UNKNOWN: return false;
    default: return !(attrib & dosattr::System);
    }
}

bool knownFromListing(unsigned char type) { return type == DT_REG || type == DT_DIR; }

uint8_t listedAttributes(std::string_view name, unsigned char type) {
    uint8_t attrib = type == DT_DIR ? dosattr::Directory : dosattr::Archive;
    if (!name.empty() && name[0] == '.') attrib |= dosattr::Hidden;
    return attrib;
}

// "." (index 0) or ".." of a folder below a drive's root, when folders are
// searched for and the pattern takes it.
bool dotEntry(const DosFindState& s, size_t index, std::string* name, struct stat* st) {
    *name = index == 0 ? "." : "..";
    return (s.attrib & dosattr::Directory) && dosPatternMatches(s.pattern, *name) &&
           stat(index == 0 ? s.folder.c_str() : s.parentFolder.c_str(), st) == 0;
}

// The attributes of an entry, and in *st what the host says of it: nothing
// (all zero) when a names-only search tells it from the listing or a link
// leads nowhere.
uint8_t entryAttributes(const DosFindState& s, const char* host, unsigned char type, struct stat* st) {
    if ((s.attrib & dosattr::NamesOnly) && knownFromListing(type)) {
        std::memset(st, 0, sizeof *st);
        return listedAttributes(host, type);
    }
    if (fstatat(dirfd(s.dir), host, st, 0) == 0) return attributesOf(host, st);
    std::memset(st, 0, sizeof *st);
    return attributesOf(host, nullptr);
}

int report(DosFindData* found, uint8_t attrib, const struct stat& st, const std::string& name) {
    found->attrib = attrib;
    found->size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    packDateTime(st.st_mtime, &found->date, &found->time);
    std::snprintf(found->name, sizeof found->name, "%s", name.c_str());
    return DOS_OK;
}

// Reports the entry when the search takes it.
bool reportIfTaken(DosFindState& s, const char* host, unsigned char type, const std::string& name,
                   DosFindData* found) {
    constexpr uint8_t kSpecial = dosattr::Hidden | dosattr::System | dosattr::Directory;
    if (!dosPatternMatches(s.pattern, name)) return false;
    struct stat st;
    const uint8_t attrib = entryAttributes(s, host, type, &st);
    if (attrib & kSpecial & ~s.attrib) return false;
    report(found, attrib, st, name);
    return true;
}

// Reads the next entry into s.ahead and works out what it wants; false at the end.
bool readAhead(DosFindState& s) {
    const dirent* entry = readdir(s.dir);
    while (entry && isDotOrDotDot(entry->d_name)) entry = readdir(s.dir);
    s.ahead.read = entry != nullptr;
    if (!entry) return false;
    s.ahead.type = entry->d_type;
    std::memcpy(s.ahead.name, entry->d_name, std::min(std::strlen(entry->d_name) + 1, sizeof s.ahead.name));
    s.ahead.name[sizeof s.ahead.name - 1] = '\0';
    s.ahead.want = s.names->want(s.ahead.name);
    return true;
}

// The next entry of the second walk the search takes; the entries held back
// are kept, with their type, whether the search takes them or not: they name
// each other. One entry is read ahead, so that what its name needs is on its
// way while the one before is named.
bool nextWalked(DosFindState& s, DosFindData* found) {
    if (!s.ahead.read && !readAhead(s)) return false;
    std::string name;
    DosFindState::Ahead entry;
    do {
        entry = s.ahead;
        readAhead(s);
        const bool searched = !ruledOutEarly(entry.name, entry.type, s.attrib);
        switch (s.names->name(entry.name, entry.want, &name)) {
        case DosFolderNames::Held: s.heldTypes.push_back(searched ? entry.type : kNotSearched); continue;
        case DosFolderNames::Skipped: continue;
        case DosFolderNames::Named:
            if (searched && reportIfTaken(s, entry.name, entry.type, name, found)) return true;
        }
    } while (s.ahead.read);
    return false;
}

bool nextHeld(DosFindState& s, DosFindData* found) {
    while (s.heldReported < s.names->heldCount()) {
        const size_t i = s.heldReported++;
        if (s.heldTypes[i] == kNotSearched) continue;
        const std::string host(s.names->heldHost(i));
        if (reportIfTaken(s, host.c_str(), s.heldTypes[i], s.names->heldName(i), found)) return true;
    }
    return false;
}

int nextMatch(DosFindState& s, DosFindData* found) {
    std::string name;
    struct stat st;
    while (s.dotsReported < s.dotEntries)
        if (dotEntry(s, s.dotsReported++, &name, &st)) return report(found, dosattr::Directory, st, name);
    if (!s.walked) {
        if (nextWalked(s, found)) return DOS_OK;
        s.walked = true;
        s.names->nameHeld();
    }
    return nextHeld(s, found) ? DOS_OK : DOS_NO_MORE_FILES;
}

// The first walk; the next read starts at the folder's first entry again.
void countEntries(DosFindState& s) {
    struct stat st;
    s.names = std::make_unique<DosFolderNames>(fstat(dirfd(s.dir), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0);
    while (const dirent* entry = readdir(s.dir))
        if (!isDotOrDotDot(entry->d_name)) s.names->count(entry->d_name);
    s.names->endCount();
    rewinddir(s.dir);
}

}  // namespace

int dosFindFirst(const char* pattern, uint8_t attrib, DosFindData* found) {
    found->state.reset();
    const std::string text = pattern ? pattern : "";
    const size_t nameStart = dosNameStart(text);
    const std::string folderPart = text.substr(0, nameStart), name = text.substr(nameStart);

    Resolved folder;
    if (int rc = resolve(folderPart.c_str(), &folder)) return rc;
    if (!folder.exists()) return DOS_PATH_NOT_FOUND;
    if (name.empty()) return DOS_NO_MORE_FILES;

    auto state = std::make_shared<DosFindState>();
    state->folder = folder.host();
    if (int rc = hostRequest(folder.drive, false, DOS_PATH_NOT_FOUND, [&] {
            state->dir = opendir(state->folder.c_str());
            return state->dir != nullptr;
        }))
        return rc;
    if (!folder.parts.empty()) {
        state->dotEntries = 2;
        state->parentFolder = folder.parentHost();
    }
    countEntries(*state);
    state->pattern = dosCompilePattern(name);
    state->attrib = attrib;

    found->state = state;
    return dosFindNext(found);
}

int dosFindNext(DosFindData* found) {
    if (!found->state) return DOS_NO_MORE_FILES;
    const int rc = nextMatch(*found->state, found);
    if (rc) found->state.reset();  // the search is done with
    return rc;
}

