// The name index of host folders, kept current by inotify.
#include "dos/dos_index.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>

#include "dos/dos_internal.h"

namespace dosworld {

namespace {

uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

char upperOf(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Case twins share this hash: lookups by host name find them all.
uint64_t upperHash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(upperOf(c));
        h *= 1099511628211ull;
    }
    return mix(h);
}

bool sameUpper(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperOf(a[i]) != upperOf(b[i])) return false;
    return true;
}

using Key = unsigned __int128;

Key keyOf(std::string_view dosName) {
    char bytes[sizeof(Key)] = {};
    for (size_t i = 0; i < dosName.size() && i < sizeof bytes; ++i) bytes[i] = upperOf(dosName[i]);
    Key key;
    std::memcpy(&key, bytes, sizeof key);
    return key;
}

std::string textOf(Key key) {
    char bytes[sizeof(Key)];
    std::memcpy(bytes, &key, sizeof bytes);
    return std::string(bytes, strnlen(bytes, sizeof bytes));
}

uint64_t keyHash(Key key) { return mix(static_cast<uint64_t>(key) ^ mix(static_cast<uint64_t>(key >> 64))); }

// What a host name shows as when nothing in its folder competes with it.
std::string firstChoice(std::string_view host) {
    const std::string upper = dosUpper(host);
    return isDosName(upper) ? upper : dosHashAlias(host);
}

bool foldsToDosName(std::string_view host) { return isDosName(dosUpper(host)); }

}  // namespace

// ---- slots ---------------------------------------------------------------------------

void EntrySlots::reset(size_t expected) {
    size_t size = 16;
    while (size < expected * 2 + 2) size *= 2;
    slots_.assign(size, kEmpty);
    used_ = 0;
}

template <class Visit>
size_t EntrySlots::probe(uint64_t hash, Visit visit) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots_[i] == kEmpty) return kNoSlot;
        if (slots_[i] != kGone && visit(slots_[i])) return i;
    }
}

void EntrySlots::insert(uint64_t hash, uint32_t entry) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i] != kEmpty && slots_[i] != kGone) i = (i + 1) & mask;
    if (slots_[i] == kEmpty) ++used_;
    slots_[i] = entry;
}

void EntrySlots::eraseSlot(size_t slot) { slots_[slot] = kGone; }

// ---- one folder ------------------------------------------------------------------------

// Straight into the index's own buffers: no second copy of the names.
bool FolderIndex::read(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    countFolderRead();
    text_.clear();
    entries_.clear();
    live_ = 0;
    byUpperHost_.reset(1024);
    bool tooLarge = false;
    while (const dirent* entry = readdir(dir)) {
        if (isDotOrDotDot(entry->d_name)) continue;
        tooLarge = entries_.size() == kMaxEntries;
        if (tooLarge) break;  // no need to read on
        append(entry->d_name);
    }
    closedir(dir);
    stale_ = true;
    return !tooLarge;
}

uint32_t FolderIndex::append(std::string_view host) {
    if (byUpperHost_.needsGrowing()) rehashHosts();
    const uint32_t e = static_cast<uint32_t>(entries_.size());
    entries_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint16_t>(host.size()), true, false});
    text_.append(host);
    byUpperHost_.insert(upperHash(host), e);
    ++live_;
    return e;
}

uint32_t FolderIndex::exactEntry(std::string_view name) const {
    uint32_t found = EntrySlots::kEmpty;
    byUpperHost_.probe(upperHash(name), [&](uint32_t e) {
        if (host(e) != name) return false;
        found = e;
        return true;
    });
    return found;
}

// The host name itself, else (for names that cannot be 8.3 names) the host
// name in another case, the first in byte order.
uint32_t FolderIndex::hostEntry(const std::string& name, bool shortName) const {
    uint32_t best = EntrySlots::kEmpty;
    byUpperHost_.probe(upperHash(name), [&](uint32_t e) {
        const std::string_view h = host(e);
        if (h == name) {
            best = e;
            return true;
        }
        if (!shortName && sameUpper(h, name) && (best == EntrySlots::kEmpty || h < host(best))) best = e;
        return false;
    });
    return best;
}

