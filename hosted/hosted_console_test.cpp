#include "hosted/hosted_console.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "console/console.h"
#include "console/headless.h"
#include "hosted/hosted_emulator.h"
#include "tests/support/test_support.h"

namespace {

int runShell(const std::string& script, const std::string& workDir = "") {
    return runHosted(HostedChild{{"/bin/sh", "-c", script}, workDir});
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// True when the process has ended (gone, or a zombie nobody reaped yet).
bool processGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t name = text.rfind(')');
    return name != std::string::npos && text.compare(name + 1, 3, " Z ") == 0;
}

bool goneWithin(pid_t pid, int ms) {
    for (int waited = 0; waited < ms && !processGone(pid); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return processGone(pid);
}

pid_t pidIn(const std::string& path) {
    std::ifstream file(path);
    int pid = -1;
    file >> pid;
    return static_cast<pid_t>(pid);
}

// A process a test started, ended when the test is over whatever happened.
struct Leftover {
    pid_t pid;
    ~Leftover() {
        if (pid > 0) kill(pid, SIGKILL);
    }
};

std::chrono::steady_clock::duration timed(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::steady_clock::now() - start;
}

// Waits (at most a few seconds) until the child has made `path`: a child that
// switches its terminal mode first must not get keys before it has done so.
void waitForFile(const std::string& path) {
    for (int i = 0; i < 500 && access(path.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(HostedConsole, ColouredOutputLandsInCellsWithDosColours) {
    struct Case {
        const char* sgr;
        uint8_t attr;
    };
    const Case cases[] = {
        {"0", attrOf(7, 0)},           // the terminal's default colours
        {"31", attrOf(4, 0)},          // ANSI red is DOS 4
        {"1;34", attrOf(9, 0)},        // bold makes it bright
        {"42", attrOf(7, 2)},
        {"93;44", attrOf(14, 1)},
        {"7", attrOf(0, 7)},           // reverse video
        {"38;2;255;255;0", attrOf(14, 0)},  // true colour: nearest of the 16
        {"5;36", attrOf(3, 0) | 0x80},
    };
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    std::string script = "printf '";
    for (const Case& c : cases) script += std::string("\\033[") + c.sgr + "mXY\\033[0m\\r\\n";
    script += "'";
    ASSERT_EQ(runShell(script), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(screenText(1, row, 3), "XY ") << cases[i].sgr;
        EXPECT_EQ(attrAt(1, row), cases[i].attr) << cases[i].sgr;
        EXPECT_EQ(attrAt(2, row), cases[i].attr) << cases[i].sgr;
    }
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), static_cast<int>(std::size(cases)) + 1);
}

TEST(HostedConsole, PlainOutputTakesTheColoursTheScreenWasFilledWith) {
    // As on DOS, a program that sets no colours writes in those of the screen
    // it was given: yellow on black when the caller filled it so. A screen
    // whose text would not show gives light grey on black.
    struct Case {
        uint8_t screen, plain;  // the screen given, what plain text is written in
    };
    const Case cases[] = {{attrOf(15, 0), attrOf(15, 0)}, {attrOf(14, 0), attrOf(14, 0)},
                          {attrOf(14, 1), attrOf(14, 1)}, {attrOf(0, 0), attrOf(7, 0)},
                          {attrOf(1, 1), attrOf(7, 0)}};
    for (const auto [screen, plain] : cases) {
        HeadlessConsole console;
        fillScreen(' ', screen & 15, screen >> 4);
        moveCursor(1, 24);
        ASSERT_EQ(runShell("printf 'plain\\n\\033[31mred\\033[0m back\\n\\033[7mrev\\033[0m\\n'"), 0);
        EXPECT_EQ(screenText(1, 22, 5), "plain");
        for (int column : {1, 5}) EXPECT_EQ(attrAt(column, 22), plain) << int(screen);
        EXPECT_EQ(attrAt(1, 23), attrOf(4, plain >> 4)) << int(screen);  // a colour set by the child
        EXPECT_EQ(attrAt(5, 23), plain) << int(screen);                   // and reset again
        EXPECT_EQ(attrAt(1, 24), attrOf(plain >> 4, plain & 15)) << int(screen);
        EXPECT_EQ(attrAt(40, 25), plain) << int(screen);  // the line scrolled in
    }
}

TEST(HostedConsole, UnicodeComesBackAsCodePage437) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(5, 3);
    ASSERT_EQ(runShell("printf '\\342\\225\\224\\342\\225\\220\\303\\251\\342\\202\\254|'"), 0);  // ╔═é€|
    EXPECT_EQ(charAt(5, 3), 201);
    EXPECT_EQ(charAt(6, 3), 205);
    EXPECT_EQ(charAt(7, 3), 130);
    EXPECT_EQ(charAt(8, 3), '?');  // no such glyph in the code page
    EXPECT_EQ(charAt(9, 3), '|');
}

TEST(HostedConsole, ChildStartsOnTheScreenAsItStandsAndScrollsIt) {
    for (bool bright : {false, true}) {
        HeadlessConsole console;
        if (bright) setBrightBackgrounds(); else setBlinking();
        fillScreen(' ', 15, 0);
        // Every character and every attribute, on rows 2 to 5.
        for (int i = 0; i < 256; ++i) screenCell(i % 80 + 1, i / 80 + 2) = Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
        putText(1, 24, 14, 4, "last row but one");
        moveCursor(10, 25);
        ASSERT_EQ(runShell("printf 'end\\n'"), 0);
        for (int i = 1; i < 256; ++i) {  // character 0 shows as a blank and may come back as one
            const int column = i % 80 + 1, row = i / 80 + 1;
            EXPECT_EQ(charAt(column, row), i) << "bright " << bright << " cell " << i;
            EXPECT_EQ(attrAt(column, row), i) << "bright " << bright << " cell " << i;
        }
        EXPECT_EQ(screenText(1, 23, 16), "last row but one");
        EXPECT_EQ(attrAt(1, 23), attrOf(14, 4));
        EXPECT_EQ(screenText(10, 24, 3), "end");
        EXPECT_EQ(screenText(1, 24, 9), std::string(9, ' '));
        EXPECT_EQ(cursorRow(), 25);
    }
}

TEST(HostedConsole, ScrollRegionsInsertedCharactersAndTheAlternateScreen) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    for (int row = 1; row <= 25; ++row) putTextFormatted(1, row, 7, 0, "row%02d", row);
    moveCursor(1, 1);
    // Rows 5-10 scroll inside their region; "ab" gets "XY" inserted before it;
    // a full-screen program's screen goes away when it leaves.
    ASSERT_EQ(runShell("printf '\\033[5;10r\\033[10;1H\\n\\033[r\\033[20;1Hab\\033[1G\\033[2@XY"
                       "\\033[?1049h\\033[2J\\033[3;3Hgone\\033[?1049l'"),
              0);
    EXPECT_EQ(screenText(1, 4, 5), "row04");
    EXPECT_EQ(screenText(1, 5, 5), "row06");
    EXPECT_EQ(screenText(1, 9, 5), "row10");
    EXPECT_EQ(screenText(1, 10, 5), "     ");
    EXPECT_EQ(screenText(1, 11, 5), "row11");
    EXPECT_EQ(screenText(1, 20, 7), "XYabw20");
    EXPECT_EQ(screenText(1, 3, 7), "row03  ");
}

TEST(HostedConsole, CellsTheChildLeavesAloneKeepTheirBytes) {
    HeadlessConsole console;
    putText(1, 1, 14, 1, "KEEP");  // the rest of the grid holds zero bytes
    moveCursor(1, 3);
    ASSERT_EQ(runShell("printf 'x'"), 0);
    EXPECT_EQ(screenText(1, 1, 4), "KEEP");
    EXPECT_EQ(attrAt(4, 1), attrOf(14, 1));
    EXPECT_EQ(charAt(1, 3), 'x');
    EXPECT_EQ(charAt(30, 10), 0);
}

TEST(HostedConsole, ExitCodes) {
    HeadlessConsole console;
    TempDir dir;
    const std::string notExecutable = dir.write("plain.txt", "text");
    struct Case {
        std::vector<std::string> argv;
        std::string workDir;
        int expected;
    };
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 7"}, "", 7},
        {{"/bin/sh", "-c", "kill -TERM $$"}, "", 128 + 15},
        {{dir.path() + "/missing"}, "", -1},
        {{notExecutable}, "", -1},
        {{"/bin/sh", "-c", "exit 0"}, dir.path() + "/no-such-folder", -1},
        {{}, "", -1},
    };
    for (const Case& c : cases) {
        fillScreen(' ', 7, 0);
        EXPECT_EQ(runHosted(HostedChild{c.argv, c.workDir}), c.expected) << (c.argv.empty() ? "" : c.argv.back());
    }
    EXPECT_EQ(screenRow(1), std::string(80, ' '));
}

