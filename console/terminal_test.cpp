#include "console/terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "console/console.h"

// curses' beep() would clash with the console's.
#define beep curses_beep_unused
#define NCURSES_NOMACROS
#include <curses.h>
#undef beep

namespace {

TerminalInput ch(int c) { return {false, c}; }
TerminalInput fn(int code) { return {true, code}; }
std::vector<TerminalInput> text(const std::string& s) {
    std::vector<TerminalInput> out;
    for (unsigned char c : s) out.push_back(ch(c));
    return out;
}

struct KeyCase {
    const char* name;
    std::vector<TerminalInput> burst;
    std::vector<uint8_t> codes;
};

TEST(TerminalKeys, BurstsBecomePcKeyCodes) {
    const KeyCase cases[] = {
        {"letter", {ch('a')}, {'a'}},
        {"Ctrl-C is a key, not a signal", {ch(3)}, {3}},
        {"Enter as CR", {ch('\r')}, {13}},
        {"Enter as LF", {ch('\n')}, {13}},
        {"keypad Enter", {fn(KEY_ENTER)}, {13}},
        {"Backspace as DEL", {ch(127)}, {8}},
        {"Backspace as BS", {ch(8)}, {8}},
        {"Backspace key", {fn(KEY_BACKSPACE)}, {8}},
        {"Tab", {ch(9)}, {9}},
        {"lone Esc", {ch(27)}, {27}},
        {"Esc twice", {ch(27), ch(27)}, {27, 27}},
        {"Up", {fn(KEY_UP)}, {0, 72}},
        {"Down", {fn(KEY_DOWN)}, {0, 80}},
        {"Left", {fn(KEY_LEFT)}, {0, 75}},
        {"Right", {fn(KEY_RIGHT)}, {0, 77}},
        {"Home", {fn(KEY_HOME)}, {0, 71}},
        {"End", {fn(KEY_END)}, {0, 79}},
        {"keypad Home and End", {fn(KEY_A1), fn(KEY_C1)}, {0, 71, 0, 79}},
        {"PgUp", {fn(KEY_PPAGE)}, {0, 73}},
        {"PgDn", {fn(KEY_NPAGE)}, {0, 81}},
        {"Ins", {fn(KEY_IC)}, {0, 82}},
        {"Del", {fn(KEY_DC)}, {0, 83}},
        {"F1", {fn(KEY_F(1))}, {0, 59}},
        {"F10", {fn(KEY_F(10))}, {0, 68}},
        {"Ctrl-@ is extended, never a lone 0", {ch(0)}, {0, 3}},
        {"accented letter to its code page byte", {ch(0xE9)}, {130}},
        {"box glyph to its code page byte", {ch(0x2551)}, {186}},
        {"character the code page lacks", {ch(0x4E2D), ch('x')}, {'x'}},
        {"unknown function key", {fn(KEY_MAX + 7), ch('x')}, {'x'}},
        {"Esc and a letter typed ahead stay two keys", {ch(27), ch('f')}, {27, 'f'}},
        {"keys around an unknown CSI sequence", text("a\x1b[1;5Ab"), {'a', 'b'}},
        {"unknown SS3 sequence", text("\x1bOPq"), {'q'}},
        {"cut-off CSI sequence", text("\x1b[12"), {}},
        {"several keys in one burst", {ch('1'), fn(KEY_UP), ch('\r')}, {'1', 0, 72, 13}},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(decodeTerminalInput(c.burst), c.codes) << c.name;
    }
}

struct StyleCase {
    uint8_t attr;
    bool bright;
    int colours;
    TerminalStyle style;
};

TEST(TerminalColours, AttributesMapToTerminalColours) {
    // Terminal colours are ANSI: 1 red, 3 yellow, 4 blue, 8-15 the bright ones.
    const StyleCase cases[] = {
        {0x1E, true, 256, {11, 4, false, false}},   // yellow on blue
        {0x1E, true, 8, {3, 4, true, false}},       // yellow is bold brown with 8 colours
        {0x4F, true, 16, {15, 1, false, false}},    // white on red
        {0x07, true, 256, {7, 0, false, false}},    // grey on black
        {0x31, true, 256, {4, 6, false, false}},    // blue on cyan
        {0xC0, true, 256, {0, 9, false, false}},    // bright red background
        {0xC0, false, 256, {0, 1, false, true}},    // the same byte blinking on red
        {0xC0, true, 8, {0, 1, false, false}},      // no bright backgrounds on 8 colours
        {0xFE, false, 8, {3, 7, true, true}},       // blinking yellow on grey
        {0x60, true, 256, {0, 3, false, false}},    // brown background
    };
    for (const StyleCase& c : cases) {
        EXPECT_EQ(terminalStyle(c.attr, c.bright, c.colours), c.style)
            << std::hex << int(c.attr) << " bright " << c.bright << " colours " << std::dec << c.colours;
    }
}

TEST(TerminalColours, RichCellsShowTheirOwnColoursWhereTheTerminalHasThem) {
    struct Case {
        uint32_t foreground, background;
        uint8_t style;
        uint8_t shownAttr;
        int colours;
        TerminalStyle expected;
    };
    const Case cases[] = {
        {1, 0, rich::Bold, 0x0C, 256, {1, 0, true, false}},            // bold red stays red, and bold
        {196, 17, 0, 0x4C, 256, {196, 17, false, false}},              // 256 colours as they are
        {196, 17, 0, 0x4C, 16, {9, 1, false, false}},                  // ... or the DOS cell's
        {kRgbColour | 0xFF0000, kRgbColour | 0x000000, 0, 0x0C, 256, {196, 16, false, false}},
        {0, 9, rich::Reverse, 0xC0, 256, {0, 9, false, false}},         // a bright background never blinks
        {0, 9, 0, 0xC0, 8, {0, 1, false, false}},
        {7, 0, rich::Underline | rich::Italic | rich::Blink, 0x07, 256, {7, 0, false, true, true, true}},
        {15, 0, 0, 0x0F, 8, {7, 0, true, false}},                       // bright on 8 colours: bold
    };
    for (const Case& c : cases) {
        RichCell cell;
        cell.text[0] = 'x';
        cell.foreground = c.foreground;
        cell.background = c.background;
        cell.style = c.style;
        cell.shown = Cell{'x', c.shownAttr};
        EXPECT_EQ(richTerminalStyle(cell, {c.colours, false}), c.expected) << c.foreground << " on " << c.background;
    }
}

TEST(TerminalColours, DosScreensShowTheVgaPaletteOn256Colours) {
    // ANSI colour -> xterm index of the VGA colour: black, blue 0000AA,
    // brown AA5500, light grey AAAAAA, dark grey 555555, yellow FFFF55, white.
    const std::pair<int, int> cases[] = {{0, 16}, {4, 19}, {3, 130}, {7, 248}, {8, 240}, {11, 227}, {15, 231}};
    for (const auto& [ansi, index] : cases) EXPECT_EQ(vgaColourIndex(ansi), index) << ansi;
    const TerminalStyle yellowOnBlue = withVgaPalette(terminalStyle(0x1E, true, 256), {256, false});
    EXPECT_EQ(yellowOnBlue.foreground, 227);
    EXPECT_EQ(yellowOnBlue.background, 19);

    EXPECT_TRUE(vgaPaletteWanted(256, nullptr));
    EXPECT_TRUE(vgaPaletteWanted(1 << 24, ""));
    EXPECT_FALSE(vgaPaletteWanted(256, "terminal"));
    EXPECT_FALSE(vgaPaletteWanted(88, nullptr));
    EXPECT_FALSE(vgaPaletteWanted(16, nullptr));
    EXPECT_FALSE(vgaPaletteWanted(8, nullptr));
}

// Direct colour: exact RGB as the colour number, where the numbers below
// the palette's size still name palette entries.
TEST(TerminalColours, DirectColourTerminalsShowTheVgaPaletteExactly) {
    const TerminalColours xtermDirect{8, true}, direct256{256, true};
    const TerminalStyle yellowOnBlue = withVgaPalette(terminalStyle(0x1E, true, 16), xtermDirect);
    EXPECT_EQ(yellowOnBlue.foreground, 0xFFFF55);
    EXPECT_EQ(yellowOnBlue.background, 0x0000AA);
    // Black would be palette entry 0: one step of green instead.
    const TerminalStyle greyOnBlack = withVgaPalette(terminalStyle(0x07, true, 16), xtermDirect);
    EXPECT_EQ(greyOnBlack.foreground, 0xAAAAAA);
    EXPECT_EQ(greyOnBlack.background, 0x000100);
    // With 256 palette entries the dark blue is in their range too.
    EXPECT_EQ(withVgaPalette(terminalStyle(0x1E, true, 16), direct256).background, 0x0001AA);
    const TerminalStyle brown = withVgaPalette(terminalStyle(0x60, true, 16), xtermDirect);
    EXPECT_EQ(brown.background, 0xAA5500);
    EXPECT_EQ(withVgaPalette(terminalStyle(0xC0, true, 16), xtermDirect).background, 0xFF5555);

    struct Case {
        uint32_t rgb;
        int palette, number;
    };
    const Case cases[] = {{0x000000, 8, 0x000100}, {0x000007, 8, 0x000107}, {0x000008, 8, 0x000008},
                          {0x0000FF, 16, 0x0000FF}, {0x0000FF, 256, 0x0001FF}, {0x123456, 256, 0x123456}};
    for (const Case& c : cases) EXPECT_EQ(directColour(c.rgb, c.palette), c.number) << std::hex << c.rgb << " " << c.palette;
}

TEST(TerminalColours, RichCellsOnADirectColourTerminal) {
    struct Case {
        uint32_t foreground, background;
        int palette;
        int shownForeground, shownBackground;
    };
    const Case cases[] = {
        {1, 4, 8, 1, 4},                                           // the terminal's own palette
        {9, 12, 8, 0xFF5555, 0x5555FF},                            // beyond it: the VGA colour
        {9, 12, 16, 9, 12},                                        // within a 16-entry palette
        {196, 17, 8, 0xFF0000, 0x00005F},                          // xterm's 256 as their RGB
        {196, 17, 256, 196, 17},
        {kRgbColour | 0x123456, kRgbColour | 0x000000, 8, 0x123456, 0x000100},  // RGB exactly
        {kRgbColour | 0x0000AA, kRgbColour | 0xFFFFFF, 256, 0x0001AA, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        RichCell cell;
        cell.text[0] = 'x';
        cell.foreground = c.foreground;
        cell.background = c.background;
        cell.shown = Cell{'x', 0x07};
        const TerminalStyle style = richTerminalStyle(cell, {c.palette, true});
        EXPECT_EQ(style.foreground, c.shownForeground) << std::hex << c.foreground << " palette " << std::dec << c.palette;
        EXPECT_EQ(style.background, c.shownBackground) << std::hex << c.background << " palette " << std::dec << c.palette;
    }
}

TEST(TerminalColours, XtermsTableAsRgb) {
    const std::pair<int, uint32_t> cases[] = {{16, 0x000000}, {196, 0xFF0000}, {67, 0x5F87AF}, {231, 0xFFFFFF},
                                              {232, 0x080808}, {255, 0xEEEEEE}, {4, 0x0000AA}, {11, 0xFFFF55}};
    for (const auto& [index, rgb] : cases) EXPECT_EQ(xterm256Rgb(index), rgb) << index;
}

// The setaf of Debian's xterm-direct, xterm-direct16 and xterm-direct256 and
// of vte-direct (infocmp -x).
TEST(TerminalColours, ThePaletteOfADirectColourTypeIsReadFromItsSetaf) {
    const std::pair<const char*, int> cases[] = {
        {"\E[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m", 8},
        {"\E[%?%p1%{8}%<%t3%p1%d%e%?%p1%{16}%<%t%p1%'R'%+%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:"
         "%p1%{255}%&%d%;%;m",
         16},
        {"\E[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e%?%p1%{256}%<%t38;5;%p1%d%e38:2::%p1%{65536}%/%d:"
         "%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;%;m",
         256},
        {"\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m", 8},
    };
    for (const auto& [setaf, palette] : cases) EXPECT_EQ(directColourPalette(setaf), palette) << setaf;
}

TEST(TerminalColours, TrueColourTerminalsAreDrawnThroughTheirFamilysDirectType) {
    struct Case {
        const char* term;
        const char* colorterm;
        const char* foldrixColors;
        const char* type;
    };
    const Case cases[] = {
        {"xterm-256color", "truecolor", nullptr, "xterm-direct"},
        {"tmux-256color", "24bit", "", "tmux-direct"},
        {"xterm", "truecolor", nullptr, "xterm-direct"},
        {"xterm-256color", nullptr, nullptr, ""},         // no true colour announced
        {"xterm-256color", "yes", nullptr, ""},
        {"xterm-256color", "truecolor", "terminal", ""},  // the terminal's own palette asked for
        {"xterm-direct", "truecolor", nullptr, ""},       // already direct
        {"xterm-direct256", nullptr, nullptr, ""},
        {"", "truecolor", nullptr, ""},
        {nullptr, "truecolor", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(directColourType(c.term, c.colorterm, c.foldrixColors), c.type) << (c.term ? c.term : "(none)");
}

TEST(TerminalColours, RgbTakesTheNearestOfXterms256) {
    const std::pair<uint32_t, int> cases[] = {
        {0x000000, 16}, {0xFFFFFF, 231}, {0xFF0000, 196}, {0x0000AA, 19}, {0x808080, 244},
        {0x080808, 232}, {0xEEEEEE, 255}, {0x5F87AF, 67},
    };
    for (const auto& [rgb, index] : cases) EXPECT_EQ(nearestXterm256(rgb), index) << std::hex << rgb;
}

TEST(TerminalColours, PairsAreHandedOutOnceAndRunningOutKeepsTheBackground) {
    ColourPairs pairs(4);  // pairs 1 to 3; 0 is the terminal's own
    const auto yellowOnBlue = pairs.find(11, 4);
    EXPECT_EQ(yellowOnBlue.pair, 1);
    EXPECT_TRUE(yellowOnBlue.isNew);
    const auto again = pairs.find(11, 4);
    EXPECT_EQ(again.pair, 1);
    EXPECT_FALSE(again.isNew);
    EXPECT_EQ(pairs.find(4, 11).pair, 2);  // the reverse is another pair
    EXPECT_EQ(pairs.find(15, 1).pair, 3);

    const auto full = pairs.find(0, 1);
    EXPECT_FALSE(full.isNew);
    EXPECT_EQ(full.pair, 3);  // the pair with background 1
    EXPECT_EQ(pairs.find(0, 7).pair, 0);

    // A terminal with 256 pairs takes every combination of the 16 colours but one.
    ColourPairs many(256);
    int defined = 0;
    for (int fg = 0; fg < 16; ++fg)
        for (int bg = 0; bg < 16; ++bg) {
            const auto got = many.find(fg, bg);
            EXPECT_GE(got.pair, 1);
            EXPECT_LT(got.pair, 256);
            defined += got.isNew;
        }
    EXPECT_EQ(defined, 255);
}

// ---- A terminal that goes away while the console waits ---------------------------

// How long the program may take to draw, and to end once its terminal went.
constexpr int kEndWaitMs = 5000;

int g_lostMarkerFd = -1;

void markTerminalLost() {
    const ssize_t ignored = write(g_lostMarkerFd, "L", 1);
    (void)ignored;
}

// In a child process on the pseudo-terminals given: the terminal console
// waiting for keys and redrawing a cell, as a menu does, until something ends it.
[[noreturn]] void waitOnTerminal(int input, int output, bool ignoreHangUp, int markerFd) {
    setsid();
    ioctl(input, TIOCSCTTY, 0);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    if (ignoreHangUp) signal(SIGHUP, SIG_IGN);
    setenv("TERM", "xterm", 1);
    g_lostMarkerFd = markerFd;
    setTerminalLostHandler(markTerminalLost);
    std::string error;
    if (!terminalStart(&error)) _exit(2);
    for (int i = 0;; ++i) {
        putText(1, 1, 7, 0, i % 2 ? "-" : "|");
        keyPressed();
    }
}

// Reads what the child wrote until `marker` shows up (it has drawn) or time runs out.
bool readUntil(int fd, const std::string& marker, int timeoutMs) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, 50) != 1) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find(marker) != std::string::npos) return true;
    }
    return false;
}

