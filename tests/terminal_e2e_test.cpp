// The terminal console in a real terminal: termcheck drawn in tmux.
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/support/test_support.h"
#include "tests/foldrix_e2e.h"
#include "tests/tmux_session.h"

extern char** environ;

namespace {

constexpr int kWaitMs = 10000;

std::string termcheck() { return buildDir() + "/termcheck"; }

// What the shell finds the terminal's modes to be after termcheck: cooked
// (line editing, echo, signal keys) or left raw.
const std::string kReportModes =
    "case \" $(stty -a | tr '\\n;' '  ') \" in *' -icanon '*|*' -echo '*|*' -isig '*) echo MODES RAW;; "
    "*) echo MODES COOKED;; esac";

// termcheck between two shell lines, so what it leaves behind can be read.
// `prelude` runs first, for termcheck alone (e.g. a trap that ignores a signal).
std::vector<std::string> inShell(const std::string& arguments = "", const std::string& prelude = "") {
    return {"sh", "-c",
            "echo BEFORE; ulimit -c 0; (" + prelude + "exec '" + termcheck() + "' " + arguments +
                "); echo RESTORED $?; " + kReportModes + "; exec sleep 60"};
}

// What a wrapper script recorded as a program's exit status; empty until it has.
std::string recordedStatus(const TempDir& root) {
    std::ifstream file(root.path() + "/STATUS");
    std::string status;
    std::getline(file, status);
    return status;
}

// A program run by a shell that writes its exit status to STATUS in `root`
// (read with recordedStatus) and stays, so the pane stays to be read.
std::vector<std::string> recordingStatus(const std::string& program, const TempDir& root,
                                         const std::string& arguments = "") {
    return {"/bin/sh", "-c", "\"$0\" " + arguments + "; echo $? > \"$1\"; exec sleep 30", program,
            root.path() + "/STATUS"};
}

int pidOnScreen(TmuxSession& s) {
    const std::string row = s.rowText(1);
    const size_t at = row.find("PID ");
    return at == std::string::npos ? -1 : std::atoi(row.c_str() + at + 4);
}

void expectRestored(TmuxSession& s, const std::string& restoredLine) {
    ASSERT_TRUE(s.waitForText("RESTORED", kWaitMs)) << s.screenDump();
    EXPECT_NE(s.screenDump().find(restoredLine), std::string::npos) << s.screenDump();
    ASSERT_TRUE(s.waitForText("MODES", kWaitMs)) << s.screenDump();
    EXPECT_NE(s.screenDump().find("MODES COOKED"), std::string::npos) << s.screenDump();
    EXPECT_FALSE(s.alternateScreen());
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_EQ(s.rowText(1).substr(0, 6), "BEFORE") << s.screenDump();
    // The normal screen never saw the grid.
    EXPECT_EQ(s.screenDump().find("\u2554"), std::string::npos) << s.screenDump();
}

struct DrawCase {
    const char* name;
    std::string term;
    std::vector<std::pair<std::string, std::string>> environment;
    int brightRed;  // what a bright red background shows as
};

// Yellow on blue (DOS 14 on 1) as the terminal is told to draw it.
TEST(TerminalE2E, DosColoursAreTheVgaPaletteWhereTheTerminalHas256) {
    struct Case {
        const char* name;
        std::string term;
        std::vector<std::pair<std::string, std::string>> environment;
        int foreground, background;
    };
    constexpr int kRgb = TmuxSession::Cell::kRgb;
    const Case cases[] = {
        {"256 colours: FFFF55 on 0000AA", "tmux-256color", {}, 227, 19},
        // tmux keeps a pane's RGB colours whatever its own terminal shows.
        {"true colour: exactly FFFF55 on 0000AA", "tmux-256color", {{"COLORTERM", "truecolor"}}, kRgb | 0xFFFF55,
         kRgb | 0x0000AA},
        {"a direct-colour type", "tmux-direct", {}, kRgb | 0xFFFF55, kRgb | 0x0000AA},
        {"the terminal's own palette asked for", "tmux-256color", {{"FOLDRIX_COLORS", "terminal"}}, 11, 4},
        {"8 colours as before: bold brown on blue", "screen", {}, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxSession::Options options;
        options.term = c.term;
        options.environment = c.environment;
        TmuxSession s(inShell(), options);
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();
        const TmuxSession::Cell yellow = s.cell(3, 3);
        EXPECT_EQ(yellow.glyph, "Y");
        EXPECT_EQ(yellow.foreground, c.foreground);
        EXPECT_EQ(yellow.background, c.background);
        EXPECT_EQ(yellow.dosForeground(), 14);
        s.typeText("g");
    }
}

TEST(TerminalE2E, FrameAndColoursLandInTheirCellsAndTheTerminalComesBack) {
    const DrawCase cases[] = {
        {"256 colours", "tmux-256color", {}, 12},
        {"8 colours: bright text by bold, bright backgrounds fall back", "screen", {}, 4},
        {"locale without UTF-8", "tmux-256color", {{"LC_ALL", "C"}, {"LANG", "C"}}, 12},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxSession::Options options;
        options.term = c.term;
        options.environment = c.environment;
        TmuxSession s(inShell(), options);
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();

        struct Expect {
            int column, row;
            const char* glyph;
            int foreground, background;
        };
        const Expect cells[] = {
            {1, 1, "\u2554", 15, 1},  {15, 1, "\u2550", 15, 1}, {30, 1, "\u2557", 15, 1},
            {1, 3, "\u2551", 15, 1},  {30, 3, "\u2551", 15, 1}, {1, 6, "\u255a", 15, 1},
            {30, 6, "\u255d", 15, 1}, {3, 3, "Y", 14, 1},       {16, 3, "e", 14, 1},
            {3, 4, "B", 0, c.brightRed}, {80, 25, "Z", 14, 4},  {50, 12, " ", 7, 0},
        };
        const auto screen = s.cells();
        ASSERT_EQ(screen.size(), 25u) << s.screenDump();
        for (const Expect& e : cells) {
            const TmuxSession::Cell& got = screen[e.row - 1][e.column - 1];
            EXPECT_EQ(got.glyph, e.glyph) << e.column << "," << e.row << "\n" << s.screenDump();
            EXPECT_EQ(got.dosForeground(), e.foreground) << e.column << "," << e.row;
            EXPECT_EQ(got.dosBackground(), e.background) << e.column << "," << e.row;
        }
        EXPECT_TRUE(s.alternateScreen());
        EXPECT_FALSE(s.cursorVisible());

        EXPECT_EQ(s.paneFormat("#{window_bell_flag}"), "0");
        s.typeText("g");
        EXPECT_TRUE(s.waitUntil([&] { return s.paneFormat("#{window_bell_flag}") == "1"; }, kWaitMs));

        // Bit 7 as blinking: the same cell blinks on the dark colour; the cursor shows.
        s.typeText("b");
        ASSERT_TRUE(s.waitUntil([&] { return s.cell(3, 4).blink; }, kWaitMs)) << s.screenDump();
        EXPECT_EQ(s.cell(3, 4).dosBackground(), 4);
        EXPECT_FALSE(s.cell(3, 3).blink);
        EXPECT_TRUE(s.cursorVisible());
        EXPECT_EQ(s.paneFormat("#{cursor_x},#{cursor_y}"), "9,19");

        s.typeText("x");
        expectRestored(s, "RESTORED 0");
    }
}

// vt100 has no colours: cells with a background show reversed, so bars and
// windows stay visible; plain cells stay plain.
TEST(TerminalE2E, AMonochromeTerminalShowsColouredCellsReversed) {
    TmuxSession::Options options;
    options.term = "vt100";
    TmuxSession s(inShell(), options);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();
    const TmuxSession::Cell corner = s.cell(1, 1), text = s.cell(3, 3), plain = s.cell(50, 12);
    EXPECT_EQ(corner.glyph, "\u2554") << s.screenDump();
    EXPECT_TRUE(corner.reverse);
    EXPECT_EQ(text.glyph, "Y");
    EXPECT_TRUE(text.reverse);
    EXPECT_FALSE(plain.reverse);
    EXPECT_EQ(plain.foreground, -1);
    s.typeText("x");
    ASSERT_TRUE(s.waitForText("MODES", kWaitMs)) << s.screenDump();
    EXPECT_NE(s.screenDump().find("RESTORED 0"), std::string::npos) << s.screenDump();
    EXPECT_NE(s.screenDump().find("MODES COOKED"), std::string::npos) << s.screenDump();
}

TEST(TerminalE2E, LeavingFullScreenAndComingBackRedrawsTheGrid) {
    TmuxSession s(inShell());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();

    s.typeText("r");
    ASSERT_TRUE(s.waitForText("Suspended", kWaitMs)) << s.screenDump();
    EXPECT_FALSE(s.alternateScreen());
    EXPECT_TRUE(s.cursorVisible());
    s.typeText("typed on the normal screen");  // echoed: the terminal is in its normal mode
    ASSERT_TRUE(s.waitForText("typed on the normal screen", kWaitMs)) << s.screenDump();
    s.sendKeys({"Enter"});
    // Nothing is drawn after the return: the whole grid must come back by itself.
    ASSERT_TRUE(s.waitUntil([&] { return s.alternateScreen() && s.cell(1, 1).glyph == "\u2554"; }, kWaitMs))
        << s.screenDump();
    EXPECT_EQ(s.textAt(3, 3, 14), "Yellow on blue") << s.screenDump();
    EXPECT_EQ(s.cell(3, 3).dosForeground(), 14);
    EXPECT_EQ(s.cell(80, 25).glyph, "Z");
    EXPECT_FALSE(s.cursorVisible());

    // A fatal end: its text on the normal screen, below what was there before.
    s.typeText("f");
    expectRestored(s, "RESTORED 1");
    EXPECT_EQ(s.rowText(4).substr(0, 31), "Fatal text on the normal screen") << s.screenDump();
}

struct EndCase {
    const char* name;
    int signal;  // 0: press "s", which crashes
};

void endBySignal(const EndCase& c) {
    TmuxSession s(inShell());
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();
    if (c.signal) {
        const int pid = pidOnScreen(s);
        ASSERT_GT(pid, 0) << s.screenDump();
        ASSERT_EQ(kill(pid, c.signal), 0);
    } else {
        s.typeText("s");
    }
    // Ended by the same signal: the shell sees 128 + its number.
    expectRestored(s, "RESTORED " + (c.signal ? std::to_string(128 + c.signal) : ""));
    if (!c.signal) {
        // The crash still ends the program as a crash, with its report.
#ifdef __SANITIZE_ADDRESS__
        const char* report = "AddressSanitizer: SEGV";
#else
        const char* report = "Segmentation fault";
#endif
        EXPECT_NE(s.screenDump().find(report), std::string::npos) << s.screenDump();
        EXPECT_EQ(s.screenDump().find("RESTORED 0"), std::string::npos) << s.screenDump();
    }
}

TEST(TerminalE2E, SignalsAndCrashesRestoreTheTerminal) {
    // Every signal whose default action ends the program (terminate or core).
    const EndCase cases[] = {
        {"SIGTERM", SIGTERM},     {"SIGHUP", SIGHUP},       {"SIGINT", SIGINT},
        {"SIGQUIT", SIGQUIT},     {"SIGILL", SIGILL},       {"SIGTRAP", SIGTRAP},
        {"SIGSYS", SIGSYS},       {"SIGXCPU", SIGXCPU},     {"SIGXFSZ", SIGXFSZ},
        {"SIGUSR1", SIGUSR1},     {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
        {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},     {"SIGIO", SIGIO},
        {"SIGPWR", SIGPWR},       {"SIGSTKFLT", SIGSTKFLT}, {"SIGRTMIN", SIGRTMIN},
        {"SIGRTMAX", SIGRTMAX},   {"segmentation fault", 0},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        endBySignal(c);
    }
}

struct IgnoredCase {
    const char* name;
    int signal;
    const char* prelude;  // how the caller set the signal up
};

void keepsRunningAfter(const IgnoredCase& c) {
    TmuxSession s(inShell("", c.prelude));
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();
    const int pid = pidOnScreen(s);
    ASSERT_GT(pid, 0) << s.screenDump();
    ASSERT_EQ(kill(pid, c.signal), 0);
    // The signal is pending before the key is sent, so it is taken first:
    // only a program that outlived it reads the key and ends with 0.
    s.typeText("x");
    expectRestored(s, "RESTORED 0");
}

TEST(TerminalE2E, IgnoredSignalsLeaveTheProgramRunning) {
    const IgnoredCase cases[] = {
        {"SIGPIPE: a failed write is handled where it happens", SIGPIPE, ""},
        {"SIGUSR1 the caller ignored", SIGUSR1, "trap '' USR1; "},
        {"SIGALRM the caller ignored", SIGALRM, "trap '' ALRM; "},
        {"SIGTERM the caller ignored", SIGTERM, "trap '' TERM; "},
        {"SIGHUP the caller ignored (nohup)", SIGHUP, "trap '' HUP; "},
    };
    for (const IgnoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        keepsRunningAfter(c);
    }
}

TEST(TerminalE2E, KeysArriveAsPcKeyCodes) {
    TmuxSession s({termcheck(), "keys"});
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("KEYS", kWaitMs)) << s.screenDump();
    struct KeyCase {
        std::vector<std::string> keys;  // tmux key names
        const char* codes;
    };
    const KeyCase cases[] = {
        {{"a"}, "97"},          {{"Enter"}, "13"},      {{"Tab"}, "9"},        {{"BSpace"}, "8"},
        {{"C-c"}, "3"},         {{"Escape"}, "27"},     {{"Up"}, "0 72"},      {{"Down"}, "0 80"},
        {{"Left"}, "0 75"},     {{"Right"}, "0 77"},    {{"Home"}, "0 71"},    {{"End"}, "0 79"},
        {{"PPage"}, "0 73"},    {{"NPage"}, "0 81"},    {{"IC"}, "0 82"},      {{"DC"}, "0 83"},
        {{"F1"}, "0 59"},       {{"F10"}, "0 68"},
        // A key with no PC code must not arrive as Esc and letters.
        {{"C-Up", "b"}, "98"},
        {{"\u00e9"}, "130"},
    };
    int row = 5;
    for (const KeyCase& c : cases) {
        s.sendKeys(c.keys);
        std::string line;
        const bool arrived = s.waitUntil(
            [&] {
                line = s.textAt(40, row, 40);
                line.erase(line.find_last_not_of(' ') + 1);
                return !line.empty();
            },
            kWaitMs);
        ASSERT_TRUE(arrived) << c.keys[0] << "\n" << s.screenDump();
        EXPECT_EQ(line, c.codes) << c.keys[0] << "\n" << s.screenDump();
        row = row == 24 ? 5 : row + 1;
    }
    s.typeText("q");
    EXPECT_EQ(s.waitForExit(kWaitMs), 0);
}

TEST(TerminalE2E, ATooSmallTerminalShowsANoticeUntilResized) {
    TmuxSession s({termcheck()});
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();

    s.resize(60, 20);
    ASSERT_TRUE(s.waitForText("Terminal too small", kWaitMs)) << s.screenDump();
    EXPECT_NE(s.screenDump().find("60x20"), std::string::npos) << s.screenDump();
    EXPECT_EQ(s.screenDump().find("\u2554"), std::string::npos) << s.screenDump();
    s.typeText("x");  // unseen screen: the key is not taken

    s.resize(100, 30);
    ASSERT_TRUE(s.waitForText("Yellow on blue", kWaitMs)) << s.screenDump();
    EXPECT_TRUE(s.waitForTextGone("too small", kWaitMs)) << s.screenDump();
    const auto screen = s.cells();
    ASSERT_GE(screen.size(), 30u);
    EXPECT_EQ(screen[0][0].glyph, "\u2554");
    EXPECT_EQ(screen[24][79].glyph, "Z");
    // Outside the grid the terminal stays blank in its own colours.
    for (const auto& [column, row] : {std::pair{81, 1}, std::pair{100, 25}, std::pair{1, 26}, std::pair{100, 30}}) {
        const TmuxSession::Cell& cell = screen[row - 1][column - 1];
        EXPECT_EQ(cell.glyph, " ") << column << "," << row;
        EXPECT_EQ(cell.background, -1) << column << "," << row;
    }
    EXPECT_EQ(s.paneFormat("#{pane_dead}"), "0");

    s.typeText("x");
    EXPECT_EQ(s.waitForExit(kWaitMs), 0);
}

struct SizeCase {
    int columns, rows;
    bool fits;
};

std::string sizeText(int columns, int rows) { return std::to_string(columns) + "x" + std::to_string(rows); }

TEST(TerminalE2E, TheScreenNeedsAtLeast80ColumnsAnd25Rows) {
    // Each size shows the other state than the one before it, so every step
    // must change what is on the screen.
    const SizeCase cases[] = {
        {79, 25, false}, {80, 25, true}, {80, 24, false}, {81, 26, true},
        {79, 24, false}, {80, 25, true}, {25, 80, false}, {200, 60, true},
    };
    TmuxSession s({termcheck()});
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();
    for (const SizeCase& c : cases) {
        const std::string size = sizeText(c.columns, c.rows);
        SCOPED_TRACE(size);
        s.resize(c.columns, c.rows);
        if (c.fits) {
            ASSERT_TRUE(s.waitForTextGone("too small", kWaitMs)) << s.screenDump();
            ASSERT_TRUE(s.waitForText("Yellow on blue", kWaitMs)) << s.screenDump();
            EXPECT_EQ(s.cell(1, 1).glyph, "\u2554") << s.screenDump();
            EXPECT_EQ(s.cell(80, 25).glyph, "Z") << s.screenDump();
        } else {
            ASSERT_TRUE(s.waitForText("This one is " + size + ".", kWaitMs)) << s.screenDump();
            EXPECT_NE(s.screenDump().find("Terminal too small:"), std::string::npos) << s.screenDump();
            EXPECT_EQ(s.screenDump().find("Yellow on blue"), std::string::npos) << s.screenDump();
        }
    }
    s.typeText("x");
    EXPECT_EQ(s.waitForExit(kWaitMs), 0);
}

// The screen drawing on its own, no key read: a resize is still taken at once,
// with the size the terminal has.
TEST(TerminalE2E, AResizeWhileFramesAreDrawnIsTakenWithTheRightSize) {
    // The status is recorded by a wrapper: tmux may mark a pane dead on the
    // end of its terminal before it learns how the program ended.
    TempDir root;
    TmuxSession s(recordingStatus(termcheck(), root, "busy"));
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("BUSY", kWaitMs)) << s.screenDump();
    const int pid = pidOnScreen(s);
    ASSERT_GT(pid, 0) << s.screenDump();
    for (const auto& [columns, rows] : {std::pair{60, 20}, std::pair{100, 30}, std::pair{80, 24}, std::pair{80, 25}}) {
        const std::string size = sizeText(columns, rows);
        SCOPED_TRACE(size);
        s.resize(columns, rows);
        if (columns >= 80 && rows >= 25) {
            ASSERT_TRUE(s.waitForTextGone("too small", kWaitMs)) << s.screenDump();
            ASSERT_TRUE(s.waitForText("BUSY", kWaitMs)) << s.screenDump();
            EXPECT_EQ(s.cell(80, 25).glyph, "Z") << s.screenDump();
        } else {
            ASSERT_TRUE(s.waitForText("This one is " + size + ".", kWaitMs)) << s.screenDump();
        }
    }
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_TRUE(s.waitUntil([&] { return !recordedStatus(root).empty(); }, kWaitMs));
    EXPECT_EQ(recordedStatus(root), std::to_string(128 + SIGTERM));
}

TEST(TerminalE2E, StartingInATooSmallTerminalShowsTheNotice) {
    for (const auto& [columns, rows] : {std::pair{79, 25}, std::pair{80, 24}, std::pair{79, 24}}) {
        const std::string size = sizeText(columns, rows);
        SCOPED_TRACE(size);
        TmuxSession::Options options;
        options.columns = columns;
        options.rows = rows;
        TmuxSession s({termcheck()}, options);
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_TRUE(s.waitForText("This one is " + size + ".", kWaitMs)) << s.screenDump();
        EXPECT_EQ(s.screenDump().find("Press a key"), std::string::npos) << s.screenDump();
        s.resize(80, 25);
        ASSERT_TRUE(s.waitForText("Press a key", kWaitMs)) << s.screenDump();
        s.typeText("x");
        EXPECT_EQ(s.waitForExit(kWaitMs), 0);
    }
}

// ---- What goes to the terminal, byte for byte -------------------------------------

// Whether strace is there and may trace here (a container may forbid it).
bool canTrace() { return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

// The writes to the terminal in a trace of "strace -y -e trace=read,write",
// grouped by the keys read from it: [0] before the first key, [n] after the
// n-th key. Each write is its byte count.
std::vector<std::vector<long>> terminalWritesByKey(const std::string& trace) {
    static const std::regex call(R"((read|write)\(\d+</dev/pts/\d+>.*= (-?\d+))");
    std::vector<std::vector<long>> groups(1);
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        const long result = std::atol(m[2].str().c_str());
        if (m[1] == "write") {
            groups.back().push_back(result);
        } else if (result > 0) {
            groups.emplace_back();
        }
    }
    return groups;
}

TEST(TerminalE2E, EachFrameGoesToTheTerminalInOneWrite) {
    if (!canTrace()) GTEST_SKIP() << "strace is missing or may not trace here";
    TempDir folder;
    const std::string trace = folder.path() + "/trace";
    TmuxSession::Options options;
    // LeakSanitizer cannot run under a tracer and would end the run with a complaint.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment.push_back({"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"});
    TmuxSession s({"strace", "-y", "-e", "trace=read,write", "-s", "0", "-o", trace, termcheck(), "frames"},
                  options);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("FRAME 1", kWaitMs)) << s.screenDump();
    constexpr int kFrames = 4;
    for (int n = 2; n <= kFrames; ++n) {
        s.typeText("n");
        ASSERT_TRUE(s.waitForText("FRAME " + std::to_string(n), kWaitMs)) << s.screenDump();
    }
    s.typeText("q");
    ASSERT_TRUE(s.waitForExit(kWaitMs).has_value());