TEST(HostedConsole, ChildGetsFolderTerminalAndOurEnvironment) {
    HeadlessConsole console;
    TempDir dir;
    setenv("FOLDRIX_HOSTED_PROBE", "passed on", 1);
    setenv("TERM", "something-else", 1);
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runShell("pwd; echo \"$TERM $LINES $COLUMNS\"; stty size; echo \"$FOLDRIX_HOSTED_PROBE\"", dir.path()), 0);
    unsetenv("FOLDRIX_HOSTED_PROBE");
    EXPECT_EQ(trimmed(screenRow(1)), dir.path());
    EXPECT_EQ(trimmed(screenRow(2)), "xterm 25 80");
    EXPECT_EQ(trimmed(screenRow(3)), "25 80");
    EXPECT_EQ(trimmed(screenRow(4)), "passed on");
}

TEST(HostedConsole, TypedLineReachesTheChild) {
    HeadlessConsole console;
    console.type("hello wxx").key(key::Backspace).key(key::Backspace).type("orld").key(key::Enter);
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runShell("IFS= read -r line; printf '[%s]' \"$line\""), 0);
    EXPECT_EQ(trimmed(screenRow(1)), "hello world");  // the terminal's echo
    EXPECT_EQ(trimmed(screenRow(2)), "[hello world]");
}

