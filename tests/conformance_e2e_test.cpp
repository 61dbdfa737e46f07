// The hosted console against a reference terminal: the same program, the same
// keys, once in a plain 80x25 tmux pane and once inside foldrix's File > DOS
// (itself in tmux), and what the program received must be the same.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/foldrix_e2e.h"

namespace {

// A key as tmux sends it: by name, or literal text (a paste, a raw report).
struct Key {
    std::string name;
    bool literal = false;
};

std::vector<Key> named(const std::vector<std::string>& names) {
    std::vector<Key> keys;
    for (const std::string& name : names) keys.push_back({name});
    return keys;
}

// Every key a user types into a child: plain and modified special keys,
// control keys, Alt with the characters that start sequences, the keypad.
const std::vector<Key> kEveryKey = named({
    "Up", "Down", "Left", "Right", "Home", "End", "PPage", "NPage", "IC", "DC",
    "F1", "F2", "F5", "F10", "F11", "F12",
    "C-Left", "C-Right", "C-Up", "S-Left", "S-Right", "S-Up", "M-Down", "M-Left", "C-S-Right",
    "C-Home", "C-End", "C-PPage", "C-NPage", "C-DC", "C-IC", "S-Home",
    "S-F1", "S-F5", "C-F5", "S-F10", "C-F12", "M-F3",
    "C-h", "C-j", "C-m", "C-Space", "C-@", "C-a", "C-c", "C-z", "C-\\",
    "M-[", "M-O", "M-a", "M-x", "BSpace", "M-BSpace", "Tab", "BTab", "Enter", "Escape",
    "KP0", "KP5", "KP9", "KP/", "KP*", "KP-", "KP+", "KPEnter", "KP.",
});

const std::string kPaste = "h\xc3\xa9llo w\xc3\xb6rld \xe2\x82\xac" "uro \xe6\x97\xa5\xe6\x9c\xac \xc5\x81\xc3\xb3\xc5\xba";

std::string fileText(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

std::string hex(const std::string& bytes) {
    std::string text;
    char digits[4];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x ", c);
        text += digits;
    }
    return text;
}

void send(TmuxSession& s, const Key& key) {
    if (key.literal) s.typeText(key.name);
    else s.sendKeys({key.name});
}

// What the probe logging to `log` received for each key, sent one at a time.
// A key that brings nothing is given a second to arrive.
std::vector<std::string> bytesPerKey(TmuxSession& s, const std::string& log, const std::vector<Key>& keys) {
    std::vector<std::string> received;
    size_t seen = fileText(log).size();
    for (const Key& key : keys) {
        send(s, key);
        s.waitUntil([&] { return fileText(log).size() > seen; }, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the rest of a sequence
        const std::string all = fileText(log);
        received.push_back(all.substr(seen));
        seen = all.size();
    }
    return received;
}

std::vector<std::string> probeCommand(const std::string& log, const std::vector<std::string>& modes) {
    std::vector<std::string> argv = {buildDir() + "/keyprobe", log};
    argv.insert(argv.end(), modes.begin(), modes.end());
    return argv;
}

std::string shellLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& word : argv) line += (line.empty() ? "" : " ") + word;
    return line;
}

// The probe in a plain 80x25 pane: the reference.
std::vector<std::string> inPlainPane(const std::vector<std::string>& modes, const std::vector<Key>& keys) {
    TempDir root;
    const std::string log = root.path() + "/received";
    TmuxSession s(probeCommand(log, modes));
    EXPECT_TRUE(s.started()) << s.error();
    EXPECT_TRUE(s.waitForText("probe ready")) << s.screenDump();
    return bytesPerKey(s, log, keys);
}

// A foldrix session in File > DOS, where the probe is started.
class ProbeInFoldrix {
public:
    explicit ProbeInFoldrix(const std::vector<std::string>& modes)
        : log_(root_.path() + "/received"), s_({buildDir() + "/foldrix"}, dosShellOptions(root_)) {
        EXPECT_TRUE(startedOnMainScreen(s_));
        EXPECT_TRUE(enterDosShell(s_));
        s_.typeText(shellLine(probeCommand(log_, modes)));
        s_.sendKeys({"Enter"});
        EXPECT_TRUE(s_.waitForText("probe ready")) << s_.screenDump();
    }
    std::vector<std::string> bytesFor(const std::vector<Key>& keys) { return bytesPerKey(s_, log_, keys); }

private:
    TempDir root_;
    std::string log_;
    TmuxSession s_;
};

void expectSameBytes(const std::vector<Key>& keys, const std::vector<std::string>& reference,
                     const std::vector<std::string>& hosted) {
    ASSERT_EQ(reference.size(), keys.size());
    ASSERT_EQ(hosted.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_FALSE(reference[i].empty()) << keys[i].name << ": the reference received nothing";
        EXPECT_EQ(hex(hosted[i]), hex(reference[i])) << "key " << keys[i].name;
    }
}

