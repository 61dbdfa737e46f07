#include "platform/hosted_console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/console.h"
#include "platform/cp437.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kFrame{16};  // at most ~60 frames a second
constexpr int kHeadlessQuietMs = 10;  // headless: a child this quiet gets the next scripted key
constexpr int kDrainMs = 50;          // after the child ended: output still on its way
constexpr int kReapPollMs = 50;       // without a pidfd the end is noticed by polling
constexpr size_t kReadChunk = 1 << 16;
constexpr size_t kGulp = 1 << 18;  // read at most this much before keys and frames are served
// Output gathered between reads (Session::readAvailable).
constexpr size_t kGatherBytes = 8192;
constexpr std::chrono::microseconds kGatherMax{500};

// ---- colours ----------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};
// The 16 colours of the PC text screen, in DOS order.
constexpr Rgb kDosPalette[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

int nearestDosColor(int r, int g, int b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = r - kDosPalette[i].r, dg = g - kDosPalette[i].g, db = b - kDosPalette[i].b;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// DOS colour of a libvterm colour; the 16 ANSI colours map one to one, the
// rest to the nearest of the 16.
int dosColorOf(const VTermState* state, VTermColor color, int defaultColor, bool isDefault) {
    if (isDefault) return defaultColor;
    if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) return ansiToDosColor(color.indexed.idx);
    vterm_state_convert_color_to_rgb(state, &color);
    return nearestDosColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// What the child draws with: libvterm's pen as one DOS attribute. The
// default colours are those of the screen the child was given (`screen`).
struct Pen {
    VTermColor foreground{};
    VTermColor background{};
    bool bold = false, blink = false, reverse = false;

    uint8_t attribute(const VTermState* state, uint8_t screen) const {
        int fg = dosColorOf(state, foreground, screen & 15, VTERM_COLOR_IS_DEFAULT_FG(&foreground));
        int bg = dosColorOf(state, background, screen >> 4, VTERM_COLOR_IS_DEFAULT_BG(&background));
        if (bold && fg < 8) fg += 8;
        if (reverse) std::swap(fg, bg);
        // Bit 7 is a bright background or blinking, whichever the screen is set to.
        const bool bit7 = blink || bg >= 8;
        return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | (bit7 ? 0x80 : 0));
    }
};

uint8_t dosCharOf(uint32_t ch) {
    const int code = unicodeToCp437(ch);
    return code < 0 ? '?' : static_cast<uint8_t>(code);
}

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

// ---- keys -------------------------------------------------------------------------

struct ExtendedKey {
    int scan;
    VTermKey key;
    VTermModifier mod;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {72, VTERM_KEY_UP, VTERM_MOD_NONE},        {80, VTERM_KEY_DOWN, VTERM_MOD_NONE},
    {75, VTERM_KEY_LEFT, VTERM_MOD_NONE},      {77, VTERM_KEY_RIGHT, VTERM_MOD_NONE},
    {71, VTERM_KEY_HOME, VTERM_MOD_NONE},      {79, VTERM_KEY_END, VTERM_MOD_NONE},
    {73, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},    {81, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
    {82, VTERM_KEY_INS, VTERM_MOD_NONE},       {83, VTERM_KEY_DEL, VTERM_MOD_NONE},
    {15, VTERM_KEY_TAB, VTERM_MOD_SHIFT},      {115, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
    {116, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},    {119, VTERM_KEY_HOME, VTERM_MOD_CTRL},
    {117, VTERM_KEY_END, VTERM_MOD_CTRL},      {133, static_cast<VTermKey>(VTERM_KEY_FUNCTION(11)), VTERM_MOD_NONE},
    {134, static_cast<VTermKey>(VTERM_KEY_FUNCTION(12)), VTERM_MOD_NONE},
};

// ---- the emulator: libvterm's terminal state drawing DOS cells ------------------

// The child's screen is kept as DOS cells, rows reached through an index so
// that scrolling the full width (the common case, and a flood's only one)
// moves row numbers, not cells.
class Emulator {
public:
    Emulator() : vt_(vterm_new(kScreenRows, kScreenCols)) {
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &Emulator::onOutput, this);
        state_ = vterm_obtain_state(vt_);
        static const VTermStateCallbacks callbacks = {
            &Emulator::onPutGlyph, &Emulator::onMoveCursor, &Emulator::onScrollRect, &Emulator::onMoveRect,
            &Emulator::onErase,    nullptr,                 &Emulator::onSetPenAttr, &Emulator::onTermProp,
            nullptr,               nullptr,                 nullptr,
        };
        vterm_state_set_callbacks(state_, &callbacks, this);
        vterm_state_reset(state_, 1);
        for (int row = 0; row < kScreenRows; ++row) rowIndex_[row] = row;
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The child starts on the screen as it stands, with the cursor where ours
    // is; what it writes without colours of its own takes those of the cell
    // under the cursor, as text written through DOS keeps the screen's.
    void loadGrid() {
        for (int row = 0; row < kScreenRows; ++row)
            for (int col = 0; col < kScreenCols; ++col) cell(row, col) = screenCell(col + 1, row + 1);
        const uint8_t under =
            screenCell(std::clamp(cursorColumn(), 1, kScreenCols), std::clamp(cursorRow(), 1, kScreenRows)).attr;
        if ((under & 15) != ((under >> 4) & 7)) screenAttr_ = under;  // else its text would not show
        penAttr_ = pen_.attribute(state_, screenAttr_);
        const std::string home = "\x1b[" + std::to_string(cursorRow()) + ";" + std::to_string(cursorColumn()) + "H";
        feed(home.data(), home.size());
        changed_ = true;
    }

    void feed(const char* bytes, size_t count) { vterm_input_write(vt_, bytes, count); }

    // One of our key codes (extended keys as 0 then the scan code).
    void typeKey(int code, int scan) {
        if (code == 0) {
            for (const ExtendedKey& k : kExtendedKeys)
                if (k.scan == scan) vterm_keyboard_key(vt_, k.key, k.mod);
            if (scan >= key::F1 && scan <= key::F10)
                vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(scan - key::F1 + 1)), VTERM_MOD_NONE);
        } else if (code == key::Enter) {
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
        } else if (code == key::Backspace) {
            vterm_keyboard_key(vt_, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
        } else if (code < 32 || code == 127) {
            output_ += static_cast<char>(code);  // Esc, Tab and the Ctrl keys are the bytes they are
        } else {
            vterm_keyboard_unichar(vt_, cp437ToUnicode(static_cast<uint8_t>(code)), VTERM_MOD_NONE);
        }
    }

    // Bytes for the child: typed keys and the terminal's answers to its queries.
    std::string& output() { return output_; }
    bool hasOutput() const { return !output_.empty(); }

    // Copies the child's screen and cursor into the grid; true when anything changed.
    bool render() {
        if (!changed_) return false;
        for (int row = 0; row < kScreenRows; ++row)
            std::copy(cells_[rowIndex_[row]], cells_[rowIndex_[row]] + kScreenCols, &screenCell(1, row + 1));
        moveCursor(cursor_.col + 1, cursor_.row + 1);
        if (cursorVisible_) showCursor(); else hideCursor();
        changed_ = false;
        return true;
    }

private:
    Cell& cell(int row, int col) { return cells_[rowIndex_[row]][col]; }

    void erase(VTermRect rect, uint8_t attr) {
        for (int row = rect.start_row; row < rect.end_row; ++row)
            for (int col = rect.start_col; col < rect.end_col; ++col) cell(row, col) = Cell{' ', attr};
        changed_ = true;
    }

    static Emulator& self(void* user) { return *static_cast<Emulator*>(user); }

    static int onPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        Emulator& e = self(user);
        e.cell(pos.row, pos.col) = Cell{dosCharOf(info->chars[0]), e.penAttr_};
        if (info->width == 2 && pos.col + 1 < kScreenCols) e.cell(pos.row, pos.col + 1) = Cell{' ', e.penAttr_};
        e.changed_ = true;
        return 1;
    }
    static int onMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
        Emulator& e = self(user);
        e.cursor_ = pos;
        e.cursorVisible_ = visible;
        e.changed_ = true;
        return 1;
    }
    // Full-width scrolls rotate row numbers; anything else is done by
    // libvterm through moverect and erase.
    static int onScrollRect(VTermRect rect, int downward, int rightward, void* user) {
        Emulator& e = self(user);
        if (rightward != 0 || rect.start_col != 0 || rect.end_col != kScreenCols) return 0;
        const int height = rect.end_row - rect.start_row;
        int* first = e.rowIndex_ + rect.start_row;
        int* last = e.rowIndex_ + rect.end_row;
        if (std::abs(downward) >= height) {
            e.erase(rect, e.penAttr_);
        } else if (downward > 0) {
            std::rotate(first, first + downward, last);
            e.erase(VTermRect{rect.end_row - downward, rect.end_row, 0, kScreenCols}, e.penAttr_);
        } else if (downward < 0) {
            std::rotate(first, last + downward, last);
            e.erase(VTermRect{rect.start_row, rect.start_row - downward, 0, kScreenCols}, e.penAttr_);
        }
        return 1;
    }
    static int onMoveRect(VTermRect dest, VTermRect src, void* user) {
        Emulator& e = self(user);
        std::vector<Cell> moved;
        for (int row = src.start_row; row < src.end_row; ++row)
            for (int col = src.start_col; col < src.end_col; ++col) moved.push_back(e.cell(row, col));
        size_t i = 0;
        for (int row = dest.start_row; row < dest.end_row; ++row)
            for (int col = dest.start_col; col < dest.end_col; ++col) e.cell(row, col) = moved[i++];
        e.changed_ = true;
        return 1;
    }
    static int onErase(VTermRect rect, int, void* user) {
        Emulator& e = self(user);
        e.erase(rect, e.penAttr_);
        return 1;
    }
    static int onSetPenAttr(VTermAttr attr, VTermValue* value, void* user) {
        Emulator& e = self(user);
        switch (attr) {
            case VTERM_ATTR_BOLD: e.pen_.bold = value->boolean; break;
            case VTERM_ATTR_BLINK: e.pen_.blink = value->boolean; break;
            case VTERM_ATTR_REVERSE: e.pen_.reverse = value->boolean; break;
            case VTERM_ATTR_FOREGROUND: e.pen_.foreground = value->color; break;
            case VTERM_ATTR_BACKGROUND: e.pen_.background = value->color; break;
            default: return 1;
        }
        e.penAttr_ = e.pen_.attribute(e.state_, e.screenAttr_);
        return 1;
    }
    static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
        Emulator& e = self(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) e.cursorVisible_ = value->boolean;
        if (prop == VTERM_PROP_ALTSCREEN) e.switchScreen(value->boolean);
        e.changed_ = true;
        return 1;
    }
    static void onOutput(const char* bytes, size_t count, void* user) { self(user).output_.append(bytes, count); }

    // Full-screen programs draw on a second screen; leaving it brings back
    // what was there before.
    void switchScreen(bool alternate) {
        if (alternate == onAlternate_) return;
        onAlternate_ = alternate;
        for (int row = 0; row < kScreenRows; ++row)
            for (int col = 0; col < kScreenCols; ++col) {
                if (alternate) {
                    mainScreen_[row][col] = cell(row, col);
                    cell(row, col) = Cell{' ', penAttr_};
                } else {
                    cell(row, col) = mainScreen_[row][col];
                }
            }
    }

    VTerm* vt_;
    VTermState* state_ = nullptr;
    Cell cells_[kScreenRows][kScreenCols] = {};
    int rowIndex_[kScreenRows] = {};
    Cell mainScreen_[kScreenRows][kScreenCols] = {};
    bool onAlternate_ = false;
    Pen pen_;
    uint8_t screenAttr_ = 0x07;  // light grey on black until loadGrid
    uint8_t penAttr_ = screenAttr_;
    VTermPos cursor_{0, 0};
    bool cursorVisible_ = true;
    bool changed_ = false;
    std::string output_;
};

