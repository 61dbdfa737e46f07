// Crash at every step: each file operation is run under strace, which kills
// it (SIGKILL) at the Nth call of one disk-changing system call, for every
// such call and every N until the operation runs through. After each kill:
// the source is whole, or the target is whole and the source gone (never
// neither); a replaced target holds its old or its new bytes; DFT.DBF holds
// the old or the new settings; and once the folder is written to again no
// temporary file is left.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dos/committed_file.h"
#include "tests/support/test_support.h"

namespace {

const char* const kDiskCalls[] = {"openat", "write", "copy_file_range", "fsync", "rename", "renameat2", "link",
                                  "linkat", "unlink", "unlinkat", "mkdir", "rmdir"};
// A small file by default (fast, in make test); FOLDRIX_CRASH_MB=N makes it N MiB
// (`make crash`), so a copy takes many steps of its own to be killed between.
std::string newBytes() {
    const char* mb = std::getenv("FOLDRIX_CRASH_MB");
    const size_t size = mb && std::atoi(mb) > 0 ? static_cast<size_t>(std::atoi(mb)) << 20 : 70000;
    std::string bytes(size, 'n');
    for (size_t i = 0; i < size; i += 4096) bytes[i] = static_cast<char>('a' + (i / 4096) % 26);
    return bytes + "end";
}
const std::string kNew = newBytes();
const std::string kOld = "the target's old bytes";
const std::string kOldSettings = "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\W";
const std::string kNewSettings = "ON SWAP_XMS C:\\NEW C:\\NEW\\GET.EXE C:\\DL C:\\W";

// The folders of one run: the home (C:), the source (D:) and the target (E:).
class World {
public:
    explicit World(bool across) {
        if (across) {
            char pattern[] = "/dev/shm/foldrix-crash-XXXXXX";
            if (mkdtemp(pattern)) other_ = pattern;
        }
    }
    ~World() {
        if (!other_.empty()) std::system(("rm -rf '" + other_ + "'").c_str());
    }
    std::string target() const { return other_.empty() ? targetDir_.path() : other_; }
    std::string targetFile(const std::string& name) const { return read(target() + "/" + name); }
    static std::string read(const std::string& path) {
        std::string content;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[65536];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
            std::fclose(f);
        } else {
            return "<none>";
        }
        return content;
    }

    TempDir home, source, targetDir_;

private:
    std::string other_;
};

bool onAnotherFileSystem(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev != y.st_dev;
}

// Every entry of a folder and its subfolders, as paths below it.
void listTree(const std::string& folder, const std::string& prefix, std::vector<std::string>* out) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        out->push_back(prefix + name);
        if (e->d_type == DT_DIR) listTree(folder + "/" + name, prefix + name + "/", out);
    }
    closedir(dir);
}

// The next write to each folder takes a killed run's leftovers away; then none may be there.
void expectNoTemporaryLeft(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) CommittedFile::removeLeftovers(folder);
    for (const std::string& folder : folders) {
        std::vector<std::string> entries;
        listTree(folder, "", &entries);
        for (const std::string& entry : entries)
            EXPECT_EQ(entry.find(".foldrix"), std::string::npos) << folder << "/" << entry;
    }
}

