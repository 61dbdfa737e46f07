#include "dos/dos_names.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBaseLength = 8, kExtLength = 3;
constexpr size_t kMaxNameLength = kBaseLength + 1 + kExtLength;
constexpr size_t kAliasPrefix = 2;

char upperOf(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr char kNameChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&'()-@^_`{}~";
constexpr uint64_t kNameRadix = sizeof kNameChars - 1;  // 52
constexpr uint64_t kExtCodes = 1 + kNameRadix + kNameRadix * kNameRadix + kNameRadix * kNameRadix * kNameRadix;

struct NameDigits {
    uint8_t of[256] = {};  // 1 to 52 for the characters of names
    constexpr NameDigits() {
        for (size_t i = 0; i < kNameRadix; ++i)
            of[static_cast<unsigned char>(kNameChars[i])] = static_cast<uint8_t>(i + 1);
    }
};
constexpr NameDigits kNameDigits;

// Every name of a large folder passes here several times: a table, not a search.
bool isNameChar(char c) { return kNameDigits.of[static_cast<unsigned char>(c)] != 0; }

// Copies the name characters of `text` upper-cased, '~' left out (it marks
// aliases), at most `limit`; returns how many.
size_t copyAliasPart(std::string_view text, size_t limit, char* out) {
    size_t n = 0;
    for (char c : text) {
        if (n == limit) break;
        const char u = upperOf(c);
        if (u != '~' && isNameChar(u)) out[n++] = u;
    }
    return n;
}

uint64_t mixBits(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

uint64_t nameHash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, then a finaliser to spread the bits
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return mixBits(h);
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
    if (text == "." || text == "..") {
        fillField(text, fcb, kBaseLength);
        fillField("", fcb + kBaseLength, kExtLength);
        return;
    }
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
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > kExtLength)) return false;
    for (std::string_view part : {base, ext})
        for (char c : part)
            if (!isNameChar(foldCase ? upperOf(c) : c)) return false;
    return true;
}

// The upper-case form of an 8.3 name (at most 12 characters) as one number,
// so that a folder's names sort and compare cheaply.
using NameKey = unsigned __int128;
NameKey keyOfBytes(const char (&bytes)[sizeof(NameKey)]) {
    NameKey key;
    std::memcpy(&key, bytes, sizeof key);
    return key;
}

NameKey upperKey(std::string_view name) {
    char bytes[sizeof(NameKey)] = {};
    for (size_t i = 0; i < name.size() && i < sizeof bytes; ++i) bytes[i] = upperOf(name[i]);
    return keyOfBytes(bytes);
}

struct Claim {
    NameKey key;
    size_t entry;
};
bool byKey(const Claim& a, const Claim& b) { return a.key < b.key; }

}  // namespace

bool isDosName(std::string_view name) { return validName(name, false); }

namespace {

// Attempts that draw their characters from the host name's hash; later ones
// count, so that a free alias is always found.
constexpr uint32_t kHashedAttempts = 16;
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint64_t kBase = sizeof kDigits - 1;

// `width` characters of an alias: hash digits, or the count past the hashed attempts.
void writeAliasDigits(std::string_view hostName, uint32_t attempt, char* out, size_t width) {
    if (attempt < kHashedAttempts) {
        uint64_t h = nameHash(hostName);
        if (attempt) h = mixBits(h ^ (attempt * 0x9e3779b97f4a7c15ull));
        for (size_t i = 0; i < width; ++i, h /= kBase) out[i] = kDigits[h % kBase];
        return;
    }
    uint64_t n = attempt - kHashedAttempts;
    for (size_t i = width; i-- > 0; n /= kBase) out[i] = kDigits[n % kBase];
}

// Writes the alias into `out` (room for 12); returns its length.
size_t writeAlias(std::string_view hostName, uint32_t attempt, char* out) {
    std::string_view stem = hostName;
    while (!stem.empty() && stem.front() == '.') stem.remove_prefix(1);
    const size_t dot = stem.rfind('.');
    const bool hasExt = dot != std::string_view::npos && dot > 0;
    size_t n = copyAliasPart(hasExt ? stem.substr(0, dot) : stem, kAliasPrefix, out);
    out[n++] = '~';
    writeAliasDigits(hostName, attempt, out + n, kBaseLength - n);
    n = kBaseLength;
    char ext[kExtLength];
    const size_t extLength = hasExt ? copyAliasPart(stem.substr(dot + 1), kExtLength, ext) : 0;
    if (extLength) {
        out[n++] = '.';
        std::memcpy(out + n, ext, extLength);
    }
    return n + extLength;
}

}  // namespace

