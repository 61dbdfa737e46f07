#include "platform/terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/console.h"
#include "platform/cp437.h"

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

// ---- Keys ------------------------------------------------------------------

constexpr int kEsc = 27;

// Scan code of a curses function key that the PC has as an extended key, or -1.
int extendedScanCode(int keyCode) {
    if (keyCode >= KEY_F(1) && keyCode <= KEY_F(10)) return key::F1 + (keyCode - KEY_F(1));
    switch (keyCode) {
        case KEY_UP: return key::Up;
        case KEY_DOWN: return key::Down;
        case KEY_LEFT: return key::Left;
        case KEY_RIGHT: return key::Right;
        case KEY_HOME: case KEY_A1: return key::Home;
        case KEY_END: case KEY_C1: return key::End;
        case KEY_PPAGE: case KEY_A3: return key::PgUp;
        case KEY_NPAGE: case KEY_C3: return key::PgDn;
        case KEY_IC: return key::Ins;
        case KEY_DC: return key::Del;
        case KEY_BTAB: return 15;     // Shift-Tab
        case KEY_F(11): return 133;
        case KEY_F(12): return 134;
        default: return -1;
    }
}

void appendKey(const TerminalInput& in, std::vector<uint8_t>& out) {
    if (in.functionKey) {
        if (in.value == KEY_ENTER) {
            out.push_back(key::Enter);
        } else if (in.value == KEY_BACKSPACE) {
            out.push_back(key::Backspace);
        } else if (const int scan = extendedScanCode(in.value); scan >= 0) {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(scan));
        }
        return;
    }
    const int ch = in.value;
    if (ch == 0) {  // Ctrl-@ is an extended key on the PC
        out.push_back(0);
        out.push_back(3);
    } else if (ch == '\n' || ch == '\r') {
        out.push_back(key::Enter);
    } else if (ch == 127) {
        out.push_back(key::Backspace);
    } else if (ch < 128) {
        out.push_back(static_cast<uint8_t>(ch));
    } else if (const int code = unicodeToCp437(static_cast<char32_t>(ch)); code > 0) {
        out.push_back(static_cast<uint8_t>(code));
    }
}

bool isPlain(const std::vector<TerminalInput>& burst, size_t i) {
    return i < burst.size() && !burst[i].functionKey;
}

// Index just past an escape sequence whose introducer (after Esc) is at i.
size_t skipEscapeSequence(const std::vector<TerminalInput>& burst, size_t i) {
    const bool csi = burst[i].value == '[';
    ++i;
    if (csi) {  // parameter and intermediate bytes, then the final byte
        while (isPlain(burst, i) && burst[i].value >= 0x20 && burst[i].value <= 0x3F) ++i;
    }
    return isPlain(burst, i) ? i + 1 : i;
}

// ---- Colours ---------------------------------------------------------------

// Terminals with this many colours show the bright ones as colours 8-15.
constexpr int kBrightPalette = 16;

}  // namespace

std::vector<uint8_t> decodeTerminalInput(const std::vector<TerminalInput>& burst) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < burst.size(); ++i) {
        const TerminalInput& in = burst[i];
        if (!in.functionKey && in.value == kEsc && isPlain(burst, i + 1)) {
            const int next = burst[i + 1].value;
            if (next == '[' || next == 'O') {
                i = skipEscapeSequence(burst, i + 1) - 1;
                continue;
            }
        }
        appendKey(in, out);
    }
    return out;
}

TerminalStyle terminalStyle(uint8_t attribute, bool brightBackgrounds, int colours) {
    int background = attribute >> 4;
    const bool blink = !brightBackgrounds && (background & 8);
    if (blink) background &= 7;
    TerminalStyle style{dosToAnsiColor(attribute & 15), dosToAnsiColor(background), false, blink};
    if (colours < kBrightPalette) {
        style.bold = style.foreground >= 8;
        style.foreground &= 7;
        style.background &= 7;
    }
    return style;
}

ColourPairs::Lookup ColourPairs::find(int foreground, int background) {
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].foreground == foreground && pairs_[i].background == background)
            return {static_cast<int>(i) + 1, false};
    }
    if (static_cast<int>(pairs_.size()) + 1 < capacity_) {
        pairs_.push_back({foreground, background});
        return {static_cast<int>(pairs_.size()), true};
    }
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].background == background) return {static_cast<int>(i) + 1, false};
    }
    return {0, false};
}