// Runs the probe with a kill at call `n` of `call`; true when it was killed.
bool runKilledAt(const std::string& scenario, const World& world, const std::vector<std::string>& flags,
                 const char* call, int n) {
    const std::string inject = std::string("inject=") + call + ":signal=SIGKILL:when=" + std::to_string(n);
    std::vector<std::string> args = {"strace", "-f", "-o", "/dev/null", "-e", std::string("trace=") + call,
                                     "-e", inject, buildDir() + "/tests/crash_probe", scenario,
                                     world.home.path(), world.source.path(), world.target()};
    args.insert(args.end(), flags.begin(), flags.end());
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the leak check cannot run under ptrace
        execvp("strace", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe itself failed: status " << status;
    return false;
}

// The files as they were before the operation.
void lay(const std::string& scenario, World& world) {
    world.home.write("DFT.DBF", kOldSettings);
    if (scenario == "settings") return;
    const std::string folder = scenario == "move-all" ? "SRC/" : scenario == "newfiles-move" ? "DL/" : "";
    world.source.write(folder + "A.DAT", kNew);
    if (scenario == "move-all") world.source.write(folder + "B.DAT", kNew + "b");
    const std::string old = world.target() + "/A.DAT";
    if (FILE* f = std::fopen(old.c_str(), "wb")) {
        std::fwrite(kOld.data(), 1, kOld.size(), f);
        std::fclose(f);
    }
}

// What must hold after a kill anywhere, and at the end.
void expectConsistent(const std::string& scenario, const World& world, bool move) {
    if (scenario == "settings") {
        const std::string settings = world.home.read("DFT.DBF");
        EXPECT_TRUE(settings == kOldSettings || settings == kNewSettings) << settings;
        expectNoTemporaryLeft({world.home.path()});
        return;
    }
    const std::string folder = scenario == "move-all" ? "SRC/" : scenario == "newfiles-move" ? "DL/" : "";
    const struct {
        const char* name;
        std::string content, before;
    } files[] = {{"A.DAT", kNew, kOld}, {"B.DAT", kNew + "b", "<none>"}};
    for (const auto& file : files) {
        if (scenario != "move-all" && std::string(file.name) == "B.DAT") continue;
        const std::string source = World::read(world.source.path() + "/" + folder + file.name);
        const std::string target = world.targetFile(file.name);
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(source == file.content || (source == "<none>" && target == file.content))
            << "the source is whole, or the target is whole and the source gone";
        if (source != "<none>") {
            EXPECT_EQ(source, file.content) << "a source is never cut";
        }
        EXPECT_TRUE(target == file.before || target == file.content) << "the target is old or new, never between";
        if (!move) {
            EXPECT_EQ(source, file.content);
        }
    }
    expectNoTemporaryLeft({world.source.path() + "/" + folder, world.target()});
}

void crashAtEveryStep(const std::string& scenario, bool across, bool renames, bool namedTemps = false) {
    const bool move = scenario.find("move") != std::string::npos;
    std::vector<std::string> flags;
    if (move && !renames && !across) flags.push_back("copy-moves");
    if (namedTemps) flags.push_back("named-temps");
    int runs = 0, kills = 0;
    for (const char* call : kDiskCalls) {
        for (int n = 1; n < 10000; ++n) {
            World world(across);
            if (across && !onAnotherFileSystem(world.source.path(), world.target()))
                GTEST_SKIP() << "no second file system at /dev/shm";
            lay(scenario, world);
            const bool killed = runKilledAt(scenario, world, flags, call, n);
            ++runs;
            SCOPED_TRACE(std::string(call) + " #" + std::to_string(n) + (killed ? ", killed" : ", ran through"));
            expectConsistent(scenario, world, move);
            if (!killed) break;
            ++kills;
            if (::testing::Test::HasFailure()) return;
        }
    }
    std::printf("%s: %d runs, %d killed at a call\n", scenario.c_str(), runs, kills);
    EXPECT_GT(kills, 0);
}

TEST(CrashAtEveryStep, Copy) { crashAtEveryStep("copy", false, false); }
TEST(CrashAtEveryStep, MoveWithinOneFileSystem) { crashAtEveryStep("move", false, true); }
TEST(CrashAtEveryStep, MoveAcrossFileSystems) { crashAtEveryStep("move", true, false); }
TEST(CrashAtEveryStep, MoveCopyingWithinOneFileSystem) { crashAtEveryStep("move", false, false); }
TEST(CrashAtEveryStep, MoveAll) { crashAtEveryStep("move-all", true, false); }
TEST(CrashAtEveryStep, MoveAllRenaming) { crashAtEveryStep("move-all", false, true); }
TEST(CrashAtEveryStep, NewFilesMove) { crashAtEveryStep("newfiles-move", true, false); }
TEST(CrashAtEveryStep, SettingsSave) { crashAtEveryStep("settings", false, false); }
// File systems without unnamed temporary files: the named ones a kill leaves go the next time.
TEST(CrashAtEveryStep, CopyWithNamedTemporaryFiles) { crashAtEveryStep("copy", false, false, true); }
TEST(CrashAtEveryStep, MoveAllWithNamedTemporaryFiles) { crashAtEveryStep("move-all", true, false, true); }

}  // namespace
