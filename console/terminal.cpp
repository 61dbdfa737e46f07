#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "console/console.h"
#include "console/cp437.h"

// curses has its own beep(), which the console's beep() would clash with; the
// bell is rung through beep_sp() instead.
#define beep curses_beep_unused
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>
#undef beep

namespace {

// How long curses waits after Esc for the rest of a key's escape sequence.
constexpr int kEscDelayMs = 25;

// ---- Putting the terminal back from a signal handler --------------------------

// Terminal control bytes prepared ahead, for a signal handler to write.
struct PreparedBytes {
    char bytes[256] = {};
    size_t length = 0;
};

// Only async-signal-safe calls may run in a handler, so the bytes that leave
// full-screen mode and the original terminal modes are prepared at start.
struct RestoreState {
    volatile sig_atomic_t active = 0;  // curses owns the terminal right now
    PreparedBytes sequence;
    // The terminal's own cursor shape (Se), sent only once ours was asked for.
    PreparedBytes cursorShapeReset;
    volatile sig_atomic_t cursorShaped = 0;
    struct termios modes {};
    bool haveModes = false;
};
RestoreState g_restore;

// How long putting the terminal back waits for it to take the bytes: a
// terminal that is gone or stopped must not hold up the end.
constexpr int kRestoreWriteWaitMs = 100;

// Signals that are always caught: a crash must put the terminal back even when
// the caller ignored its signal (the kernel ends the process all the same).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Faults that happen again when the handler returns, so the handler that had
// them before us (a sanitizer) sees the real fault.
constexpr int kRecurringFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Signals whose default action does not end the process, or that cannot be caught.
constexpr int kHarmlessSignals[] = {SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN,
                                    SIGTTOU, SIGURG,  SIGWINCH, SIGKILL};
struct sigaction g_previous[NSIG];

template <size_t N>
bool isOneOf(int sig, const int (&list)[N]) {
    for (int s : list)
        if (s == sig) return true;
    return false;
}

// The real-time signals between the last classic one and SIGRTMIN belong to
// the C library.
bool isLibcReserved(int sig) { return sig > SIGSYS && sig < SIGRTMIN; }

// Every signal whose default action ends the process; SIGPIPE is not among
// them because it is ignored (a failed write is seen where it happens).
bool endsTheProgram(int sig) {
    return sig != SIGPIPE && !isOneOf(sig, kHarmlessSignals) && !isLibcReserved(sig);
}

// A terminfo string capability, or null when the terminal lacks it.
const char* capability(const char* name) {
    const char* cap = tigetstr(name);
    return cap == reinterpret_cast<const char*>(-1) ? nullptr : cap;
}

// Appends a terminfo string without its padding delays ("$<5>").
void appendTerminfoString(const char* cap, PreparedBytes& out) {
    if (!cap) return;
    for (const char* p = cap; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        if (out.length + 1 < sizeof out.bytes) out.bytes[out.length++] = *p;
    }
}

void appendCapability(const char* name, PreparedBytes& out) { appendTerminfoString(capability(name), out); }

void prepareRestore() {
    g_restore.sequence.length = 0;
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) appendCapability(cap, g_restore.sequence);
    g_restore.cursorShapeReset.length = 0;
    appendCapability("Se", g_restore.cursorShapeReset);
}

// Mouse reports where terminfo knows the terminal's mouse (kmous): presses
// only, at once, no drag. True when the terminal was asked to report.
bool reportClicks() {
    if (!capability("kmous")) return false;
    mouseinterval(0);
    return mousemask(BUTTON1_PRESSED, nullptr) != 0;
}

// The terminal stops reporting when we leave, however we leave.
void stopClicksOnRestore() { appendTerminfoString("\033[?1006l\033[?1002l\033[?1000l", g_restore.sequence); }

bool descriptorGone(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

// Writes as much of the bytes as the terminal takes without waiting long.
void writeWithoutBlocking(const char* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&out, 1, kRestoreWriteWaitMs) != 1 || descriptorGone(out.revents)) return;
        const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// Async-signal-safe, and never blocks on a terminal that went away.