TEST(KeyProbe, EveryKeyArrivesAsInAPlainTerminal) {
    struct Mode {
        const char* name;
        std::vector<std::string> modes;
    };
    const Mode modes[] = {{"normal cursor keys and keypad", {}}, {"application cursor keys and keypad", {"app"}}};
    std::vector<Key> keys = kEveryKey;
    keys.push_back({kPaste, true});
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        const std::vector<std::string> reference = inPlainPane(mode.modes, keys);
        ProbeInFoldrix hosted(mode.modes);
        expectSameBytes(keys, reference, hosted.bytesFor(keys));
    }
}

// A click as the outer terminal reports it (X10 encoding, which is what
// terminfo says tmux sends), at a 1-based cell; the "File" button of the
// hidden main menu sits at column 7 to 10 of row 3.
std::string x10Click(int column, int row) {
    return std::string("\x1b[M ") + static_cast<char>(32 + column) + static_cast<char>(32 + row);
}

TEST(KeyProbe, ClicksReachOnlyAChildThatAskedForThem) {
    const std::string click = x10Click(8, 3);
    {
        SCOPED_TRACE("no mouse reporting: the click is nobody's, not a key of the hidden menu");
        ProbeInFoldrix hosted({});
        const std::vector<std::string> got = hosted.bytesFor({{click, true}, {"z", true}});
        EXPECT_EQ(hex(got[0] + got[1]), hex("z"));
    }
    {
        SCOPED_TRACE("the child asked for reports: it gets the click as reported");
        ProbeInFoldrix hosted({"mouse"});
        const std::vector<std::string> got = hosted.bytesFor({{click, true}});
        EXPECT_EQ(hex(got[0]), hex(click));
    }
    {
        SCOPED_TRACE("SGR reports, also on a press and a release");
        const std::string press = "\x1b[<0;8;3M", release = "\x1b[<0;8;3m";
        ProbeInFoldrix hosted({"mouse", "sgr"});
        const std::vector<std::string> got = hosted.bytesFor({{press, true}, {release, true}});
        EXPECT_EQ(hex(got[0] + got[1]), hex(press + release));
    }
}

// ---- screens ----------------------------------------------------------------------

// How a cell looks, whoever drew it: the default colours are white on black
// (those of the screen File > DOS gives the shell), reverse video is the
// colours swapped.
constexpr int kDefaultForeground = 15, kDefaultBackground = 0;
struct Look {
    std::string glyph;
    int foreground, background;
    bool bold, underline, italic, blink;
    bool operator==(const Look& o) const {
        return glyph == o.glyph && foreground == o.foreground && background == o.background && bold == o.bold &&
               underline == o.underline && italic == o.italic && blink == o.blink;
    }
};

Look lookOf(const TmuxSession::Cell& cell) {
    Look look{cell.glyph, cell.foreground < 0 ? kDefaultForeground : cell.foreground,
              cell.background < 0 ? kDefaultBackground : cell.background,
              cell.bold, cell.underline, cell.italic, cell.blink};
    if (cell.reverse) std::swap(look.foreground, look.background);
    return look;
}

std::string describe(const Look& look) {
    return "'" + look.glyph + "' " + std::to_string(look.foreground) + "/" + std::to_string(look.background) +
           (look.bold ? " bold" : "") + (look.underline ? " underline" : "") + (look.italic ? " italic" : "") +
           (look.blink ? " blink" : "");
}

struct Screen {
    std::vector<std::vector<Look>> cells;
    std::string cursor;  // column,row (0-based) or "hidden"
};

Screen screenOf(TmuxSession& s) {
    Screen screen;
    for (const auto& row : s.cells()) {
        std::vector<Look> looks;
        for (const TmuxSession::Cell& cell : row) looks.push_back(lookOf(cell));
        screen.cells.push_back(looks);
    }
    // A hidden cursor has no place the user sees.
    screen.cursor = s.paneFormat("#{?cursor_flag,#{cursor_x}#,#{cursor_y},hidden}");
    return screen;
}

// The differences, at most a few, as "column,row: hosted / reference".
std::string differences(const Screen& hosted, const Screen& reference) {
    std::string text;
    int shown = 0;
    if (hosted.cursor != reference.cursor) text += "cursor " + hosted.cursor + " / " + reference.cursor + "\n";
    const size_t rows = std::max(hosted.cells.size(), reference.cells.size());
    for (size_t row = 0; row < rows; ++row) {
        const std::vector<Look> none;
        const std::vector<Look>& a = row < hosted.cells.size() ? hosted.cells[row] : none;
        const std::vector<Look>& b = row < reference.cells.size() ? reference.cells[row] : none;
        for (size_t col = 0; col < std::max(a.size(), b.size()) && shown < 12; ++col) {
            const Look blank{" ", kDefaultForeground, kDefaultBackground, false, false, false, false};
            const Look& x = col < a.size() ? a[col] : blank;
            const Look& y = col < b.size() ? b[col] : blank;
            if (x == y) continue;
            text += std::to_string(col + 1) + "," + std::to_string(row + 1) + ": " + describe(x) + " / " + describe(y) + "\n";
            ++shown;
        }
    }
    return text;
}

