// Figures of foldrix against its peers, each program on a pseudo-terminal of
// 80x25 of our own (docs/bench.md says what each figure means):
//
//   screen_bench startup <build dir> [rounds]   start-up to a drawn screen, vs mc
//   screen_bench idle <build dir> [rounds]      wake-ups and CPU while waiting, vs mc
//   screen_bench bars <build dir>               bytes sent per bar move, vs mc
//   screen_bench bigdir <build dir> <folder> [rounds]
//                                               the selector's first page, vs ls -f
//   screen_bench makefiles <folder> <count>     fills a folder once for bigdir
//   screen_bench flood <build dir> [rounds]     cat of 20 MB in the hosted console, vs a tmux pane
//   screen_bench unzip <build dir> [rounds]     Unzip > Unzip of 2,000 files, Enter to its box drawn, vs unzip
//   screen_bench copyall <build dir> <set> <style> [rounds]
//                                               Move > Copy all of <set>/SRC on the real screens, vs cp -r
//   screen_bench mccopy <build dir> <folder> [rounds]
//                                               mc copying every file of a folder, "rounds mc ..." 
//   screen_bench line <name> <peer> <decimals> <ours...> -- <theirs...>
//                                               prints a figure measured elsewhere
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/pty_program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kQuietMs = 200;     // the output has gone quiet: the screen is drawn
constexpr int kKeyQuietMs = 120;  // the same after one key
constexpr int kKeyTimeoutMs = 2000;
constexpr int kFilesInListFolder = 40;  // one selector page and a panel full
constexpr int kBarMoves = 12;
constexpr int kPageLines = 25;

const std::string kDown = "\033OB";  // as xterm sends it in keypad mode
const std::string kF9 = "\033[20~";
const std::string kDftLine = "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\FOLDRIX\\WORK";

// A folder of our own, gone when the figure is done.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/foldrix-screen-bench-XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "";
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string write(const std::string& relative, const std::string& content) const {
        const fs::path file = fs::path(path_) / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << content;
        return file.string();
    }

private:
    std::string path_;
};

// Where every program runs: a home of its own (so mc keeps its settings away
// from the user's) and drive C with foldrix's settings and a list of files.
struct Stage {
    Scratch scratch;
    std::string build;
    std::string drive, home;

    explicit Stage(std::string buildDir) : build(std::move(buildDir)) {
        drive = scratch.path() + "/drive";
        home = scratch.path() + "/home";
        scratch.write("drive/FOLDRIX/DFT.DBF", kDftLine);
        for (int i = 0; i < kFilesInListFolder; ++i) scratch.write("drive/file" + std::to_string(i) + ".txt", "x");
        fs::create_directories(home);
    }

    Environment environment(const std::string& driveMap) const {
        return {{"HOME", home},
                {"XDG_CONFIG_HOME", home + "/.config"},
                {"XDG_DATA_HOME", home + "/.local/share"},
                {"XDG_CACHE_HOME", home + "/.cache"},
                {"TMPDIR", scratch.path()},  // mc's own temporary folder goes with ours
                {"TERM", "xterm"},
                {"LANG", "C.UTF-8"},
                {"LC_ALL", ""},
                {"FOLDRIX_DRIVES", driveMap},
                {"FOLDRIX_HOME", drive + "/FOLDRIX"}};
    }
    Environment environment() const { return environment("C=" + drive); }

    std::unique_ptr<PtyProgram> foldrix() const {
        return std::make_unique<PtyProgram>(std::vector<std::string>{build + "/foldrix"}, environment(), drive);
    }
    // No subshell: foldrix starts none either.
    std::unique_ptr<PtyProgram> mc() const {
        return std::make_unique<PtyProgram>(std::vector<std::string>{"mc", "-u"}, environment(), drive);
    }
};

// Thrown, so every program and folder of ours is cleaned up on the way out.
[[noreturn]] void fail(const std::string& why, const PtyProgram* program = nullptr) {
    std::string text = why;
    if (program) {
        const std::string& output = program->output();
        text += "\nlast output: " + output.substr(output.size() > 400 ? output.size() - 400 : 0);
    }
    throw std::runtime_error(text);
}