void putTerminalBack() {
    if (!g_restore.active) return;
    g_restore.active = 0;
    if (g_restore.cursorShaped) {
        g_restore.cursorShaped = 0;
        writeWithoutBlocking(g_restore.cursorShapeReset.bytes, g_restore.cursorShapeReset.length);
    }
    writeWithoutBlocking(g_restore.sequence.bytes, g_restore.sequence.length);
    if (g_restore.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.modes);
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    putTerminalBack();
    // Hand the signal to whoever had it before us (the default action, or a
    // sanitizer's crash report). A crash signal the caller ignored still ends.
    if (g_previous[sig].sa_handler == SIG_IGN) g_previous[sig].sa_handler = SIG_DFL;
    sigaction(sig, &g_previous[sig], nullptr);
    // A real fault happens again when the handler returns; anything else is sent again.
    const bool recurringFault = isOneOf(sig, kRecurringFaults) && info && info->si_code > 0;
    if (!recurringFault) raise(sig);
}

// A signal is taken over only where its default action would end us: one the
// caller chose to ignore (nohup) stays ignored, one somebody handles stays
// theirs. Crashes are always caught, and passed on.
bool takesOver(int sig) { return isOneOf(sig, kCrashSignals) || g_previous[sig].sa_handler == SIG_DFL; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int sig = 1; sig <= SIGRTMAX; ++sig)
        if (endsTheProgram(sig) && takesOver(sig)) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void rememberSignalHandlers() {
    for (int sig = 1; sig <= SIGRTMAX; ++sig)
        if (endsTheProgram(sig)) sigaction(sig, nullptr, &g_previous[sig]);
}

// ---- Resizes -------------------------------------------------------------------

// SIGWINCH is ours, not curses': curses would ask for the new size in the
// middle of a frame while its descriptor points at memory (FrameOutput), get
// no answer and lose the resize. The size is asked of the terminal itself
// before the next frame.
volatile sig_atomic_t g_resized = 0;

void onResizeSignal(int) { g_resized = 1; }

void takeResizeSignal() {
    struct sigaction action {};
    action.sa_handler = onResizeSignal;
    action.sa_flags = SA_RESTART;  // a wait for input still ends at once
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
}

// Gives curses the terminal's new size; false when there was no resize.
bool takeNewSize() {
    if (!g_resized) return false;
    g_resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    return true;
}

// ---- A terminal that went away -------------------------------------------------

// Nothing can be shown or read any more: whatever must not outlive us is
// ended, the terminal is put back as far as it still takes it, and we go.
[[noreturn]] void endForLostTerminal() {
    runTerminalLostHandler();
    putTerminalBack();
    std::exit(kTerminalLostExit);
}

// The user leaves from the too-small notice, which belongs to no screen of
// the program: a hosted child goes too, the terminal is put back.
[[noreturn]] void endFromNotice(int exitCode) {
    runTerminalLostHandler();
    putTerminalBack();
    std::exit(exitCode);
}

// ---- One write per frame ---------------------------------------------------------

// Bytes for the terminal go out whole, however long it takes them (that is
// its pace); a write that fails means the terminal is gone.
void writeToTerminal(const char* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&out, 1, -1) == 1 && !descriptorGone(out.revents)) continue;
        endForLostTerminal();
    }
}

// curses sends a frame in pieces (a write at most cursor moves and whenever
// its small buffer fills): the terminal would show frames half drawn. While
// curses draws, its own descriptor (a copy of standard output) points at a
// file in memory, and what it wrote goes to the terminal in one write.
// Nothing that sets terminal modes may run meanwhile: curses sets them
// through that same descriptor.
class FrameOutput {
public:
    // Without a memory file curses simply writes to the terminal itself.
    void open(int cursesFd) {
        cursesFd_ = cursesFd;
        memoryFd_ = memfd_create("foldrix-frame", MFD_CLOEXEC);
    }
    template <typename Draw>
    void sendAsOneWrite(Draw draw) {
        if (memoryFd_ < 0 || dup3(memoryFd_, cursesFd_, O_CLOEXEC) < 0) {
            draw();
            return;
        }
        draw();
        dup3(STDOUT_FILENO, cursesFd_, O_CLOEXEC);
        send();
    }
    // Bytes of our own after what curses wrote (and flushed) so far.
    void append(const PreparedBytes& extra) {
        // While gathering this lands in memory; a terminal that is gone is
        // seen by the frame's own write.
        const ssize_t ignored = write(cursesFd_ >= 0 ? cursesFd_ : STDOUT_FILENO, extra.bytes, extra.length);
        (void)ignored;
    }

private:
    void send() {
        const off_t length = lseek(memoryFd_, 0, SEEK_CUR);
        if (length <= 0) return;
        bytes_.resize(static_cast<size_t>(length));
        const ssize_t got = pread(memoryFd_, bytes_.data(), bytes_.size(), 0);
        lseek(memoryFd_, 0, SEEK_SET);
        if (got > 0) writeToTerminal(bytes_.data(), static_cast<size_t>(got));
    }

