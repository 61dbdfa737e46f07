#include "hosted/hosted_console.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/child_wait.h"
#include "console/console.h"
#include "console/cp437.h"
#include "hosted/hosted_emulator.h"
#include "hosted/hosted_input.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kFrame{16};  // at most ~60 frames a second
constexpr int kHeadlessQuietMs = 10;  // headless: a child this quiet gets the next scripted key
constexpr int kDrainMs = 50;          // after the child ended: output still on its way
constexpr std::chrono::milliseconds kDrainLimit{300};  // ... but no longer, whoever still writes
constexpr std::chrono::milliseconds kHangUpGrace{200};  // between the hang-up and SIGKILL
constexpr int kReapPollMs = 50;       // without a pidfd the end is noticed by polling
constexpr size_t kReadChunk = 1 << 16;
constexpr size_t kGulp = 1 << 18;  // read at most this much before keys and frames are served
// Output gathered between reads (Session::readAvailable).
constexpr size_t kGatherBytes = 8192;
constexpr std::chrono::microseconds kGatherMax{500};

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// ---- the child process and its terminal session ------------------------------------

// The session a process belongs to (field 6 of /proc/PID/stat, after the
// name in parentheses, which may itself hold blanks and parentheses); -1
// when it is gone.
pid_t sessionOf(pid_t pid) {
    char path[32];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = fopen(path, "re");
    if (!file) return -1;
    char text[512];
    const size_t got = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[got] = 0;
    const char* afterName = strrchr(text, ')');
    int session = -1;
    if (!afterName || sscanf(afterName + 1, " %*c %*d %*d %d", &session) != 1) return -1;
    return static_cast<pid_t>(session);
}

// The processes of session `sid`, read from /proc: the child leads its own
// session, and whatever it started there belongs to its terminal, in any
// process group.
std::vector<pid_t> sessionMembers(pid_t sid) {
    std::vector<pid_t> members;
    DIR* proc = opendir("/proc");
    if (!proc) return members;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && sessionOf(pid) == sid) members.push_back(pid);
    }
    closedir(proc);
    return members;
}

// Signals every process of the session. SIGHUP is what a terminal that
// closes sends, with SIGCONT so that a stopped job hears it.
void signalSession(pid_t sid, int sig) {
    for (pid_t pid : sessionMembers(sid)) {
        kill(pid, sig);
        if (sig == SIGHUP) kill(pid, SIGCONT);
    }
}

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Only when we leave early (a test scenario ending): the child goes too.
    ~ChildProcess() {
        if (pid_ > 0 && !ended_) {
            signalSession(pid_, SIGKILL);
            kill(pid_, SIGKILL);
            reapIfEnded(true);
        }
        if (pidFd_ >= 0) close(pidFd_);
    }

    void started(pid_t pid) {
        pid_ = pid;
#ifdef SYS_pidfd_open
        pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    }
    int pidFd() const { return pidFd_; }
    bool ended() const { return ended_; }
    // Once the child has ended, what it left running on its terminal is
    // hung up, as when a terminal closes, and then the child is reaped:
    // until then its number, which is its session's, cannot be reused.
    void reapIfEnded(bool wait) {
        if (ended_ || !hasEnded(wait)) return;
        signalSession(pid_, SIGHUP);
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        ended_ = true;
    }
    int exitCode() const {
        if (WIFEXITED(status_)) return WEXITSTATUS(status_);
        if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
        return -1;
    }

    // The way out of a child that will not end: a hang-up, a moment to act
    // on it, then SIGKILL for every process of the session; the child is reaped.
    void killSession() {
        if (ended_) return;
        signalSession(pid_, SIGHUP);
        const Clock::time_point deadline = Clock::now() + kHangUpGrace;
        while (!hasEnded(false) && Clock::now() < deadline) usleep(5000);
        signalSession(pid_, SIGKILL);
        kill(pid_, SIGKILL);  // also when /proc cannot be read; not reaped yet, so still ours
        reapIfEnded(true);
    }