bool FolderIndex::hasCaseTwin(uint32_t e) const {
    const std::string_view h = host(e);
    return byUpperHost_.probe(upperHash(h), [&](uint32_t other) { return other != e && sameUpper(host(other), h); }) !=
           EntrySlots::kNoSlot;
}

void FolderIndex::insertShown(uint32_t e) {
    if (byShown_.needsGrowing()) rehashShown();
    byShown_.insert(keyHash(shown_[e]), e);
}

// A new entry gets the name it wants first when no entry shows as that name
// and no case twin shares it: then nobody else wanted it either (a name
// wanted in vain is always shown by another), and no one's name changes.
bool FolderIndex::takeFirstChoice(uint32_t e) {
    const std::string_view h = host(e);
    if (foldsToDosName(h) && hasCaseTwin(e)) return false;
    const Key key = keyOf(firstChoice(h));
    if (byShown_.probe(keyHash(key), [&](uint32_t other) { return shown_[other] == key; }) != EntrySlots::kNoSlot)
        return false;
    shown_.resize(entries_.size());
    shown_[e] = key;
    insertShown(e);
    return true;
}

bool FolderIndex::add(std::string_view name) {
    if (name.empty() || exactEntry(name) != EntrySlots::kEmpty) return false;
    const uint32_t e = append(name);
    if (!stale_ && !takeFirstChoice(e)) stale_ = true;
    return true;
}

// An entry goes without changing another's name when nobody else wanted its
// name and no case twin may now show as their common name.
void FolderIndex::remove(std::string_view name) {
    const size_t slot = byUpperHost_.probe(upperHash(name), [&](uint32_t e) { return host(e) == name; });
    if (slot == EntrySlots::kNoSlot) return;
    const uint32_t e = exactEntry(name);
    if (!stale_ && (entries_[e].contested || (foldsToDosName(name) && hasCaseTwin(e)))) stale_ = true;
    byUpperHost_.eraseSlot(slot);
    if (!stale_) {
        const Key key = shown_[e];
        const size_t shown = byShown_.probe(keyHash(key), [&](uint32_t other) { return other == e; });
        if (shown != EntrySlots::kNoSlot) byShown_.eraseSlot(shown);
    }
    entries_[e].live = false;
    --live_;
    if (entries_.size() > 64) compact();
}

void FolderIndex::rehashHosts() {
    byUpperHost_.reset(std::max(live_, entries_.size() / 2) + 1);
    for (uint32_t e = 0; e < entries_.size(); ++e)
        if (entries_[e].live) byUpperHost_.insert(upperHash(host(e)), e);
}

void FolderIndex::rehashShown() {
    byShown_.reset(std::max(live_, entries_.size() / 2) + 1);
    for (uint32_t e = 0; e < entries_.size() && e < shown_.size(); ++e)
        if (entries_[e].live) byShown_.insert(keyHash(shown_[e]), e);
}

// Drops the entries that went, once they are as many as those still there,
// so a folder whose files come and go keeps its index small.
void FolderIndex::compact() {
    if (live_ * 2 >= entries_.size()) return;
    std::string text;
    std::vector<Entry> kept;
    std::vector<Key> shown;
    for (uint32_t e = 0; e < entries_.size(); ++e) {
        if (!entries_[e].live) continue;
        kept.push_back({static_cast<uint32_t>(text.size()), entries_[e].length, true, entries_[e].contested});
        text.append(host(e));
        if (!stale_) shown.push_back(shown_[e]);
    }
    text_.swap(text);
    entries_.swap(kept);
    shown_.swap(shown);
    rehashHosts();
    if (!stale_) rehashShown();
}