    int cursesFd_ = -1;
    int memoryFd_ = -1;
    std::vector<char> bytes_;
};
FrameOutput g_frame;

// Waits up to timeoutMs (-1: no limit) for input; a hang-up or the end of the
// input ends the program.
// The output is watched too: a wait without a limit would otherwise not see
// the terminal that shows the grid go away until the next key.
void waitForInput(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    if (poll(fds, 2, timeoutMs) > 0 && (descriptorGone(fds[0].revents) || descriptorGone(fds[1].revents)))
        endForLostTerminal();
}

// Box-drawing glyphs need a UTF-8 locale; the rest of the program's locale
// stays "C" so numbers and names are handled byte for byte.
void chooseUtf8Locale() {
    if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
}

// curses writes through a copy of standard output of its own, which frames
// can be gathered behind (FrameOutput); standard output itself stays as it is.
FILE* openCursesOutput() {
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    FILE* output = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (output) return output;
    if (fd >= 0) close(fd);
    return stdout;
}

// ---- The backend -------------------------------------------------------------

// Pair numbers stay within a short, as init_pair took them.
constexpr int kMaxColourPairs = 32767;
// The colours the VGA palette draws from.
constexpr int kVgaColours = 16;

}  // namespace

int directColourPalette(const char* setaf) {
    constexpr int kPaletteSizes[] = {8, 16, 256};
    for (int palette : kPaletteSizes) {
        const char* sent = setaf ? tiparm(setaf, palette) : nullptr;
        if (sent && (std::strstr(sent, "38;2") || std::strstr(sent, "38:2"))) return palette;
    }
    return kPaletteSizes[2];
}

namespace {

// What curses can be asked for on this terminal (after start_color).
TerminalColours availableColours() {
    if (!has_colors()) return {};
    // Only a direct-colour type has more colours than xterm's 256 (16M).
    if (COLORS <= 256) return {COLORS, false};
    return {directColourPalette(tigetstr("setaf")), true};
}

// DECSCUSR style of the PC's cursor: a blinking underline.
constexpr int kUnderlineCursorStyle = 3;

// What asks the terminal for the PC's cursor shape (Ss), if it can be asked.
PreparedBytes underlineCursorBytes() {
    PreparedBytes bytes;
    if (const char* style = capability("Ss")) appendTerminfoString(tiparm(style, kUnderlineCursorStyle), bytes);
    return bytes;
}

class TerminalConsole : public ConsoleBackend {
public:
    TerminalConsole(SCREEN* screen, bool clicks)
        : screen_(screen),
          clicks_(clicks),
          colours_(availableColours()),
          vgaPalette_(vgaPaletteWanted(has_colors() ? COLORS : 0, std::getenv("FOLDRIX_COLORS"))),
          pairs_(has_colors() ? std::min(COLOR_PAIRS, kMaxColourPairs) : 0),
          underlineCursor_(underlineCursorBytes()) {}

    void present() override;
    void pollInput(int timeoutMs) override;
    // Nothing on the screen changes by itself: the wait ends with a key, a
    // resize or a signal, never with a timer.
    void waitForKey() override { pollInput(-1); }
    uint64_t nowMs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void sleepMs(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void bell() override {
        if (!g_restore.active) return;
        g_frame.sendAsOneWrite([this] { beep_sp(screen_); });
    }
    int inputFd() override { return STDIN_FILENO; }
    void invalidate() override { fullRedraw_ = true; }
    bool passInput(bool on) override;
    void readPassedInput(std::string& bytes) override;
    void setPassedInputModes(const std::string& controls) override {
        if (g_restore.active) writeToTerminal(controls.data(), controls.size());
    }

    // After a resize or a stay outside curses: repaint every cell.
    void repaintAll() {
        clearok(curscr, TRUE);
        fullRedraw_ = true;
        cursorKnown_ = false;
    }

private:
    bool tooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }
    void showNotice();
    void leaveOnNoticeKey(const std::vector<TerminalInput>& burst);
    void takeClick();
    bool gridChanged() const;
    void drawChanges();
    void drawCell(int index, const Cell& cell, bool bright);
    void drawRichCell(int index, const RichCell& cell, bool wide);
    void drawText(int index, const wchar_t* text, const TerminalStyle& style);
    bool drawsWide(int index) const;
    bool cellsChanged(int index, int count, bool wide) const;
    void drawUnit(int index, bool wide, bool bright);
    void startOver();
    bool cursorInPlace() const;
    void placeCursor();
    void askForUnderlineCursor();
    void onResize();