// ---- the child process ------------------------------------------------------------

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Only when we leave early (a test scenario ending): the child goes too.
    ~ChildProcess() {
        if (pid_ > 0 && !ended_) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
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
    void reapIfEnded(bool wait) {
        if (ended_) return;
        pid_t got;
        while ((got = waitpid(pid_, &status_, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
        }
        if (got == pid_ || got < 0) ended_ = true;
    }
    int exitCode() const {
        if (WIFEXITED(status_)) return WEXITSTATUS(status_);
        if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
        return -1;
    }

private:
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

// TERM and the size describe our emulator, not the terminal we run on; PWD
// is the folder the child starts in.
std::vector<std::string> childEnvironment(const std::string& workDir) {
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name == "TERM" || name == "LINES" || name == "COLUMNS" || name == "COLORTERM" || name == "TERMCAP" ||
            (name == "PWD" && !workDir.empty()))
            continue;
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
        : master_(master), process_(process), tap_(backend) {
        emulator_.loadGrid();
        lastFrame_ = Clock::now() - kFrame;
    }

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
            const int keyIndex = headless ? -1 : count++;
            if (keyIndex >= 0) fds[keyIndex] = {tap_.inputFd(), POLLIN, 0};

            const int ready = waitFor(fds, count, headless, gathering);
            if (ready < 0 && errno != EINTR) break;
            const bool ptyReady = ptyIndex >= 0 && ready > 0 && fds[ptyIndex].revents;
            if (ptyReady && (fds[ptyIndex].revents & (POLLIN | POLLHUP | POLLERR))) readAvailable();
            if (ptyReady && (fds[ptyIndex].revents & POLLOUT)) writePending();
            if (pidIndex < 0 || (ready > 0 && fds[pidIndex].revents)) process_.reapIfEnded(false);
            if (headless && ready == 0 && !gathering) {
                draw(true);
                takeKeys(kHeadlessQuietMs);
            } else if (keyIndex >= 0 && ready > 0 && fds[keyIndex].revents) {
                takeKeys(0);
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

    void takeKeys(int waitMs) {
        tap_.inner()->pollInput(waitMs);
        while (keyPressed()) {
            const int code = readKey();
            const int scan = code == 0 && keyPressed() ? readKey() : 0;
            emulator_.typeKey(code, scan);
        }
        writePending();
    }

    void draw(bool force) {
        if (!dirty_ && !force) return;
        if (emulator_.render() || dirty_) tap_.inner()->present();
        dirty_ = false;
        lastFrame_ = Clock::now();
    }

    // What the child wrote just before it ended may still be on its way.
    void drainAfterEnd() {
        while (ptyOpen_) {
            pollfd fd{master_, POLLIN, 0};
            if (poll(&fd, 1, kDrainMs) <= 0) return;
            readAvailable();
        }
    }

    int master_;
    ChildProcess& process_;
    KeyTap tap_;
    Emulator emulator_;
    bool ptyOpen_ = true;
    bool dirty_ = false;
    Clock::time_point lastFrame_;
    Clock::time_point readAgainAt_;
    Clock::time_point lastGulp_;
};

}  // namespace

int runHosted(const HostedChild& child) {
    ConsoleBackend* backend = consoleBackend();
    const bool callerCursorShown = cursorShown();
    FileDescriptor master;
    ChildProcess process;
    if (!startChild(child, master, process)) return -1;
    {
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
    Emulator emulator;
    emulator.loadGrid();
    emulator.feed(bytes.data(), bytes.size());
    emulator.render();
    if (shown) showCursor(); else hideCursor();
}
