// 8.3 names for host file names, DOS wildcard matching, and where the last
// name of a DOS path starts.
//
// A host name shows in one of three ways:
//  - as itself, when it already is a valid upper-case 8.3 name ("README.TXT");
//  - upper-cased, when that is a valid 8.3 name no neighbour shares ("notes.txt");
//  - as its alias otherwise: up to two characters of the name, '~', hash
//    characters to fill eight, and up to three characters of its extension
//    ("longfilename.txt" -> "LO~K3F9Q.TXT" or the like). The alias depends on the host
//    name alone, so it never changes when other files come and go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ASCII upper case; other bytes unchanged.
std::string dosUpper(std::string_view name);
// 1-8 name characters, optionally '.' and 1-3 more; only characters DOS allows
// in names; no lower case. "." and ".." are not names.
bool isDosName(std::string_view name);
// The hash alias of a host name (always contains '~').
std::string dosHashAlias(std::string_view hostName);

enum class DosNameKind : uint8_t { Exact, Upper, Alias };
// How each name of one directory shows, clashes taken into account: a name
// that is already a valid upper-case 8.3 name always shows as itself; a name
// that upper-cases to a valid 8.3 name shows so only when no other entry of
// the folder upper-cases to the same text; everything else shows as its alias.
std::vector<DosNameKind> dosNameKinds(const std::vector<std::string_view>& hostNames);
std::string dosNameOfKind(std::string_view hostName, DosNameKind kind);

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