TEST(HostedConsole, KeysArriveAsATerminalSendsThem) {
    struct Case {
        std::vector<int> keys;  // negative: extended key -scan
        const char* bytes;
    };
    const Case cases[] = {
        {{-key::Up, -key::Down, -key::Right, -key::Left}, "1b 5b 41 1b 5b 42 1b 5b 43 1b 5b 44"},
        {{-key::Home, -key::End, -key::Del}, "1b 5b 48 1b 5b 46 1b 5b 33 7e"},
        {{-key::PgUp, -key::PgDn, -key::Ins}, "1b 5b 35 7e 1b 5b 36 7e 1b 5b 32 7e"},
        {{-key::F1, -(key::F1 + 4), -key::F10}, "1b 4f 50 1b 5b 31 35 7e 1b 5b 32 31 7e"},
        {{key::Enter, key::Backspace, key::Esc, key::Tab}, "0d 7f 1b 09"},
        {{3, 1, 'a'}, "03 01 61"},  // Ctrl-C, Ctrl-A: the bytes they are
        {{130}, "c3 a9"},           // code page 437 e-acute, sent as UTF-8
        {{29, 29}, "1d 1d"},        // Ctrl-] twice is no escape yet
    };
    TempDir dir;
    for (const Case& c : cases) {
        HeadlessConsole console;
        const std::string ready = dir.path() + "/ready";
        unlink(ready.c_str());
        console.then([&] { waitForFile(ready); });
        for (int k : c.keys) {
            if (k < 0) console.extended(-k); else console.key(k);
        }
        const size_t count = (std::string(c.bytes).size() + 1) / 3;
        fillScreen(' ', 7, 0);
        moveCursor(1, 1);
        ASSERT_EQ(runShell("stty raw -echo; touch '" + ready + "'; head -c " + std::to_string(count) + " | od -An -tx1"), 0);
        EXPECT_EQ(trimmed(screenRow(1)).substr(trimmed(screenRow(1)).find_first_not_of(' ')), c.bytes);
    }
}