namespace {

// ---- Putting the terminal back from a signal handler --------------------------

// Only async-signal-safe calls may run in a handler, so the bytes that leave
// full-screen mode and the original terminal modes are prepared at start.
struct RestoreState {
    volatile sig_atomic_t active = 0;  // curses owns the terminal right now
    char sequence[256] = {};
    size_t sequenceLength = 0;
    struct termios modes {};
    bool haveModes = false;
};
RestoreState g_restore;

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction g_previous[NSIG];

// Appends a terminfo string without its padding delays ("$<5>").
void appendCapability(const char* name) {
    const char* cap = tigetstr(name);
    if (!cap || cap == reinterpret_cast<const char*>(-1)) return;
    for (const char* p = cap; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        if (g_restore.sequenceLength + 1 < sizeof g_restore.sequence)
            g_restore.sequence[g_restore.sequenceLength++] = *p;
    }
}

void prepareRestore() {
    g_restore.sequenceLength = 0;
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) appendCapability(cap);
}

void restoreFromSignal() {
    if (!g_restore.active) return;
    g_restore.active = 0;
    size_t done = 0;
    while (done < g_restore.sequenceLength) {
        const ssize_t n = write(STDOUT_FILENO, g_restore.sequence + done, g_restore.sequenceLength - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (g_restore.haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_restore.modes);
}

bool isTerminationSignal(int sig) {
    for (int s : kTerminationSignals)
        if (s == sig) return true;
    return false;
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    restoreFromSignal();
    // Hand the signal to whoever had it before us (the default action, or a
    // sanitizer's crash report).
    sigaction(sig, &g_previous[sig], nullptr);
    const bool hardwareFault = !isTerminationSignal(sig) && sig != SIGABRT && info && info->si_code > 0;
    // A real fault happens again when the handler returns; anything else is sent again.
    if (!hardwareFault) raise(sig);
}

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int sig : kTerminationSignals) {
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (g_previous[sig].sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
    for (int sig : kCrashSignals) sigaction(sig, &action, nullptr);
}

void rememberSignalHandlers() {
    for (int sig : kTerminationSignals) sigaction(sig, nullptr, &g_previous[sig]);
    for (int sig : kCrashSignals) sigaction(sig, nullptr, &g_previous[sig]);
}

// Box-drawing glyphs need a UTF-8 locale; the rest of the program's locale
// stays "C" so numbers and names are handled byte for byte.
void chooseUtf8Locale() {
    if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
}

// ---- The backend -------------------------------------------------------------

class TerminalConsole : public ConsoleBackend {
public:
    explicit TerminalConsole(SCREEN* screen)
        : screen_(screen),
          colours_(has_colors() ? COLORS : 0),
          pairs_(has_colors() ? COLOR_PAIRS : 0) {}

    void present() override;
    void pollInput(int timeoutMs) override;
    uint64_t nowMs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void sleepMs(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void bell() override {
        if (g_restore.active) beep_sp(screen_);
    }
    int inputFd() override { return STDIN_FILENO; }
    void invalidate() override { fullRedraw_ = true; }

    // After a resize or a stay outside curses: repaint every cell.
    void repaintAll() {
        clearok(curscr, TRUE);
        fullRedraw_ = true;
        cursorKnown_ = false;
    }

private:
    bool tooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }
    void showNotice();
    void drawCell(int index, const Cell& cell, bool bright);
    bool placeCursor();
    void onResize();

    SCREEN* screen_;
    int colours_;
    ColourPairs pairs_;
    Cell shadow_[kScreenCells] = {};
    bool shadowBright_ = false;
    bool fullRedraw_ = true;
    bool noticeShown_ = false;
    bool cursorKnown_ = false;
    bool cursorVisible_ = false;
    int cursorColumn_ = 0, cursorRow_ = 0;
};

TerminalConsole* g_console = nullptr;

void TerminalConsole::showNotice() {
    const std::string size = "This one is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".";
    const char* const lines[] = {"Terminal too small:", "FOLDRIX needs 80x25.", size.c_str(),
                                 "Please make it larger."};
    werase(stdscr);
    const int top = LINES > 4 ? (LINES - 4) / 2 : 0;
    for (int i = 0; i < 4 && top + i < LINES; ++i) {
        const int length = static_cast<int>(std::strlen(lines[i]));
        const int left = COLS > length ? (COLS - length) / 2 : 0;
        mvwaddnstr(stdscr, top + i, left, lines[i], COLS - left);
    }
    curs_set(0);
    cursorKnown_ = false;
    wnoutrefresh(stdscr);
    doupdate();
    noticeShown_ = true;
}

void TerminalConsole::drawCell(int index, const Cell& cell, bool bright) {
    const TerminalStyle style = terminalStyle(cell.attr, bright, colours_);
    attr_t attrs = (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0);
    int pair = 0;
    if (colours_ > 0) {
        const ColourPairs::Lookup found = pairs_.find(style.foreground, style.background);
        if (found.isNew) init_pair(static_cast<short>(found.pair), static_cast<short>(style.foreground),
                                   static_cast<short>(style.background));
        pair = found.pair;
    } else if (style.background != 0) {
        attrs |= A_REVERSE;  // no colours at all: keep coloured bars visible
    }
    const wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
    cchar_t cc;
    setcchar(&cc, text, attrs, static_cast<short>(pair), nullptr);
    // The bottom-right cell reports an error because the cursor cannot move on;
    // the cell is drawn all the same.
    mvwadd_wch(stdscr, index / kScreenCols, index % kScreenCols, &cc);
}

// Moves the terminal cursor as the grid says; true when anything changed.
bool TerminalConsole::placeCursor() {
    const int column = cursorColumn(), row = cursorRow();
    const bool visible = cursorShown() && column >= 1 && column <= kScreenCols && row >= 1 &&
                         row <= kScreenRows;
    if (cursorKnown_ && visible == cursorVisible_ && (!visible || (column == cursorColumn_ && row == cursorRow_)))
        return false;
    cursorKnown_ = true;
    cursorVisible_ = visible;
    cursorColumn_ = column;
    cursorRow_ = row;
    if (visible) wmove(stdscr, row - 1, column - 1);
    leaveok(stdscr, visible ? FALSE : TRUE);
    curs_set(visible ? 1 : 0);
    return true;
}

void TerminalConsole::present() {
    if (!g_restore.active) return;
    if (tooSmall()) {
        if (!noticeShown_) showNotice();
        return;
    }
    if (noticeShown_) {
        werase(stdscr);
        noticeShown_ = false;
        fullRedraw_ = true;
    }
    const Cell* grid = screenGrid();
    const bool bright = brightBackgrounds();
    const bool all = fullRedraw_ || bright != shadowBright_;
    bool changed = all;
    for (int i = 0; i < kScreenCells; ++i) {
        if (!all && grid[i].ch == shadow_[i].ch && grid[i].attr == shadow_[i].attr) continue;
        drawCell(i, grid[i], bright);
        shadow_[i] = grid[i];
        changed = true;
    }
    fullRedraw_ = false;
    shadowBright_ = bright;
    // Drawing moved curses' cursor; put it back where the grid wants it.
    if (changed) cursorKnown_ = false;
    if (placeCursor() || changed) {
        wnoutrefresh(stdscr);
        doupdate();
    }
}

void TerminalConsole::onResize() {
    werase(stdscr);
    repaintAll();
    noticeShown_ = false;
    present();
}

void TerminalConsole::pollInput(int timeoutMs) {
    if (!g_restore.active) {  // outside full-screen mode no keys are read
        sleepMs(timeoutMs < 0 ? 100 : timeoutMs);
        return;
    }
    std::vector<TerminalInput> burst;
    wtimeout(stdscr, timeoutMs);
    wint_t ch = 0;
    for (int got = wget_wch(stdscr, &ch); got != ERR; got = wget_wch(stdscr, &ch)) {
        if (got == KEY_CODE_YES && ch == KEY_RESIZE) {
            onResize();
        } else {
            burst.push_back({got == KEY_CODE_YES, static_cast<int>(ch)});
        }
        wtimeout(stdscr, 0);  // take the rest of the burst without waiting
    }
    // Keys typed while the notice hides the screen would act unseen.
    if (tooSmall()) return;
    for (uint8_t code : decodeTerminalInput(burst)) pushKeyCode(code);
}

}  // namespace

bool terminalStart(std::string* error) {
    if (g_console) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        if (error) *error = "foldrix must be run in a terminal (standard input and output).";
        return false;
    }
    chooseUtf8Locale();
    g_restore.haveModes = tcgetattr(STDIN_FILENO, &g_restore.modes) == 0;
    rememberSignalHandlers();
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
        const char* term = std::getenv("TERM");
        if (error) *error = std::string("Cannot use the terminal type \"") + (term ? term : "") + "\".";
        return false;
    }
    set_escdelay(kEscDelayMs);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    curs_set(0);
    if (has_colors()) {
        start_color();
        use_default_colors();  // outside the grid the terminal keeps its own colours
    }
    prepareRestore();
    g_restore.active = 1;
    installSignalHandlers();
    static bool registered = false;
    if (!registered) registered = std::atexit(terminalShutdown) == 0;

    g_console = new TerminalConsole(screen);
    werase(stdscr);
    g_console->repaintAll();
    setConsoleBackend(g_console);
    return true;
}

void terminalShutdown() { terminalSuspend(); }

void terminalSuspend() {
    if (!g_restore.active) return;
    g_restore.active = 0;
    endwin();  // also makes the cursor visible again
}

void terminalResume() {
    if (!g_console || g_restore.active) return;
    g_restore.active = 1;
    reset_prog_mode();
    g_console->repaintAll();
    g_console->present();
}