// Where the reference terminal is wrong: the glyph a VT100 shows instead.
struct Correction {
    int column, row;
    std::string glyph;
    bool reverse = false;  // shown in reverse video
};

void correct(Screen& screen, const Correction& c) {
    Look& look = screen.cells.at(c.row - 1).at(c.column - 1);
    look.glyph = c.glyph;
    if (c.reverse) std::swap(look.foreground, look.background);
}

// A whole row as a VT100 shows it (blanks to the end of the row).
std::vector<Correction> rowShown(int row, const std::string& text) {
    std::vector<Correction> corrections;
    for (int column = 1; column <= 80; ++column)
        corrections.push_back({column, row, column <= static_cast<int>(text.size()) ? text.substr(column - 1, 1) : " "});
    return corrections;
}

// A program and what is done with it: the command line (sh syntax), what
// shows when it is ready, then keys, each followed by the text that shows
// once it was acted on. The screens are compared after the last step, and
// after each step marked `compared` (with its own corrections).
struct Step {
    std::vector<Key> keys;
    std::string showing;
    bool compared = false;
    std::vector<Correction> corrections = {};
};
struct Program {
    const char* name;
    std::string command;
    std::string ready;
    std::vector<Step> steps;
    std::vector<Correction> corrections = {};  // of the last screen
    // Only the rows of the reference holding one of these texts are compared
    // (a screen whose other rows change by the second); empty: every row.
    std::vector<std::string> rowsWith = {};
};

std::string rowText(const std::vector<Look>& row) {
    std::string text;
    for (const Look& look : row) text += look.glyph;
    return text;
}

// The screen with only the rows the program's comparison keeps.
Screen comparedRows(Screen screen, const Screen& reference, const Program& program) {
    if (program.rowsWith.empty()) return screen;
    for (size_t row = 0; row < screen.cells.size(); ++row) {
        const std::string text = row < reference.cells.size() ? rowText(reference.cells[row]) : "";
        const bool kept = std::any_of(program.rowsWith.begin(), program.rowsWith.end(),
                                      [&](const std::string& wanted) { return text.find(wanted) != std::string::npos; });
        if (!kept) screen.cells[row].clear();
    }
    return screen;
}

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// The corrections of each screen compared, in order: the marked steps', then the last one's.
std::vector<std::vector<Correction>> comparedScreens(const Program& program) {
    std::vector<std::vector<Correction>> screens;
    for (size_t i = 0; i + 1 < program.steps.size(); ++i)
        if (program.steps[i].compared) screens.push_back(program.steps[i].corrections);
    std::vector<Correction> last = program.corrections;
    if (!program.steps.empty())
        last.insert(last.end(), program.steps.back().corrections.begin(), program.steps.back().corrections.end());
    screens.push_back(last);
    return screens;
}

// Runs the steps, calling `compare` with the number of each screen compared;
// true when each step showed what it should.
bool runSteps(TmuxSession& s, const Program& program, const std::function<void(size_t)>& compare) {
    if (!s.waitForText(program.ready)) return false;
    size_t compared = 0;
    for (size_t i = 0; i < program.steps.size(); ++i) {
        const Step& step = program.steps[i];
        for (const Key& key : step.keys) send(s, key);
        if (!step.showing.empty() && !s.waitForText(step.showing)) return false;
        settle();
        if (step.compared && i + 1 < program.steps.size()) compare(compared++);
    }
    if (program.steps.empty()) settle();
    compare(compared);
    return true;
}

std::string commandLine(const Program& program, const TempDir& root) {
    return "cd '" + root.path() + "'; clear; " + program.command + "; sleep 600";
}

// A terminal's screen once it no longer changes.
Screen stillScreen(TmuxSession& s) {
    std::string lastDump;
    s.waitUntil([&] {
        const std::string dump = s.captureWithEscapes();
        const bool still = dump == lastDump && dump.find_first_not_of(" \n") != std::string::npos;
        lastDump = dump;
        return still;
    });
    return screenOf(s);
}

// The reference: the program alone in a plain 80x25 pane, as an xterm; the
// screens compared, with the corrections applied. Its screen is read as a
// terminal shows it, through a tmux client attached from a second pane:
// tmux's own capture reports cells erased in a background colour (back
// colour erase) as blanks without colours.
std::vector<Screen> referenceScreens(const Program& program, const TempDir& root) {
    TmuxSession::Options options;
    options.term = "xterm";
    TmuxSession s({"/bin/sh", "-c", commandLine(program, root)}, options);
    EXPECT_TRUE(s.started()) << s.error();
    TmuxSession viewer({"/usr/bin/env", "-u", "TMUX", "tmux", "-S", s.socket(), "attach"});
    EXPECT_TRUE(viewer.started()) << viewer.error();
    const std::vector<std::vector<Correction>> corrections = comparedScreens(program);
    std::vector<Screen> screens;
    const bool ran = runSteps(s, program, [&](size_t n) {
        Screen screen = stillScreen(viewer);
        for (const Correction& c : corrections.at(n)) correct(screen, c);
        screens.push_back(screen);
    });
    EXPECT_TRUE(ran) << "reference\n" << s.screenDump();
    return screens;
}