TEST(HostedConsole, CtrlCInterruptsTheChildNotUs) {
    HeadlessConsole console;
    TempDir dir;
    const std::string ready = dir.path() + "/ready";
    console.then([&] { waitForFile(ready); }).key(3);
    // What we ignore, the child must not inherit.
    void (*previous)(int) = signal(SIGINT, SIG_IGN);
    EXPECT_EQ(runShell("touch '" + ready + "'; exec cat"), 128 + 2);
    signal(SIGINT, previous);
}

TEST(HostedConsole, RedirectedInputAndOutput) {
    // Also with our own standard input closed, as a program started without
    // one has it: the terminal and the files then get the low descriptors.
    for (bool closedStdin : {false, true}) {
        HeadlessConsole console;
        TempDir dir;
        dir.write("in.txt", "from the file\n");
        const int savedStdin = dup(0);
        if (closedStdin) close(0);
        const int in = open((dir.path() + "/in.txt").c_str(), O_RDONLY | O_CLOEXEC);
        const int out = open((dir.path() + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        fillScreen(' ', 7, 0);
        moveCursor(1, 1);
        HostedChild child{{"/bin/sh", "-c", "read line; echo \"got $line\"; echo 'on the screen' >&2"}, ""};
        child.stdinFd = in;
        child.stdoutFd = out;
        EXPECT_EQ(runHosted(child), 0) << closedStdin;
        close(in);
        close(out);
        dup2(savedStdin, 0);
        close(savedStdin);
        EXPECT_EQ(dir.read("out.txt"), "got from the file\n") << closedStdin;
        EXPECT_EQ(trimmed(screenRow(1)), "on the screen") << closedStdin;
    }
}

TEST(HostedConsole, FloodingChildEndsWithItsLastLinesOnScreen) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runShell("seq 1 100000; printf 'tail'"), 0);
    EXPECT_EQ(trimmed(screenRow(1)), "99977");
    EXPECT_EQ(trimmed(screenRow(24)), "100000");
    EXPECT_EQ(trimmed(screenRow(25)), "tail");
}

TEST(HostedConsole, BackgroundProcessHoldingTheTerminalDoesNotKeepUsWaiting) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runShell("sleep 20 & echo started"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(trimmed(screenRow(1)), "started");
}

TEST(HostedConsole, WhenTheChildEndsItsTerminalSessionIsHungUp) {
    // With job control (as in an interactive shell) a background job has a
    // process group of its own, which the kernel does not hang up when the
    // shell leaves; a job writing on and on must not keep us either.
    struct Case {
        const char* job;
        bool jobControl;
    };
    const Case cases[] = {
        {"sleep 77", true},
        {"sleep 77", false},
        {"(i=0; while [ $i -lt 400 ]; do echo x; sleep 0.02; i=$((i+1)); done)", true},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        TempDir dir;
        fillScreen(' ', 7, 0);
        moveCursor(1, 1);
        const std::string jobFile = dir.path() + "/job";
        const std::string script = std::string(c.jobControl ? "set -m; " : "") + c.job + " & echo $! > '" + jobFile +
                                   "'; echo started; exit 3";
        int code = -1;
        const auto took = timed([&] { code = runShell(script); });
        const Leftover job{pidIn(jobFile)};
        EXPECT_EQ(code, 3) << c.job;
        EXPECT_LT(took, std::chrono::seconds(3)) << c.job;
        EXPECT_TRUE(goneWithin(job.pid, 2000)) << c.job << " survived";
        // The job may have written before the shell did.
        bool shown = false;
        for (int row = 1; row <= kScreenRows; ++row) shown = shown || trimmed(screenRow(row)) == "started";
        EXPECT_TRUE(shown) << c.job;
    }
}