void settleOrFail(PtyProgram& program, const std::string& what, int quietMs = kQuietMs, int timeoutMs = 20000) {
    if (!program.settle(quietMs, timeoutMs)) fail(what + " did not draw", &program);
}

void expectDrawn(const PtyProgram& program, const std::string& text, const std::string& what) {
    if (program.output().find(text) == std::string::npos) fail(what + ": \"" + text + "\" was not drawn", &program);
}

// ---- start-up ------------------------------------------------------------------

double startupMs(PtyProgram& program, const std::string& finalText, const std::string& what) {
    settleOrFail(program, what);
    expectDrawn(program, finalText, what);
    return msBetween(program.startedAt(), program.lastByteAt());
}

int runStartup(const Stage& stage, int rounds) {
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(startupMs(*stage.foldrix(), "MAIN MENU", "foldrix"));
        theirs.push_back(startupMs(*stage.mc(), "Quit", "mc"));  // the key bar, drawn last
    }
    printFigure("start-up to a drawn screen (ms)", ours, "mc", theirs);
    return 0;
}

// ---- idle ----------------------------------------------------------------------

struct ProcessSample {
    double switches = 0;
    double cpuMs = 0;
    Clock::time_point at;
};

double switchesOfTask(const fs::path& task) {
    std::ifstream status(task / "status");
    std::string line;
    double total = 0;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atof(line.substr(line.find(':') + 1).c_str());
    return total;
}

// The first field of schedstat: nanoseconds on a CPU, finer than the clock
// ticks of /proc/PID/stat, which show an idle program as 0.
double cpuMsOfTask(const fs::path& task) {
    std::ifstream schedstat(task / "schedstat");
    double ns = 0;
    schedstat >> ns;
    return ns / 1e6;
}

// Every thread counts: each switch, voluntary or not, is one wake-up.
ProcessSample sampleOf(pid_t pid) {
    ProcessSample sample;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        sample.switches += switchesOfTask(task.path());
        sample.cpuMs += cpuMsOfTask(task.path());
    }
    sample.at = Clock::now();
    return sample;
}

struct IdleFigures {
    std::vector<double> wakeups, cpu;
    void add(const ProcessSample& from, const ProcessSample& to) {
        const double seconds = msBetween(from.at, to.at) / 1000;
        wakeups.push_back((to.switches - from.switches) / seconds);
        cpu.push_back((to.cpuMs - from.cpuMs) / seconds);
    }
};

void pressAndSettle(PtyProgram& program, const std::string& key);

// foldrix in File > Setup, its first field waiting for keys.
std::unique_ptr<PtyProgram> foldrixInSetupField(const Stage& stage) {
    auto program = stage.foldrix();
    settleOrFail(*program, "foldrix");
    for (const std::string key : {"f", kDown.c_str(), "\r"}) pressAndSettle(*program, key);
    expectDrawn(*program, "Setup Menu", "foldrix File > Setup");
    return program;
}

// The three wait side by side, all output read as it comes.
void idleRound(const Stage& stage, int seconds, IdleFigures& menu, IdleFigures& field, IdleFigures& peer) {
    std::unique_ptr<PtyProgram> programs[] = {stage.foldrix(), foldrixInSetupField(stage), stage.mc()};
    settleOrFail(*programs[0], "foldrix");
    expectDrawn(*programs[0], "MAIN MENU", "foldrix");
    settleOrFail(*programs[2], "mc");
    ProcessSample before[3], after[3];
    for (int i = 0; i < 3; ++i) before[i] = sampleOf(programs[i]->pid());
    for (int slice = 0; slice < seconds * 10; ++slice)
        for (auto& program : programs) program->drain(33);
    for (int i = 0; i < 3; ++i) after[i] = sampleOf(programs[i]->pid());
    menu.add(before[0], after[0]);
    field.add(before[1], after[1]);
    peer.add(before[2], after[2]);
}

