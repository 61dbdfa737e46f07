#include "hosted/hosted_emulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"

namespace {

// Everything the emulator leaves on the grid: cells, rich cells, cursor.
struct Screenful {
    std::vector<Cell> cells;
    std::vector<RichCell> rich;
    int column = 0, row = 0;
    bool cursorShown = false;
};

Screenful screenful() {
    Screenful s;
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenCols; ++col) s.cells.push_back(screenCell(col, row));
    s.rich.assign(richCells(), richCells() + kScreenCells);
    s.column = cursorColumn();
    s.row = cursorRow();
    s.cursorShown = cursorShown();
    return s;
}

// The first difference between two screens, or "" when there is none.
std::string differenceBetween(const Screenful& a, const Screenful& b) {
    for (int i = 0; i < kScreenCells; ++i) {
        const std::string where = " at column " + std::to_string(i % kScreenCols + 1) + ", row " +
                                  std::to_string(i / kScreenCols + 1);
        if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attr != b.cells[i].attr) return "cell" + where;
        if (a.rich[i] != b.rich[i]) return "rich cell" + where;
    }
    if (a.column != b.column || a.row != b.row || a.cursorShown != b.cursorShown) return "cursor";
    return "";
}

// The screen a stream leaves, read in the pieces given, with or without
// plain runs drawn past libvterm.
Screenful screenAfter(const std::vector<std::string>& reads, bool plainRunsDrawn) {
    fillScreen(' ', 7, 1);
    moveCursor(1, 1);
    HostedEmulator emulator(true, plainRunsDrawn);
    emulator.loadGrid();
    for (const std::string& read : reads) emulator.feed(read.data(), read.size());
    emulator.render();
    return screenful();
}

std::string printable(const std::vector<std::string>& reads) {
    std::string text;
    for (const std::string& read : reads) {
        for (unsigned char c : read) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, c >= 0x20 && c < 0x7f && c != '\\' ? "%c" : "\\x%02x", c);
            text += escaped;
        }
        text += " | ";
    }
    return text;
}

// Whatever changes where and how text goes: cursor moves, wraps, scrolls,
// character sets and shifts, insert mode, margins, double-width lines, pens,
// UTF-8 (wide, combining, broken, C1), repeats, erases, resets.
const char* const kControls[] = {
    "\r\n", "\n", "\r", "\b", "\t", "\x7f", "\x1b[K", "\x1b[1K", "\x1b[2J", "\x1b[2@", "\x1b[3P", "\x1b[L",
    "\x1b[M", "\x1bM", "\x1b" "D", "\x1b" "E", "\x1b(0", "\x1b(B", "\x1b)0", "\x0e", "\x0f", "\x1b(A", "\x1bN",
    "\x1bn", "\x1b*0", "\x1b-A", "\x1b[4h", "\x1b[4l", "\x1b[1:4l", "\x1b[?7l", "\x1b[?7h", "\x1b[?6h",
    "\x1b[?6l", "\x1b[3;20r", "\x1b[r", "\x1b[?69h", "\x1b[5;40s", "\x1b[?69l", "\x1b#6", "\x1b#3", "\x1b#5",
    "\x1b" "7", "\x1b" "8", "\x1b[s", "\x1b[u", "\x1b[1;31m", "\x1b[0m", "\x1b[7m", "\x1b[38;5;200m",
    "\x1b[48;2;1;2;3m", "\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac", "\xcc\x81", "\xf0\x9f\x98\x80", "\xe6", "\x97",
    "\xc2\x85", "\xc2\xa0", "\x1b[3b", "\x1b[?1049h", "\x1b[?1049l", "\x1b" "c", "\x1b[!p", "\x1b[1\n;5H",
    "\x1b[?25l", "\x1b[?25h", "\x1b[1\"q", "\x1b[0\"q", "\x1b[?J", "\x1b[?1K", "\x1b[?47h", "\x1b[?47l",
};