TEST(HostedConsole, CtrlBracketThreeTimesKillsAChildThatIgnoresEverySignal) {
    HeadlessConsole console;
    TempDir dir;
    const std::string ready = dir.path() + "/ready", jobFile = dir.path() + "/job";
    console.then([&] { waitForFile(ready); }).key(29).key(29).key(29);
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    int code = -1;
    const auto took = timed([&] {
        code = runShell("trap '' HUP INT QUIT TERM TSTP TTIN TTOU; sleep 60 & echo $! > '" + jobFile + "'; touch '" +
                        ready + "'; while :; do sleep 1; done");
    });
    const Leftover job{pidIn(jobFile)};
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_TRUE(goneWithin(job.pid, 2000)) << "the child's background job survived";
}

TEST(HostedConsole, LosingOurTerminalTakesTheChildAlong) {
    HeadlessConsole console;
    TempDir dir;
    const std::string ready = dir.path() + "/ready", jobFile = dir.path() + "/job";
    // The terminal backend runs the handler when it finds its terminal gone.
    console.then([&] {
        waitForFile(ready);
        runTerminalLostHandler();
    });
    int code = -1;
    const auto took = timed([&] {
        code = runShell("trap '' HUP; sleep 60 & echo $! > '" + jobFile + "'; touch '" + ready +
                        "'; while :; do sleep 1; done");
    });
    const Leftover job{pidIn(jobFile)};
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_TRUE(goneWithin(job.pid, 2000));
}

// A backend whose keyboard has hung up (a pipe with no writer left) and that
// carries on regardless, counting how often it is asked for keys.
class HungUpKeyboard : public ConsoleBackend {
public:
    HungUpKeyboard() {
        if (pipe(fds_) == 0) close(fds_[1]);
        setConsoleBackend(this);
    }
    ~HungUpKeyboard() override { close(fds_[0]); }
    void present() override {}
    void pollInput(int) override { ++polls; }
    uint64_t nowMs() override { return 0; }
    void sleepMs(int) override {}
    void bell() override {}
    int inputFd() override { return fds_[0]; }
    int polls = 0;

private:
    int fds_[2] = {-1, -1};
};

TEST(HostedConsole, AHungUpKeyboardIsHandedToTheBackendOnceNotPolledInALoop) {
    HeadlessConsole console;
    int code = -1;
    int polls = 0;
    {
        HungUpKeyboard keyboard;
        code = runShell("sleep 0.3; exit 4");
        polls = keyboard.polls;
        setConsoleBackend(&console);
    }
    EXPECT_EQ(code, 4);
    EXPECT_GE(polls, 1);
    EXPECT_LE(polls, 3);
}

TEST(HostedConsole, TheOuterTerminalsVariablesStayOutside) {
    HeadlessConsole console;
    const char* const outer[] = {"TMUX", "TMUX_PANE", "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "COLORTERM", "TERMCAP"};
    for (const char* name : outer) setenv(name, "outer", 1);
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runShell("env | grep 'outer$' | cut -d= -f1 | tr '\\n' ' '; echo end"), 0);
    for (const char* name : outer) unsetenv(name);
    EXPECT_EQ(trimmed(screenRow(1)), "end");
}

TEST(HostedConsole, CursorFollowsTheChildThenShowsAsBefore) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    hideCursor();
    moveCursor(1, 1);
    ASSERT_EQ(runShell("printf '\\033[12;40Habc'"), 0);
    EXPECT_EQ(cursorColumn(), 43);
    EXPECT_EQ(cursorRow(), 12);
    EXPECT_FALSE(cursorShown());
}