std::string dosAliasAttempt(std::string_view hostName, uint32_t attempt) {
    char alias[kMaxNameLength];
    return std::string(alias, writeAlias(hostName, attempt, alias));
}

std::string dosHashAlias(std::string_view hostName) { return dosAliasAttempt(hostName, 0); }

// ---- one folder's names ------------------------------------------------------------

namespace {

using Key = NameKey;

Key aliasKey(std::string_view hostName, uint32_t attempt) {
    char bytes[sizeof(Key)] = {};
    writeAlias(hostName, attempt, bytes);
    return keyOfBytes(bytes);
}

struct Want {
    Key key;
    uint32_t entry;
};

// Sets the names of the entries that show as their own name (upper-cased or
// not); returns the others, which need an alias.
std::vector<uint32_t> nameEntriesShownAsThemselves(const std::vector<std::string_view>& hostNames,
                                                    std::vector<Key>* names, std::vector<Key>* lost) {
    std::vector<Claim> claims;  // names that would show upper-cased
    std::vector<uint32_t> exact, needAlias;
    for (uint32_t i = 0; i < hostNames.size(); ++i) {
        if (validName(hostNames[i], false))
            exact.push_back(i);
        else if (validName(hostNames[i], true))
            claims.push_back({upperKey(hostNames[i]), i});
        else
            needAlias.push_back(i);
    }
    std::sort(claims.begin(), claims.end(), byKey);
    std::vector<Key> exactKeys;
    for (uint32_t i : exact) {
        (*names)[i] = upperKey(hostNames[i]);
        exactKeys.push_back((*names)[i]);
    }
    std::sort(exactKeys.begin(), exactKeys.end());
    // A claim shows upper-cased unless it has a twin or an exact name takes its text.
    for (size_t i = 0; i < claims.size(); ++i) {
        const Key key = claims[i].key;
        const bool twin = (i > 0 && claims[i - 1].key == key) || (i + 1 < claims.size() && claims[i + 1].key == key);
        if (twin || std::binary_search(exactKeys.begin(), exactKeys.end(), key)) {
            needAlias.push_back(static_cast<uint32_t>(claims[i].entry));
            lost->push_back(key);
        } else
            (*names)[claims[i].entry] = key;
    }
    return needAlias;
}

std::string textOfKey(Key key) {
    char bytes[sizeof(Key)];
    std::memcpy(bytes, &key, sizeof bytes);
    return std::string(bytes, strnlen(bytes, sizeof bytes));
}

// One round: every pending entry wants its alias of `attempt`; a free one goes
// to the first in host-name order that wants it. `taken` (sorted) gains the
// names given. Returns the entries still without a name.
std::vector<uint32_t> giveAliases(const std::vector<std::string_view>& hostNames, const std::vector<uint32_t>& pending,
                                  uint32_t attempt, std::vector<Key>* taken, std::vector<Key>* names,
                                  std::vector<Key>* lost, const DosNameTable::TakenElsewhere& takenElsewhere) {
    std::vector<Want> wants;
    wants.reserve(pending.size());
    for (uint32_t entry : pending) wants.push_back({aliasKey(hostNames[entry], attempt), entry});
    std::sort(wants.begin(), wants.end(), [&](const Want& a, const Want& b) {
        return a.key != b.key ? a.key < b.key : hostNames[a.entry] < hostNames[b.entry];
    });
    const size_t takenBefore = taken->size();
    std::vector<uint32_t> still;
    for (size_t i = 0; i < wants.size();) {
        size_t end = i;
        while (end < wants.size() && wants[end].key == wants[i].key) ++end;
        const Key key = wants[i].key;
        if (!std::binary_search(taken->begin(), taken->begin() + static_cast<long>(takenBefore), key) &&
            !(takenElsewhere && takenElsewhere(textOfKey(key)))) {
            (*names)[wants[i].entry] = wants[i].key;
            taken->push_back(wants[i].key);
            ++i;
        }
        if (i < end) lost->push_back(key);
        for (; i < end; ++i) still.push_back(wants[i].entry);
    }
    std::inplace_merge(taken->begin(), taken->begin() + static_cast<long>(takenBefore), taken->end());
    return still;
}

}  // namespace

