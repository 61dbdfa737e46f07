// Directory search: find-first counts what a folder's entries want to show as,
// find-next names them, reading the folder again where it must.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dos/dos_internal.h"
#include "dos/dos_index.h"

using namespace dosworld;

// ---- directory search ---------------------------------------------------------------

// A search walks the folder itself. The first walk, in find-first, works out
// what the names depend on and keeps the folder's first entries in full and,
// of the rest, the entries that may be folders. Find-next names the first
// entries, then reads the folder again from where they end; a search that
// takes only folders by then uses the folders kept instead. The few entries
// whose names compete come last. Nothing of a large folder is kept but about
// 9 bytes an entry and those few names.
struct DosFindState {
    DIR* dir = nullptr;  // kept open so each entry is looked at relative to it
    std::string folder, parentFolder;
    size_t dotEntries = 0;  // "." and ".." lead outside a drive's root
    size_t dotsReported = 0;
    std::shared_ptr<DosFolderNames> names;  // shared with the index's keeping of the walk

    struct Kept {
        uint32_t offset;  // into keptText
        unsigned char type;
    };
    std::string keptText;             // host names, NUL ended
    std::vector<Kept> first;          // the folder's first entries
    std::vector<Kept> laterFolders;   // the entries after them that may be folders
    size_t keptReported = 0;          // of the list being named
    bool firstIsWhole = true;         // the first entries are the whole folder
    bool laterComplete = true;        // every entry after them that may be a folder is kept
    long afterFirst = 0;              // the folder position after the first entries

    enum class Phase { First, LaterFolders, Walk, Held } phase = Phase::First;
    bool sawWhole = false;  // every entry was named: the held ones are all held
    struct Ahead {          // the entry read before the one being named, if any
        bool read = false;
        unsigned char type = 0;
        char name[256];
        DosFolderNames::Want want;
    } ahead;
    std::vector<unsigned char> heldTypes;  // the host's entry type of each held entry
    bool heldNamed = false;
    size_t heldReported = 0;
    DosPattern pattern{};
    uint8_t attrib = 0;
    bool foldersOnly = false;

    DosFindState() = default;
    DosFindState(const DosFindState&) = delete;
    DosFindState& operator=(const DosFindState&) = delete;
    ~DosFindState() {
        if (dir) closedir(dir);
    }
    std::string_view keptName(const Kept& kept) const { return keptText.c_str() + kept.offset; }
};

