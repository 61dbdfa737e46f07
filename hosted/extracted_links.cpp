#include "hosted/extracted_links.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <utility>

namespace {

constexpr mode_t kPlainFileMode = 0644;

// The links directly in a folder (pkunzip extracts without stored paths),
// each with its text.
std::map<std::string, std::string> linksIn(const std::string& folder) {
    std::map<std::string, std::string> links;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return links;
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char text[PATH_MAX];
        const ssize_t length = readlinkat(fd, entry->d_name, text, sizeof text);
        if (length >= 0) links[entry->d_name] = std::string(text, static_cast<size_t>(length));
    }
    closedir(dir);
    return links;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The link is replaced by a rename, never written through; should that
// fail, the link is removed rather than left to lead somewhere.
void replaceWithText(const std::string& folder, const std::string& name, const std::string& text) {
    std::string temp = folder + "/.foldrix-link-XXXXXX";
    const int fd = mkstemp(temp.data());
    const std::string link = folder + "/" + name;
    const bool written = fd >= 0 && fchmod(fd, kPlainFileMode) == 0 && writeAll(fd, text);
    if (fd >= 0) close(fd);
    if (written && rename(temp.c_str(), link.c_str()) == 0) return;
    if (fd >= 0) unlink(temp.c_str());
    unlink(link.c_str());
}

}  // namespace

ExtractedLinks::ExtractedLinks(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty()) before_ = linksIn(folder_);
}

void ExtractedLinks::makePlain() const {
    if (folder_.empty()) return;
    for (const auto& [name, text] : linksIn(folder_)) {
        const auto old = before_.find(name);
        if (old == before_.end() || old->second != text) replaceWithText(folder_, name, text);
    }
}
