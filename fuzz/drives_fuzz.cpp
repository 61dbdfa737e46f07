// FOLDRIX_DRIVES through the drive map reader. A refused map says why, under
// the variable's name; an accepted one maps at least one letter, each to an
// absolute folder in plain form, counts its drives as DOS does, and starts on
// a mapped drive in a directory that fits its buffer. Reading it twice gives
// the same world.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Absolute, no empty, "." or ".." names, no trailing slash but for "/".
bool plainFolder(const std::string& root) {
    if (root == "/") return true;
    if (root.empty() || root[0] != '/' || root.back() == '/') return false;
    for (size_t start = 1; start <= root.size();) {
        size_t end = root.find('/', start);
        if (end == std::string::npos) end = root.size();
        const std::string name = root.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        start = end + 1;
    }
    return true;
}

// The world the last map made, as text.
std::string world() {
    std::string text = dosCurrentPath() + "|" + std::to_string(dosLogicalDrives());
    for (int d = 0; d < 26; ++d) text += "|" + dosDriveHostRoot(d);
    return text;
}

void checkAccepted() {
    int highest = -1;
    for (int d = 0; d < 26; ++d) {
        if (!dosDriveExists(d)) {
            require(dosDriveHostRoot(d).empty());
            continue;
        }
        require(plainFolder(dosDriveHostRoot(d)));
        highest = d;
    }
    require(highest >= 0);
    require(dosLogicalDrives() == std::max(highest + 1, 5));
    require(dosDriveExists(dosGetDrive()));
    const std::string current = dosCurrentPath();
    require(current.size() >= 3 && current.size() <= kDosMaxDirectoryPath);
    require(current[0] == 'A' + dosGetDrive() && current.compare(1, 2, ":\\") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    std::string error;
    if (!dosInitDrives(text.c_str(), &error)) {
        require(error.rfind("FOLDRIX_DRIVES: ", 0) == 0 && error.size() > 16);
        return 0;
    }
    require(error.empty());
    checkAccepted();
    const std::string first = world();
    std::string again;
    require(dosInitDrives(text.c_str(), &again) && world() == first);
    return 0;
}