// The whole folder named as DosNameTable names it.
void FolderIndex::nameAll() {
    compact();
    std::vector<std::string_view> names;
    std::vector<uint32_t> rows;
    names.reserve(live_);
    for (uint32_t e = 0; e < entries_.size(); ++e)
        if (entries_[e].live) {
            names.push_back(host(e));
            rows.push_back(e);
        }
    const DosNameTable table(names);
    shown_.assign(entries_.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        shown_[rows[i]] = keyOf(table.name(i));
        entries_[rows[i]].contested = table.contested(i);
    }
    rehashShown();
    stale_ = false;
}

void FolderIndex::ensureNames() {
    if (stale_) nameAll();
}

bool FolderIndex::find(const std::string& name, Component* found) {
    const std::string upper = dosUpper(name);
    const bool shortName = isDosName(upper);
    if (!shortName && hostEntry(name, false) == EntrySlots::kEmpty) return false;  // no naming needed
    ensureNames();
    if (shortName) {
        const Key key = keyOf(upper);
        uint32_t listed = EntrySlots::kEmpty;
        byShown_.probe(keyHash(key), [&](uint32_t e) {
            if (shown_[e] != key) return false;
            listed = e;
            return true;
        });
        if (listed != EntrySlots::kEmpty) {
            *found = {std::string(host(listed)), upper};
            return true;
        }
    }
    const uint32_t e = hostEntry(name, shortName);
    if (e == EntrySlots::kEmpty) return false;
    *found = {std::string(host(e)), textOf(shown_[e])};
    return true;
}

bool FolderIndex::shownName(std::string_view name, std::string* dosName) {
    const uint32_t e = exactEntry(name);
    if (e == EntrySlots::kEmpty) return false;
    ensureNames();
    *dosName = textOf(shown_[exactEntry(name)]);  // naming may have moved the entry
    return true;
}

// ---- the indexes kept, and the events that keep them ------------------------------------

namespace {

constexpr size_t kKeptFolders = 8;

// inotify reports the changes made through this machine only: a file system
// that another machine (or a FUSE daemon's far side) may change behind our
// back gets no index, and is read as before.
bool changesAllSeenHere(const std::string& folder) {
    constexpr long kFarSides[] = {
        0x6969,             // NFS
        0x517B,             // SMB
        0xFF534D42,         // CIFS
        0xFE534D42,         // SMB2
        0x65735546,         // FUSE
        0x01021997,         // 9P
        0x00C36400,         // Ceph
        0x5346414F,         // AFS
        0x47504653,         // GPFS
        0x0BD00BD0,         // Lustre
    };
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) != 0) return false;
    for (long type : kFarSides)
        if (static_cast<long>(fs.f_type) == type) return false;
    return true;
}
constexpr uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

struct Kept {
    std::string folder;
    dev_t device;
    ino_t inode;
    int watch;
    uint64_t lastUse;
    FolderIndex index;
    bool changed = false, unsettled = false;  // by the events being applied
};

class IndexCache {
public:
    FolderIndex* current(const std::string& folder);
    bool has(const std::string& folder) { return kept(folder) != nullptr; }
    void dropAll();
    void watchWalk(const std::string& folder);
    void keepWalk(const std::string& folder, std::shared_ptr<const DosFolderNames> names);
    bool walkShowsNone(const std::string& folder, std::string_view upperName);

private:
    bool notifying();
    void takeEvents();
    void apply(const inotify_event& event);
    bool mayBeExchange(const Kept& k, uint32_t cookie) const;
    void settle();
    void drop(size_t i, bool unwatch);
    Kept* kept(const std::string& folder);
    FolderIndex* keep(const std::string& folder, const struct stat& st);