    std::ifstream file(trace);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<std::vector<long>> writes = terminalWritesByKey(text);
    ASSERT_EQ(writes.size(), static_cast<size_t>(kFrames) + 1) << text;
    // Start-up: the terminal's set-up, then the first frame.
    EXPECT_LE(writes[0].size(), 2u) << text;
    for (int n = 1; n < kFrames; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n + 1));
        ASSERT_EQ(writes[n].size(), 1u) << text;
        // Every cell changed: far more than any buffer curses keeps for itself.
        EXPECT_GT(writes[n][0], 16384) << text;
        RecordProperty("frame_bytes", std::to_string(writes[n][0]));
    }
}

// A program on a pseudo-terminal of our own, for the bytes it sends.
class PtyProgram {
public:
    // `environment`: variables set besides TERM (an empty value unsets one).
    PtyProgram(const std::vector<std::string>& argv, const std::string& term,
               const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", term.c_str(), 1);
            for (const auto& [name, value] : environment) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~PtyProgram() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    void type(const std::string& keys) {
        const ssize_t n = write(master_, keys.data(), keys.size());
        EXPECT_EQ(n, static_cast<ssize_t>(keys.size()));
    }
    // Reads until `text` arrives at or after offset `from`; its offset, or npos.
    size_t waitForOutput(const std::string& text, size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (output_.find(text, from) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            if (!readSome()) break;
        return output_.find(text, from);
    }
    // Reads all the program sends until it ends: its wait status.
    std::optional<int> waitForEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (readSome() && std::chrono::steady_clock::now() < deadline) {
        }
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return status_ = status;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    // False once the terminal's other side is closed (the program ended).
    bool readSome() {
        pollfd in{master_, POLLIN, 0};
        if (poll(&in, 1, 50) != 1) return true;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
    std::optional<int> status_;
};

// How Debian's xterm-256color asks for a cursor shape (Ss) and for its own (Se).
const std::string kUnderlineCursor = "\x1b[3 q";  // DECSCUSR 3: blinking underline
const std::string kOwnCursor = "\x1b[2 q";
const std::string kCursorShown = "\x1b[?25h";  // in cnorm of xterm and screen alike

struct ShapeCase {
    const char* name;
    std::string term;
    bool showCursor;     // "b" shows it
    std::string ending;  // key, or "TERM" for SIGTERM
    std::optional<bool> endsBySignal;  // none: either (a sanitizer ends a crash with 1)
};

void checkCursorShape(const ShapeCase& c) {
    PtyProgram p({termcheck()}, c.term);
    ASSERT_TRUE(p.started());
    ASSERT_NE(p.waitForOutput("Press a key"), std::string::npos) << p.output();
    const bool hasShapes = c.term == "xterm-256color";
    size_t shown = std::string::npos;
    if (c.showCursor) {
        const size_t before = p.output().size();
        p.type("b");
        shown = p.waitForOutput(hasShapes ? kUnderlineCursor : kCursorShown, before);
        ASSERT_NE(shown, std::string::npos) << p.output();
        // Asked for after cnorm, which may set the terminal's own shape.
        if (hasShapes) {
            EXPECT_LT(p.output().rfind(kCursorShown, shown), shown);
        }
    }
    if (c.ending == "TERM") {
        ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
    } else {
        p.type(c.ending);
    }
    const std::optional<int> status = p.waitForEnd();
    ASSERT_TRUE(status.has_value()) << p.output();
    if (c.endsBySignal) {
        EXPECT_EQ(WIFSIGNALED(*status), *c.endsBySignal) << *status;
    }
    const std::string& out = p.output();
    if (c.showCursor && hasShapes) {
        const size_t putBack = out.find(kOwnCursor, shown);
        ASSERT_NE(putBack, std::string::npos) << out;
        EXPECT_EQ(out.find(kUnderlineCursor, putBack), std::string::npos) << "asked for again after";
        // Put back before the terminal leaves full-screen mode: the normal screen
        // the user sees afterwards has the terminal's own cursor.
        EXPECT_GT(out.find("\x1b[?1049l", shown), putBack) << out;
    } else {
        static const std::regex anyShape("\x1b\\[[0-9]* q");
        EXPECT_FALSE(std::regex_search(out, anyShape)) << "the terminal's shape left alone";
    }
}

// What is written for a cell's colours: termcheck's yellow on blue (DOS 14
// on 1) and black on bright red (0 on 12), with real terminfo entries.
TEST(TerminalE2E, TheDosColoursAreAskedForExactlyWhereTheTerminalHasTrueColour) {
    struct Case {
        const char* name;
        std::string term;
        std::vector<std::pair<std::string, std::string>> environment;
        std::vector<std::string> sent;
    };
    const std::string yellow = "\x1b[38:2::255:255:85m", blue = "\x1b[48:2::0:0:170m";
    const std::string black = "\x1b[38:2::0:1:0m", brightRed = "\x1b[48:2::255:85:85m";  // black: a step of green
    const Case cases[] = {
        {"a direct-colour type", "xterm-direct", {{"COLORTERM", ""}}, {yellow, blue, black, brightRed}},
        {"true colour announced on xterm-256color", "xterm-256color", {{"COLORTERM", "truecolor"}},
         {yellow, blue, black, brightRed}},
        {"256 colours: the nearest of xterm's table", "xterm-256color", {{"COLORTERM", ""}},
         {"\x1b[38;5;227m", "\x1b[48;5;19m", "\x1b[38;5;16m", "\x1b[48;5;203m"}},
        {"true colour, but the terminal's own palette asked for", "xterm-256color",
         {{"COLORTERM", "truecolor"}, {"FOLDRIX_COLORS", "terminal"}}, {"\x1b[93m", "\x1b[44m", "\x1b[30m", "\x1b[101m"}},
        {"a family without a direct-colour type keeps its own", "screen-256color", {{"COLORTERM", "truecolor"}},
         {"\x1b[38;5;227m", "\x1b[48;5;19m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProgram p({termcheck()}, c.term, c.environment);
        ASSERT_TRUE(p.started());
        ASSERT_NE(p.waitForOutput("Press a key"), std::string::npos) << p.output();
        for (const std::string& sgr : c.sent) EXPECT_NE(p.output().find(sgr), std::string::npos) << testing::PrintToString(sgr);
        p.type("x");
        EXPECT_TRUE(p.waitForEnd().has_value());
    }
}

TEST(TerminalE2E, TheCursorIsAnUnderlineAndTheTerminalsOwnComesBack) {
    const ShapeCase cases[] = {
        {"normal end", "xterm-256color", true, "x", false},
        {"ended by SIGTERM", "xterm-256color", true, "TERM", true},
        {"crash", "xterm-256color", true, "s", std::nullopt},
        {"fatal end through the normal screen", "xterm-256color", true, "f", false},
        {"cursor never shown: no shape asked for or put back", "xterm-256color", false, "x", false},
        {"terminal without Ss", "screen", true, "x", false},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        checkCursorShape(c);
    }
}

TEST(TerminalE2E, LeavingFullScreenPutsTheCursorShapeBackAndComingBackAsksAgain) {
    PtyProgram p({termcheck()}, "xterm-256color");
    ASSERT_TRUE(p.started());
    ASSERT_NE(p.waitForOutput("Press a key"), std::string::npos) << p.output();
    p.type("b");
    const size_t shaped = p.waitForOutput(kUnderlineCursor);
    ASSERT_NE(shaped, std::string::npos) << p.output();
    p.type("r");
    const size_t suspended = p.waitForOutput("Suspended", shaped);
    ASSERT_NE(suspended, std::string::npos) << p.output();
    const size_t putBack = p.output().find(kOwnCursor, shaped);
    EXPECT_LT(putBack, suspended) << p.output();
    p.type("\r");
    EXPECT_NE(p.waitForOutput(kUnderlineCursor, suspended), std::string::npos) << p.output();
    p.type("x");
    const std::optional<int> status = p.waitForEnd();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(p.output().find(kOwnCursor, p.output().rfind(kUnderlineCursor)), std::string::npos) << p.output();
}

TEST(TerminalE2E, EditingAFieldAsksForTheCursorShapeOnce) {
    PtyProgram p({termcheck(), "field"}, "xterm-256color");
    ASSERT_TRUE(p.started());
    ASSERT_NE(p.waitForOutput(kUnderlineCursor), std::string::npos) << p.output();
    p.type("abc\r");  // three frames with the cursor still shown, then it hides
    ASSERT_NE(p.waitForOutput("TEXT ["), std::string::npos) << p.output();
    p.type("x");
    ASSERT_TRUE(p.waitForEnd().has_value());
    size_t asked = 0;
    for (size_t at = p.output().find(kUnderlineCursor); at != std::string::npos;
         at = p.output().find(kUnderlineCursor, at + 1))
        ++asked;
    EXPECT_EQ(asked, 1u) << p.output();
}

// The fields of /proc/<pid>/stat after the program's name: [0] is the state
// (the 3rd field), [1] the parent; empty when there is no such process.
std::vector<std::string> statFields(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = content.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream rest(content.substr(close + 1));
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
}

// CPU time (user + system) of a process in clock ticks.
long cpuTicks(int pid) {
    const std::vector<std::string> fields = statFields(pid);
    if (fields.size() < 13) return -1;
    // utime and stime are the 14th and 15th fields overall.
    return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

TEST(TerminalE2E, AWindowAndAFieldEditOnTheTerminal) {
    TmuxSession s({termcheck(), "field"});
    ASSERT_TRUE(s.started()) << s.error();
    // The window with its title is one frame, the field and its cursor a later
    // one: wait for the last of what is checked.
    ASSERT_TRUE(s.waitUntil(
        [&] {
            return s.textAt(35, 11, 14) == "preset        " && s.cursorVisible() &&
                   s.paneFormat("#{cursor_x},#{cursor_y}") == "40,10";
        },
        kWaitMs))
        << s.screenDump();
    EXPECT_EQ(s.textAt(30, 9, 10), "\u250c\u2500\u2500\u2500\u2524Name\u251c") << s.screenDump();
    EXPECT_EQ(s.cell(30, 9).dosForeground(), 15);
    EXPECT_EQ(s.cell(30, 9).dosBackground(), 4);
    EXPECT_EQ(s.cell(28, 12).dosBackground(), 0);  // shadow
    EXPECT_EQ(s.cell(55, 11).glyph, "\u2502");
    EXPECT_EQ(s.cell(35, 11).dosForeground(), 14);
    EXPECT_EQ(s.cell(48, 11).dosBackground(), 1);

    // The first letter replaces the preset, in upper case; Left and a letter insert.
    s.typeText("x");
    s.sendKeys({"Left"});
    s.typeText("a");
    ASSERT_TRUE(s.waitUntil([&] { return s.textAt(35, 11, 3) == "AX "; }, kWaitMs)) << s.screenDump();
    EXPECT_TRUE(s.waitUntil([&] { return s.paneFormat("#{cursor_x},#{cursor_y}") == "35,10"; }, kWaitMs));

    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("TEXT [AX]", kWaitMs)) << s.screenDump();
    EXPECT_EQ(s.textAt(28, 9, 30), std::string(30, ' ')) << s.screenDump();  // window closed
    EXPECT_EQ(s.cell(28, 12).dosBackground(), 0);
    EXPECT_EQ(s.cell(30, 9).dosBackground(), 0);
    EXPECT_FALSE(s.cursorVisible());
    s.typeText("x");
    EXPECT_EQ(s.waitForExit(kWaitMs), 0);
}

TEST(TerminalE2E, WaitingInAFieldUsesNoMeasurableCpu) {
    TmuxSession s({termcheck(), "field"});
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("Name", kWaitMs)) << s.screenDump();
    const int pid = s.panePid();
    const long before = cpuTicks(pid);
    ASSERT_GE(before, 0);
    constexpr int kSeconds = 3;
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const long used = cpuTicks(pid) - before;
    const double percent = 100.0 * static_cast<double>(used) / (kSeconds * sysconf(_SC_CLK_TCK));
    RecordProperty("idle_cpu_percent", std::to_string(percent));
    std::printf("idle CPU while a field waits for a key: %.2f%% (%ld ticks in %d s)\n", percent, used, kSeconds);
    EXPECT_LT(percent, 3.0);
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("TEXT [preset]", kWaitMs)) << s.screenDump();
    s.typeText("x");
    EXPECT_EQ(s.waitForExit(kWaitMs), 0);
}

// ---- The terminal goes away while the caller ignores SIGHUP ---------------------

bool isRunning(int pid) {
    const std::vector<std::string> fields = statFields(pid);
    return !fields.empty() && fields[0] != "Z";
}

int parentOf(int pid) {
    const std::vector<std::string> fields = statFields(pid);
    return fields.size() < 2 ? -1 : std::atoi(fields[1].c_str());
}

// A running process whose parent is `parent`, or -1.
int childOf(int parent) {
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    int found = -1;
    while (const dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid > 0 && parentOf(pid) == parent && isRunning(pid)) found = pid;
    }
    closedir(proc);
    return found;
}

// Ends the tmux server: every pane's terminal goes away at once.
void killTmuxServer(const std::string& socket) {
    std::string tmux = "tmux", flag = "-S", name = socket, command = "kill-server";
    char* argv[] = {tmux.data(), flag.data(), name.data(), command.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "tmux", nullptr, nullptr, argv, environ) != 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
}


constexpr int kGoneWithinMs = 5000;

struct LostCase {
    const char* name;
    bool inChild;  // a child program (the DOS shell) runs when the terminal goes
};

// foldrix under `trap '' HUP`, its exit status written to STATUS by the wrapper.
void loseTerminalUnder(const LostCase& c) {
    TempDir root;
    TmuxSession s({"/bin/sh", "-c", "trap '' HUP; \"$0\"; echo $? > \"$1\"", buildDir() + "/foldrix",
                   root.path() + "/STATUS"},
                  dosShellOptions(root));
    ASSERT_TRUE(startedOnMainScreen(s));
    const int foldrix = childOf(s.panePid());
    ASSERT_GT(foldrix, 0);
    int child = -1;
    if (c.inChild) {
        ASSERT_TRUE(enterDosShell(s, kWaitMs));
        child = childOf(foldrix);
        ASSERT_GT(child, 0);
    }

    killTmuxServer(s.socket());
    const bool gone = s.waitUntil([&] { return !isRunning(foldrix); }, kGoneWithinMs);
    if (!gone) {
        const long before = cpuTicks(foldrix);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double percent = 100.0 * static_cast<double>(cpuTicks(foldrix) - before) / sysconf(_SC_CLK_TCK);
        kill(foldrix, SIGKILL);
        if (child > 0) kill(child, SIGKILL);
        FAIL() << "foldrix still runs after its terminal went, using " << percent << "% CPU";
    }
    EXPECT_TRUE(s.waitUntil([&] { return !recordedStatus(root).empty(); }, kWaitMs));
    EXPECT_EQ(recordedStatus(root), "129");
    if (child > 0) {
        EXPECT_TRUE(s.waitUntil([&] { return !isRunning(child); }, kGoneWithinMs)) << "the child program outlived it";
        if (isRunning(child)) kill(child, SIGKILL);
    }
}

TEST(TerminalE2E, ATerminalThatGoesAwayEndsFoldrixWith129) {
    const LostCase cases[] = {
        {"at the main menu", false},
        {"while a child program runs", true},
    };
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.name);
        loseTerminalUnder(c);
    }
}

}  // namespace