// The same program started from File > DOS; each screen is compared until it
// matches or a few seconds have gone.
void expectSameScreen(const Program& program, const TempDir& root) {
    const std::vector<Screen> reference = referenceScreens(program, root);
    TempDir home;
    TmuxSession s({buildDir() + "/foldrix"}, dosShellOptions(home));
    ASSERT_TRUE(startedOnMainScreen(s));
    ASSERT_TRUE(enterDosShell(s));
    s.typeText(commandLine(program, root));
    s.sendKeys({"Enter"});
    const bool ran = runSteps(s, program, [&](size_t n) {
        if (n >= reference.size()) return;
        std::string diff;
        const Screen compared = comparedRows(reference[n], reference[n], program);
        s.waitUntil([&] { return (diff = differences(comparedRows(screenOf(s), reference[n], program), compared)).empty(); },
                    3000);
        EXPECT_EQ(diff, "") << program.name << ", screen " << n + 1 << "\n" << s.screenDump();
    });
    ASSERT_TRUE(ran) << "hosted\n" << s.screenDump();
}

const char* const kStyles =
    "printf '\\033[1mbold\\033[0m \\033[4munder\\033[0m \\033[3mitalic\\033[0m \\033[7mreverse\\033[0m "
    "\\033[1;31mbold red\\033[0m \\033[101;30mbright bg\\033[0m \\033[38;5;196mc196\\033[48;5;17mon17\\033[0m\\n"
    "\\346\\227\\245\\346\\234\\254 e\\314\\201 \\342\\227\\206\\342\\211\\244\\342\\211\\245 "
    "\\342\\200\\220\\342\\200\\234\\342\\200\\235\\342\\200\\223\\342\\200\\224 \\342\\202\\254 "
    "\\342\\225\\255\\342\\224\\201\\342\\225\\256\\342\\224\\203 a\\302\\212|b\\n"
    "rep x\\033[2b\\033[3b| \\303\\251\\033[2b|\\n"
    "\\033[5mblink\\033[0m done\\n'";

TEST(Conformance, TextAttributesAndCharactersAsInAPlainTerminal) {
    TempDir root;
    // tmux repeats only ASCII characters; REP repeats "the preceding graphic
    // character" (ECMA-48 8.3.103), and xterm repeats an é as well.
    const std::vector<Correction> repeatedE = {
        {11, 3, "\xc3\xa9"}, {12, 3, "\xc3\xa9"}, {13, 3, "|"}};
    expectSameScreen({"styles", kStyles, "done", {}, repeatedE}, root);
}

// A text of 60 numbered lines with a word to search for, and a page as man
// hands it to less: bold and underline as overstrikes.
void writeTexts(const TempDir& root) {
    std::string text;
    for (int i = 1; i <= 60; ++i)
        text += "line " + std::to_string(i) + (i % 7 == 0 ? " the needle is here" : " of plain text") + "\n";
    root.write("text.txt", text);
    std::string page;
    for (int i = 1; i <= 40; ++i)
        page += "N\bNA\bAM\bME\bE " + std::to_string(i) + "  _\bu_\bn_\bd_\be_\br_\bl_\bi_\bn_\be_\bd and plain\n";
    root.write("page.txt", page);
}

Step keys(const std::vector<std::string>& names, const std::string& showing = "") { return {named(names), showing}; }
Step text(const std::string& typed, const std::string& showing = "") { return {{{typed, true}}, showing}; }
// A step whose screen is compared.
Step checked(Step step, const std::vector<Correction>& corrections = {}) {
    step.compared = true;
    step.corrections = corrections;
    return step;
}

TEST(Conformance, Vim) {
    TempDir root;
    writeTexts(root);
    expectSameScreen({"vim",
                      "vim -N -u DEFAULTS -i NONE --noplugin text.txt",
                      "text.txt",
                      {checked(keys({}, "line 1 of")), checked(keys({"G"}, "line 60")), text(":set number"),
                       checked(keys({"Enter"}, " 60 line 60")), text("/needle"),
                       checked(keys({"Enter"}, "continuing at TOP")), checked(text("vjj", "VISUAL")),
                       keys({"Escape"}), text(":set cursorline"), keys({"Enter"})}},
                     root);
}

TEST(Conformance, LessWithBoldAndUnderline) {
    TempDir root;
    writeTexts(root);
    expectSameScreen({"less",
                      "LESS= less page.txt",
                      "NAME 1",
                      {checked(keys({}, "NAME 1")), checked(keys({"Space"}, "NAME 30")), text("/plain"), keys({"Enter"})}},
                     root);
}