int runIdle(const Stage& stage, int rounds) {
    constexpr int kSeconds = 5;
    IdleFigures menu, field, peer;
    for (int round = 0; round < rounds; ++round) idleRound(stage, kSeconds, menu, field, peer);
    printFigure("idle wake-ups/s, main menu", menu.wakeups, "mc", peer.wakeups, 2);
    printFigure("idle wake-ups/s, File > Setup's field", field.wakeups, "mc", peer.wakeups, 2);
    printFigure("idle CPU ms/s, main menu", menu.cpu, "mc", peer.cpu, 2);
    printFigure("idle CPU ms/s, File > Setup's field", field.cpu, "mc", peer.cpu, 2);
    return 0;
}

// ---- bytes per bar move ----------------------------------------------------------

void pressAndSettle(PtyProgram& program, const std::string& key) {
    program.send(key);
    program.settle(kKeyQuietMs, kKeyTimeoutMs);  // a key that draws nothing is a valid answer
}

std::vector<double> bytesPerMove(PtyProgram& program, const std::string& key) {
    std::vector<double> bytes;
    for (int move = 0; move < kBarMoves; ++move) {
        const uint64_t before = program.bytes();
        pressAndSettle(program, key);
        bytes.push_back(static_cast<double>(program.bytes() - before));
    }
    return bytes;
}

std::vector<double> foldrixPullDown(const Stage& stage) {
    auto program = stage.foldrix();
    settleOrFail(*program, "foldrix");
    pressAndSettle(*program, "f");
    expectDrawn(*program, "Print man", "foldrix File list");
    return bytesPerMove(*program, kDown);
}

std::vector<double> mcPullDown(const Stage& stage) {
    auto program = stage.mc();
    settleOrFail(*program, "mc");
    pressAndSettle(*program, kF9);  // the menu bar; Down drops the Left menu
    pressAndSettle(*program, kDown);
    expectDrawn(*program, "isting format", "mc Left menu");  // L is drawn apart, as the hot key
    return bytesPerMove(*program, kDown);
}

// From the main menu to the selector's drive page: Zip > Browse, or File > Read.
const std::vector<std::string> kZipBrowse = {"z", kDown, kDown, kDown, "\r"};
const std::vector<std::string> kFileRead = {"f", kDown, kDown, kDown, kDown, kDown, "\r"};

void openSelector(PtyProgram& foldrix, const std::vector<std::string>& keys = kZipBrowse) {
    for (const std::string& key : keys) pressAndSettle(foldrix, key);
    expectDrawn(foldrix, "Press letter for drive selection", "foldrix's selector");
}

// Zip > Browse, drive C: the bar starts in the file list.
std::vector<double> foldrixSelector(const Stage& stage) {
    auto program = stage.foldrix();
    settleOrFail(*program, "foldrix");
    openSelector(*program);
    pressAndSettle(*program, "c");
    expectDrawn(*program, "FILE39.TXT", "foldrix file list");
    return bytesPerMove(*program, kDown);
}

std::vector<double> mcPanel(const Stage& stage) {
    auto program = stage.mc();
    settleOrFail(*program, "mc");
    return bytesPerMove(*program, kDown);
}

// Milliseconds from a key to the last byte of what it draws, over several
// rounds of opening and closing the same thing; `before` (untimed) leads
// each round to where `open` opens it.
std::vector<double> keyToDrawnMs(PtyProgram& program, const std::string& open, const std::string& close,
                                 const std::string& before = "") {
    std::vector<double> ms;
    for (int round = 0; round < kBarMoves; ++round) {
        if (!before.empty()) pressAndSettle(program, before);
        const Clock::time_point sent = Clock::now();
        pressAndSettle(program, open);
        ms.push_back(std::chrono::duration<double, std::milli>(program.lastByteAt() - sent).count());
        pressAndSettle(program, close);
    }
    return ms;
}

std::vector<double> foldrixListLatency(const Stage& stage) {
    auto program = stage.foldrix();
    settleOrFail(*program, "foldrix");
    return keyToDrawnMs(*program, "f", "\033");
}

// mc's pull-down: F9 (untimed) highlights the menu bar, Down drops the Left
// menu, a list drawn like foldrix's; a double Esc closes both at once.
std::vector<double> mcMenuLatency(const Stage& stage) {
    auto program = stage.mc();
    settleOrFail(*program, "mc");
    return keyToDrawnMs(*program, kDown, "\033\033", kF9);
}

