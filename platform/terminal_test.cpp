/*
 * Checks the terminal layer's pure pieces without opening a terminal. Bursts of curses input are
 * decoded into PC key codes, and DOS attribute bytes are turned into terminal styles for 8-, 16-
 * and 256-colour terminals. The colour-pair table is checked for pairs it hands out, pairs it
 * reuses and what it gives back once it is full.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#define NCURSES_NOMACROS
#include <curses.h>

namespace {

TerminalInput ch(int c) { return {false, c}; }
TerminalInput fn(int code) { return {true, code}; }
// Each byte of the string becomes a plain input. Going through unsigned char keeps bytes of 128
// and above positive.
std::vector<TerminalInput> text(const std::string& s) {
    std::vector<TerminalInput> out;
    for (unsigned char c : s) out.push_back(ch(c));
    return out;
}

// The name is only printed when a case fails.
struct KeyCase {
    const char* name;
    std::vector<TerminalInput> burst;
    std::vector<uint8_t> codes;
};

// Each burst is decoded on its own, so no escape sequence carries over from one case to the next.
// In "cut-off CSI", "1" and "2" are taken as parameter bytes and the burst ends before a final
// byte, so nothing is emitted.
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

// Worked case: 0x1E on 8 colours has foreground 14, which maps to ANSI 11. Because 11 is 8 or
// more, bold is set, and 11 & 7 gives 3.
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

// With capacity 4, new pairs are added only while the count plus one is below 4, so pairs 1 to 3
// are made.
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

    // After that, no exact match is found, so the first pair with the same background is returned.
    // (0, 7) shares a background with no pair and gets 0.
    const auto full = pairs.find(0, 1);
    EXPECT_FALSE(full.isNew);
    EXPECT_EQ(full.pair, 3);  // the pair with background 1
    EXPECT_EQ(pairs.find(0, 7).pair, 0);

    // A terminal with 256 pairs takes every combination of the 16 colours but one.
    ColourPairs many(256);
    // Only 255 of the 256 combinations can be new. The last one, (15, 15), reuses an earlier pair
    // with background 15, so its pair still lies between 1 and 255.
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

}  // namespace
