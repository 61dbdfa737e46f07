// Measures the hosted console: unzip of 2,000 small files through it against
// unzip straight to /dev/null, and the CPU it uses while a child waits for a
// key. Run: build/launcher_bench [--terminal]  (--terminal draws on the real
// terminal, e.g. inside tmux; otherwise a console that takes keys from a pipe).
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hosted/launcher.h"
#include "console/console.h"
#include "dos/dos.h"
#include "hosted/launcher.h"
#include "console/terminal.h"

// The bench's own environment, passed on by posix_spawnp to each spawned child.
extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Number of small files put in each archive.
constexpr int kFiles = 2000;
// Rounds of every measurement; also the divisor that turns summed CPU into a per-run average in
// `measure`.
constexpr int kRounds = 15;

// Keys from a pipe, frames counted: the hosted console's own work only.
class PipeConsole : public ConsoleBackend {
public:
    // Creates the key pipe and installs this object as the console backend; the destructor
    // uninstalls it.
    PipeConsole() {
        if (pipe(fds_) != 0) std::perror("pipe");
        setConsoleBackend(this);
    }
    ~PipeConsole() override { setConsoleBackend(nullptr); }
    int writeEnd() const { return fds_[1]; }
    uint64_t frames() const { return frames_; }

    // Counts frames instead of drawing anything, so only the console's own work is timed.
    void present() override { ++frames_; }
    // Ignores its argument and does one read of up to 64 bytes from the pipe; each byte is pushed
    // as one key code.
    void pollInput(int) override {
        char buffer[64];
        const ssize_t got = read(fds_[0], buffer, sizeof buffer);
        for (ssize_t i = 0; i < got; ++i) pushKeyCode(static_cast<uint8_t>(buffer[i]));
    }
    // Milliseconds on the steady clock; only differences between two calls carry meaning.
    uint64_t nowMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void bell() override {}
    // The read end of the key pipe, for a caller that waits on input.
    int inputFd() override { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
    uint64_t frames_ = 0;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User plus system time, in seconds. For example, 1 s and 250000 µs of user time with 0 s and
// 500000 µs of system time give 1.75 s. With RUSAGE_CHILDREN it covers only children already
// waited for.
double cpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Returns the raw wait status, or -1 when the spawn fails; no caller checks it.
int spawnAndWait(std::vector<std::string> args, bool toDevNull) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (toDevNull) {
        // Standard output and standard error are opened onto /dev/null in the child before it
        // runs.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// The cost of a pseudo-terminal alone: the same child, its output read and
// dropped by a tight loop of blocking reads.
void runOnBarePty(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int master = -1;
    // 25 rows by 80 columns; the pixel sizes are left at zero.
    winsize size{25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    char buffer[65536];
    // Loops until read returns 0 or fails, which the master side sees once the child has closed
    // its end of the terminal.
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    close(master);
    waitpid(pid, nullptr, 0);
}

// For an even count this takes the upper middle value, e.g. {1, 2, 3, 4} gives 3, unlike
// spreadOf's mean of the two.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Every round's time, for scripts/bench.sh to print beside its other figures.
void printRounds(const char* name, const std::vector<double>& seconds) {
    // One line such as "rounds direct 0.1234 0.1301 ...", four decimals per round, in round order.
    std::printf("rounds %s", name);
    for (double s : seconds) std::printf(" %.4f", s);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const bool onTerminal = argc > 1 && std::strcmp(argv[1], "--terminal") == 0;
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/foldrix-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    fs::create_directories(root + "/src");
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(root + "/src/f" + std::to_string(i) + ".txt") << "file " << i << " of the benchmark\n";
    // -j stores bare names without folders, and the archiver's output goes to /dev/null.
    spawnAndWait({"zip", "-q", "-j", "-r", root + "/many.zip", root + "/src"}, true);
    spawnAndWait({"7zz", "a", "-bd", "-bso0", root + "/many.7z", root + "/src"}, true);

    std::string error;
    // Drive C becomes the temporary root, which the hosted commands below name as C:\.
    if (!dosInitDrives(("C=" + root).c_str(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    PipeConsole* pipeConsole = nullptr;
    if (onTerminal) {
        if (!terminalStart(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    } else {
        // Without --terminal, keys come from this pipe console. It lives until the end, since the
        // typist thread writes to its pipe.
        pipeConsole = new PipeConsole;
    }

    std::vector<double> direct, bare, hosted, sevenZipDirect, sevenZipHosted;
    // CPU in ms per run: ours (the reader) and the child's.
    double directChild = 0, bareSelf = 0, bareChild = 0, hostedSelf = 0, hostedChild = 0;
    // Pushes each run's wall time. The CPU deltas are scaled to milliseconds and divided by
    // kRounds, so after all rounds `self` and `child` are averages per run. For example, 15 rounds
    // of 30 ms child CPU each add up to 15 × 30 / 15 = 30.
    auto measure = [](std::vector<double>& wall, double& self, double& child, auto&& run) {
        const double self0 = cpuSeconds(), child0 = cpuSeconds(RUSAGE_CHILDREN);
        const auto start = Clock::now();
        run();
        wall.push_back(secondsSince(start));
        self += (cpuSeconds() - self0) * 1000 / kRounds;
        child += (cpuSeconds(RUSAGE_CHILDREN) - child0) * 1000 / kRounds;
    };
    // Each round unpacks into fresh folders, so no run finds the files of an earlier one.
    for (int round = 0; round < kRounds; ++round) {
        const std::string a = root + "/direct" + std::to_string(round);
        const std::string b = "hosted" + std::to_string(round);
        fs::create_directories(a);
        fs::create_directories(root + "/" + b);
        // A sink for the CPU figures that are not reported.
        double unused = 0;
        measure(direct, unused, directChild, [&] { spawnAndWait({"unzip", "-j", root + "/many.zip", "-d", a}, true); });
        // The same unzip as the direct run, into its own "-pty" folder, with its output read
        // through a pseudo-terminal.
        measure(bare, bareSelf, bareChild, [&] { runOnBarePty({"unzip", "-j", root + "/many.zip", "-d", a + "-pty"}); });
        // Runs inside this process, so the unzip's own CPU counts under RUSAGE_CHILDREN, and the
        // console's work under RUSAGE_SELF.
        measure(hosted, hostedSelf, hostedChild, [&] { runCommand(("pkunzip C:\\MANY.ZIP C:\\" + b).c_str()); });
        // A 7z of the same files: foldrix-unpack through the hosted console against bsdtar alone.
        fs::create_directories(a + "-7z");
        fs::create_directories(root + "/" + b + "-7z");
        // The 7z runs pass the sink for both CPU figures; only their wall times are kept.
        measure(sevenZipDirect, unused, unused, [&] { spawnAndWait({"bsdtar", "-x", "-f", root + "/many.7z", "-C", a + "-7z"}, true); });
        measure(sevenZipHosted, unused, unused, [&] { runCommand(("pkunzip C:\\MANY.7Z C:\\" + b + "-7z").c_str()); });
    }

    // Idle: a child waiting two seconds for a key.
    const double cpuBefore = cpuSeconds();
    const auto idleStart = Clock::now();
    // Stays empty with --terminal, hence the joinable check before the join.
    std::thread typist;
    if (pipeConsole) {
        const int fd = pipeConsole->writeEnd();
        // After two seconds it sends one Enter down the key pipe, which ends the child's `read
        // line`.
        typist = std::thread([fd] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            (void)!write(fd, "\r", 1);
        });
    }
    // Blocks until the shell exits; with --terminal, someone must press Enter.
    runHosted(HostedChild{{"/bin/sh", "-c", "read line"}, root});  // with --terminal: press Enter after a while
    // This process's CPU includes the typist thread, which sleeps for nearly all of it.
    const double idleWall = secondsSince(idleStart), idleCpu = cpuSeconds() - cpuBefore;
    if (typist.joinable()) typist.join();

    // The terminal is given back before printing, so the results land on the normal screen.
    if (onTerminal) terminalShutdown();
    std::printf("unzip of %d files, %d rounds, median (fastest) in s:\n", kFiles, kRounds);
    std::printf("  straight to /dev/null        %.3f (%.3f)\n", median(direct), fastest(direct));
    std::printf("  on a bare pty, output dropped %.3f (%.3f)\n", median(bare), fastest(bare));
    std::printf("  through the hosted console   %.3f (%.3f)\n", median(hosted), fastest(hosted));
    // Ratios above 1 mean the hosted run was slower; the fastest-round ratios are in brackets.
    std::printf("  hosted / direct: %.2f (%.2f); hosted / bare pty: %.2f (%.2f)\n", median(hosted) / median(direct),
                fastest(hosted) / fastest(direct), median(hosted) / median(bare), fastest(hosted) / fastest(bare));
    std::printf("CPU per run in ms, reader / unzip: direct - / %.1f; bare pty %.1f / %.1f; hosted %.1f / %.1f\n",
                directChild, bareSelf, bareChild, hostedSelf, hostedChild);
    // For example, 0.01 s of CPU over 2.00 s of wall time prints 0.50%.
    std::printf("idle child for %.2f s: %.4f s of our CPU (%.2f%%)\n", idleWall, idleCpu, 100.0 * idleCpu / idleWall);
    printRounds("direct", direct);
    printRounds("bare", bare);
    printRounds("hosted", hosted);
    printRounds("bsdtar", sevenZipDirect);
    printRounds("hosted7z", sevenZipHosted);
    // Only the pipe console counts frames.
    if (pipeConsole) std::printf("frames presented: %llu\n", static_cast<unsigned long long>(pipeConsole->frames()));
    delete pipeConsole;
    // Removes the archives and every unpacked folder with the temporary root.
    fs::remove_all(root);
    return 0;
}