int runBars(const Stage& stage) {
    printFigure("key to a drawn pull-down list (ms)", foldrixListLatency(stage), "mc", mcMenuLatency(stage), 1);
    printFigure("bytes per bar move, pull-down list", foldrixPullDown(stage), "mc", mcPullDown(stage), 0);
    printFigure("bytes per bar move, selector file list", foldrixSelector(stage), "mc", mcPanel(stage), 0);
    return 0;
}

// ---- a big folder ---------------------------------------------------------------

long peakMemoryKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.substr(6).c_str());
    return 0;
}

struct PageRun {
    double firstPageMs = 0;
    double wholeListingMs = 0;  // ls only: the last name written
    double peakMib = 0;         // foldrix only
};

// Zip > Browse is open on the drive page; "c" lists the folder foldrix was
// started in. The page is drawn when the output goes quiet.
PageRun foldrixFirstPage(const Stage& stage, const std::string& folder, const std::vector<std::string>& way) {
    const std::string parent = fs::path(folder).parent_path().string();
    PtyProgram program({stage.build + "/foldrix"}, stage.environment("C=" + parent + ";D=" + stage.drive), folder);
    settleOrFail(program, "foldrix");
    openSelector(program, way);
    const uint64_t before = program.bytes();
    const Clock::time_point sent = Clock::now();
    program.send("c");
    settleOrFail(program, "foldrix's first page", kQuietMs, 300000);
    if (program.output().find("Page", before) == std::string::npos) fail("no file page", &program);
    PageRun run;
    run.firstPageMs = msBetween(sent, program.lastByteAt());
    run.peakMib = peakMemoryKb(program.pid()) / 1024.0;
    return run;
}

// ls -f into a pipe, where it writes names as it reads them: the first page
// is its first 25 lines.
PageRun lsFirstPage(const std::string& folder) {
    int fds[2];
    if (pipe(fds) != 0) fail("pipe");
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execlp("ls", "ls", "-f", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    PageRun run;
    int lines = 0;
    char buffer[65536];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < got && lines < kPageLines; ++i)
            if (buffer[i] == '\n' && ++lines == kPageLines) run.firstPageMs = msBetween(start, Clock::now());
    run.wholeListingMs = msBetween(start, Clock::now());
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return run;
}

// A second ls -f under /usr/bin/time. Our own maximum resident size for the
// child would count the copy of this program it was forked as.
double lsPeakMib(const Stage& stage, const std::string& folder) {
    const std::string report = stage.scratch.path() + "/ls-peak";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execl("/usr/bin/time", "time", "-f", "%M", "-o", report.c_str(), "ls", "-f", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long kb = 0;
    if (!(std::ifstream(report) >> kb)) fail("no peak memory from /usr/bin/time for ls -f");
    return kb / 1024.0;
}

size_t entriesIn(const std::string& folder) {
    size_t count = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); it != fs::directory_iterator(); ++it) ++count;
    return count;
}

int runBigFolder(const Stage& stage, const std::string& folder, int rounds) {
    std::vector<double> ourMs, readMs, ourMib, lsMs, lsWholeMs, lsMib;
    for (int round = 0; round < rounds; ++round) {
        const PageRun ours = foldrixFirstPage(stage, folder, kZipBrowse), theirs = lsFirstPage(folder);
        readMs.push_back(foldrixFirstPage(stage, folder, kFileRead).firstPageMs);
        ourMs.push_back(ours.firstPageMs);
        ourMib.push_back(ours.peakMib);
        lsMs.push_back(theirs.firstPageMs);
        lsWholeMs.push_back(theirs.wholeListingMs);
        lsMib.push_back(lsPeakMib(stage, folder));
    }
    const std::string files = std::to_string(entriesIn(folder)) + " files";
    printFigure("selector first page, " + files + " (ms)", ourMs, "ls -f", lsMs);
    printFigure("  the same against ls -f's whole listing", ourMs, "ls -f", lsWholeMs);
    printFigure("  the same through File > Read", readMs, "ls -f", lsWholeMs);
    printFigure("selector peak memory, " + files + " (MiB)", ourMib, "ls -f", lsMib);
    return 0;
}