DosNameTable::DosNameTable(const std::vector<std::string_view>& hostNames, const TakenElsewhere& takenElsewhere)
    : names_(hostNames.size(), 0) {
    std::vector<uint32_t> pending = nameEntriesShownAsThemselves(hostNames, &names_, &lost_);
    std::vector<Key> taken;
    for (Key key : names_)
        if (key) taken.push_back(key);
    std::sort(taken.begin(), taken.end());
    for (uint32_t attempt = 0; !pending.empty(); ++attempt)
        pending = giveAliases(hostNames, pending, attempt, &taken, &names_, &lost_, takenElsewhere);
    std::sort(lost_.begin(), lost_.end());
    lost_.erase(std::unique(lost_.begin(), lost_.end()), lost_.end());
}

std::string DosNameTable::name(size_t entry) const { return textOfKey(names_[entry]); }

bool DosNameTable::contested(size_t entry) const {
    return std::binary_search(lost_.begin(), lost_.end(), names_[entry]);
}

size_t DosNameTable::find(std::string_view dosName) const {
    if (dosName.empty() || dosName.size() > kMaxNameLength || dosName.find('\0') != std::string_view::npos)
        return npos;
    const Key key = upperKey(dosName);
    if (byName_.size() != names_.size() && ++lookups_ == 1) {  // one lookup: a walk is cheaper than sorting
        const auto it = std::find(names_.begin(), names_.end(), key);
        return it != names_.end() ? static_cast<size_t>(it - names_.begin()) : npos;
    }
    if (byName_.size() != names_.size()) {
        byName_.resize(names_.size());
        for (uint32_t i = 0; i < byName_.size(); ++i) byName_[i] = i;
        std::sort(byName_.begin(), byName_.end(), [this](uint32_t a, uint32_t b) { return names_[a] < names_[b]; });
    }
    const auto it = std::lower_bound(byName_.begin(), byName_.end(), key,
                                     [this](uint32_t entry, Key k) { return names_[entry] < k; });
    return it != byName_.end() && names_[*it] == key ? *it : npos;
}

// ---- one name of a folder ----------------------------------------------------------

namespace {

// The prefix and extension an alias keeps; aliases of different families never meet.
struct Family {
    char prefix[kAliasPrefix] = {};
    size_t prefixLength = 0;
    char ext[kExtLength] = {};
    size_t extLength = 0;
    bool operator==(const Family& o) const {
        return std::string_view(prefix, prefixLength) == std::string_view(o.prefix, o.prefixLength) &&
               std::string_view(ext, extLength) == std::string_view(o.ext, o.extLength);
    }
};

Family familyOfHost(std::string_view hostName) {
    std::string_view stem = hostName;
    while (!stem.empty() && stem.front() == '.') stem.remove_prefix(1);
    const size_t dot = stem.rfind('.');
    const bool hasExt = dot != std::string_view::npos && dot > 0;
    Family f;
    f.prefixLength = copyAliasPart(hasExt ? stem.substr(0, dot) : stem, kAliasPrefix, f.prefix);
    f.extLength = hasExt ? copyAliasPart(stem.substr(dot + 1), kExtLength, f.ext) : 0;
    return f;
}

// The family whose aliases look like `name` (an upper-case 8.3 name): eight
// characters with a '~' within the first three; false for other names.
bool familyOfShown(std::string_view name, Family* f) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const size_t tilde = base.find('~');
    if (base.size() != kBaseLength || tilde > kAliasPrefix) return false;
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    f->prefixLength = base.copy(f->prefix, tilde);
    f->extLength = ext.copy(f->ext, kExtLength);
    return true;
}