// A real manual page through man and its pager: bold and underline as
// groff sets them, the pager's reverse prompt, a page on and a search.
TEST(Conformance, ManPage) {
    TempDir root;
    expectSameScreen({"man",
                      "MANPAGER=less LESS= man ls",
                      "DESCRIPTION",
                      {checked(keys({}, "SYNOPSIS")), checked(keys({"Space"})), text("/sort"), keys({"Enter"})}},
                     root);
}

TEST(Conformance, Nano) {
    TempDir root;
    writeTexts(root);
    expectSameScreen({"nano", "nano -I text.txt", "GNU nano",
                      {keys({"C-w"}, "Search"), text("needle"), keys({"Enter"}), text("typed")}},
                     root);
}

TEST(Conformance, Dialog) {
    TempDir root;
    expectSameScreen({"dialog", "dialog --title Question --yesno 'Go on with the download?' 8 40", "download",
                      {keys({"Tab"})}},
                     root);
}

TEST(Conformance, Whiptail) {
    TempDir root;
    expectSameScreen({"whiptail", "whiptail --title Question --yesno 'Go on with the download?' 8 40", "download",
                      {checked(keys({}, "download")), keys({"Tab"})}},
                     root);
}

// ncdu over a folder of its own: the scan's result, a folder opened.
TEST(Conformance, Ncdu) {
    TempDir root;
    writeTexts(root);
    root.write("sub/inner.txt", std::string(50000, 'x'));
    expectSameScreen({"ncdu", "ncdu -x --color dark .", "Total disk usage",
                      {checked(keys({}, "Total disk usage")), keys({"Enter"}, "inner.txt")}},
                     root);
}

