// One folder's host names through the short-name table. Input: host names
// separated by '/' or NUL, the two bytes no host name holds. Every shown
// name is a valid 8.3 name, unique in the folder, found again (in any case)
// as the entry it was shown for; a valid upper-case 8.3 host name shows as
// itself, any other name upper-cased or as one of its own aliases; one name
// worked out alone is the same as in the whole table; the names do not
// depend on the order the folder lists its entries in; and a folder walked
// twice at a few bytes an entry shows the same names, also when the entries
// that compete are gathered again in a walk of their own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"

namespace {

constexpr size_t kMaxNames = 300;
constexpr size_t kMaxNameBytes = 255;

void require(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::string> hostNamesOf(const uint8_t* data, size_t size) {
    std::set<std::string> names;
    std::string name;
    auto keep = [&] {
        if (!name.empty() && name != "." && name != ".." && name.size() <= kMaxNameBytes && names.size() < kMaxNames)
            names.insert(name);
        name.clear();
    };
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '/' || data[i] == '\0')
            keep();
        else
            name += static_cast<char>(data[i]);
    }
    keep();
    return {names.begin(), names.end()};
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isOwnAlias(const std::string& host, const std::string& shown, size_t folderSize) {
    for (uint32_t attempt = 0; attempt < 32 + folderSize; ++attempt)
        if (dosAliasAttempt(host, attempt) == shown) return true;
    return false;
}

std::vector<std::string> shownNames(const std::vector<std::string>& hosts) {
    const DosNameTable table(std::vector<std::string_view>(hosts.begin(), hosts.end()));
    std::vector<std::string> shown;
    for (size_t i = 0; i < hosts.size(); ++i) shown.push_back(table.name(i));
    return shown;
}

void requireWalkedNamesMatch(const std::vector<std::string>& hosts, const std::vector<std::string>& shown) {
    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < hosts.size(); ++i) expected[hosts[i]] = shown[i];
    for (const bool gatherAgain : {false, true}) {
        DosFolderNames walked(32 * hosts.size());
        for (const std::string& h : hosts) walked.count(h);
        walked.endCount();
        std::map<std::string, std::string> got;
        for (auto h = hosts.rbegin(); h != hosts.rend(); ++h) {
            std::string name;
            if (walked.name(*h, &name) == DosFolderNames::Named) got[*h] = name;
        }
        if (gatherAgain) {
            walked.forgetHeld();
            for (const std::string& h : hosts) walked.holdIfCompeting(h, walked.want(h));
        }
        walked.nameHeld();
        for (size_t i = 0; i < walked.heldCount(); ++i) got[std::string(walked.heldHost(i))] = walked.heldName(i);
        require(got == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> hosts = hostNamesOf(data, size);
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    const DosNameTable table(views);
    require(table.size() == hosts.size());
    std::set<std::string> seen;
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::string name = table.name(i);
        require(isDosName(name) && seen.insert(name).second);
        require(table.find(name) == i && table.find(lowerCase(name)) == i);
        // One name alone, worked out from its rivals only, is the same.
        require(DosNameTable::findIn(views, lowerCase(name)) == i && DosNameTable::nameIn(views, i) == name);
        if (isDosName(hosts[i]))
            require(name == hosts[i]);
        else
            require(name == dosUpper(hosts[i]) || isOwnAlias(hosts[i], name, hosts.size()));
    }
    // The same names whatever order the entries come in.
    const std::vector<std::string> reversed(hosts.rbegin(), hosts.rend());
    std::vector<std::string> shownReversed = shownNames(reversed);
    std::reverse(shownReversed.begin(), shownReversed.end());
    require(shownReversed == shownNames(hosts));
    requireWalkedNamesMatch(hosts, shownNames(hosts));
    return 0;
}
