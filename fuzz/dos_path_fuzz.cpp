// DOS paths through the DOS world, over a small folder tree made once: drive
// letters, "..", repeated backslashes, 8.3 names, aliases and clashing names.
// Input: lines; all but the last are directories to change to, the last is
// the path looked at. A resolved host path never leaves its drive's folder;
// a full path is a clean DOS path that fits its buffer and, for an existing
// entry, leads back to the same host path.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_names.h"

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition) std::abort();
}

std::string g_root;  // the tree; drive C: is its top, D: its folder "sub"

void removeTree() {
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
}

void makeTree() {
    char pattern[] = "/tmp/foldrix-dos-path-XXXXXX";
    require(mkdtemp(pattern) != nullptr);
    g_root = pattern;
    std::atexit(removeTree);
    const std::vector<std::string> files = {
        "README.TXT", "notes.txt", "Long File Name.txt", "visible-name.txt", dosHashAlias("visible-name.txt"),
        "a.txt", "A.TXT", "sub/deep/inner.txt", "sub/Mixed Case Folder/x.c", "sub/.hidden", "~tilde.txt",
    };
    for (const std::string& f : files) {
        const fs::path p = fs::path(g_root) / f;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << f;
    }
    fs::create_directories(fs::path(g_root) / "empty dir");
}

void mapDrives() {
    std::string error;
    require(dosInitDrives(("C=" + g_root + ";D=" + g_root + "/sub").c_str(), &error));
}

std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= 4; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != '\0')
            lines.back() += static_cast<char>(data[i]);
    }
    return lines;
}

// The drive a DOS path names, else the current one.
int driveOf(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return dosUpper(path.substr(0, 1))[0] - 'A';
    return dosGetDrive();
}

bool within(const std::string& host, const std::string& root) {
    if (host != root && host.compare(0, root.size() + 1, root + "/") != 0) return false;
    for (size_t start = root.size() + 1; start < host.size();) {
        size_t end = host.find('/', start);
        if (end == std::string::npos) end = host.size();
        const std::string name = host.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") return false;
        start = end + 1;
    }
    return true;
}

// "C:\" and names between single backslashes, none of them "." or "..".
bool cleanDosPath(const std::string& full) {
    if (full.size() < 3 || full.size() > 79 || full.compare(1, 2, ":\\") != 0) return false;
    if (!dosDriveExists(full[0] - 'A')) return false;
    for (size_t start = 3; start < full.size();) {
        size_t end = full.find('\\', start);
        if (end == std::string::npos) end = full.size();
        const std::string name = full.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
        start = end + 1;
    }
    return true;
}

void checkPath(const std::string& path) {
    std::string host, full;
    const int hostRc = dosHostPath(path.c_str(), &host);
    if (hostRc == DOS_OK) require(within(host, dosDriveHostRoot(driveOf(path))));
    if (dosFullPath(path.c_str(), &full) != DOS_OK) return;
    require(cleanDosPath(full));
    uint8_t attrib = 0;
    if (hostRc != DOS_OK || dosGetAttributes(path.c_str(), &attrib) != DOS_OK) return;
    std::string again;
    require(dosHostPath(full.c_str(), &again) == DOS_OK && again == host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_root.empty()) makeTree();
    mapDrives();  // every input starts in the same place
    const std::vector<std::string> lines = linesOf(data, size);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        dosChDir(lines[i].c_str());
        require(dosCurrentPath().size() <= kDosMaxDirectoryPath);
    }
    checkPath(lines.back());
    return 0;
}