// Half 8.3 names, half long ones that need an alias: both kinds of a real
// download folder. A stamp beside the folder says it is complete.
int makeFiles(const std::string& folder, long count) {
    const std::string stamp = folder + ".complete";
    if (fs::exists(stamp)) return 0;
    fs::create_directories(folder);
    char name[64];
    for (long i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, i % 2 ? "/report-%07ld.txt" : "/f%07ld.txt", i);
        const int fd = open((folder + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) fail("cannot create " + folder + name);
        close(fd);
    }
    std::ofstream(stamp) << count << "\n";
    return 0;
}

// ---- cat of 20 MB in the hosted console ---------------------------------------

constexpr size_t kFloodBytes = 20u << 20;
constexpr int kFloodTimeoutMs = 60000;

// A tmux server of our own (its socket in the scratch folder), gone with the object.
class Tmux {
public:
    // A server of its own each time: one just killed may still hold its socket.
    explicit Tmux(const Stage& stage)
        : socket_(stage.scratch.path() + "/tmux-socket-" + std::to_string(++servers_)), config_(stage.scratch.write(
              "tmux.conf", "set -g status off\nset -g default-terminal tmux-256color\n")) {}
    ~Tmux() { run({"kill-server"}); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // A detached 80x25 session running argv, with variables added to ours.
    void start(const std::vector<std::string>& argv, const Environment& environment) {
        std::vector<std::string> args = {"new-session", "-d", "-x", "80", "-y", "25"};
        for (const auto& [name, value] : environment) args.insert(args.end(), {"-e", name + "=" + value});
        args.insert(args.end(), argv.begin(), argv.end());
        run(args);
    }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args = {"send-keys"};
        args.insert(args.end(), names.begin(), names.end());
        run(args);
    }
    std::string screen() const { return run({"capture-pane", "-p"}); }
    // Until the text shows (or, with shown false, is gone).
    void waitFor(const std::string& text, bool shown = true) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while ((run({"capture-pane", "-p"}).find(text) != std::string::npos) != shown) {
            if (Clock::now() > deadline) fail("\"" + text + "\" did not show in tmux:\n" + run({"capture-pane", "-p"}));
            usleep(20000);
        }
    }

private:
    // tmux's standard output; the command is an argument vector. The server
    // that the first command starts keeps what it was given as standard
    // output, so only a command that needs its output gets a pipe.
    std::string run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", config_};
        argv.insert(argv.end(), args.begin(), args.end());
        const bool wantOutput = args.front() == "capture-pane";
        int out[2];
        if (pipe(out) != 0) fail("pipe");
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(wantOutput ? out[1] : null, STDOUT_FILENO);
            dup2(null, STDIN_FILENO);
            dup2(null, STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> pointers;
            for (std::string& word : argv) pointers.push_back(word.data());
            pointers.push_back(nullptr);
            execvp("tmux", pointers.data());
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return text;
    }

    static inline int servers_ = 0;
    std::string socket_;
    std::string config_;
};

// What is timed: cat of the file, measured by the shell around it, in
// microseconds written to a file when done.
std::string floodScript(const Stage& stage) {
    return stage.scratch.write("flood.sh",
                               "s=$(date +%s%N); cat \"$1\"; e=$(date +%s%N); echo $(( (e - s) / 1000 )) > \"$2.part\"; "
                               "mv \"$2.part\" \"$2\"\n");
}

std::string floodText(const Stage& stage) {
    std::string line = "The quick brown fox jumps over the lazy dog, line after line of plain text 0123\n";
    std::string text;
    text.reserve(kFloodBytes + line.size());
    while (text.size() < kFloodBytes) text += line;
    return stage.scratch.write("flood.txt", text);
}

double waitForMicroseconds(const std::string& path, Tmux& tmux) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kFloodTimeoutMs);
    while (!fs::exists(path)) {
        if (Clock::now() > deadline) fail("cat did not end in time:\n" + tmux.screen());
        usleep(20000);
    }
    double microseconds = 0;
    std::ifstream(path) >> microseconds;
    fs::remove(path);
    return microseconds / 1000.0;
}