TEST(HostedConsole, HostileSequencesAreDrawnAroundNotObeyed) {
    // Sequences that overrun libvterm's parameter slots, reach its broken
    // status answer or loop in it for ever, written whole and in two writes that arrive as two
    // reads (printf formats); what follows them is drawn as usual.
    struct Case {
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"\\033[;;;;:::::;;:::::3J", ""},
        {"\\033[;;;;:::::;;::", ":::3J"},
        {"\\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;305419896m", ""},
        {"\\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;3054", "19896m"},
        {"\\033P$qp\\033\\\\", ""},
        {"\\033P$q", "p\\033\\\\"},
        {"\\033]0;ti", "tle\\033\\\\"},
        {"\\033]0;title\\033", "\\\\"},
        {"\\033[5b", ""},  // repeat the last character: none yet
        {"\\033[", "5b"},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        fillScreen(' ', 7, 0);
        moveCursor(1, 1);
        const std::string script =
            std::string("printf '") + c.first + "'; sleep 0.05; printf '" + c.second + "done\\033[0;1;31mred'";
        ASSERT_EQ(runShell(script), 0) << c.first << c.second;
        EXPECT_EQ(screenText(1, 1, 8), "donered ") << c.first << c.second;
        EXPECT_EQ(attrAt(5, 1), attrOf(12, 0)) << c.first << c.second;
    }
}

TEST(HostedEmulator, GlyphsLibvtermPutsOffTheScreenAreLeftOut) {
    // A C1 control written as UTF-8 has libvterm put a glyph at column -1.
    const std::string pieces[][2] = {{"\xc2\x94", ""}, {"\xc2", "\x94"}, {"ab\r\n\xc2\x94", "\x1b[25;80H\xc2\x9b"}};
    for (const auto& piece : pieces) {
        HeadlessConsole console;
        fillScreen(' ', 7, 0);
        moveCursor(1, 1);
        HostedEmulator emulator;
        emulator.loadGrid();
        for (const std::string& bytes : piece) emulator.feed(bytes.data(), bytes.size());
        emulator.render();
        EXPECT_GE(cursorColumn(), 1);
        EXPECT_LE(cursorColumn(), kScreenCols);
        EXPECT_GE(cursorRow(), 1);
        EXPECT_LE(cursorRow(), kScreenRows);
    }
}

TEST(HostedConsole, RequestsAreAnsweredAsTheReferenceTerminalAnswersThem) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runShell("stty raw -echo; printf '\\033[>c\\033[18t'; head -c 20 | tr '\\033' E"), 0);
    EXPECT_EQ(trimmed(screenRow(1)), "E[>84;0;0cE[8;25;80t");
}

TEST(HostedConsole, ABellRingsTheOuterTerminalAndAC1ControlMovesNothing) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runShell("printf 'ab\\007c\\302\\212d'"), 0);
    EXPECT_EQ(trimmed(screenRow(1)), "abcd");
    EXPECT_EQ(console.bells(), 1u);
}

// What the child wrote at (column, row), as the rich cell keeps it.
const RichCell& richAt(int column, int row) { return richCells()[(row - 1) * kScreenCols + column - 1]; }

