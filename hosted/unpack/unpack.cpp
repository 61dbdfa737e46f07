// foldrix-unpack: pkunzip's stand-in for the archives Info-ZIP does not
// read, run by the launcher in the hosted console.
//   foldrix-unpack x ARCHIVE FOLDER   extract, the members' folders dropped
//   foldrix-unpack l ARCHIVE          list the members: size, date, name
// The archive is known by its first bytes and served by a well-kept tool:
// bsdtar (7z, rar, lzh, cab, iso, tar, cpio and their compressed forms), arj,
// or gzip/xz/bzip2 for a compressed file of one member. The tool unpacks into
// a fresh hidden folder inside FOLDER; only when it succeeded are the plain
// files moved out, each under its own last name, with unzip's question
// before one replaces a file. Links and anything but plain files stay
// behind, and the hidden folder goes, so nothing outside FOLDER is touched
// and a failed or cut archive leaves nothing that looks whole.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "hosted/archive_format.h"

namespace {

struct Tool {
    const char* program;
    const char* package;
};
constexpr Tool kBsdtar{"bsdtar", "libarchive-tools"};
constexpr Tool kArj{"arj", "arj"};

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

bool toolThere(const Tool& tool, ArchiveKind kind) {
    if (onPath(tool.program)) return true;
    std::printf("Unpacking %s files needs %s (Debian package %s), which is not installed.\n", archiveKindName(kind),
                tool.program, tool.package);
    return false;
}

// Runs a program (stdout to `out` when it is not -1); its exit code, 127 when it could not start.
int run(const std::vector<std::string>& args, int out = -1) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        if (out >= 0) dup2(out, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const char* decompressorOf(ArchiveKind kind) {
    return kind == ArchiveKind::Gzip ? "gzip" : kind == ArchiveKind::Xz ? "xz" : "bzip2";
}

// Reads what the decompressor makes of a compressed file, `take` told each
// piece until it returns false; the decompressor's exit code (a decompressor
// stopped early by a closed pipe counts as having said enough).
template <class Take>
int readDecompressed(const std::string& archive, ArchiveKind kind, bool quiet, Take take) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        const int null = quiet ? open("/dev/null", O_WRONLY) : -1;
        if (null >= 0) dup2(null, STDERR_FILENO);
        execlp(decompressorOf(kind), decompressorOf(kind), "-dc", archive.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[65536];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        if (!take(buffer, static_cast<size_t>(n))) break;
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The first bytes of a compressed file's content, to tell a compressed tar
// from a compressed file of one member.
ArchiveKind innerKind(const std::string& archive, ArchiveKind kind) {
    std::vector<unsigned char> head;
    readDecompressed(archive, kind, true, [&](const char* bytes, size_t n) {
        head.insert(head.end(), bytes, bytes + std::min(n, kArchiveHeadBytes - head.size()));
        return head.size() < kArchiveHeadBytes;
    });
    return archiveKindOf(head.data(), head.size());
}

// The member of a compressed file of one: its name less ".gz", ".xz", ".bz2"
// (".tgz" stays: it holds a tar, which bsdtar serves), else with ".out".
std::string memberName(const std::string& archive) {
    std::string name = archive.substr(archive.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        std::string extension = name.substr(dot + 1);
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == "gz" || extension == "xz" || extension == "bz2" || extension == "z" || extension == "gzip")
            return name.substr(0, dot);
    }
    return name + ".out";
}

// ---- the hidden folder the tool unpacks into ------------------------------------

std::string g_work;  // removed on every way out of main

int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP) rmdir(path);
    else unlink(path);
    return 0;
}

void removeWork() {
    if (!g_work.empty()) nftw(g_work.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    g_work.clear();
}

std::vector<std::string>* g_found = nullptr;
int g_leftOut = 0;

int collect(const char* path, const struct stat* st, int type, struct FTW*) {
    if (type == FTW_F && S_ISREG(st->st_mode)) g_found->push_back(path);
    else if (type == FTW_SL || type == FTW_SLN || (type == FTW_F && !S_ISREG(st->st_mode))) {
        std::printf("  left out (not a plain file): %s\n", path + g_work.size() + 1);
        ++g_leftOut;
    }
    return 0;
}

// ---- the files placed in the folder ---------------------------------------------

std::string readAnswer() {
    std::string line;
    if (!std::getline(std::cin, line)) return "N";
    return line;
}

enum class Replace { Ask, All, None };

// unzip's question before a file is replaced; the name to write, or empty to skip.
std::string targetFor(const std::string& folder, std::string name, Replace* mode, bool* replace) {
    for (;;) {
        const std::string target = folder + "/" + name;
        struct stat st;
        *replace = lstat(target.c_str(), &st) == 0;
        if (!*replace) return target;
        if (*mode == Replace::All) return target;
        if (*mode == Replace::None) return "";
        std::printf("replace %s? [y]es, [n]o, [A]ll, [N]one, [r]ename: ", target.c_str());
        std::fflush(stdout);
        const std::string answer = readAnswer();
        const char c = answer.empty() ? 'n' : answer[0];
        if (c == 'y') return target;
        if (c == 'A') return *mode = Replace::All, target;
        if (c == 'N') return *mode = Replace::None, "";
        if (c == 'r') {
            std::printf("new name: ");
            std::fflush(stdout);
            const std::string typed = readAnswer();
            // A name, not a path: the file stays in the folder.
            if (!typed.empty() && typed.find('/') == std::string::npos && typed != "." && typed != "..") name = typed;
            continue;
        }
        if (c == 'n') return "";
    }
}

bool place(const std::string& from, const std::string& target, bool replace) {
    const int rc = replace ? rename(from.c_str(), target.c_str())
                           : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc == 0) return true;
    std::printf("cannot write %s: %s\n", target.c_str(), std::strerror(errno));
    return false;
}