private:
    // Whether the child has ended, leaving it unreaped; a child we cannot
    // wait for counts as ended.
    bool hasEnded(bool wait) const {
        siginfo_t info{};
        int result;
        while ((result = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (wait ? 0 : WNOHANG))) < 0 &&
               errno == EINTR) {
        }
        return result < 0 || info.si_pid == pid_;
    }

    pid_t pid_ = -1;
    int pidFd_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Variables that tell of the terminal we run on (or the multiplexer it is
// in); the child's terminal is our 80x25 console.
bool describesOurTerminal(const std::string& name) {
    static const char* const kNames[] = {"TERM",    "LINES",     "COLUMNS",      "COLORTERM",           "TERMCAP",
                                         "TMUX",    "TMUX_PANE", "TERM_PROGRAM", "TERM_PROGRAM_VERSION"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// TERM and the size describe our emulator, not the terminal we run on; PWD
// is the folder the child starts in.
std::vector<std::string> childEnvironment(const std::string& workDir) {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (describesOurTerminal(name) || (name == "PWD" && !workDir.empty())) continue;
        env.push_back(text);
    }
    env.push_back(std::string("TERM=") + kHostedTerminalType);
    env.push_back("LINES=" + std::to_string(kScreenRows));
    env.push_back("COLUMNS=" + std::to_string(kScreenCols));
    if (!workDir.empty()) env.push_back("PWD=" + workDir);
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the forked child: only calls that are safe between fork and exec.
[[noreturn]] void execChild(int slave, const HostedChild& child, char** argv, char** envp, int errorPipe) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    // With our own standard descriptors closed, the terminal or a redirection
    // may sit on 0-2: lift every one above them before placing them there.
    const int report = fcntl(errorPipe, F_DUPFD_CLOEXEC, 3);
    const int terminal = fcntl(slave, F_DUPFD, 3);
    const int input = child.stdinFd >= 0 ? fcntl(child.stdinFd, F_DUPFD, 3) : terminal;
    const int output = child.stdoutFd >= 0 ? fcntl(child.stdoutFd, F_DUPFD, 3) : terminal;
    dup2(input, 0);
    dup2(output, 1);
    dup2(terminal, 2);
    // Ignored signals would stay ignored in the new program.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef SYS_close_range
    syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
    if (child.workDir.empty() || chdir(child.workDir.c_str()) == 0) execve(argv[0], argv, envp);
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

// Starts the child on a new 80x25 pseudo-terminal; false when it could not run.
bool startChild(const HostedChild& child, FileDescriptor& master, ChildProcess& process) {
    if (child.argv.empty()) return false;
    std::vector<std::string> argvTexts = child.argv;
    std::vector<std::string> envTexts = childEnvironment(child.workDir);
    std::vector<char*> argv = pointersTo(argvTexts);
    std::vector<char*> envp = pointersTo(envTexts);

    int masterFd = -1, slaveFd = -1;
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenCols;
    if (openpty(&masterFd, &slaveFd, nullptr, nullptr, &size) != 0) return false;
    master.reset(masterFd);
    FileDescriptor slave(slaveFd);
    fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    fcntl(slaveFd, F_SETFD, FD_CLOEXEC);
    fcntl(masterFd, F_SETFL, fcntl(masterFd, F_GETFL) | O_NONBLOCK);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) return false;
    FileDescriptor errorRead(errorPipe[0]), errorWrite(errorPipe[1]);

    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) execChild(slaveFd, child, argv.data(), envp.data(), errorPipe[1]);
    process.started(pid);
    slave.reset();
    errorWrite.reset();

    int error = 0;
    ssize_t got;
    while ((got = read(errorRead.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got > 0) {
        process.reapIfEnded(true);
        return false;
    }
    return true;
}

// Stands in for the console backend while a child runs, so that taking the
// typed keys out of the queue never draws or waits; we do both ourselves.
class KeyTap : public ConsoleBackend {
public:
    explicit KeyTap(ConsoleBackend* inner) : inner_(inner) { setConsoleBackend(this); }
    ~KeyTap() override { setConsoleBackend(inner_); }
    KeyTap(const KeyTap&) = delete;
    KeyTap& operator=(const KeyTap&) = delete;
    ConsoleBackend* inner() const { return inner_; }

    void present() override {}
    void pollInput(int) override {}
    uint64_t nowMs() override { return inner_->nowMs(); }
    void sleepMs(int ms) override { inner_->sleepMs(ms); }
    void bell() override { inner_->bell(); }
    int inputFd() override { return inner_->inputFd(); }

private:
    ConsoleBackend* inner_;
};

// ---- the session: pty, emulator and keys until the child ends -------------------

class Session {
public:
    Session(int master, ChildProcess& process, ConsoleBackend* backend)
        : master_(master), process_(process), tap_(backend), passing_(backend->passInput(true)) {
        emulator_.loadGrid();
        lastFrame_ = Clock::now() - kFrame;
        if (passing_) backend->setPassedInputModes(inputModes_.controls());
    }
    // The terminal's input modes go back to the program's.
    ~Session() {
        if (!passing_) return;
        tap_.inner()->setPassedInputModes(ChildInputModes().controls());
        tap_.inner()->passInput(false);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run() {
        const bool headless = tap_.inputFd() < 0;
        while (!process_.ended()) {
            const bool gathering = Clock::now() < readAgainAt_;
            const short ptyEvents =
                ptyOpen_ ? static_cast<short>((gathering ? 0 : POLLIN) | (pendingOutput() ? POLLOUT : 0)) : 0;
            pollfd fds[3];
            int count = 0;
            const int ptyIndex = ptyEvents ? count++ : -1;
            if (ptyIndex >= 0) fds[ptyIndex] = {master_, ptyEvents, 0};
            const int pidIndex = process_.pidFd() >= 0 ? count++ : -1;
            if (pidIndex >= 0) fds[pidIndex] = {process_.pidFd(), POLLIN, 0};
            const int keyIndex = headless || !keyboardOpen_ ? -1 : count++;
            if (keyIndex >= 0) fds[keyIndex] = {tap_.inputFd(), POLLIN, 0};

            const int ready = waitFor(fds, count, headless, gathering);
            if (ready < 0 && errno != EINTR) break;
            if (ready < 0) takeKeys(0);  // a signal: a resize is the backend's to see
            const bool ptyReady = ptyIndex >= 0 && ready > 0 && fds[ptyIndex].revents;
            if (ptyReady && (fds[ptyIndex].revents & (POLLIN | POLLHUP | POLLERR))) readAvailable();
            if (ptyReady && (fds[ptyIndex].revents & POLLOUT)) writePending();
            if (pidIndex < 0 || (ready > 0 && fds[pidIndex].revents)) process_.reapIfEnded(false);
            if (headless && ready == 0 && !gathering) {
                draw(true);
                takeKeys(kHeadlessQuietMs);
            } else if (keyIndex >= 0 && ready > 0 && fds[keyIndex].revents) {
                takeKeys(0);
                // The terminal went away: the backend has been told; if it
                // carries on, the descriptor would only wake us again at once.
                if (fds[keyIndex].revents & (POLLHUP | POLLERR | POLLNVAL)) keyboardOpen_ = false;
            }
            if (Clock::now() - lastFrame_ >= kFrame) draw(false);
        }
        drainAfterEnd();
        draw(true);
    }

private:
    bool pendingOutput() const { return emulator_.hasOutput(); }

    // Waits for the descriptors until the next thing due: a frame when the
    // screen changed, the end of a gathering pause, the headless key pace,
    // the reaping poll when there is no pidfd. Nothing due: no timeout.
    int waitFor(pollfd* fds, int count, bool headless, bool gathering) const {
        Clock::time_point due = Clock::time_point::max();
        const Clock::time_point now = Clock::now();
        if (headless) due = std::min(due, now + std::chrono::milliseconds(kHeadlessQuietMs));
        if (dirty_) due = std::min(due, lastFrame_ + kFrame);
        if (gathering) due = std::min(due, readAgainAt_);
        if (process_.pidFd() < 0) due = std::min(due, now + std::chrono::milliseconds(kReapPollMs));
        if (due == Clock::time_point::max()) return ppoll(fds, count, nullptr, nullptr);
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(due - now, Clock::duration::zero()));
        const timespec timeout{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
        return ppoll(fds, count, &timeout, nullptr);
    }

    // All that waits is read, in gulps of bounded size so that keys and
    // frames are served while a child floods. A child writing line by line
    // would wake us once a line, and the wake-ups would cost more than the
    // lines: after a gulp the pty is left alone while the child, at the pace
    // it has kept, writes about kGatherBytes more, but never longer than
    // kGatherMax, so a child that speeds up does not fill what the pty holds
    // and wait for us. A gulp after a quiet spell tells no pace: the next
    // one is read at once.
    void readAvailable() {
        char buffer[kReadChunk];
        size_t total = 0;
        while (total < kGulp) {
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) {
                emulator_.feed(buffer, static_cast<size_t>(got));
                if (passing_) inputModes_.follow(buffer, static_cast<size_t>(got));
                total += static_cast<size_t>(got);
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                if (got == 0 || errno != EAGAIN) ptyOpen_ = false;  // every holder of the child's side has closed it
                break;
            }
        }
        if (total == 0) return;
        dirty_ = true;
        if (inputModes_.takeChange()) tap_.inner()->setPassedInputModes(inputModes_.controls());
        writePending();  // answers to the child's queries
        const Clock::time_point now = Clock::now();
        const Clock::duration since = now - lastGulp_;
        lastGulp_ = now;
        if (since > 2 * kGatherMax) return;
        const Clock::duration pause = since * static_cast<Clock::rep>(kGatherBytes) / static_cast<Clock::rep>(total);
        readAgainAt_ = now + std::min<Clock::duration>(kGatherMax, pause);
    }

    void writePending() {
        std::string& out = emulator_.output();
        while (!out.empty()) {
            const ssize_t put = write(master_, out.data(), out.size());
            if (put <= 0) {
                if (put < 0 && errno == EINTR) continue;
                if (put < 0 && errno != EAGAIN) out.clear();  // the child is gone
                return;
            }
            out.erase(0, static_cast<size_t>(put));
        }
    }

    // Keys from the queue (all of them on the headless console, those typed
    // before the child started on a terminal), then the terminal's own bytes.
    void takeKeys(int waitMs) {
        if (!passing_) tap_.inner()->pollInput(waitMs);
        while (keyPressed()) {
            const int code = readKey();
            const int scan = code == 0 && keyPressed() ? readKey() : 0;
            // The first presses still reach the child, which may want the key.
            if (code == kChildEscapeKey && escape_.press()) {
                process_.killSession();  // the rest of the keys are the caller's
                return;
            }
            emulator_.typeKey(code, scan);
        }
        if (passing_ && !takePassedInput()) return;
        writePending();
    }

    // False when the escape ended the child.
    bool takePassedInput() {
        std::string bytes, forChild;
        tap_.inner()->readPassedInput(bytes);
        passedInput_.pass(bytes.data(), bytes.size(), inputModes_, forChild);
        for (size_t at = forChild.find(static_cast<char>(kChildEscapeKey)); at != std::string::npos;
             at = forChild.find(static_cast<char>(kChildEscapeKey), at + 1)) {
            if (escape_.press()) {
                process_.killSession();
                return false;
            }
        }
        emulator_.output() += forChild;
        return true;
    }

    void draw(bool force) {
        if (!dirty_ && !force) return;
        if (emulator_.render() || dirty_) tap_.inner()->present();
        dirty_ = false;
        lastFrame_ = Clock::now();
    }

    // What the child wrote just before it ended may still be on its way; a
    // job that goes on writing (it ignored the hang-up) does not keep us.
    void drainAfterEnd() {
        const Clock::time_point deadline = Clock::now() + kDrainLimit;
        while (ptyOpen_ && Clock::now() < deadline) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, kDrainMs) <= 0) return;
            readAvailable();
        }
    }

    int master_;
    ChildProcess& process_;
    KeyTap tap_;
    HostedEmulator emulator_;
    const bool passing_;  // the terminal's own bytes go to the child
    ChildInputModes inputModes_;
    PassedInput passedInput_;
    bool ptyOpen_ = true;
    bool keyboardOpen_ = true;
    ChildEscape escape_;
    bool dirty_ = false;
    Clock::time_point lastFrame_;
    Clock::time_point readAgainAt_;
    Clock::time_point lastGulp_;
};

