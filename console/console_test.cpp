/*
 * Exercises the console's text writers, screen clearing, keyboard queue, tick clock, frame pacing,
 * bell and code page mapping against a HeadlessConsole. That console keeps the grid in memory,
 * takes keys from a script and moves a fake clock only when the code waits. Each test builds its
 * own HeadlessConsole, which starts from a fresh screen and installs itself as the backend, so
 * nothing carries over between tests. Positions are 1-based, column first.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/headless.h"
#include "tests/support/test_support.h"

TEST(ConsoleWriters, TextLandsInCellsWithColourAndWrapsToNextRow) {
    HeadlessConsole console;
    // An empty string writes nothing and counts 0, and a fresh screen's cells hold character 0.
    EXPECT_EQ(putText(5, 3, 14, 1, ""), 0);
    EXPECT_EQ(charAt(5, 3), 0);

    // Ten characters from column 75: columns 75-80 of row 3 take ABCDEF, and the last four wrap to
    // columns 1-4 of row 4 with the same attribute.
    EXPECT_EQ(putText(75, 3, 14, 1, "ABCDEFGHIJ"), 10);
    EXPECT_EQ(screenText(75, 3, 6), "ABCDEF");
    EXPECT_EQ(screenText(1, 4, 4), "GHIJ");
    EXPECT_EQ(attrAt(80, 3), attrOf(14, 1));
    EXPECT_EQ(attrAt(1, 4), attrOf(14, 1));
    EXPECT_EQ(charAt(5, 4), 0);
}

TEST(ConsoleWriters, CentringRoundsDown) {
    HeadlessConsole console;
    // Both lengths begin at column 23: 80 - 35 = 45 and 80 - 36 = 44, and halving either rounds
    // down to 22 blank columns.
    for (int len : {35, 36}) {
        fillScreen(' ', 7, 0);
        putTextCentered(2, 15, 0, std::string(len, 'x').c_str());
        EXPECT_EQ(charAt(22, 2), ' ') << len;
        EXPECT_EQ(charAt(23, 2), 'x') << len;
    }
}

TEST(ConsoleWriters, BrightBackgroundSetsBitSeven) {
    HeadlessConsole console;
    putText(1, 1, 0, 12, "x");
    // The background sits in the high nibble, so 12 << 4 gives 0xC0 and a bright background sets
    // bit seven.
    EXPECT_EQ(attrAt(1, 1), 0xC0);
    // Repainting attributes leaves the cell's character in place.
    paintAttributes(1, 1, 1, 14, 4);
    EXPECT_EQ(attrAt(1, 1), attrOf(14, 4));
    EXPECT_EQ(charAt(1, 1), 'x');
}

TEST(ConsoleWriters, WritesPastTheBufferAreDropped) {
    HeadlessConsole console;
    // The count is the full 200 characters, though row 25 shows only the first 80.
    EXPECT_EQ(putText(1, 25, 7, 0, std::string(200, 'z').c_str()), 200);
    putText(1, kBufferCells / 80 + 1, 7, 0, "never");  // off the end: no crash
    EXPECT_EQ(screenText(1, 25, 80), std::string(80, 'z'));
}

TEST(ConsoleWriters, FormattedTextAndFill) {
    HeadlessConsole console;
    fillScreen(' ', 15, 0);
    EXPECT_EQ(charAt(80, 25), ' ');
    EXPECT_EQ(attrAt(80, 25), attrOf(15, 0));
    EXPECT_EQ(putTextFormatted(3, 3, 14, 1, "%c", 205), 1);
    EXPECT_EQ(charAt(3, 3), 205);
    // The formatted text is capped: 200 characters come back as a count of 81.
    EXPECT_EQ(putTextFormatted(1, 5, 7, 0, "%s", std::string(200, 'a').c_str()), 81);
}

TEST(ConsoleClear, UsesCurrentAttributeAndHomesCursor) {
    HeadlessConsole console;
    // clearScreen fills with whatever attribute is current, here 0x1E, and homes the cursor to
    // 1,1. normalVideo then brings the attribute back to 0x07.
    setTextAttribute(0x1E);
    moveCursor(10, 10);
    clearScreen();
    EXPECT_EQ(attrAt(40, 12), 0x1E);
    EXPECT_EQ(cursorColumn(), 1);
    EXPECT_EQ(cursorRow(), 1);
    normalVideo();
    clearScreen();
    EXPECT_EQ(attrAt(40, 12), 0x07);
}

TEST(ConsoleKeys, ExtendedKeyIsTwoBytesAndFlushDropsBoth) {
    HeadlessConsole console;
    console.extended(key::Up).key('a');
    // An extended key reads as two bytes: 0, then the scan code.
    EXPECT_EQ(readKey(), 0);
    EXPECT_EQ(readKey(), key::Up);
    EXPECT_EQ(readKey(), 'a');

    console.typeAhead(std::string("\0H", 2));
    EXPECT_TRUE(keyPressed());
    flushKeyboard();
    EXPECT_FALSE(keyPressed());
    console.key('z');
    EXPECT_EQ(readKey(), 'z');
    // With the script empty, the next readKey throws ScenarioEnd, and runUntilKeysRunOut reports
    // that as true.
    EXPECT_TRUE(runUntilKeysRunOut([] { readKey(); }));
}

TEST(ConsoleKeys, FlushKeepsScriptedKeysThatComeLater) {
    HeadlessConsole console;
    console.key('q');
    // A flush polls with a zero timeout, and HeadlessConsole delivers scripted steps only on a
    // real wait, so 'q' is still there afterwards.
    flushKeyboard();
    EXPECT_EQ(readKey(), 'q');
}

TEST(ConsoleKeys, PollingLoopEndsWhenScriptRunsOut) {
    HeadlessConsole console;
    console.key('a');
    int got = 0;
    EXPECT_TRUE(runUntilKeysRunOut([&] {
        while (!keyPressed()) {
        }
        got = readKey();
        // This loop never sees a key. With the script empty, it ends once the idle polls pass the
        // console's limit and it throws.
        while (!keyPressed()) {
        }
    }));
    EXPECT_EQ(got, 'a');
}

TEST(ConsoleClock, TicksRunAtEighteenPointTwoPerSecond) {
    HeadlessConsole console;
    const uint64_t start = console.nowMs();
    // Waits of zero or fewer ticks leave the clock where it was.
    waitTicks(0);
    waitTicks(-5);
    EXPECT_EQ(console.nowMs(), start);
    const uint32_t t0 = tickCount();
    waitTicks(18);
    EXPECT_GE(tickCount(), t0 + 18);
    // At 18.2 ticks per second, 18 ticks take 18 / 18.2 s, about 989 ms.
    EXPECT_NEAR(static_cast<double>(console.nowMs() - start), 989.0, 60.0);
}

// A retrace shows the frame and goes on; an animation's step sleeps to the next 1/60 s.
TEST(ConsoleClock, RetraceShowsAtOnceAndAFrameStepWaitsForTheNextFrame) {
    HeadlessConsole console;
    const uint64_t start = console.nowMs();
    // Each retrace presents a frame without moving the clock. The 60 frame steps then take about
    // 60 × 1/60 s, roughly 1000 ms.
    for (int i = 0; i < 60; ++i) waitRetrace();
    EXPECT_EQ(console.nowMs(), start);
    EXPECT_GE(console.presents(), 60u);
    for (int i = 0; i < 60; ++i) sleepToNextFrame();
    EXPECT_NEAR(static_cast<double>(console.nowMs() - start), 1000.0, 20.0);
}

TEST(ConsoleMouse, PointerStaysHidden) {
    HeadlessConsole console;
    // mouseInit returns 0 here, and beep only bumps the console's bell count, checked as exactly
    // one.
    EXPECT_EQ(mouseInit(), 0);
    mouseShow();
    beep();
    EXPECT_EQ(console.bells(), 1u);
}

#include "console/cp437.h"

TEST(CodePage, BoxDrawingBlocksAndColoursMapBothWays) {
    struct Case { uint8_t cp; char32_t uni; };
    for (Case c : {Case{179, U'\u2502'}, Case{201, U'\u2554'}, Case{205, U'\u2550'}, Case{218, U'\u250C'},
                   Case{219, U'\u2588'}, Case{223, U'\u2580'}, Case{1, U'\u263A'}, Case{'A', U'A'}}) {
        EXPECT_EQ(cp437ToUnicode(c.cp), c.uni) << int(c.cp);
        EXPECT_EQ(unicodeToCp437(c.uni), c.cp) << int(c.cp);
    }
    // Cell character 0 shows as a blank, and a character outside the code page maps to -1.
    EXPECT_EQ(cp437ToUnicode(0), U' ');
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);
    EXPECT_EQ(dosToAnsiColor(1), 4);   // blue
    EXPECT_EQ(dosToAnsiColor(4), 1);   // red
    EXPECT_EQ(dosToAnsiColor(14), 11); // yellow
    // Each of the 16 colour numbers must survive the trip to ANSI order and back unchanged.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(ansiToDosColor(dosToAnsiColor(c)), c);
}