bool upperEquals(std::string_view name, std::string_view upper) {
    if (name.size() != upper.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (upperOf(name[i]) != upper[i]) return false;
    return true;
}

// Entries whose names could decide who shows as `upper` or gets an alias of
// `family` (null: none): the claimants of that text and their twins, the
// entries of that family, and names shown as themselves that look like its
// aliases. No other entry's name can ever equal one of those.
std::vector<uint32_t> rivals(const std::vector<std::string_view>& hostNames, std::string_view upper,
                             const Family* family) {
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < hostNames.size(); ++i) {
        const std::string_view host = hostNames[i];
        bool rival = upperEquals(host, upper);
        if (!rival && family) {
            Family shown;
            rival = familyOfHost(host) == *family ||
                    (validName(host, true) && familyOfShown(dosUpper(host), &shown) && shown == *family);
        }
        if (rival) found.push_back(i);
    }
    return found;
}

DosNameTable tableOf(const std::vector<std::string_view>& hostNames, const std::vector<uint32_t>& entries) {
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (uint32_t i : entries) names.push_back(hostNames[i]);
    return DosNameTable(names);
}

}  // namespace

size_t DosNameTable::findIn(const std::vector<std::string_view>& hostNames, std::string_view dosName) {
    const std::string upper = dosUpper(dosName);
    if (!isDosName(upper)) return npos;
    Family family;
    const bool aliasShaped = familyOfShown(upper, &family);
    const std::vector<uint32_t> subset = rivals(hostNames, upper, aliasShaped ? &family : nullptr);
    const size_t found = tableOf(hostNames, subset).find(upper);
    return found == npos ? npos : subset[found];
}

std::string DosNameTable::nameIn(const std::vector<std::string_view>& hostNames, size_t entry) {
    const Family family = familyOfHost(hostNames[entry]);
    const std::vector<uint32_t> subset = rivals(hostNames, dosUpper(hostNames[entry]), &family);
    const size_t own = static_cast<size_t>(std::find(subset.begin(), subset.end(), entry) - subset.begin());
    return tableOf(hostNames, subset).name(own);
}

// ---- one folder's names, walked ----------------------------------------------------

namespace {

// A part of an 8.3 name as a bijective base-52 numeral: digits 1 to 52, so
// parts of different lengths never share a number.
uint64_t partCode(std::string_view part) {
    uint64_t code = 0;
    for (char c : part) code = code * kNameRadix + kNameDigits.of[static_cast<unsigned char>(c)];
    return code;
}

// A valid upper-case 8.3 name as one number, one to one: at most some
// 5.5 * 10^13 base parts times 143,365 extensions, well within 64 bits.
uint64_t nameCode(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    return partCode(name.substr(0, dot)) * kExtCodes + partCode(ext);
}

// What an entry would like to show as: its name upper-cased when that is an
// 8.3 name, else its first alias. Writes up to 12 characters; returns how many.
// `folds`: the name upper-cased is an 8.3 name.
size_t firstChoice(std::string_view hostName, bool folds, char* out) {
    if (!folds) return writeAlias(hostName, 0, out);
    for (size_t i = 0; i < hostName.size(); ++i) out[i] = upperOf(hostName[i]);
    return hostName.size();
}

// What an entry would like to show as, as a number spread evenly over 64
// bits: the mix is one to one, so two entries share it only when they want
// the same name.
uint64_t wantKey(std::string_view dosName) { return mixBits(nameCode(dosName)); }

uint64_t firstAliasKey(std::string_view hostName) {
    char alias[kMaxNameLength];
    return wantKey(std::string_view(alias, writeAlias(hostName, 0, alias)));
}

// Three probes into about 30 bits an entry: some 0.4% of the aliases are held back for nothing.
constexpr int kTwinProbes = 3;
size_t twinAliasBit(uint64_t key, int probe, size_t bits) {
    const int shift = 21 * probe;
    return static_cast<size_t>((shift ? (key >> shift) | (key << (64 - shift)) : key) & (bits - 1));
}

constexpr int kBucketBits = 16;
constexpr uint64_t kMaxReserved = uint64_t(1) << 22;
constexpr uint64_t kMinTwinBits = uint64_t(1) << 12, kMaxTwinBits = uint64_t(1) << 23;

}  // namespace