namespace {

// A folder's first entries are kept in full up to this many bytes of names;
// a folder that small is read once. The folders after them have as much again.
constexpr size_t kFirstBytes = 64 * 1024, kLaterFolderBytes = 64 * 1024;

// Entries the search rules out, told from the name and the host's entry type
// alone, so they cost no look at the file.
bool ruledOutEarly(const char* name, unsigned char type, uint8_t attrib, bool foldersOnly) {
    if (name[0] == '.' && !(attrib & dosattr::Hidden)) return true;
    switch (type) {
    case DT_DIR: return !(attrib & dosattr::Directory);
    case DT_LNK:
    case DT_UNKNOWN: return foldersOnly && !(attrib & dosattr::Directory);
    case DT_REG: return foldersOnly;
    default: return foldersOnly || !(attrib & dosattr::System);
    }
}

bool ruledOut(const DosFindState& s, const char* name, unsigned char type) {
    return ruledOutEarly(name, type, s.attrib, s.foldersOnly);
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

int report(DosFindData* found, uint8_t attrib, const struct stat& st, const std::string& name, const char* host) {
    found->attrib = attrib;
    found->host = host;
    found->size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    packDateTime(st.st_mtime, &found->date, &found->time);
    std::snprintf(found->name, sizeof found->name, "%s", name.c_str());
    return DOS_OK;
}

// Reports the entry when the search takes it.
bool reportIfTaken(DosFindState& s, const char* host, unsigned char type, const std::string& name,
                   DosFindData* found) {
    constexpr uint8_t kSpecial = dosattr::Hidden | dosattr::System | dosattr::Directory;
    if (ruledOut(s, host, type) || !dosPatternMatches(s.pattern, name)) return false;
    struct stat st;
    const uint8_t attrib = entryAttributes(s, host, type, &st);
    if ((attrib & kSpecial & ~s.attrib) || (s.foldersOnly && !(attrib & dosattr::Directory))) return false;
    report(found, attrib, st, name, host);
    return true;
}

// Names one entry of a walk and reports it when the search takes it. Held
// entries are kept with their type whether the search takes them or not:
// they name each other.
bool offer(DosFindState& s, const char* host, unsigned char type, const DosFolderNames::Want& want,
           DosFindData* found) {
    std::string name;
    switch (s.names->name(host, want, &name)) {
    case DosFolderNames::Held: s.heldTypes.push_back(type); return false;
    case DosFolderNames::Skipped: return false;
    case DosFolderNames::Named: return reportIfTaken(s, host, type, name, found);
    }
    return false;
}

// The next entry of a list kept by the first walk that the search takes.
bool nextKept(DosFindState& s, const std::vector<DosFindState::Kept>& list, DosFindData* found) {
    while (s.keptReported < list.size()) {
        const DosFindState::Kept& kept = list[s.keptReported++];
        const std::string_view host = s.keptName(kept);
        if (offer(s, host.data(), kept.type, s.names->want(host), found)) return true;
    }
    return false;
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

// The next entry of the second walk the search takes. One entry is read
// ahead, so that what its name needs is on its way while the one before is
// named.
bool nextWalked(DosFindState& s, DosFindData* found) {
    if (!s.ahead.read && !readAhead(s)) return false;
    DosFindState::Ahead entry;
    do {
        entry = s.ahead;
        readAhead(s);
        if (offer(s, entry.name, entry.type, entry.want, found)) return true;
    } while (s.ahead.read);
    return false;
}

// What follows the phase just over.
void advance(DosFindState& s) {
    using Phase = DosFindState::Phase;
    switch (s.phase) {
    case Phase::First:
        s.keptReported = 0;
        if (s.firstIsWhole) {
            s.sawWhole = true;
            s.phase = Phase::Held;
        } else if (s.foldersOnly && s.laterComplete) {
            s.phase = Phase::LaterFolders;
        } else {
            seekdir(s.dir, s.afterFirst);
            countFolderRead();  // the rest of the folder, read again
            s.phase = Phase::Walk;
        }
        return;
    case Phase::Walk: s.sawWhole = true; [[fallthrough]];
    case Phase::LaterFolders:
    case Phase::Held: s.phase = Phase::Held; return;
    }
}

bool nextInPhase(DosFindState& s, DosFindData* found) {
    using Phase = DosFindState::Phase;
    switch (s.phase) {
    case Phase::First: return nextKept(s, s.first, found);
    case Phase::LaterFolders: return nextKept(s, s.laterFolders, found);
    case Phase::Walk: return nextWalked(s, found);
    case Phase::Held: return false;
    }
    return false;
}

bool anyHeldTaken(const DosFindState& s) {
    for (size_t i = 0; i < s.heldTypes.size(); ++i)
        if (!ruledOut(s, s.names->heldHost(i).data(), s.heldTypes[i])) return true;
    return false;
}

// Every entry that competes, gathered in a walk of the whole folder.
void gatherHeld(DosFindState& s) {
    s.names->forgetHeld();
    s.heldTypes.clear();
    rewinddir(s.dir);
    countFolderRead();
    while (const dirent* entry = readdir(s.dir))
        if (!isDotOrDotDot(entry->d_name) && s.names->holdIfCompeting(entry->d_name, s.names->want(entry->d_name)))
            s.heldTypes.push_back(entry->d_type);
}

// The held entries are named together once every one of them is known. A
// search that passed over part of the folder gathers them first, unless it
// takes none of those it holds: every one it could take is among them.
bool nameHeld(DosFindState& s) {
    if (!s.sawWhole) {
        if (!anyHeldTaken(s)) return false;
        gatherHeld(s);
    }
    s.names->nameHeld();
    return true;
}

bool nextHeld(DosFindState& s, DosFindData* found) {
    if (!s.heldNamed) {
        s.heldNamed = true;
        if (!nameHeld(s)) s.heldReported = s.heldTypes.size();
    }
    while (s.heldReported < s.heldTypes.size()) {
        const size_t i = s.heldReported++;
        const std::string host(s.names->heldHost(i)), name = s.names->heldName(i);
        if (!name.empty() && reportIfTaken(s, host.c_str(), s.heldTypes[i], name, found)) return true;
    }
    return false;
}

int nextMatch(DosFindState& s, DosFindData* found) {
    std::string name;
    struct stat st;
    while (s.dotsReported < s.dotEntries)
        if (dotEntry(s, s.dotsReported++, &name, &st)) return report(found, dosattr::Directory, st, name, name.c_str());
    while (s.phase != DosFindState::Phase::Held) {
        if (nextInPhase(s, found)) return DOS_OK;
        advance(s);
    }
    return nextHeld(s, found) ? DOS_OK : DOS_NO_MORE_FILES;
}

void keep(DosFindState& s, std::vector<DosFindState::Kept>* list, const dirent& entry) {
    list->push_back({static_cast<uint32_t>(s.keptText.size()), entry.d_type});
    s.keptText.append(entry.d_name);
    s.keptText.push_back('\0');
}

// The first walk keeps the first entries, then those that may be folders.
void keepForLater(DosFindState& s, const dirent& entry) {
    if (s.firstIsWhole && s.keptText.size() < kFirstBytes) {
        keep(s, &s.first, entry);
        s.afterFirst = telldir(s.dir);
        return;
    }
    s.firstIsWhole = false;
    if (!s.laterComplete || ruledOutEarly(entry.d_name, entry.d_type, s.attrib, true)) return;
    if (s.keptText.size() >= kFirstBytes + kLaterFolderBytes)
        s.laterComplete = false;
    else
        keep(s, &s.laterFolders, entry);
}

// The first walk over the whole folder.
void countEntries(DosFindState& s) {
    struct stat st;
    countFolderRead();
    s.names = std::make_shared<DosFolderNames>(fstat(dirfd(s.dir), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0);
    while (const dirent* entry = readdir(s.dir)) {
        if (isDotOrDotDot(entry->d_name)) continue;
        s.names->count(entry->d_name);
        keepForLater(s, *entry);
    }
    s.names->endCount();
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
    watchWalk(state->folder);
    if (int rc = hostRequest(folder.drive, false, DOS_PATH_NOT_FOUND, [&] {
            state->dir = opendir(state->folder.c_str());
            return state->dir != nullptr;
        }))
        return rc;
    if (!folder.parts.empty()) {
        state->dotEntries = 2;
        state->parentFolder = folder.parentHost();
    }
    state->pattern = dosCompilePattern(name);
    state->attrib = attrib;
    countEntries(*state);
    keepWalk(state->folder, state->names);

    found->state = state;
    return dosFindNext(found);
}

int dosFindNext(DosFindData* found) {
    if (!found->state) return DOS_NO_MORE_FILES;
    const int rc = nextMatch(*found->state, found);
    if (rc) found->state.reset();  // the search is done with
    return rc;
}

// Counted from the entry types the folder gives; only links and entries of
// unknown type are looked at.
int dosCountFiles(const char* folder, uint64_t* count) {
    *count = 0;
    Resolved place;
    if (int rc = resolve(folder, &place)) return rc;
    if (!place.exists()) return DOS_PATH_NOT_FOUND;
    const std::string host = place.host();
    DIR* dir = nullptr;
    if (int rc = hostRequest(place.drive, false, DOS_PATH_NOT_FOUND, [&] {
            dir = opendir(host.c_str());
            return dir != nullptr;
        }))
        return rc;
    countFolderRead();
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
        struct stat st;
        const bool lookedAt = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        if (entry->d_type == DT_REG ||
            (lookedAt && fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)))
            ++*count;
    }
    closedir(dir);
    return DOS_OK;
}

void dosFindFoldersOnly(DosFindData* found) {
    if (found->state) found->state->foldersOnly = true;
}