// A process that sleeps while htop shows it: the same in both terminals.
class SleepingProcess {
public:
    SleepingProcess() : pid_(fork()) {
        if (pid_ == 0) {
            execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~SleepingProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    SleepingProcess(const SleepingProcess&) = delete;
    SleepingProcess& operator=(const SleepingProcess&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

// htop's meters and process list change by the second; made still here:
// one meter (the host's name), one process (a sleeping one), a refresh
// every ten seconds. Then the whole screen is compared, and the sort menu
// and the help screen over it.
TEST(Conformance, Htop) {
    TempDir root;
    root.write(".config/htop/htoprc",
               "htop_version=3.2.2\nconfig_reader_min_version=3\nheader_layout=one_100\n"
               "column_meters_0=Hostname\ncolumn_meter_modes_0=2\nscreen_tabs=0\ndelay=100\n");
    const SleepingProcess sleeping;
    ASSERT_GT(sleeping.pid(), 0);
    expectSameScreen({"htop", "HOME=$PWD htop -p " + std::to_string(sleeping.pid()), "F10Quit",
                      {checked(keys({}, "sleep 600")), checked(keys({"F6"}, "Sort by")),
                       keys({"Escape", "F1"}, "htop dev team")}},
                     root);
}

TEST(Conformance, MidnightCommanderPanels) {
    TempDir root;
    writeTexts(root);
    expectSameScreen({"mc", "HOME=$PWD mc -u -d", "text.txt", {keys({"Down"})}}, root);
}

// vttest 3 shows the character sets. tmux has no British set (it shows '#'
// where a VT100 shows the pound sign), and it draws '+', ',', '-', '.' and
// '0' of the DEC special graphics set as arrows and a block, which are the
// terminfo line-drawing extensions of the PC; on a VT100 they are the ASCII
// characters themselves (the set only replaces 0x5F to 0x7E).
const std::vector<Correction> kCharacterSetCorrections = [] {
    std::vector<Correction> corrections = {{13, 8, "\xc2\xa3"}, {51, 8, "\xc2\xa3"}};
    for (int start : {21, 59}) {
        const char* const glyphs[] = {"+", ",", "-", ".", "/", "0"};
        for (int i = 0; i < 6; ++i)
            if (i != 4) corrections.push_back({start + i, 12, glyphs[i]});
    }
    return corrections;
}();

// vttest's main menu, and the first screen of the menu entries below
// (menus 1 and 2 screen by screen in the tests after).
TEST(Conformance, Vttest) {
    TempDir root;
    expectSameScreen({"vttest", "vttest", "Enter choice number", {}}, root);
    struct Entry {
        const char* number;
        const char* showing;
    };
    const Entry entries[] = {{"3", "Push <RETURN>"}, {"6", "Enter choice number"}, {"8", "Push <RETURN>"},
                             {"11", "Enter choice number"}};
    for (const Entry& entry : entries) {
        const std::string name = std::string("vttest ") + entry.number;
        SCOPED_TRACE(name);
        Program program{name.c_str(), "vttest", "Enter choice number", {text(entry.number), keys({"Enter"}, entry.showing)}};
        if (std::string(entry.number) == "3") program.corrections = kCharacterSetCorrections;
        expectSameScreen(program, root);
    }
}

// Enter on a vttest screen, compared once the next one shows `showing`.
Step nextScreen(const std::string& showing, const std::vector<Correction>& corrections = {}) {
    return checked(keys({"Enter"}, showing), corrections);
}

// After a character written in the last column a VT100's cursor stays
// there (flagged to wrap with the next character); a move left, by BS or
// CUB, starts from that column. tmux starts it from one column beyond, so
// what was meant for column 79 lands in column 80.
//
// vttest 1's box for 132 columns, drawn on 80: the right-hand column of '+'
// goes up column 79 by "+", CUB 1 from column 80 (where '*' covers tmux's).
const std::vector<Correction> kBoxCorrections = [] {
    std::vector<Correction> corrections;
    for (int row = 3; row <= 22; ++row)
        if (row != 10 && (row < 12 || row > 14)) corrections.push_back({79, row, "+"});
    return corrections;
}();

// vttest 1's autowrap test: of every four letters the second is written
// in column 80, then BS, a blank and its lower-case partner, which a VT100
// puts in column 80 of the same row and tmux wraps to the next, scrolling
// the letters above away. What a VT100 shows: I-i to Z-z on rows 3 to 20.
const std::vector<Correction> kAutowrapCorrections = [] {
    std::vector<Correction> corrections;
    for (int row = 3; row <= 21; ++row) {
        const char upper = static_cast<char>('I' + row - 3);
        const std::string text = row <= 20 ? upper + std::string(78, ' ') + static_cast<char>(upper + 32) : "";
        const std::vector<Correction> shown = rowShown(row, text);
        corrections.insert(corrections.end(), shown.begin(), shown.end());
    }
    return corrections;
}();

// vttest 1, cursor movements, every screen.
TEST(Conformance, VttestCursorMovements) {
    TempDir root;
    expectSameScreen({"vttest 1",
                      "vttest",
                      "Enter choice number",
                      {text("1"), nextScreen("unbroken bor-"), nextScreen("Push <RETURN>", kBoxCorrections),
                       nextScreen("Test of autowrap", kAutowrapCorrections),
                       nextScreen("Test of autowrap", kAutowrapCorrections),
                       nextScreen("cursor-control characters"), nextScreen("leading zeros"),
                       keys({"Enter"}, "Enter choice number")}},
                     root);
}

// vttest 2's origin mode test sets the scrolling region to the last two
// rows while origin mode is on: DECSTBM puts the cursor at the region's top
// (the home of origin mode), and the line then written after a newline is
// the bottom row 24. tmux puts the cursor at the screen's top instead, and
// the line lands on row 2.
const std::vector<Correction> kOriginModeCorrections = [] {
    std::vector<Correction> corrections = rowShown(2, "");
    const std::vector<Correction> bottom = rowShown(24, "Origin mode test. This line should be at the bottom of the screen.");
    corrections.insert(corrections.end(), bottom.begin(), bottom.end());
    return corrections;
}();

// vttest 2, screen features, every screen.
TEST(Conformance, VttestScreenFeatures) {
    TempDir root;
    expectSameScreen({"vttest 2",
                      "vttest",
                      "Enter choice number",
                      {text("2"), nextScreen("WRAP AROUND"), nextScreen("TAB setting"),
                       nextScreen("132 column mode, light"), nextScreen("80 column mode, light"),
                       nextScreen("132 column mode, dark"), nextScreen("80 column mode, dark"),
                       nextScreen("Soft scroll down region [12..13]"), nextScreen("Soft scroll down region [1..24]"),
                       nextScreen("Jump scroll down region [12..13]"), nextScreen("Jump scroll down region [1..24]"),
                       nextScreen("one above the bottom", kOriginModeCorrections), nextScreen("at the top of the screen"),
                       nextScreen("Dark background"), nextScreen("Light background"), nextScreen("SAVE/RESTORE"),
                       keys({"Enter"}, "Enter choice number")}},
                     root);
}

// vttest 6.2, newline mode: with LNM set a VT100's Return key sends CR LF;
// tmux sends CR alone, and vttest says so on row 4 (it shows what came
// after the CR in reverse video).
TEST(Conformance, VttestNewlineMode) {
    TempDir root;
    Program program{"vttest 6.2",
                    "vttest",
                    "Enter choice number",
                    {text("6"), keys({"Enter"}, "Terminal Reports"), text("2"), keys({"Enter"}, "NewLine mode set"),
                     keys({"Enter"}, "NewLine mode reset"), keys({"Enter"}, "Push <RETURN>")}};
    program.corrections = rowShown(4, " <13> <10>  -- OK");
    for (Correction& c : program.corrections) c.reverse = c.column >= 7 && c.column <= 11;
    expectSameScreen(program, root);
}

// vttest 8, the VT102's insert and delete of characters and lines: each
// screen at 80 columns, then each again after DECCOLM asks for 132.
TEST(Conformance, VttestInsertAndDelete) {
    TempDir root;
    const std::vector<Step> pass = {
        nextScreen("Top line: A's, bottom line: X's"), nextScreen("Test of 'Insert Mode'"),
        nextScreen("Test of 'Delete Character'"), nextScreen("The right column should be staggered"),
        nextScreen("The right column should be staggered"), nextScreen("ANSI 'Insert Character'")};
    std::vector<Step> steps = {text("8"), checked(keys({"Enter"}, "Screen accordion test"))};
    steps.insert(steps.end(), pass.begin(), pass.end());
    steps.push_back(nextScreen("Screen accordion test"));
    steps.insert(steps.end(), pass.begin(), pass.end());
    steps.push_back(keys({"Enter"}, "Enter choice number"));
    expectSameScreen({"vttest 8", "vttest", "Enter choice number", steps}, root);
}

// A vttest menu reached by choosing `path` from the main menu, and in it
// each entry's screens: the entry chosen, each screen compared once it
// shows its text (Enter between them), and Enter back to the menu.
struct MenuEntry {
    const char* number;
    std::vector<std::string> screens;
    std::vector<std::vector<Correction>> corrections = {};  // by screen, where tmux is wrong
};

Program vttestMenu(const char* name, const std::vector<const char*>& path, const std::vector<MenuEntry>& entries) {
    Program program{name, "vttest", "Enter choice number", {}};
    std::string menu = "Menu ";  // its title: "Menu 11.1.2: VT220 Screen-Display Tests"
    for (const char* number : path) {
        menu += (menu.size() > 5 ? "." : "") + std::string(number);
        program.steps.push_back(text(number));
        program.steps.push_back(keys({"Enter"}, menu + ":"));
    }
    for (const MenuEntry& entry : entries) {
        program.steps.push_back(text(entry.number));
        for (size_t i = 0; i < entry.screens.size(); ++i)
            program.steps.push_back(checked(keys({"Enter"}, entry.screens[i]),
                                            i < entry.corrections.size() ? entry.corrections[i] : std::vector<Correction>{}));
        program.steps.push_back(keys({"Enter"}, "Enter choice number"));
    }
    return program;
}

// vttest 6's reports that need neither the host nor a wait for an answer
// that never comes: the status and cursor position reports, the primary
// and secondary device attributes, as vttest shows what it received. Each
// screen is done when it asks for Return: a Return sent before vttest read
// the last answer would be read as part of it.
TEST(Conformance, VttestTerminalReports) {
    TempDir root;
    const char* const kDone = "Push <RETURN>";
    expectSameScreen(vttestMenu("vttest 6", {"6"}, {{"3", {kDone}}, {"4", {kDone}}, {"5", {kDone}}}), root);
}

// Rows shown as VT100 shows them, from `row` on.
std::vector<Correction> rowsShown(int row, const std::vector<std::string>& texts) {
    std::vector<Correction> corrections;
    for (const std::string& text : texts) {
        const std::vector<Correction> shown = rowShown(row++, text);
        corrections.insert(corrections.end(), shown.begin(), shown.end());
    }
    return corrections;
}

// A row with `glyph` at each tab stop from `first` on (every eighth column)
// and, with `last`, in the last column too.
std::string atTabStops(char glyph, int first, bool last) {
    std::string text(80, ' ');
    for (int column = first; column <= 73; column += 8) text[column - 1] = glyph;
    if (last) text[79] = glyph;
    return text;
}

// tmux lacks three cursor movements of ISO 6429 (ECMA-48 8.3.10, 8.3.59,
// 8.3.160) that xterm and the VT510 have: CHT (forward to the nth tab stop),
// HPR and VPR (n columns on, n rows down). vttest draws with them what it
// draws with other moves on the screens before: twenty '*'s at the tab
// stops, wrapping once, and its box outline of '*'s on rows 6 to 18.
const std::vector<Correction> kForwardTabCorrections = [] {
    std::vector<Correction> corrections = rowsShown(2, {atTabStops('*', 9, true), atTabStops('*', 1, false)});
    const std::vector<Correction> plus = rowShown(5, atTabStops('+', 9, true));
    corrections.insert(corrections.end(), plus.begin(), plus.end());
    return corrections;
}();
const std::vector<Correction> kBoxOutline = [] {
    const std::string edge = std::string(19, ' ') + std::string(40, '*');
    const std::string sides = std::string(19, ' ') + "*" + std::string(38, ' ') + "*";
    std::vector<std::string> rows = {edge};
    rows.insert(rows.end(), 11, sides);
    rows.push_back(edge);
    return rowsShown(6, rows);
}();

// vttest 11.5, the cursor movements of ISO 6429.
TEST(ConformanceBeyondVt100, VttestIsoCursorMovements) {
    TempDir root;
    const char* const kBox = "box-outline made of";
    expectSameScreen(vttestMenu("vttest 11.5", {"11", "5"},
                                {{"1", {kBox}}, {"2", {"tab-stops should be numbered"}}, {"3", {kBox}},
                                 {"4", {"they wrap once"}, {kForwardTabCorrections}}, {"5", {kBox}, {kBoxOutline}},
                                 {"6", {kBox}}, {"7", {"numbered in sequence"}}, {"8", {"numbered in sequence"}},
                                 {"9", {kBox}, {kBoxOutline}}}),
                     root);
}

// vttest 11.7, other features of ISO 6429: repeat and scrolling four ways.
TEST(ConformanceBeyondVt100, VttestIsoScrollingAndRepeat) {
    TempDir root;
    expectSameScreen(vttestMenu("vttest 11.7", {"11", "7"},
                                {{"2", {"Test Repeat (REP)"}}, {"3", {"Test Scroll-Down (SD)"}},
                                 {"4", {"Test Scroll-Left (SL)"}}, {"5", {"Test Scroll-Right (SR)"}},
                                 {"6", {"Test Scroll-Up (SU)"}}}),
                     root);
}

// vttest 11.6, colours of ISO 6429: the test pattern, SGR 0, erasing in
// the background colour (BCE) and the rendition codes 22 to 27 on a dark
// and a light screen. Entries 6 to 8 run menus 1, 2 and 8 again in colour.
TEST(ConformanceBeyondVt100, VttestIsoColours) {
    TempDir root;
    const char* const kBlue = "background should be blue", * const kBlack = "background should be black";
    expectSameScreen(vttestMenu("vttest 11.6", {"11", "6"},
                                {{"2", {"white   Hello"}}, {"3", {"(default param)"}}, {"4", {kBlue, kBlack}},
                                 {"5", {kBlue, kBlack}},
                                 {"9", {"Dark background. Push", "Light background. Push", "Dark background. Push"}}}),
                     root);
}

// tmux has no selective erase (DECSED, DECSEL), which erases all but the
// characters DECSCA protected (VT510 manual, DECSCA): vttest's protected
// box of '*'s on rows 5 to 17 is all a VT220 leaves, where tmux keeps the
// erasable '*'s and '#'s around it. On the last screen the box's top row
// is '#'s written over it.
std::vector<Correction> protectedBox(char top) {
    std::vector<std::string> rows(4, "");
    rows.push_back(std::string(20, ' ') + std::string(41, top));
    rows.insert(rows.end(), 12, std::string(20, ' ') + std::string(41, '*'));
    rows.insert(rows.end(), 3, "");
    return rowsShown(1, rows);
}

// vttest 11.1, VT220 features shown on the screen: the cursor hidden and
// shown, erase of characters, protected areas, the soft reset.
TEST(ConformanceBeyondVt100, VttestVt220Screens) {
    TempDir root;
    Program program = vttestMenu("vttest 11.1.2", {"11", "1", "2"},
                                 {{"2", {"should be invisible", "should be visible again"}}, {"3", {"ECH test"}},
                                  {"4", {"(DECSCA, DECSED, DECSEL)", "ignoring EL/ED", "ignoring ECH/ICH/DCH"},
                                   {protectedBox('*'), {}, protectedBox('#')}}});
    program.steps.push_back(text("0"));
    program.steps.push_back(keys({"Enter"}, "VT220 Tests"));
    const Program reset = vttestMenu("", {}, {{"6", {"will now soft-reset", "Push <RETURN>"}}});
    program.steps.insert(program.steps.end(), reset.steps.begin(), reset.steps.end());
    expectSameScreen(program, root);
}

// xterm's alternate screen (vttest 11.8.7): private modes 47, 1047 and
// 1049, each the screen before, the alternate screen, the one restored.
// Leaving 1049, xterm restores the cursor as DECRC does, where vttest
// finds it ("cursor save/restore ok"); tmux puts it elsewhere.
TEST(ConformanceBeyondVt100, VttestAlternateScreen) {
    TempDir root;
    const std::vector<std::string> screens = {"filled with E's", "EEEEEEEE", "cursor save/restore"};
    const std::vector<Correction> restored = rowShown(23, "cursor save/restore ok");
    expectSameScreen(vttestMenu("vttest 11.8.7", {"11", "8", "7"},
                                {{"3", screens}, {"4", screens}, {"5", screens, {{}, {}, restored}}}),
                     root);
}

// The serial line: socat's pty, in a folder of each run's own (both runs
// name it ttyS on the screen); socat outlives a hang-up, so it is given 20
// seconds.
const char* const kSerialLine = "mkdir $$ && cd $$ && (timeout 20 socat pty,link=ttyS,raw,echo=0 system:cat &); sleep 0.3; ";

TEST(Conformance, PicocomWithItsEscapeKeys) {
    TempDir root;
    expectSameScreen({"picocom", std::string(kSerialLine) + "picocom ttyS", "Terminal ready",
                      {keys({"C-a", "C-h"}, "Picocom commands"), keys({"C-a", "C-c"}, "local echo: yes"),
                       text(kPaste, kPaste)}},
                     root);
}

// minicom's welcome names the time it started: compared under its help
// window, then cleared (C-a c) and a line echoed back by the serial line.
TEST(Conformance, Minicom) {
    TempDir root;
    expectSameScreen({"minicom", std::string(kSerialLine) + "HOME=$PWD minicom -D ./ttyS -o", "CTRL-A Z for help",
                      {checked(keys({"C-a", "z"}, "Command Summary")), keys({"Enter"}), keys({"C-a", "c"}),
                       text("hello there", "hello there")}},
                     root);
}

}  // namespace
