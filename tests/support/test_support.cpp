/*
 * Shared test helpers: reading the shared screen grid as text, temporary folders, the build and
 * source folders, drive mapping, and watching for events during a blocking call. Each TempDir
 * records its folder in a process-wide list when made and drops it when destroyed. The list's
 * static destructor removes any folders left over that the same process made, which covers tests
 * that end with exit(). rowShownWhen runs a body on the calling thread while a second thread reads
 * a console row once a condition holds. rowShownWhileBlocked uses as that condition the marker
 * file that slowProgram scripts create.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include "dos/dos.h"

#include <unistd.h>

#include <sys/inotify.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "console/console.h"
#include "console/headless.h"

namespace fs = std::filesystem;

// The grid is row-major with kScreenCols cells per row, and column and row count from 1. For
// example, column 3 of row 2 is index kScreenCols + 2. A length past the row's end carries on into
// the next row, and each cell's byte is copied raw.
std::string screenText(int column, int row, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        const Cell& c = screenGrid()[(row - 1) * kScreenCols + (column - 1) + i];
        out += static_cast<char>(c.ch);
    }
    return out;
}

std::string screenRow(int row) { return screenText(1, row, kScreenCols); }

uint8_t attrAt(int column, int row) { return screenCell(column, row).attr; }
uint8_t charAt(int column, int row) { return screenCell(column, row).ch; }

std::string screenDump() {
    std::string out;
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string line = screenRow(row);
        // Bytes outside printable ASCII become '#', so the dump stays plain text. Each row gets a
        // label such as " 7|".
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '#';
        char label[8];
        std::snprintf(label, sizeof label, "%2d|", row);
        out += label + line + "|\n";
    }
    return out;
}

namespace {

void removeTree(const std::string& path) {
    // The error_code overloads keep any failure from throwing, which matters because this runs
    // from destructors.
    std::error_code ec;
    // Folders made read-only by a test would stop the removal.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

// The temp folders not removed yet, with the process that made each. A test
// that ends its process with exit() (a death test's child) never runs their
// destructors: they go when that process ends. A forked child inherits the
// list, but only its own folders are its to remove.
class LiveTempDirs {
public:
    // Runs when the process ends. The pid check stops a forked child from deleting folders its
    // parent still uses.
    ~LiveTempDirs() {
        for (const auto& [path, maker] : paths_)
            if (maker == getpid()) removeTree(path);
    }
    void add(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_[path] = getpid();
    }
    void remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.erase(path);
    }

private:
    std::mutex mutex_;
    std::map<std::string, pid_t> paths_;
};

// A function-local static, built on first use by the first TempDir.
LiveTempDirs& liveTempDirs() {
    static LiveTempDirs dirs;
    return dirs;
}

}  // namespace

std::string tempBase() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR falls back to /tmp just as an unset one does.
    return base && *base ? base : "/tmp";
}

TempDir::TempDir() {
    std::string pattern = tempBase() + "/foldrix-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the writable buffer of pattern is passed.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    liveTempDirs().add(path_);
}

TempDir::~TempDir() {
    removeTree(path_);
    liveTempDirs().remove(path_);
}

std::string TempDir::write(const std::string& relative, const std::string& content) const {
    const fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    // Writes the bytes exactly as given and creates any missing folders first. It returns the full
    // path so callers can chmod or run the file.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
}

std::string TempDir::mkdir(const std::string& relative) const {
    const fs::path p = fs::path(path_) / relative;
    fs::create_directories(p);
    return p.string();
}

std::string TempDir::read(const std::string& relative) const {
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TempDir::exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

std::string buildDir() {
    const char* dir = std::getenv("FOLDRIX_BUILD_DIR");
    // Without FOLDRIX_BUILD_DIR, the build folder is taken to be the parent of the current folder,
    // and sourceDir goes one level further up.
    return dir ? dir : fs::current_path().parent_path().string();
}

std::string sourceDir() {
    const char* dir = std::getenv("FOLDRIX_SOURCE_DIR");
    return dir ? dir : fs::current_path().parent_path().parent_path().string();
}

void mapDrives(const std::string& driveMap) {
    std::string error;
    // EXPECT rather than ASSERT: a bad map records a failure along with its error text, and the
    // test carries on.
    EXPECT_TRUE(dosInitDrives(driveMap.c_str(), &error)) << driveMap << ": " << error;
}

std::string slowProgram(const TempDir& dir, const std::string& name, const std::string& then) {
    // The script first creates its own path plus ".started", then sleeps 0.5 s, then runs `then`.
    // That marker is what rowShownWhileBlocked waits for.
    const std::string path =
        dir.write(name, "#!/bin/sh\n: > \"$0.started\"\nsleep 0.5\n" + then + "\n");
    chmod(path.c_str(), 0755);
    return path;
}

std::string rowShownWhen(const HeadlessConsole& console, const std::function<bool()>& started, int row,
                         const std::function<void()>& body) {
    std::atomic<bool> done{false};
    std::string shown;
    // The watcher polls every 200 µs. If body finishes before started() holds, done stops the
    // watcher and shown stays empty. shown is read only after join.
    std::thread watcher([&] {
        while (!done && !started()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!done) shown = console.presentedRow(row);
    });
    try {
        body();
    } catch (...) {
        done = true;
        watcher.join();
        throw;
    }
    done = true;
    watcher.join();
    return shown;
}

std::string rowShownWhileBlocked(const HeadlessConsole& console, const std::string& marker, int row,
                                 const std::function<void()>& body) {
    return rowShownWhen(
        console,
        [marker] {
            struct stat st;
            return stat(marker.c_str(), &st) == 0;
        },
        row, body);
}

std::function<bool()> deletionSeenIn(const std::string& folder) {
    // The descriptor is non-blocking, so a read with no event pending returns at once instead of
    // waiting. The shared_ptr closes it when the last copy of the returned function goes away.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(inotify_add_watch(fd, folder.c_str(), IN_DELETE), 0) << folder;
    std::shared_ptr<int> owner(new int(fd), [](int* f) {
        close(*f);
        delete f;
    });
    return [owner] {
        // Each call drains up to 4096 bytes of pending events, so one batch of deletions reports
        // true once.
        alignas(inotify_event) char events[4096];
        return read(*owner, events, sizeof events) > 0;
    };
}