// A folder takes more than 16 bytes of the host's listing an entry: reserving
// that many is an upper bound that costs address space only.
DosFolderNames::DosFolderNames(uint64_t sizeHint) {
    wanted_.reserve(static_cast<size_t>(std::min(sizeHint / 16, kMaxReserved)));
    uint64_t bits = kMinTwinBits;
    while (bits < sizeHint && bits < kMaxTwinBits) bits *= 2;  // about 30 bits an entry
    twinAliases_.assign(bits, false);
}

void DosFolderNames::count(std::string_view hostName) {
    char choice[kMaxNameLength];
    const bool folds = validName(hostName, true);
    wanted_.push_back(wantKey(std::string_view(choice, firstChoice(hostName, folds, choice))));
    if (!folds || validName(hostName, false)) return;  // only names that change case may have twins
    const uint64_t key = firstAliasKey(hostName);
    for (int k = 0; k < kTwinProbes; ++k) twinAliases_[twinAliasBit(key, k, twinAliases_.size())] = true;
}

bool DosFolderNames::mayBeTwinAlias(uint64_t key) const {
    for (int k = 0; k < kTwinProbes; ++k)
        if (!twinAliases_[twinAliasBit(key, k, twinAliases_.size())]) return false;
    return true;
}

namespace {

size_t bucketOf(uint64_t key) { return static_cast<size_t>(key >> (64 - kBucketBits)); }

// Sorts keys in place by their top byte, then each run by the next byte, and
// so on for `levels` bytes; short runs by comparison. With 256 runs filling
// at a time the writes stay in the cache: several times faster than one sort
// of a large folder's keys, and no second array.
void sortKeys(uint64_t* keys, size_t n, int shift = 56, int levels = 2) {
    if (n < 64 || levels == 0) {
        std::sort(keys, keys + n);
        return;
    }
    const auto byteOf = [shift](uint64_t key) { return static_cast<size_t>((key >> shift) & 0xff); };
    size_t start[257] = {}, next[256];
    for (size_t i = 0; i < n; ++i) ++start[byteOf(keys[i]) + 1];
    for (size_t b = 0; b < 256; ++b) {
        start[b + 1] += start[b];
        next[b] = start[b];
    }
    for (size_t b = 0; b < 256; ++b)
        while (next[b] < start[b + 1]) {
            uint64_t key = keys[next[b]];
            for (size_t home = byteOf(key); home != b; home = byteOf(key)) std::swap(key, keys[next[home]++]);
            keys[next[b]++] = key;
        }
    for (size_t b = 0; b < 256; ++b) sortKeys(keys + start[b], start[b + 1] - start[b], shift - 8, levels - 1);
}

}  // namespace

void DosFolderNames::endCount() {
    buckets_.assign((size_t(1) << kBucketBits) + 1, 0);
    for (uint64_t key : wanted_) ++buckets_[bucketOf(key) + 1];
    for (size_t b = 1; b < buckets_.size(); ++b) buckets_[b] += buckets_[b - 1];
    sortKeys(wanted_.data(), wanted_.size());
    given_.assign(wanted_.size(), false);
    for (size_t i = 1; i < wanted_.size(); ++i)
        if (wanted_[i] == wanted_[i - 1] && (contested_.empty() || contested_.back() != wanted_[i]))
            contested_.push_back(wanted_[i]);
}

bool DosFolderNames::mayShowAs(std::string_view upperName) const {
    size_t position = 0;
    return counted(wantKey(upperName), &position);
}

bool DosFolderNames::contested(uint64_t key) const {
    return std::binary_search(contested_.begin(), contested_.end(), key);
}

bool DosFolderNames::counted(uint64_t key, size_t* position) const {
    const size_t bucket = bucketOf(key);
    const auto first = wanted_.begin() + buckets_[bucket], last = wanted_.begin() + buckets_[bucket + 1];
    const auto it = std::lower_bound(first, last, key);
    *position = static_cast<size_t>(it - wanted_.begin());
    return it != last && *it == key;
}