// While a child runs, losing our terminal takes the child's session with us.
ChildProcess* g_runningChild = nullptr;

void endRunningChild() {
    if (g_runningChild) g_runningChild->killSession();
}

class RunningChild {
public:
    explicit RunningChild(ChildProcess& process) {
        g_runningChild = &process;
        setTerminalLostHandler(&endRunningChild);
    }
    ~RunningChild() {
        setTerminalLostHandler(nullptr);
        g_runningChild = nullptr;
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
};

}  // namespace

int runHosted(const HostedChild& child) {
    ConsoleBackend* backend = consoleBackend();
    const bool callerCursorShown = cursorShown();
    FileDescriptor master;
    ChildProcess process;
    if (!startChild(child, master, process)) return -1;
    {
        RunningChild running(process);
        Session session(master.get(), process, backend);
        session.run();
    }
    if (callerCursorShown) showCursor(); else hideCursor();
    presentScreen();
    return process.exitCode();
}

void printOnConsole(const std::string& text) {
    const bool shown = cursorShown();
    std::string bytes;
    for (char c : text) {
        const uint8_t ch = static_cast<uint8_t>(c);
        if (ch == '\n') bytes += "\r\n";
        else if (ch == '\r' || ch == '\b' || ch == '\t' || ch == 7) bytes += c;
        else appendUtf8(bytes, cp437ToUnicode(ch));
    }
    HostedEmulator emulator(false);
    emulator.loadGrid();
    emulator.feed(bytes.data(), bytes.size());
    emulator.render();
    if (shown) showCursor(); else hideCursor();
}
