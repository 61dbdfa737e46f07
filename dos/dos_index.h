// The name index of host folders: a folder's host names, the 8.3 names they
// show as and the way back, read once and kept while the folder stays as it
// is, so that resolving a name costs a hash lookup instead of a reading of
// the folder. Not for use outside platform/dos_*.cpp.
//
// The names are exactly those DosNameTable gives the whole folder. A change
// to the folder (ours or another program's) reaches the index as an inotify
// event before the next lookup and is applied in place: an entry that comes
// or goes without touching a name another entry shows as or wanted costs
// O(1); any other change has the names worked out again at the next lookup.
// Without inotify, and for folders larger than an index keeps, there is no
// index and callers read the folder themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DosFolderNames;

namespace dosworld {

struct Component;

// Open addressing over entry numbers; the caller hashes and compares, so a
// slot costs 4 bytes and no name is stored twice.
class EntrySlots {
public:
    static constexpr uint32_t kEmpty = UINT32_MAX, kGone = UINT32_MAX - 1;
    void reset(size_t expected);
    // Visits the entries stored under `hash` until `visit` returns true;
    // returns the slot it stopped at, or kNoSlot.
    template <class Visit>
    size_t probe(uint64_t hash, Visit visit) const;
    void insert(uint64_t hash, uint32_t entry);
    void eraseSlot(size_t slot);
    bool needsGrowing() const { return (used_ + 1) * 2 > slots_.size(); }
    static constexpr size_t kNoSlot = SIZE_MAX;

private:
    std::vector<uint32_t> slots_;
    size_t used_ = 0;  // entries and gone marks
};

class FolderIndex {
public:
    // Above this many entries a folder has no index: its names and tables
    // (some 9 MiB here, twice that while the names are worked out) would
    // pass the memory a large folder may cost.
    static constexpr size_t kMaxEntries = size_t(1) << 17;

    // Reads the folder; false when it cannot be read or is too large.
    bool read(const std::string& folder);
    // The entry a name given by a program stands for (findEntry's rules).
    bool find(const std::string& name, Component* found);
    // What host entry `host` shows as; false when there is no such entry.
    bool shownName(std::string_view host, std::string* dosName);
    // False when the entry was there already.
    bool add(std::string_view host);
    void remove(std::string_view host);
    // The changes last applied may leave a name out for a moment: a move out
    // whose other half is not queued yet. A name not found is then looked
    // for by a reading.
    bool settled() const { return settled_; }
    void setSettled(bool settled) { settled_ = settled; }

private:
    using Key = unsigned __int128;  // an 8.3 name, NUL padded
    struct Entry {
        uint32_t offset;  // into text_
        uint16_t length;
        bool live;
        bool contested;  // another entry wanted its name
    };
    std::string_view host(uint32_t e) const { return {text_.data() + entries_[e].offset, entries_[e].length}; }
    uint32_t append(std::string_view host);
    uint32_t exactEntry(std::string_view host) const;
    uint32_t hostEntry(const std::string& name, bool shortName) const;
    bool hasCaseTwin(uint32_t e) const;
    bool takeFirstChoice(uint32_t e);
    void ensureNames();
    void nameAll();
    void compact();
    void rehashHosts();
    void rehashShown();
    void insertShown(uint32_t e);

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<Key> shown_;  // by entry, valid while !stale_
    EntrySlots byUpperHost_, byShown_;
    size_t live_ = 0;
    bool stale_ = true;
    bool settled_ = true;
};

// The current index of a host folder, or null (see above). Valid until the
// next call.
FolderIndex* folderIndex(const std::string& folder);
// An index is kept for the folder (it may still need events applied).
bool hasFolderIndex(const std::string& folder);
// A folder without an index (too large for one, or not yet needed): what a
// search's walk counted of it (what each entry would like to show as) is
// kept until the folder changes, so a name no entry can show as is known
// missing without reading the folder again. A copy into a folder just
// chosen in the selector looks up its target that way. Only the last folder
// walked is kept.
//   watchWalk: before the walk reads the folder (a change meanwhile counts);
//   keepWalk: after its count.
void watchWalk(const std::string& folder);
void keepWalk(const std::string& folder, std::shared_ptr<const DosFolderNames> names);
// True when the walk kept for `folder` proves that no entry shows as
// `upperName` (a valid upper-case 8.3 name that no alias looks like).
bool walkShowsNone(const std::string& folder, std::string_view upperName);

}  // namespace dosworld