TEST(HostedConsole, RichCellsKeepTheChildsCharactersColoursAndStyle) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runShell("printf '\\033[1;4;3mB\\033[0m\\346\\227\\245e\\314\\201"
                       "\\033[38;5;196mR\\033[48;2;1;2;3mT\\033[0;7;31mV\\033[0;5;101mK\\033[0m\\342\\227\\206'"),
              0);
    struct Case {
        int column;
        std::u32string text;
        uint32_t foreground, background;
        uint8_t style;
        Cell shown;
    };
    const Case cases[] = {
        {1, U"B", 7, 0, rich::Bold | rich::Underline | rich::Italic, {'B', 0x0F}},
        {2, U"\u65e5", 7, 0, rich::WideLeft, {'?', 0x07}},
        {3, U" ", 7, 0, rich::WideRight, {' ', 0x07}},
        {4, U"e\u0301", 7, 0, 0, {'e', 0x07}},
        {5, U"R", 196, 0, 0, {'R', 0x04}},  // the nearest of the 16: red
        {6, U"T", 196, kRgbColour | 0x010203, 0, {'T', 0x04}},
        {7, U"V", 0, 1, rich::Reverse, {'V', 0x40}},       // reverse: the colours swapped
        {8, U"K", 7, 9, rich::Blink, {'K', 0xC7}},         // a bright background, blinking text
        {9, U"\u25c6", 7, 0, 0, {'\x04', 0x07}},            // the diamond: code page 437's
    };
    for (const Case& c : cases) {
        const RichCell& cell = richAt(c.column, 1);
        EXPECT_EQ(std::u32string(cell.text, std::find(cell.text, cell.text + kRichChars, U'\0')), c.text) << c.column;
        EXPECT_EQ(cell.foreground, c.foreground) << c.column;
        EXPECT_EQ(cell.background, c.background) << c.column;
        EXPECT_EQ(cell.style, c.style) << c.column;
        EXPECT_EQ(charAt(c.column, 1), c.shown.ch) << c.column;
        EXPECT_EQ(attrAt(c.column, 1), c.shown.attr) << c.column;
        EXPECT_TRUE(richCellShows(c.column - 1)) << c.column;
    }
    // Drawn over by the program (a window), a cell is the program's again;
    // put back as it was (the window closed), it is the child's.
    const Cell saved = screenCell(1, 1);
    putText(1, 1, 14, 1, "x");
    EXPECT_FALSE(richCellShows(0));
    EXPECT_TRUE(richCellShows(1));
    screenCell(1, 1) = saved;
    EXPECT_TRUE(richCellShows(0));
    // A cleared screen is the program's.
    clearScreen();
    EXPECT_FALSE(richCellShows(1));
}

TEST(HostedConsole, ACharacterTheChildWritesInTwoPiecesIsDrawnWhole) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    // The pause makes two reads of the pseudo-terminal, cut inside the first character.
    ASSERT_EQ(runShell("printf 'ab\\346'; sleep 0.3; printf '\\227\\245\\346\\234\\254c'"), 0);
    EXPECT_EQ(richAt(3, 1).text[0], U'\u65e5');
    EXPECT_EQ(richAt(5, 1).text[0], U'\u672c');
    EXPECT_EQ(charAt(7, 1), 'c');
}

TEST(HostedConsole, RestoringTheCursorRestoresItsCharacterSets) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runShell("printf '\\033(0\\0337\\033(Bq\\0338q'"), 0);
    // The ASCII q at column 1 is written over after DECRC, in line drawing again.
    EXPECT_EQ(richAt(1, 1).text[0], U'\u2500');
    EXPECT_EQ(charAt(1, 1), 0xC4);
    EXPECT_EQ(charAt(2, 1), ' ');
}

TEST(HostedConsole, PrintingGoesOnBelowWhatChildrenPrinted) {
    HeadlessConsole console;
    fillScreen(' ', 15, 0);
    moveCursor(1, 24);
    ASSERT_EQ(runShell("printf 'child line\\n'"), 0);
    printOnConsole("Type EXIT To Return to Foldrix\n\x82!");
    EXPECT_EQ(screenText(1, 23, 10), "child line");
    EXPECT_EQ(screenText(1, 24, 30), "Type EXIT To Return to Foldrix");
    EXPECT_EQ(charAt(1, 25), 0x82);
    EXPECT_EQ(charAt(2, 25), '!');
    EXPECT_EQ(cursorColumn(), 3);
    EXPECT_EQ(cursorRow(), 25);
}

}  // namespace
