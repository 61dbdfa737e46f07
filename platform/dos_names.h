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
    DosNameTable() = default;
    // The names of one folder's entries: all different, none "." or "..".
    explicit DosNameTable(const std::vector<std::string_view>& hostNames);
    size_t size() const { return names_.size(); }
    // What entry `entry` (an index into the host names given) shows as.
    std::string name(size_t entry) const;
    // The entry shown as `dosName` (in any case), or npos. The first call
    // walks the names; the second sorts them once for every later one.
    size_t find(std::string_view dosName) const;

    // The same answers for one name without working out the whole folder:
    // only the entries whose names could clash with it are looked at.
    static size_t findIn(const std::vector<std::string_view>& hostNames, std::string_view dosName);
    static std::string nameIn(const std::vector<std::string_view>& hostNames, size_t entry);

private:
    using Key = unsigned __int128;          // an 8.3 name, NUL padded, as one number
    std::vector<Key> names_;                // by entry
    mutable std::vector<uint32_t> byName_;  // entries in the order of their names
    mutable size_t lookups_ = 0;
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

// Where the last name of a DOS path starts: after its last backslash (or
// slash), else after the drive's colon.
size_t dosNameStart(std::string_view path);
