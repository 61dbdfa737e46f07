// 8.3 names for host file names, DOS wildcard matching, and where the last
// name of a DOS path starts.
//
// A host name shows in one of three ways:
//  - as itself, when it already is a valid upper-case 8.3 name ("README.TXT");
//  - upper-cased, when that is a valid 8.3 name no neighbour shares ("notes.txt");
//  - as an alias otherwise: up to two characters of the name, '~', characters
//    to fill eight, and up to three characters of its extension
//    ("longfilename.txt" -> "LO~K3F9Q.TXT" or the like).
// In one folder every shown name is unique: an alias that another entry
// already shows as moves on to its host name's next alias (see DosNameTable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ASCII upper case; other bytes unchanged.
std::string dosUpper(std::string_view name);
// 1-8 name characters, optionally '.' and 1-3 more; only characters DOS allows
// in names; no lower case. "." and ".." are not names.
bool isDosName(std::string_view name);
// The first alias of a host name (always contains '~'); it depends on the
// host name alone.
std::string dosHashAlias(std::string_view hostName);
// The alias a host name tries after `attempt` earlier ones were taken in its
// folder; attempt 0 is dosHashAlias. Prefix and extension stay the same.
std::string dosAliasAttempt(std::string_view hostName, uint32_t attempt);

// The names the entries of one folder show as, built once per listing:
//  - a valid upper-case 8.3 host name always shows as itself;
//  - a name that upper-cases to a valid 8.3 name shows so when no other entry
//    upper-cases to the same text, else it needs an alias;
//  - an alias must not be a name shown above nor another entry's alias: each
//    entry tries its aliases in turn (attempt 0, 1, ...), all entries still
//    looking trying the same attempt together; a free alias wanted by several
//    goes to the host name that sorts first (bytewise), the others try their
//    next one.
// The names depend on the set of host names only, never on their order; an
// entry's alias changes only when a name it collides with comes or goes.
class DosNameTable {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);
    // Says whether an entry left out of the table already shows as an 8.3 name.
    using TakenElsewhere = std::function<bool(std::string_view dosName)>;
    DosNameTable() = default;
    // The names of one folder's entries: all different, none "." or "..".
    // With takenElsewhere, the entries are part of a folder whose other
    // entries show as the names it says are taken; aliases pass those by.
    explicit DosNameTable(const std::vector<std::string_view>& hostNames, const TakenElsewhere& takenElsewhere = {});
    size_t size() const { return names_.size(); }
    // What entry `entry` (an index into the host names given) shows as.
    std::string name(size_t entry) const;
    // The entry shown as `dosName` (in any case), or npos. The first call
    // walks the names; the second sorts them once for every later one.
    size_t find(std::string_view dosName) const;
    // Another entry wanted the name entry `entry` shows as and did not get
    // it: that entry's going would change another's name.
    bool contested(size_t entry) const;

    // The same answers for one name without working out the whole folder:
    // only the entries whose names could clash with it are looked at.
    static size_t findIn(const std::vector<std::string_view>& hostNames, std::string_view dosName);
    static std::string nameIn(const std::vector<std::string_view>& hostNames, size_t entry);

private:
    using Key = unsigned __int128;          // an 8.3 name, NUL padded, as one number
    std::vector<Key> names_;                // by entry
    std::vector<Key> lost_;                 // names wanted in vain, sorted
    mutable std::vector<uint32_t> byName_;  // entries in the order of their names
    mutable size_t lookups_ = 0;
};

// The names of one folder, as DosNameTable gives them, worked out in two
// walks of the folder at about 9 bytes an entry instead of a copy of every
// host name. The first walk counts what each entry would like to show as (its
// name upper-cased, else its first alias) as one number. In the second walk
// an entry alone in wanting its name gets it at once. The few that compete
// (case twins, an alias wanted twice or already a real name, and entries
// whose alias a case twin may want) are held back and named together at the
// end by a DosNameTable of their own, in which the rest of the folder counts
// as taken.
class DosFolderNames {
public:
    // sizeHint: the folder's size in bytes as the host gives it, for sizing.
    explicit DosFolderNames(uint64_t sizeHint = 0);
    // The first walk: every entry of the folder but "." and "..".
    void count(std::string_view hostName);
    void endCount();
    // After the count: false when no entry counted can show as `upperName`,
    // a valid upper-case 8.3 name that no alias looks like (see
    // dosLooksLikeAlias). Entries that came since are not known.
    bool mayShowAs(std::string_view upperName) const;
    // The second walk, the entries in any order, each once. An entry the first
    // walk did not count, or one given twice, is skipped: the folder changed
    // meanwhile, and an entry that came since is not listed rather than listed
    // under another's name.
    enum Outcome { Named, Held, Skipped };
    Outcome name(std::string_view hostName, std::string* dosName) { return name(hostName, want(hostName), dosName); }
    // The same in two steps, so that a walk can work out what the next entry
    // wants (and fetch what its answer needs) before it names the one before.
    struct Want {
        char choice[12];
        uint8_t length;
        bool aliased;
        uint64_t key;
    };
    Want want(std::string_view hostName) const;
    Outcome name(std::string_view hostName, const Want& want, std::string* dosName);
    // A walk that saw only part of the folder held only part of the entries
    // that compete. To name those, forget them and offer every entry of the
    // folder again: the ones that compete are held.
    void forgetHeld();
    bool holdIfCompeting(std::string_view hostName, const Want& want);
    // After the second walk: the entries held back, in the order they were held.
    // An entry held twice (the folder changed) is named the first time only;
    // heldName is empty the second.
    void nameHeld();
    size_t heldCount() const { return held_.size(); }
    std::string_view heldHost(size_t i) const { return keptText_.c_str() + held_[i]; }
    std::string heldName(size_t i) const;

private:
    bool competes(const Want& want) const;
    void hold(std::string_view hostName, uint64_t key);
    bool contested(uint64_t key) const;
    bool counted(uint64_t key, size_t* position) const;
    bool takenOutside(std::string_view dosName) const;
    bool mayBeTwinAlias(uint64_t key) const;

    std::vector<uint64_t> wanted_;     // what each entry would like to show as, mixed, sorted
    std::vector<uint32_t> buckets_;    // where each value of the top 16 bits starts in wanted_
    std::vector<bool> given_;          // by position in wanted_
    std::vector<uint64_t> contested_;  // wanted by several, sorted
    std::vector<bool> twinAliases_;    // first aliases of names that may be case twins, as a Bloom filter
    std::string keptText_;             // host names of the held entries, NUL ended
    std::vector<size_t> held_;         // offsets into keptText_
    std::vector<uint64_t> heldKeys_;   // what they would like to show as, sorted
    std::vector<size_t> heldRows_;     // each held entry's row in heldNames_, npos when held twice
    DosNameTable heldNames_;
};

// A search pattern in the 11-character form DOS compares names in: eight name
// characters and three extension characters, blank padded, '*' expanded to '?'.
struct DosPattern {
    char fcb[11];
};
DosPattern dosCompilePattern(std::string_view pattern);
// Does an 8.3 name (or "." / "..") match? '?' matches any character, the
// padding included, so "*.*" matches names without an extension too.
bool dosPatternMatches(const DosPattern& pattern, std::string_view dosName);
bool dosHasWildcards(std::string_view name);
// Could an alias be this upper-case 8.3 name: eight name characters with a
// '~' among the first three?
bool dosLooksLikeAlias(std::string_view upperName);

// Where the last name of a DOS path starts: after its last backslash (or
// slash), else after the drive's colon.
size_t dosNameStart(std::string_view path);