namespace {

// X10 mouse reports of a click of the first button at a 1-based cell (the
// press, then the release), as a terminal whose terminfo says kmous=\E[M sends them.
std::string pressAt(int column, int row) {
    const std::string cell = {static_cast<char>(32 + column), static_cast<char>(32 + row)};
    return "\x1b[M " + cell + "\x1b[M#" + cell;
}

// The cell (1-based column and row) where an ASCII text first shows, or {0, 0}.
std::pair<int, int> placeOf(TmuxSession& s, const std::string& text) {
    const auto rows = s.cells();
    for (size_t row = 0; row < rows.size(); ++row) {
        std::string line;  // one byte a cell, so positions are columns
        for (const TmuxSession::Cell& cell : rows[row]) line += cell.glyph.size() == 1 ? cell.glyph : "?";
        const size_t at = line.find(text);
        if (at != std::string::npos) return {static_cast<int>(at) + 1, static_cast<int>(row) + 1};
    }
    return {0, 0};
}

}  // namespace

TEST(TerminalE2E, ATerminalThatCannotAddressItsCursorIsRefusedBeforeTheScreenIsTaken) {
    struct Case {
        const char* term;
        const char* message;
    };
    for (const Case c : {Case{"dumb", "cannot move the cursor"}, Case{"no-such-terminal", "Cannot use the terminal type"}}) {
        SCOPED_TRACE(c.term);
        TempDir root;
        root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
        TmuxSession::Options options = foldrixOptions(root);
        options.term = c.term;
        TmuxSession s(recordingStatus(buildDir() + "/foldrix", root), options);
        ASSERT_TRUE(s.started()) << s.error();
        EXPECT_TRUE(s.waitUntil([&] { return !recordedStatus(root).empty(); }, kWaitMs)) << s.screenDump();
        EXPECT_EQ(recordedStatus(root), "2");
        EXPECT_TRUE(s.waitForText(c.message, kWaitMs)) << s.screenDump();
        EXPECT_FALSE(s.alternateScreen());
    }
}