    void restoreInputModes();

    SCREEN* screen_;
    bool clicks_;  // the terminal was asked to report clicks
    TerminalColours colours_;
    bool vgaPalette_;  // DOS cells in the VGA palette
    ColourPairs pairs_;
    Cell shadow_[kScreenCells] = {};
    // What of the rich cells was drawn: a cell drawn rich, and how.
    RichCell shadowRich_[kScreenCells];
    bool shadowRichShown_[kScreenCells] = {};
    bool shadowWide_[kScreenCells] = {};
    uint64_t shadowRichVersion_ = 0;
    bool shadowBright_ = false;
    bool fullRedraw_ = true;
    bool noticeShown_ = false;
    bool cursorKnown_ = false;
    bool cursorVisible_ = false;
    int cursorColumn_ = 0, cursorRow_ = 0;
    const PreparedBytes underlineCursor_;  // empty when the terminal has no Ss
    bool underlineWanted_ = false;
};

TerminalConsole* g_console = nullptr;

void TerminalConsole::showNotice() {
    const std::string size = "This one is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".";
    const char* const lines[] = {"Terminal too small:", "FOLDRIX needs 80x25.", size.c_str(),
                                 "Please make it larger,", "or press q to leave."};
    constexpr int kLines = sizeof lines / sizeof lines[0];
    werase(stdscr);
    const int top = LINES > kLines ? (LINES - kLines) / 2 : 0;
    for (int i = 0; i < kLines && top + i < LINES; ++i) {
        const int length = static_cast<int>(std::strlen(lines[i]));
        const int left = COLS > length ? (COLS - length) / 2 : 0;
        mvwaddnstr(stdscr, top + i, left, lines[i], COLS - left);
    }
    curs_set(0);
    cursorKnown_ = false;
    cursorVisible_ = false;
    wnoutrefresh(stdscr);
    doupdate();
    noticeShown_ = true;
}

void TerminalConsole::drawCell(int index, const Cell& cell, bool bright) {
    const wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
    // The VGA palette has 16 colours to give, whatever the palette's size.
    const TerminalStyle style = terminalStyle(cell.attr, bright, vgaPalette_ ? kVgaColours : colours_.palette);
    drawText(index, text, vgaPalette_ ? withVgaPalette(style, colours_) : style);
}

// A rich cell shows its own character where the terminal can show it with
// the width the child gave it, else the DOS cell's glyph.
void TerminalConsole::drawRichCell(int index, const RichCell& cell, bool wide) {
    wchar_t text[kRichChars + 1] = {};
    const int width = wcwidth(static_cast<wchar_t>(cell.text[0]));
    if (width == (wide ? 2 : 1)) {
        for (int i = 0; i < kRichChars && cell.text[i]; ++i) {
            if (i > 0 && wcwidth(static_cast<wchar_t>(cell.text[i])) != 0) break;  // not a combining mark
            text[i] = static_cast<wchar_t>(cell.text[i]);
        }
    } else {
        text[0] = static_cast<wchar_t>(cp437ToUnicode(cell.shown.ch));
    }
    drawText(index, text, richTerminalStyle(cell, colours_));
}

void TerminalConsole::drawText(int index, const wchar_t* text, const TerminalStyle& style) {
    attr_t attrs = (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0) | (style.underline ? A_UNDERLINE : 0) |
                   (style.italic ? A_ITALIC : 0);
    int pair = 0;
    if (colours_.palette > 0) {
        const ColourPairs::Lookup found = pairs_.find(style.foreground, style.background);
        if (found.isNew) init_extended_pair(found.pair, style.foreground, style.background);
        pair = found.pair;
    } else if (style.background != 0) {
        attrs |= A_REVERSE;  // no colours at all: keep coloured bars visible
    }
    cchar_t cc;
    setcchar(&cc, text, attrs, 0, &pair);  // the pair as an int: beyond a short on direct colours
    // The bottom-right cell reports an error because the cursor cannot move on;
    // the cell is drawn all the same.
    mvwadd_wch(stdscr, index / kScreenCols, index % kScreenCols, &cc);
}

// The grid's cursor shows only when it is shown and on the grid.
bool cursorVisibleOnGrid() {
    const int column = cursorColumn(), row = cursorRow();
    return cursorShown() && column >= 1 && column <= kScreenCols && row >= 1 && row <= kScreenRows;
}

bool TerminalConsole::cursorInPlace() const {
    const bool visible = cursorVisibleOnGrid();
    return cursorKnown_ && visible == cursorVisible_ &&
           (!visible || (cursorColumn() == cursorColumn_ && cursorRow() == cursorRow_));
}

// Moves the terminal cursor as the grid says.
void TerminalConsole::placeCursor() {
    if (cursorInPlace()) return;
    const bool wasVisible = cursorVisible_;
    cursorKnown_ = true;
    cursorVisible_ = cursorVisibleOnGrid();
    cursorColumn_ = cursorColumn();
    cursorRow_ = cursorRow();
    if (cursorVisible_) wmove(stdscr, cursorRow_ - 1, cursorColumn_ - 1);
    leaveok(stdscr, cursorVisible_ ? FALSE : TRUE);
    curs_set(cursorVisible_ ? 1 : 0);
    // Showing the cursor (cnorm) may set the terminal's own shape again.
    underlineWanted_ = cursorVisible_ && (!wasVisible || !g_restore.cursorShaped);
}

// The PC's cursor is an underline: asked for at the end of the frame, after
// all curses sent.
void TerminalConsole::askForUnderlineCursor() {
    if (!underlineWanted_) return;
    underlineWanted_ = false;
    if (underlineCursor_.length == 0) return;
    g_restore.cursorShaped = 1;
    g_frame.append(underlineCursor_);
}

bool TerminalConsole::gridChanged() const {
    return fullRedraw_ || noticeShown_ || brightBackgrounds() != shadowBright_ ||
           richCellsVersion() != shadowRichVersion_ || std::memcmp(screenGrid(), shadow_, sizeof shadow_) != 0;
}

// A wide character whose both halves still stand for their grid cells.
bool TerminalConsole::drawsWide(int index) const {
    const RichCell* cells = richCells();
    return index % kScreenCols < kScreenCols - 1 && (cells[index].style & rich::WideLeft) && richCellShows(index) &&
           (cells[index + 1].style & rich::WideRight) && richCellShows(index + 1);
}

bool TerminalConsole::cellsChanged(int index, int count, bool wide) const {
    const Cell* grid = screenGrid();
    for (int i = index; i < index + count; ++i) {
        const bool richShown = richCellShows(i);
        if (grid[i].ch != shadow_[i].ch || grid[i].attr != shadow_[i].attr || richShown != shadowRichShown_[i] ||
            (richShown && richCells()[i] != shadowRich_[i]) || (i == index && wide != shadowWide_[i]))
            return true;
    }
    return false;
}

// One cell, or both halves of a wide character.
void TerminalConsole::drawUnit(int index, bool wide, bool bright) {
    const int count = wide ? 2 : 1;
    if (richCellShows(index)) drawRichCell(index, richCells()[index], wide);
    else drawCell(index, screenGrid()[index], bright);
    for (int i = index; i < index + count; ++i) {
        shadow_[i] = screenGrid()[i];
        shadowRichShown_[i] = richCellShows(i);
        if (shadowRichShown_[i]) shadowRich_[i] = richCells()[i];
        shadowWide_[i] = i == index && wide;
    }
}

void TerminalConsole::present() {
    if (!g_restore.active) return;
    if (takeNewSize()) startOver();
    if (tooSmall()) {
        if (!noticeShown_) g_frame.sendAsOneWrite([this] { showNotice(); });
        return;
    }
    if (!gridChanged() && cursorInPlace()) return;
    g_frame.sendAsOneWrite([this] { drawChanges(); });
}

// Hands curses the cells that changed and the cursor, and lets it send them.
void TerminalConsole::drawChanges() {
    if (noticeShown_) {
        werase(stdscr);
        noticeShown_ = false;
        fullRedraw_ = true;
    }
    const bool bright = brightBackgrounds();
    const bool all = fullRedraw_ || bright != shadowBright_;
    bool changed = all;
    for (int i = 0; i < kScreenCells; ++i) {
        const bool wide = drawsWide(i);
        if (all || cellsChanged(i, wide ? 2 : 1, wide)) {
            drawUnit(i, wide, bright);
            changed = true;
        }
        if (wide) ++i;
    }
    fullRedraw_ = false;
    shadowBright_ = bright;
    shadowRichVersion_ = richCellsVersion();
    // Drawing moved curses' cursor; put it back where the grid wants it.
    if (changed) cursorKnown_ = false;
    placeCursor();
    wnoutrefresh(stdscr);
    doupdate();
    askForUnderlineCursor();
}

// After a resize: a blank screen, then the notice or every cell again.
void TerminalConsole::startOver() {
    werase(stdscr);
    repaintAll();
    noticeShown_ = false;
}

void TerminalConsole::onResize() {
    startOver();
    present();
}

void TerminalConsole::pollInput(int timeoutMs) {
    if (!g_restore.active) {  // outside full-screen mode no keys are read
        sleepMs(timeoutMs < 0 ? 100 : timeoutMs);
        return;
    }
    // curses reads the end of input as "no key", again and again: the wait
    // is ours, so that a terminal that went away is seen.
    waitForInput(timeoutMs);
    if (takeNewSize()) onResize();
    std::vector<TerminalInput> burst;
    wtimeout(stdscr, 0);  // take what came without waiting
    wint_t ch = 0;
    for (int got = wget_wch(stdscr, &ch); got != ERR; got = wget_wch(stdscr, &ch)) {
        if (got == KEY_CODE_YES && ch == KEY_RESIZE) {
            onResize();
        } else if (got == KEY_CODE_YES && ch == KEY_MOUSE) {
            // What was typed before the click comes first.
            if (!tooSmall()) for (uint8_t code : decodeTerminalInput(burst)) pushKeyCode(code);
            burst.clear();
            takeClick();
        } else {
            burst.push_back({got == KEY_CODE_YES, static_cast<int>(ch)});
        }
    }
    // Keys typed while the notice hides the screen would act unseen; only
    // the notice's own q and Ctrl-C count.
    if (tooSmall()) {
        leaveOnNoticeKey(burst);
        return;
    }
    for (uint8_t code : decodeTerminalInput(burst)) pushKeyCode(code);
}

// A press of the first button is a click at its cell of the grid.
void TerminalConsole::takeClick() {
    MEVENT event{};
    if (getmouse(&event) != OK || tooSmall()) return;
    if (!(event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))) return;
    if (event.x < 0 || event.x >= kScreenCols || event.y < 0 || event.y >= kScreenRows) return;
    clickAt(event.x + 1, event.y + 1);
}