    // A folder found too large to index, until it changes: not read again for nothing.
    struct TooLarge {
        std::string folder;
        dev_t device = 0;
        ino_t inode = 0;
        struct timespec changed {};
        bool matches(const std::string& f, const struct stat& st) const {
            return folder == f && device == st.st_dev && inode == st.st_ino &&
                   changed.tv_sec == st.st_ctim.tv_sec && changed.tv_nsec == st.st_ctim.tv_nsec;
        }
    } tooLarge_;
    // The last walk of a folder without an index.
    struct Walk {
        std::string folder;
        dev_t device = 0;
        ino_t inode = 0;
        int watch = -1;  // -1: none
        std::shared_ptr<const DosFolderNames> names;
    } walk_;
    void forgetWalk();
    struct MoveOut {
        int watch;
        std::string name;
    };
    std::map<uint32_t, MoveOut> openMoves_;  // by cookie, until their other half comes
    int fd_ = -1;
    bool tried_ = false;
    uint64_t uses_ = 0;
    std::vector<std::unique_ptr<Kept>> folders_;
};

bool IndexCache::notifying() {
    if (!tried_) {
        tried_ = true;
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return fd_ >= 0;
}

void IndexCache::drop(size_t i, bool unwatch) {
    if (unwatch) inotify_rm_watch(fd_, folders_[i]->watch);
    folders_.erase(folders_.begin() + static_cast<long>(i));
}

void IndexCache::dropAll() {
    while (!folders_.empty()) drop(folders_.size() - 1, true);
    forgetWalk();
}

void IndexCache::forgetWalk() {
    if (walk_.watch >= 0) inotify_rm_watch(fd_, walk_.watch);
    walk_ = Walk();
}

// A folder with an index (or sharing its watch) needs no walk kept.
void IndexCache::watchWalk(const std::string& folder) {
    forgetWalk();  // before the new walk counts: two large counts are never held at once
    struct stat st;
    if (!notifying() || kept(folder) || stat(folder.c_str(), &st) != 0 || !changesAllSeenHere(folder)) return;
    takeEvents();
    const int watch = inotify_add_watch(fd_, folder.c_str(), kWatched);
    for (const auto& k : folders_)
        if (k->watch == watch) return;
    if (watch < 0) return;
    walk_.folder = folder;
    walk_.device = st.st_dev;
    walk_.inode = st.st_ino;
    walk_.watch = watch;
}

void IndexCache::keepWalk(const std::string& folder, std::shared_ptr<const DosFolderNames> names) {
    if (walk_.watch < 0 || walk_.folder != folder) return;
    takeEvents();  // a change during the walk forgets it
    if (walk_.watch >= 0) walk_.names = std::move(names);
}

bool IndexCache::walkShowsNone(const std::string& folder, std::string_view upperName) {
    if (!walk_.names || walk_.folder != folder) return false;
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || st.st_dev != walk_.device || st.st_ino != walk_.inode) return false;
    takeEvents();
    return walk_.names && !walk_.names->mayShowAs(upperName);
}

void IndexCache::apply(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) return dropAll();
    if (event.wd == walk_.watch) return forgetWalk();  // any change: the count no longer holds
    for (size_t i = 0; i < folders_.size(); ++i) {
        if (folders_[i]->watch != event.wd) continue;
        FolderIndex& index = folders_[i]->index;
        const std::string_view name = event.len ? std::string_view(event.name) : std::string_view();
        if (event.mask & IN_IGNORED) return drop(i, false);
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return drop(i, true);
        folders_[i]->changed = true;
        if (event.mask & IN_CREATE) index.add(name);
        if ((event.mask & IN_MOVED_TO) && !index.add(name) && mayBeExchange(*folders_[i], event.cookie))
            return drop(i, true);  // names alone cannot follow an exchange: read the folder again
        if (event.mask & IN_MOVED_TO) openMoves_.erase(event.cookie);
        if (event.mask & (IN_DELETE | IN_MOVED_FROM)) index.remove(name);
        if (event.mask & IN_MOVED_FROM) openMoves_[event.cookie] = {event.wd, std::string(name)};
        return;
    }
}