std::string randomText(std::mt19937& random, size_t length) {
    std::uniform_int_distribution<int> printableAscii(0x20, 0x7e);
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(printableAscii(random));
    return text;
}

std::string randomStream(std::mt19937& random) {
    std::uniform_int_distribution<int> kind(0, 9), pieces(10, 80), shortText(1, 12), longText(60, 200),
        control(0, static_cast<int>(std::size(kControls)) - 1), row(1, kScreenRows), column(1, kScreenCols);
    std::string stream;
    for (int n = pieces(random); n > 0; --n) {
        const int k = kind(random);
        if (k < 3) stream += randomText(random, static_cast<size_t>(shortText(random)));
        else if (k == 3) stream += randomText(random, static_cast<size_t>(longText(random)));
        else if (k == 4) stream += randomText(random, kScreenCols) + "\r\n";
        else if (k == 5) stream += "\x1b[" + std::to_string(row(random)) + ";" + std::to_string(column(random)) + "H";
        else if (k == 6) stream += "\x1b[" + std::to_string(column(random)) + (kind(random) < 5 ? "C" : "D");
        else stream += kControls[control(random)];
    }
    return stream;
}

// The stream cut into reads of random sizes, as a pseudo-terminal hands it over.
std::vector<std::string> randomReads(std::mt19937& random, const std::string& stream) {
    std::uniform_int_distribution<size_t> size(1, 300);
    std::vector<std::string> reads;
    for (size_t at = 0; at < stream.size();) {
        const size_t take = std::min(size(random), stream.size() - at);
        reads.push_back(stream.substr(at, take));
        at += take;
    }
    return reads;
}

TEST(HostedEmulator, PlainRunsDrawnPastLibvtermLeaveTheScreenLibvtermWould) {
    HeadlessConsole console;
    for (unsigned round = 0; round < 1000; ++round) {
        std::mt19937 random(round);
        const std::vector<std::string> reads = randomReads(random, randomStream(random));
        const std::string difference = differenceBetween(screenAfter(reads, false), screenAfter(reads, true));
        ASSERT_EQ(difference, "") << "round " << round << ": " << printable(reads);
    }
}

TEST(HostedEmulator, AFloodOfLinesScrollsAsLibvtermScrollsIt) {
    HeadlessConsole console;
    const std::string line = "The quick brown fox jumps over the lazy dog, line after line of plain text 0123\r\n";
    std::string flood;
    for (int i = 0; i < 200; ++i) flood += line.substr(static_cast<size_t>(i % 7)) + std::to_string(i);
    flood += std::string(500, 'x');  // a long line wrapping over several rows, ending in the middle of one
    for (size_t read : {size_t{4096}, size_t{81}, size_t{1}}) {
        std::vector<std::string> reads;
        for (size_t at = 0; at < flood.size(); at += read) reads.push_back(flood.substr(at, read));
        EXPECT_EQ(differenceBetween(screenAfter(reads, false), screenAfter(reads, true)), "") << "reads of " << read;
    }
}

// A pasted text comes back from the child in reads cut anywhere.
TEST(HostedEmulator, ACharacterCutBetweenReadsIsDrawnWhole) {
    HeadlessConsole console;
    const std::string text = "paste: h\xc3\xa9llo w\xc3\xb6rld \xe2\x82\xacuro \xe6\x97\xa5\xe6\x9c\xac "
                             "\xc5\x81\xc3\xb3" "d\xc5\xba \xf0\x9f\x98\x80!";
    const Screenful whole = screenAfter({text}, true);
    ASSERT_EQ(whole.rich[24].text[0], U'\u65e5');  // the reads below are measured against the right screen
    for (size_t cut = 1; cut < text.size(); ++cut) {
        const std::vector<std::string> reads = {text.substr(0, cut), text.substr(cut)};
        EXPECT_EQ(differenceBetween(screenAfter(reads, true), whole), "") << "cut after " << cut;
        EXPECT_EQ(differenceBetween(screenAfter(reads, false), whole), "") << "cut after " << cut << ", libvterm alone";
    }
    std::vector<std::string> bytes;
    for (char c : text) bytes.emplace_back(1, c);
    EXPECT_EQ(differenceBetween(screenAfter(bytes, true), whole), "") << "byte by byte";
}