// What a hosted child may leave switched on is switched off however we end.
void stopChildInputModesOnRestore() {
    static bool added = false;
    if (!added) appendTerminfoString("\033[?1003l\033[?1004l\033[?2004l", g_restore.sequence);
    added = true;
}

bool TerminalConsole::passInput(bool on) {
    if (on) stopChildInputModesOnRestore();
    else restoreInputModes();
    return true;
}

// The keypad and clicks as curses set them at the start.
void TerminalConsole::restoreInputModes() {
    if (!g_restore.active) return;
    PreparedBytes keypadOn;
    appendCapability("smkx", keypadOn);
    writeToTerminal(keypadOn.bytes, keypadOn.length);
    if (!clicks_) return;
    g_frame.sendAsOneWrite([] {
        mousemask(0, nullptr);  // curses sends only a change
        reportClicks();
    });
}

void TerminalConsole::readPassedInput(std::string& bytes) {
    if (!g_restore.active) return;
    if (takeNewSize()) onResize();
    char buffer[4096];
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (poll(&in, 1, 0) == 1) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) endForLostTerminal();
        if (tooSmall()) {  // as with keys: only the notice's own count
            std::vector<TerminalInput> burst;
            for (ssize_t i = 0; i < got; ++i) burst.push_back({false, static_cast<unsigned char>(buffer[i])});
            leaveOnNoticeKey(burst);
        } else {
            bytes.append(buffer, static_cast<size_t>(got));
        }
        if (static_cast<size_t>(got) < sizeof buffer) return;
    }
}

