/*
 * Turns host file names into the 8.3 names DOS programs see, matches DOS wildcard patterns, and
 * finds where the last name of a path starts. dosNameKinds decides, for one folder, whether each
 * entry shows as itself, upper-cased or as an alias, by sorting the upper-case forms so that
 * clashing names sit next to each other. dosNameOfKind then builds the text for the chosen kind,
 * and dosHashAlias derives an alias from a hash of the host name alone. Patterns and names are
 * both laid out as 11 blank-padded characters, so matching compares them position by position,
 * with '?' matching anything.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <cstring>

namespace {

// Widths of the base and extension fields of an 8.3 name, and how many name characters an alias
// keeps before its '~'.
constexpr size_t kBaseLength = 8, kExtLength = 3;
constexpr size_t kAliasPrefix = 2;

char upperOf(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // The '\0' test is needed because strchr finds the string's terminator when asked for '\0',
    // which would otherwise count as a name character.
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Name characters of `text` upper-cased, '~' left out (it marks aliases), at most `limit`.
std::string aliasPart(std::string_view text, size_t limit) {
    std::string out;
    for (char c : text) {
        // The limit is checked before each append, so aliasPart("longname", 2) gives "LO".
        if (out.size() == limit) break;
        const char u = upperOf(c);
        if (u != '~' && isNameChar(u)) out += u;
    }
    return out;
}

uint64_t nameHash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, then a finaliser to spread the bits
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

void fillField(std::string_view part, char* field, size_t width) {
    size_t pos = 0;
    for (char c : part) {
        if (pos == width) break;
        if (c == '*') {
            while (pos < width) field[pos++] = '?';
            break;
        }
        field[pos++] = upperOf(c);
    }
    while (pos < width) field[pos++] = ' ';
}

void toFcb(std::string_view text, char* fcb) {
    // These are handled first because splitting at the first dot would give them an empty base.
    if (text == "." || text == "..") {
        fillField(text, fcb, kBaseLength);
        fillField("", fcb + kBaseLength, kExtLength);
        return;
    }
    // The first dot splits base from extension, so "A.B.C" gets base "A" and extension "B.C".
    const size_t dot = text.find('.');
    fillField(text.substr(0, dot), fcb, kBaseLength);
    fillField(dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1), fcb + kBaseLength,
              kExtLength);
}

}  // namespace

std::string dosUpper(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = upperOf(c);
    return out;
}

namespace {

// Is `name` an 8.3 name as it stands, or (foldCase) once upper-cased?
bool validName(std::string_view name, bool foldCase) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    if (base.empty() || base.size() > kBaseLength) return false;
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    // This rejects a trailing dot ("ABC."). A second dot fails the character test, and "." fails
    // on its empty base.
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > kExtLength)) return false;
    for (std::string_view part : {base, ext})
        for (char c : part)
            if (!isNameChar(foldCase ? upperOf(c) : c)) return false;
    return true;
}

// The upper-case form of an 8.3 name (at most 12 characters) as one number,
// so that a folder's names sort and compare cheaply.
using NameKey = unsigned __int128;
NameKey upperKey(std::string_view name) {
    // Zero-filled, so shorter names are NUL padded. Valid 8.3 names have at most 12 characters and
    // fit in the 16 bytes.
    char bytes[sizeof(NameKey)] = {};
    for (size_t i = 0; i < name.size() && i < sizeof bytes; ++i) bytes[i] = upperOf(name[i]);
    NameKey key;
    std::memcpy(&key, bytes, sizeof key);
    return key;
}

struct Claim {
    NameKey key;
    size_t entry;
};
bool byKey(const Claim& a, const Claim& b) { return a.key < b.key; }

}  // namespace

bool isDosName(std::string_view name) { return validName(name, false); }

std::string dosHashAlias(std::string_view hostName) {
    std::string_view stem = hostName;
    while (!stem.empty() && stem.front() == '.') stem.remove_prefix(1);
    const size_t dot = stem.rfind('.');
    const bool hasExt = dot != std::string_view::npos && dot > 0;
    // The last dot separates the extension: "a.tar.gz" gives prefix "AT" (the dot is not a name
    // character) and extension "GZ".
    const std::string prefix = aliasPart(hasExt ? stem.substr(0, dot) : stem, kAliasPrefix);
    const std::string ext = hasExt ? aliasPart(stem.substr(dot + 1), kExtLength) : std::string();

    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string alias = prefix + '~';
    // This hashes the full host name, leading dots included. Base-36 digits fill the base to eight
    // characters: a two-character prefix plus '~' leaves five digits.
    uint64_t h = nameHash(hostName);
    while (alias.size() < kBaseLength) {
        alias += kDigits[h % 36];
        h /= 36;
    }
    if (!ext.empty()) alias += '.' + ext;
    return alias;
}

std::vector<DosNameKind> dosNameKinds(const std::vector<std::string_view>& hostNames) {
    // Entries that are valid neither as they stand nor upper-cased keep this default.
    std::vector<DosNameKind> kinds(hostNames.size(), DosNameKind::Alias);
    // Names that would show upper-cased, sorted by that form so that names
    // claiming the same form sit side by side.
    std::vector<Claim> claims;
    for (size_t i = 0; i < hostNames.size(); ++i) {
        // Exact names are not claims; they keep their name and only push clashing claims to
        // aliases below.
        if (validName(hostNames[i], false)) {
            kinds[i] = DosNameKind::Exact;
        } else if (validName(hostNames[i], true)) {
            kinds[i] = DosNameKind::Upper;
            claims.push_back({upperKey(hostNames[i]), i});
        }
    }
    if (claims.empty()) return kinds;
    std::sort(claims.begin(), claims.end(), byKey);
    // Comparing neighbours marks every member of a run, since a run of three shares two
    // overlapping pairs.
    for (size_t i = 0; i + 1 < claims.size(); ++i)  // twins among themselves
        if (claims[i].key == claims[i + 1].key)
            kinds[claims[i].entry] = kinds[claims[i + 1].entry] = DosNameKind::Alias;
    // An upper-cased claim equal to an exact name loses, so "readme.txt" beside "README.TXT"
    // becomes an alias.
    for (size_t i = 0; i < hostNames.size(); ++i) {  // a twin of a name that shows as itself
        if (kinds[i] != DosNameKind::Exact) continue;
        const Claim exact{upperKey(hostNames[i]), i};
        for (auto it = std::lower_bound(claims.begin(), claims.end(), exact, byKey);
             it != claims.end() && it->key == exact.key; ++it)
            kinds[it->entry] = DosNameKind::Alias;
    }
    return kinds;
}

std::string dosNameOfKind(std::string_view hostName, DosNameKind kind) {
    switch (kind) {
    case DosNameKind::Exact: return std::string(hostName);
    case DosNameKind::Upper: return dosUpper(hostName);
    case DosNameKind::Alias: break;
    }
    return dosHashAlias(hostName);
}

DosPattern dosCompilePattern(std::string_view pattern) {
    DosPattern p;
    toFcb(pattern, p.fcb);
    return p;
}

bool dosPatternMatches(const DosPattern& pattern, std::string_view dosName) {
    // No terminator is needed: toFcb fills all 11 positions, which are compared one by one.
    char name[11];
    toFcb(dosName, name);
    for (size_t i = 0; i < sizeof name; ++i)
        if (pattern.fcb[i] != '?' && pattern.fcb[i] != name[i]) return false;
    return true;
}

bool dosHasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

size_t dosNameStart(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    if (cut != std::string_view::npos) return cut + 1;
    // "C:FOO" gives 2, "A:\B" gives 3, and "FOO" gives 0.
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}