// Found by fuzzing: a lead byte cut short, a stray continuation byte and a
// REP made the guard repeat a C1 control as UTF-8; libvterm 0.1.4 crashes on
// a hundred and more of them. A REP repeats the last whole character.
TEST(HostedEmulator, ARepeatNeverMakesControlsOfBrokenText) {
    HeadlessConsole console;
    const Screenful screen = screenAfter({"mp\xc2\x01\x81\x1b[44\x01\x81\x1b[4444446b44\t"}, true);
    EXPECT_EQ(screen.rich[2].text[0], U'p');  // the REP repeats the last whole character
}

// The text of row `row` (1-based) as code page 437 characters.
std::string rowText(const Screenful& s, int row) {
    std::string text;
    for (int col = 0; col < kScreenCols; ++col) text += static_cast<char>(s.cells[(row - 1) * kScreenCols + col].ch);
    return text;
}

std::string padded(const std::string& text) { return text + std::string(kScreenCols - text.size(), ' '); }

// DECSCA marks what follows as protected from the selective erases (DECSED,
// DECSEL); the other erases take everything, and moved characters keep
// their protection.
TEST(HostedEmulator, SelectiveEraseKeepsProtectedCharacters) {
    HeadlessConsole console;
    struct Case {
        const char* what;
        std::string stream;
        std::string row1, row2;
    };
    const std::string protectedText = "ab\x1b[1\"qCD\x1b[0\"qef\r\nxy\x1b[1\"qZ\x1b[\"qw\x1b[H";
    const Case cases[] = {
        {"DECSEL of a line", protectedText + "\x1b[?2K", "  CD", "xyZw"},
        {"DECSED of the screen", protectedText + "\x1b[?2J", "  CD", "  Z"},
        {"DECSED below, from the middle of a line", protectedText + "\x1b[3G\x1b[?0J", "abCD", "  Z"},
        {"EL is no selective erase", protectedText + "\x1b[2K", "", "xyZw"},
        {"ED is none either", protectedText + "\x1b[2J", "", ""},
        {"inserted characters move protected ones", protectedText + "\x1b[2@\x1b[?2K", "    CD", "xyZw"},
        {"a protected character written over is not protected", protectedText + "\x1b[3GQ\x1b[?2K", "   D", "xyZw"},
        {"DECSTR ends protection", "\x1b[1\"q\x1b[!pab\x1b[?2K", "", ""},
    };
    for (const Case& c : cases) {
        for (bool plainRunsDrawn : {false, true}) {
            const Screenful s = screenAfter({c.stream}, plainRunsDrawn);
            EXPECT_EQ(rowText(s, 1), padded(c.row1)) << c.what << (plainRunsDrawn ? ", plain runs drawn" : "");
            EXPECT_EQ(rowText(s, 2), padded(c.row2)) << c.what << (plainRunsDrawn ? ", plain runs drawn" : "");
        }
    }
}

// Private mode 47 is xterm's first alternate screen: what was on the screen
// before comes back when the child leaves it.
TEST(HostedEmulator, Mode47SwitchesToTheAlternateScreenAndBack) {
    HeadlessConsole console;
    const Screenful before = screenAfter({"before\r\n"}, true);
    const Screenful alternate = screenAfter({"before\r\n\x1b[?47hE"}, true);
    EXPECT_EQ(rowText(alternate, 1), padded(""));
    EXPECT_EQ(rowText(alternate, 2), padded("E"));
    const Screenful back = screenAfter({"before\r\n\x1b[?47hEEE\x1b[?47l"}, true);
    for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(rowText(back, row), rowText(before, row)) << "row " << row;
    EXPECT_EQ(back.column, 4) << "the cursor stays where the alternate screen left it, as in xterm";
}

}  // namespace