// A move onto a name that is there replaced that entry, unless it was half
// of an exchange (the name it came from is still there): an exchange reaches
// us as two such moves, and the second would take the first's name away.
bool IndexCache::mayBeExchange(const Kept& k, uint32_t cookie) const {
    const auto move = openMoves_.find(cookie);
    if (move == openMoves_.end() || move->second.watch != k.watch) return true;
    struct stat st;
    return lstat(joinHost(k.folder, move->second.name).c_str(), &st) == 0 || errno != ENOENT;
}

// A batch of events settles a folder's index, or leaves it unsettled: a
// move out whose other half did not come yet.
void IndexCache::settle() {
    for (const auto& [cookie, move] : openMoves_)
        for (auto& k : folders_)
            if (k->watch == move.watch) k->unsettled = true;
    openMoves_.clear();
    for (auto& k : folders_)
        if (k->changed) k->index.setSettled(!k->unsettled);
    for (auto& k : folders_) k->changed = k->unsettled = false;
}

// The queue holds what happened until now: a read that left room for one
// more event took all of it, and an event that comes later is one that
// happened after this look.
void IndexCache::takeEvents() {
    constexpr size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            apply(*event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (static_cast<size_t>(n) + kLargestEvent <= sizeof buffer) break;
    }
    settle();
}

Kept* IndexCache::kept(const std::string& folder) {
    for (auto& k : folders_)
        if (k->folder == folder) return k.get();
    return nullptr;
}

// The watch comes before the reading, so no change slips between them; the
// events of changes the reading already saw are applied again harmlessly.
FolderIndex* IndexCache::keep(const std::string& folder, const struct stat& st) {
    if (!changesAllSeenHere(folder)) return nullptr;
    const int watch = inotify_add_watch(fd_, folder.c_str(), kWatched);
    if (watch < 0) return nullptr;
    for (size_t i = 0; i < folders_.size(); ++i)  // the same folder by another path shares the watch
        if (folders_[i]->watch == watch) drop(i--, false);
    if (walk_.watch == watch) walk_ = Walk();  // the index takes the walk's watch over
    auto k = std::make_unique<Kept>();
    k->folder = folder;
    k->device = st.st_dev;
    k->inode = st.st_ino;
    k->watch = watch;
    k->lastUse = ++uses_;
    if (!k->index.read(folder)) {
        inotify_rm_watch(fd_, watch);
        tooLarge_ = {folder, st.st_dev, st.st_ino, st.st_ctim};
        return nullptr;
    }
    if (folders_.size() == kKeptFolders) {
        const auto oldest = std::min_element(folders_.begin(), folders_.end(),
                                             [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
        drop(static_cast<size_t>(oldest - folders_.begin()), true);
    }
    folders_.push_back(std::move(k));
    return &folders_.back()->index;
}

// A kept index still stands for the folder when the path leads to the same
// folder (no folder above it was renamed) and every event was applied.
FolderIndex* IndexCache::current(const std::string& folder) {
    struct stat st;
    if (!notifying() || !statInRequest(folder, &st) || !S_ISDIR(st.st_mode) || tooLarge_.matches(folder, st))
        return nullptr;
    takeEvents();
    if (Kept* k = kept(folder)) {
        if (k->device == st.st_dev && k->inode == st.st_ino) {
            k->lastUse = ++uses_;
            return &k->index;
        }
        for (size_t i = 0; i < folders_.size(); ++i)
            if (folders_[i].get() == k) drop(i, true);
    }
    return keep(folder, st);
}

IndexCache& cache() {
    static IndexCache c;
    return c;
}

}  // namespace

FolderIndex* folderIndex(const std::string& folder) { return cache().current(folder); }

bool hasFolderIndex(const std::string& folder) { return cache().has(folder); }

void watchWalk(const std::string& folder) { cache().watchWalk(folder); }

void keepWalk(const std::string& folder, std::shared_ptr<const DosFolderNames> names) {
    cache().keepWalk(folder, std::move(names));
}

bool walkShowsNone(const std::string& folder, std::string_view upperName) {
    return cache().walkShowsNone(folder, upperName);
}

}  // namespace dosworld