// The child's wait status, or nothing if it is still running after timeoutMs
// (it is then killed).
std::optional<int> waitForChild(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
}

struct LostCase {
    const char* name;
    bool ignoreHangUp;
    bool outputOnly;  // input stays; only the terminal that shows the grid goes
    bool exitsWithLostCode;  // else SIGHUP ends it
};

// Starts the waiting program on pseudo-terminals, closes the one that goes
// away and checks how the program ended.
void closeTerminalUnder(const LostCase& c) {
    int inMaster = -1, inSlave = -1, outMaster = -1, outSlave = -1, marker[2];
    winsize size{};
    size.ws_col = kScreenCols;
    size.ws_row = kScreenRows;
    ASSERT_EQ(openpty(&inMaster, &inSlave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(openpty(&outMaster, &outSlave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(pipe(marker), 0);
    const int output = c.outputOnly ? outSlave : inSlave;
    const int shown = c.outputOnly ? outMaster : inMaster;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(inMaster);
        close(outMaster);
        close(marker[0]);
        waitOnTerminal(inSlave, output, c.ignoreHangUp, marker[1]);
    }
    close(inSlave);
    close(outSlave);
    close(marker[1]);
    // The grid's cell (1,1) turning into "|" or "-" shows it waits and draws.
    EXPECT_TRUE(readUntil(shown, "|", kEndWaitMs));
    close(shown);
    const std::optional<int> status = waitForChild(pid, kEndWaitMs);
    close(c.outputOnly ? inMaster : outMaster);
    char mark = 0;
    const bool handlerRan = read(marker[0], &mark, 1) == 1;
    close(marker[0]);
    ASSERT_TRUE(status.has_value()) << "still running after the terminal went";
    if (c.exitsWithLostCode) {
        ASSERT_TRUE(WIFEXITED(*status)) << "signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), kTerminalLostExit);
        EXPECT_TRUE(handlerRan);
    } else {
        ASSERT_TRUE(WIFSIGNALED(*status));
        EXPECT_EQ(WTERMSIG(*status), SIGHUP);
    }
}

TEST(TerminalLost, ClosingTheTerminalEndsTheWaitingProgram) {
    const LostCase cases[] = {
        {"hang-up ignored: the end of input ends it", true, false, true},
        {"hang-up not ignored: SIGHUP ends it", false, false, false},
        {"only the output goes: the failed write ends it", true, true, true},
    };
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.name);
        closeTerminalUnder(c);
    }
}


// ---- Waiting for a key wakes nobody ------------------------------------------------

// In a child on the pseudo-terminal: a menu's wait, one byte to `wakeFd` each
// time keyPressed comes back, a key taken when there is one.
[[noreturn]] void reportWakeUps(int terminal, int wakeFd) {
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    setenv("TERM", "xterm", 1);
    std::string error;
    if (!terminalStart(&error)) _exit(2);
    for (;;) {
        const bool key = keyPressed();
        if (write(wakeFd, "w", 1) != 1) _exit(3);
        if (key) readKey();
    }
}

// Bytes that arrive on `fd` within ms, the terminal's output read meanwhile.
int countArrivals(int fd, int terminal, int ms) {
    int count = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {terminal, POLLIN, 0}};
        if (poll(fds, 2, 20) <= 0) continue;
        char buffer[4096];
        if (fds[0].revents & POLLIN) count += static_cast<int>(std::max<ssize_t>(read(fd, buffer, sizeof buffer), 0));
        if (fds[1].revents & POLLIN && read(terminal, buffer, sizeof buffer) <= 0) break;
    }
    return count;
}

TEST(TerminalIdle, AMenuWaitingForAKeyIsNotWokenUntilOneComes) {
    int master = -1, slave = -1, wake[2];
    winsize size{};
    size.ws_col = kScreenCols;
    size.ws_row = kScreenRows;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(pipe(wake), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(master);
        close(wake[0]);
        reportWakeUps(slave, wake[1]);
    }
    close(slave);
    close(wake[1]);
    countArrivals(wake[0], master, 500);  // start-up settles
    EXPECT_EQ(countArrivals(wake[0], master, 1600), 0) << "woken without a key";
    ASSERT_EQ(write(master, "a", 1), 1);
    EXPECT_GE(countArrivals(wake[0], master, 500), 1) << "the key was not seen";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    close(wake[0]);
}

}  // namespace