TEST(TerminalE2E, ARefusedTerminalIsLeftWithItsEchoAndLineEditing) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    TmuxSession::Options options = foldrixOptions(root);
    options.term = "dumb";
    const std::string modes = root.path() + "/MODES";
    TmuxSession s({"/bin/sh", "-c", "\"$0\"; stty -a > \"$1.part\"; mv \"$1.part\" \"$1\"; exec sleep 30",
                   buildDir() + "/foldrix", modes},
                  options);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitUntil([&] { return root.exists("MODES"); }, kWaitMs)) << s.screenDump();
    std::string words = " " + root.read("MODES") + " ";
    for (char& c : words)
        if (c == '\n' || c == ';') c = ' ';
    for (const std::string mode : {"echo", "icanon", "icrnl", "onlcr"}) {
        EXPECT_NE(words.find(" " + mode + " "), std::string::npos) << mode << " in" << words;
        EXPECT_EQ(words.find(" -" + mode + " "), std::string::npos) << mode << " in" << words;
    }
}

TEST(TerminalE2E, TheTooSmallNoticeLeavesCleanlyOnQOrCtrlC) {
    struct Case {
        const char* key;
        const char* status;
    };
    for (const Case c : {Case{"q", "0"}, Case{"C-c", "130"}}) {
        SCOPED_TRACE(c.key);
        TempDir root;
        root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
        TmuxSession::Options options = foldrixOptions(root);
        options.columns = 79;
        options.rows = 24;
        TmuxSession s(recordingStatus(buildDir() + "/foldrix", root), options);
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_TRUE(s.waitForText("or press q to leave.", kWaitMs)) << s.screenDump();
        s.sendKeys({"x", c.key});
        EXPECT_TRUE(s.waitUntil([&] { return !recordedStatus(root).empty(); }, kWaitMs)) << s.screenDump();
        EXPECT_EQ(recordedStatus(root), c.status);
        EXPECT_FALSE(s.alternateScreen());
    }
}

TEST(TerminalE2E, MouseClicksOpenAMenuAndChooseAnItem) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    TmuxSession s({buildDir() + "/foldrix"}, foldrixOptions(root));
    ASSERT_TRUE(startedOnMainScreen(s));
    s.typeText(pressAt(30, 3));  // the Zip button
    ASSERT_TRUE(s.waitForText("Browse", kWaitMs)) << s.screenDump();
    const auto [column, row] = placeOf(s, "Browse");
    ASSERT_GT(row, 3);
    s.typeText(pressAt(column + 1, row));
    EXPECT_TRUE(s.waitForText("Browsing files", kWaitMs)) << s.screenDump();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    // A click outside an open list closes it, as Esc does.
    s.typeText(pressAt(50, 3));  // Unzip
    ASSERT_TRUE(s.waitForText("View", kWaitMs)) << s.screenDump();
    s.typeText(pressAt(10, 20));
    EXPECT_TRUE(s.waitForTextGone("View", kWaitMs)) << s.screenDump();
}