double catInPlainPane(const Stage& stage, const std::string& script, const std::string& text) {
    const std::string done = stage.scratch.path() + "/flood-done";
    Tmux tmux(stage);
    tmux.start({"sh", script, text, done}, {});
    return waitForMicroseconds(done, tmux);
}

double catInHostedConsole(const Stage& stage, const std::string& script, const std::string& text) {
    const std::string done = stage.scratch.path() + "/flood-done";
    Tmux tmux(stage);
    Environment environment = stage.environment();
    environment.erase("TERM");
    environment.erase("LC_ALL");
    environment["COMSPEC"] = "/bin/sh";
    tmux.start({stage.build + "/foldrix"}, environment);
    tmux.waitFor("MAIN MENU");
    tmux.keys({"f"});
    tmux.waitFor("Print man");
    tmux.keys({"Enter"});
    tmux.waitFor("MAIN MENU", false);  // the shell's screen
    usleep(200000);
    tmux.keys({"-l", "sh " + script + " " + text + " " + done});
    tmux.keys({"Enter"});
    return waitForMicroseconds(done, tmux);
}

int runFlood(const Stage& stage, int rounds) {
    const std::string script = floodScript(stage);
    const std::string text = floodText(stage);
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(catInHostedConsole(stage, script, text));
        theirs.push_back(catInPlainPane(stage, script, text));
    }
    printFigure("cat of 20 MB, hosted console in tmux (ms)", ours, "tmux", theirs, 0);
    return 0;
}

// ---- unzip through the real screens ----------------------------------------------

constexpr int kUnzipFiles = 2000;
const std::string kLastMember = "zz-last-member.txt";  // unzip names it last

// <scratch>/<name>/ARCHIVE.ZIP of `files` small files, the last of them kLastMember.
std::string zipOf(const Stage& stage, const std::string& name, int files) {
    const std::string source = stage.scratch.path() + "/" + name + "-files";
    std::vector<std::string> argv = {"zip", "-q", stage.scratch.path() + "/" + name + "/ARCHIVE.ZIP"};
    for (int i = 1; i < files; ++i) {
        argv.push_back("f" + std::to_string(i) + ".txt");
        stage.scratch.write(name + "-files/" + argv.back(), "a small file\n");
    }
    stage.scratch.write(name + "-files/" + kLastMember, "the last one\n");
    argv.push_back(kLastMember);
    fs::create_directories(stage.scratch.path() + "/" + name);
    runToEnd(argv, "/dev/null", source);
    return stage.scratch.path() + "/" + name;
}

void emptyFolder(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
}

// The completion box opens one step a frame (60 a second), from the middle out.
constexpr int kUnzipBoxLeft = 30, kUnzipBoxRight = 60;
constexpr int kUnzipBoxFrames = (kUnzipBoxRight - kUnzipBoxLeft) / 2 - 2 + 1;

struct UnzipRound {
    double toDoneMs = 0;      // the Enter that chose the target to "DONE UNZIPING" drawn
    double toLastLineMs = 0;  // the same Enter to unzip's last line drawn
};

// When all of `text` (first seen at `at`) had come.
Clock::time_point arrivalOfText(const PtyProgram& program, size_t at, const std::string& text) {
    return program.arrivalOf(at + text.size() - 1);
}

// Unzip > Unzip with the archive alone on drive D and the empty target E:\,
// keys as a user gives them; a key on the box brings the main menu back.
UnzipRound foldrixUnzip(PtyProgram& program, const std::string& target) {
    emptyFolder(target);
    for (const std::string key : {"u", "\r", "d", "\r"}) pressAndSettle(program, key);
    expectDrawn(program, "Select drive and directory to unzip", "foldrix's Unzip target");
    pressAndSettle(program, "e");
    const size_t from = program.output().size();
    const Clock::time_point sent = Clock::now();
    program.send("\r");
    const std::string done = "DONE UNZIPING";
    const size_t doneAt = program.waitForText(done, from);
    if (doneAt == std::string::npos) fail("no DONE UNZIPING", &program);
    const size_t lastAt = program.output().rfind(kLastMember, doneAt);
    if (lastAt == std::string::npos || lastAt < from) fail("unzip's last line was not drawn", &program);
    UnzipRound round;
    round.toDoneMs = msBetween(sent, arrivalOfText(program, doneAt, done));
    round.toLastLineMs = msBetween(sent, arrivalOfText(program, lastAt, kLastMember));
    pressAndSettle(program, " ");
    expectDrawn(program, "MAIN MENU", "foldrix after the unzip");
    return round;
}