DosFolderNames::Want DosFolderNames::want(std::string_view hostName) const {
    Want w;
    w.aliased = !validName(hostName, true);
    w.length = static_cast<uint8_t>(firstChoice(hostName, !w.aliased, w.choice));
    w.key = wantKey(std::string_view(w.choice, w.length));
    if (!buckets_.empty()) __builtin_prefetch(wanted_.data() + buckets_[bucketOf(w.key)]);
    return w;
}

DosFolderNames::Outcome DosFolderNames::name(std::string_view hostName, const Want& want, std::string* dosName) {
    const uint64_t key = want.key;
    size_t position = 0;
    if (!counted(key, &position)) return Skipped;
    while (position < wanted_.size() && wanted_[position] == key && given_[position]) ++position;
    if (position == wanted_.size() || wanted_[position] != key) return Skipped;  // more than were counted
    given_[position] = true;
    if (competes(want)) {
        hold(hostName, key);
        return Held;
    }
    dosName->assign(want.choice, want.length);
    return Named;
}

bool DosFolderNames::competes(const Want& want) const {
    return contested(want.key) || (want.aliased && mayBeTwinAlias(want.key));
}

void DosFolderNames::hold(std::string_view hostName, uint64_t key) {
    held_.push_back(keptText_.size());
    keptText_.append(hostName);
    keptText_.push_back('\0');
    heldKeys_.push_back(key);
}

void DosFolderNames::forgetHeld() {
    held_.clear();
    keptText_.clear();
    heldKeys_.clear();
}

bool DosFolderNames::holdIfCompeting(std::string_view hostName, const Want& want) {
    size_t position = 0;
    if (!counted(want.key, &position) || !competes(want)) return false;
    hold(hostName, want.key);
    return true;
}

// Taken by an entry named in the walk: one alone in wanting that name.
bool DosFolderNames::takenOutside(std::string_view dosName) const {
    const uint64_t key = wantKey(dosName);
    size_t position = 0;
    return counted(key, &position) && !contested(key) &&
           !std::binary_search(heldKeys_.begin(), heldKeys_.end(), key);
}

void DosFolderNames::nameHeld() {
    std::sort(heldKeys_.begin(), heldKeys_.end());
    std::vector<size_t> byHost(held_.size());
    for (size_t i = 0; i < byHost.size(); ++i) byHost[i] = i;
    std::stable_sort(byHost.begin(), byHost.end(), [this](size_t a, size_t b) { return heldHost(a) < heldHost(b); });
    std::vector<bool> repeated(held_.size(), false);  // a host name held before
    for (size_t i = 1; i < byHost.size(); ++i) repeated[byHost[i]] = heldHost(byHost[i]) == heldHost(byHost[i - 1]);
    std::vector<std::string_view> hosts;
    heldRows_.assign(held_.size(), DosNameTable::npos);
    for (size_t i = 0; i < held_.size(); ++i)
        if (!repeated[i]) {
            heldRows_[i] = hosts.size();
            hosts.push_back(heldHost(i));
        }
    heldNames_ = DosNameTable(hosts, [this](std::string_view dosName) { return takenOutside(dosName); });
}

std::string DosFolderNames::heldName(size_t i) const {
    return heldRows_[i] == DosNameTable::npos ? std::string() : heldNames_.name(heldRows_[i]);
}

DosPattern dosCompilePattern(std::string_view pattern) {
    DosPattern p;
    toFcb(pattern, p.fcb);
    return p;
}

bool dosPatternMatches(const DosPattern& pattern, std::string_view dosName) {
    char name[11];
    toFcb(dosName, name);
    for (size_t i = 0; i < sizeof name; ++i)
        if (pattern.fcb[i] != '?' && pattern.fcb[i] != name[i]) return false;
    return true;
}

bool dosHasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool dosLooksLikeAlias(std::string_view upperName) {
    Family family;
    return familyOfShown(upperName, &family);
}

size_t dosNameStart(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    if (cut != std::string_view::npos) return cut + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}