void TerminalConsole::leaveOnNoticeKey(const std::vector<TerminalInput>& burst) {
    constexpr int kCtrlC = 3, kInterruptedExit = 128 + SIGINT;
    for (const TerminalInput& input : burst) {
        if (input.functionKey) continue;
        if (input.value == 'q' || input.value == 'Q') endFromNotice(0);
        if (input.value == kCtrlC) endFromNotice(kInterruptedExit);
    }
}

}  // namespace

namespace {

// A terminal that announces true colour is drawn through the direct-colour
// type of its family where one is installed (curses draws RGB only there);
// null when there is none.
SCREEN* newDirectColourScreen(FILE* output) {
    const std::string type =
        directColourType(std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("FOLDRIX_COLORS"));
    return type.empty() ? nullptr : newterm(type.c_str(), output, stdin);
}

}  // namespace

// A terminal that cannot move its cursor (TERM=dumb) could only scroll
// garbage: refused before anything is sent to it.
std::string cannotAddressCursor() {
    const char* term = std::getenv("TERM");
    return std::string("the terminal type \"") + (term ? term : "") +
           "\" cannot move the cursor, which FOLDRIX needs; run it in a terminal such as xterm"
           " (TERM=xterm-256color)";
}

bool terminalStart(std::string* error) {
    if (g_console) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        if (error) *error = "foldrix must be run in a terminal (standard input and output).";
        return false;
    }
    chooseUtf8Locale();
    g_restore.haveModes = tcgetattr(STDIN_FILENO, &g_restore.modes) == 0;
    rememberSignalHandlers();
    FILE* cursesOutput = openCursesOutput();
    SCREEN* screen = newDirectColourScreen(cursesOutput);
    if (!screen) screen = newterm(nullptr, cursesOutput, stdin);
    if (!screen) {
        if (cursesOutput != stdout) std::fclose(cursesOutput);
        const char* term = std::getenv("TERM");
        if (error) *error = std::string("Cannot use the terminal type \"") + (term ? term : "") + "\".";
        return false;
    }
    if (!capability("cup")) {
        delscreen(screen);
        // newterm has set its own modes already: echo and line editing come back.
        if (g_restore.haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_restore.modes);
        if (cursesOutput != stdout) std::fclose(cursesOutput);
        if (error) *error = cannotAddressCursor();
        return false;
    }
    if (cursesOutput != stdout) g_frame.open(fileno(cursesOutput));
    takeResizeSignal();  // after newterm, which installs curses' own
    set_escdelay(kEscDelayMs);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    bool clicks = false;
    g_frame.sendAsOneWrite([&clicks] {
        keypad(stdscr, TRUE);
        clicks = reportClicks();
        curs_set(0);
        if (has_colors()) {
            start_color();
            use_default_colors();  // outside the grid the terminal keeps its own colours
        }
    });
    prepareRestore();
    if (clicks) stopClicksOnRestore();
    g_restore.active = 1;
    installSignalHandlers();
    static bool registered = false;
    if (!registered) registered = std::atexit(terminalShutdown) == 0;

    g_console = new TerminalConsole(screen, clicks);
    werase(stdscr);
    g_console->repaintAll();
    setConsoleBackend(g_console);
    return true;
}

void terminalShutdown() { terminalSuspend(); }

void terminalSuspend() {
    if (!g_restore.active) return;
    g_restore.active = 0;
    if (g_restore.cursorShaped) {
        g_restore.cursorShaped = 0;
        writeWithoutBlocking(g_restore.cursorShapeReset.bytes, g_restore.cursorShapeReset.length);
    }
    endwin();  // also makes the cursor visible again
}

void terminalResume() {
    if (!g_console || g_restore.active) return;
    g_restore.active = 1;
    // curses comes back from endwin in its next update, setting the modes on
    // its descriptor: that update must reach the terminal, not a gathered frame.
    reset_prog_mode();
    doupdate();
    g_console->repaintAll();
    g_console->present();
}