int placeAll(const std::string& folder, const std::vector<std::string>& files) {
    Replace mode = Replace::Ask;
    int failures = 0;
    for (const std::string& file : files) {
        bool replace = false;
        const std::string target = targetFor(folder, file.substr(file.rfind('/') + 1), &mode, &replace);
        if (target.empty()) continue;
        if (place(file, target, replace)) std::printf("  inflating: %s\n", target.c_str());
        else ++failures;
    }
    return failures;
}

// ---- the two commands -------------------------------------------------------------

// The tool's run into `work`; its exit code.
int unpackInto(const std::string& archive, ArchiveKind kind, const std::string& work) {
    if (kind == ArchiveKind::Arj) {
        if (!toolThere(kArj, kind)) return 1;
        return run({"arj", "e", "-y", archive, work + "/"});
    }
    if (isCompressedStream(kind)) {
        const ArchiveKind inner = innerKind(archive, kind);
        if (inner == ArchiveKind::Tar || inner == ArchiveKind::Cpio) return unpackInto(archive, inner, work);
        const int out = open((work + "/" + memberName(archive)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0) return 1;
        const int rc = run({decompressorOf(kind), "-dc", archive}, out);
        close(out);
        return rc;
    }
    if (!toolThere(kBsdtar, kind)) return 1;
    // bsdtar strips a leading "/" and writes through no link unless told
    // otherwise; a "../" step is dropped here (bsdtar would refuse the whole
    // archive for it), as the members' folders are dropped anyway; -o: the
    // files are the user's.
    return run({"bsdtar", "-x", "-o", "-s", "#\\.\\./##g", "-f", archive, "-C", work});
}

int extract(const std::string& archive, const std::string& folder) {
    const ArchiveKind kind = archiveKindOfFile(archive);
    std::printf("Archive:  %s (%s)\n", archive.c_str(), archiveKindName(kind));
    std::string pattern = folder + "/.foldrix-unpack-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::printf("cannot write in %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    g_work = pattern;
    std::atexit(removeWork);
    const int rc = unpackInto(archive, kind, g_work);
    if (rc != 0) {
        std::printf("%s could not be unpacked whole: nothing was written to %s\n", archive.c_str(), folder.c_str());
        return rc;
    }
    std::vector<std::string> files;
    g_found = &files;
    nftw(g_work.c_str(), collect, 16, FTW_PHYS);
    const int failures = placeAll(folder, files);
    return failures || g_leftOut ? 1 : 0;
}

// One line a member for a compressed file of one: size, date, name.
int listSingle(const std::string& archive, ArchiveKind kind) {
    unsigned long long size = 0;
    const int rc = readDecompressed(archive, kind, false, [&](const char*, size_t n) {
        size += n;
        return true;
    });
    if (rc != 0) return 1;
    struct stat st {};
    stat(archive.c_str(), &st);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&st.st_mtime));
    std::printf("%12llu  %s  %s\n", size, date, memberName(archive).c_str());
    return 0;
}

int list(const std::string& archive) {
    const ArchiveKind kind = archiveKindOfFile(archive);
    std::printf("Archive:  %s (%s)\n", archive.c_str(), archiveKindName(kind));
    if (kind == ArchiveKind::Arj) return toolThere(kArj, kind) ? run({"arj", "l", archive}) : 1;
    if (isCompressedStream(kind)) {
        const ArchiveKind inner = innerKind(archive, kind);
        if (inner != ArchiveKind::Tar && inner != ArchiveKind::Cpio) return listSingle(archive, kind);
    }
    return toolThere(kBsdtar, kind) ? run({"bsdtar", "-t", "-v", "-f", archive}) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "x" && argc == 4) return extract(argv[2], argv[3]);
    if (command == "l" && argc == 3) return list(argv[2]);
    std::fprintf(stderr, "usage: foldrix-unpack x ARCHIVE FOLDER | l ARCHIVE\n");
    return 2;
}