// unzip itself on a terminal of its own: from its start to its last line.
double unzipOnTerminal(const Stage& stage, const std::string& archive, const std::string& target) {
    emptyFolder(target);
    PtyProgram program({"unzip", archive, "-d", target}, stage.environment(), target);
    const size_t at = program.waitForText(kLastMember, 0);
    if (at == std::string::npos) fail("unzip did not name its last member", &program);
    return msBetween(program.startedAt(), arrivalOfText(program, at, kLastMember));
}

int runUnzip(const Stage& stage, int rounds) {
    const std::string archives = zipOf(stage, "archives", kUnzipFiles), target = stage.scratch.path() + "/target";
    const std::string drives = "C=" + stage.drive + ";D=" + archives + ";E=" + target;
    emptyFolder(target);
    PtyProgram program({stage.build + "/foldrix"}, stage.environment(drives), stage.drive);
    settleOrFail(program, "foldrix");
    std::vector<double> toDone, toLastLine, box, peer, frames;
    for (int round = 0; round < rounds; ++round) {
        const UnzipRound ours = foldrixUnzip(program, target);
        toDone.push_back(ours.toDoneMs);
        toLastLine.push_back(ours.toLastLineMs);
        box.push_back(ours.toDoneMs - ours.toLastLineMs);
        peer.push_back(unzipOnTerminal(stage, archives + "/ARCHIVE.ZIP", target + "-peer"));
        frames.push_back(kUnzipBoxFrames * 1000.0 / 60);
    }
    printFigure("Unzip 2,000 files, Enter to DONE drawn (ms)", toDone, "unzip", peer);
    printFigure("  of it, to unzip's last line drawn", toLastLine, "unzip", peer);
    printFigure("  of it, the exploding box", box, std::to_string(kUnzipBoxFrames) + " frames", frames);
    return 0;
}

// ---- mc's copy of many files ---------------------------------------------------

const std::string kF5 = "\033[15~";

// mc with the source in the left panel and an empty target in the right:
// "+", "*" and Enter select every file, F5 and Enter copy them. The time runs from
// the Enter that starts the copy until every file is in the target and synced.
double mcCopyAllMs(const Stage& stage, const std::string& source, const std::string& target, size_t files) {
    fs::remove_all(target);
    fs::create_directories(target);
    syncFolder(target);
    PtyProgram program({"mc", "-u", source, target}, stage.environment(), source);
    settleOrFail(program, "mc");
    for (const char* key : {"+", "*", "\r"}) pressAndSettle(program, key);  // the pattern: *
    pressAndSettle(program, kF5);
    expectDrawn(program, "Copy", "mc's copy dialog");
    const Clock::time_point sent = Clock::now();
    program.send("\r");
    const Clock::time_point deadline = sent + std::chrono::seconds(60);
    while (entriesIn(target) < files && Clock::now() < deadline) program.drain(5);
    if (entriesIn(target) < files) fail("mc did not copy every file", &program);
    program.settle(kKeyQuietMs, 20000);  // its last file closed
    syncFolder(target);
    return msBetween(sent, Clock::now());
}

// Move > Copy all from D:\SRC into the empty E:\ through the real screens:
// the time runs from the Enter that chooses E:\ until the main menu's key
// line is drawn again and every file is in the target and synced.
double foldrixCopyAllOnScreen(const Stage& stage, const std::string& set, const std::string& target, size_t files) {
    emptyFolder(target);
    syncFolder(target);
    PtyProgram program({stage.build + "/foldrix"}, stage.environment("C=" + stage.drive + ";D=" + set + ";E=" + target),
                       stage.drive);
    settleOrFail(program, "foldrix");
    for (const std::string key : {"m", kDown.c_str(), "\r", "d", "\t", "\r", "e"}) pressAndSettle(program, key);
    expectDrawn(program, "Select the detination drive", "foldrix's Copy all destination");
    const size_t from = program.output().size();
    const Clock::time_point sent = Clock::now();
    program.send("\r");
    if (program.waitForText("(F)-file", from, 120000) == std::string::npos) fail("Copy all did not end", &program);
    syncFolder(target);
    const double ms = msBetween(sent, Clock::now());
    if (entriesIn(target) != files) fail("Copy all did not copy every file", &program);
    return ms;
}

double cpCopyAll(const std::string& source, const std::string& target) {
    fs::remove_all(target);
    syncFolder(fs::path(target).parent_path().string());
    const Clock::time_point start = Clock::now();
    runToEnd({"cp", "-r", source, target});
    syncFolder(target);
    return msBetween(start, Clock::now());
}

// Copy all of <set>/SRC on foldrix's screens and cp -r, in turns.
int runCopyAllOnScreen(const Stage& stage, const std::string& set, const std::string& style, int rounds) {
    const std::string target = stage.scratch.path() + "/copy-target", cpTarget = stage.scratch.path() + "/cp-target";
    const size_t files = entriesIn(set + "/SRC");
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(foldrixCopyAllOnScreen(stage, set, target, files));
        theirs.push_back(cpCopyAll(set + "/SRC", cpTarget));
    }
    printFigure("  the same on the real screens (" + style + ")", ours, "cp -r", theirs);
    return 0;
}

// Prints "rounds mc <ms>..." for the caller's line (scripts/bench.sh).
int runMcCopyAll(const Stage& stage, const std::string& source, int rounds) {
    const std::string target = stage.scratch.path() + "/mc-target";
    const size_t files = entriesIn(source);
    std::printf("rounds mc");
    for (int round = 0; round < rounds; ++round) std::printf(" %.1f", mcCopyAllMs(stage, source, target, files));
    std::printf("\n");
    return 0;
}

// ---- a figure measured elsewhere ----------------------------------------------

int printLine(int argc, char** argv) {
    if (argc < 5) fail("line <name> <peer> <decimals> <ours...> -- <theirs...>");
    std::vector<double> ours, theirs;
    std::vector<double>* into = &ours;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            into = &theirs;
        else
            into->push_back(std::atof(argv[i]));
    }
    printFigure(argv[2], ours, argv[3], theirs, std::atoi(argv[4]));
    return 0;
}

int roundsArgument(int argc, char** argv, int index, int fallback) {
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

int runFigure(int argc, char** argv) {
    const std::string figure = argc > 1 ? argv[1] : "";
    if (figure == "header") return printFigureHeader(), 0;
    if (figure == "line") return printLine(argc, argv);
    if (figure == "makefiles" && argc == 4) return makeFiles(argv[2], std::atol(argv[3]));
    if (argc < 3) fail("usage: screen_bench startup|idle|bars|bigdir <build dir> ...");
    const Stage stage(fs::absolute(argv[2]).string());
    if (figure == "startup") return runStartup(stage, roundsArgument(argc, argv, 3, 10));
    if (figure == "idle") return runIdle(stage, roundsArgument(argc, argv, 3, 3));
    if (figure == "bars") return runBars(stage);
    if (figure == "flood") return runFlood(stage, roundsArgument(argc, argv, 3, 5));
    if (figure == "unzip") return runUnzip(stage, roundsArgument(argc, argv, 3, 5));
    if (figure == "copyall" && argc > 4)
        return runCopyAllOnScreen(stage, fs::absolute(argv[3]).string(), argv[4], roundsArgument(argc, argv, 5, 3));
    if (figure == "mccopy" && argc > 3)
        return runMcCopyAll(stage, fs::absolute(argv[3]).string(), roundsArgument(argc, argv, 4, 3));
    if (figure == "bigdir" && argc > 3)
        return runBigFolder(stage, fs::absolute(argv[3]).string(), roundsArgument(argc, argv, 4, 5));
    fail("unknown figure " + figure);
}

}  // namespace

int main(int argc, char** argv) { return runReportingFailure("screen_bench", runFigure, argc, argv); }
