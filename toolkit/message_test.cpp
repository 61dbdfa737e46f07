/*
 * Checks the message helpers on a headless console: a window from columns 20 to 60 and rows 5 to
 * 12 is opened, written and closed while the screen is captured mid-way. Queued then callbacks
 * take a snapshot of all screen rows just before the next key is read, so positions can be checked
 * while the message is still showing. Other tests cover line colours, yes/no answers that skip
 * other keys, and a notice that drops typed-ahead input and cuts an overlong line.
 */
#include "toolkit/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {
void defineBox(Twindow& box) { box.define(20, 5, 60, 12, 14, 4, 1, 0); }

// The screen as it stands, a row each (index 0 is row 1).
std::vector<std::string> screenRows() {
    std::vector<std::string> rows;
    for (int row = 1; row <= kScreenRows; ++row) rows.push_back(screenRow(row));
    return rows;
}
}  // namespace

TEST(MessageWindow, WritesItsLinesWaitsForOneKeyAndPutsTheScreenBack) {
    HeadlessConsole console;
    fillScreen('.', 7, 0);
    const std::string before = screenDump();
    Twindow box;
    defineBox(box);
    std::vector<std::string> shown;
    // The snapshot runs before 'x' is read, while the message is still on screen.
    console.then([&] { shown = screenRows(); }).key('x').key('z');
    int key = 0;
    runUntilKeysRunOut([&] {
        key = showMessage(box, {{2, "Centred text"}, {4, "At column 2", 14, 2}, {6, "Press any key", 1}});
    });
    EXPECT_EQ(key, 'x');
    EXPECT_EQ(readKey(), 'z') << "only one key is taken";
    // Centred inside 20..60: the middle column 40 less half the length.
    ASSERT_EQ(shown.size(), 25u);
    // Centred inside 20..60: from the middle column 40 less half the length.
    EXPECT_EQ(shown[6].substr(33, 12), "Centred text");
    // Column 2 of a window whose left side is 20 is screen column 22, index 21; row 4 is screen
    // row 9, index 8.
    EXPECT_EQ(shown[8].substr(21, 11), "At column 2");
    EXPECT_EQ(shown[10].substr(33, 13), "Press any key");
    EXPECT_EQ(screenDump(), before) << "the window is closed again";
}

TEST(MessageWindow, LinesTakeTheirColourOnTheWindowBackground) {
    HeadlessConsole console;
    Twindow box;
    defineBox(box);
    box.open();
    printMessageLines(box, {{1, "Yellow", 14, 2}, {2, "Blue", 1, 2}});
    // Window row 1 and column 2 land on screen (22,6), and the background comes from the window
    // (4).
    EXPECT_EQ(attrAt(22, 6), attrOf(14, 4));
    EXPECT_EQ(attrAt(22, 7), attrOf(1, 4));
    box.close();
}

TEST(YesNoQuestion, WaitsThroughOtherKeysForYOrNInEitherCase) {
    struct Case {
        const char* keys;
        bool yes;
        int left;  // the key after the answer stays queued
    };
    // Escape and Enter in the last case are ignored like letters until n arrives.
    for (const Case c : {Case{"y!", true, '!'}, Case{"N!", false, '!'}, Case{"abcY!", true, '!'},
                         Case{"\x1b\rn!", false, '!'}}) {
        HeadlessConsole console;
        Twindow box;
        defineBox(box);
        console.type(c.keys);
        // Starting from the opposite answer means a call that never assigns would fail the check.
        bool yes = !c.yes;
        runUntilKeysRunOut([&] { yes = askYesNo(box, {{1, "Do you wish to"}, {2, "(Y)es or (N)o"}}); });
        EXPECT_EQ(yes, c.yes) << c.keys;
        EXPECT_EQ(readKey(), c.left) << c.keys;
        EXPECT_FALSE(box.isOpen());
    }
}

TEST(Notice, SizedToItsLinesWithPressAnyKeyLastAndTypeAheadDropped) {
    HeadlessConsole console;
    fillScreen(' ', 7, 0);
    // The typed-ahead q is cleared by showNotice's keyboard flush, so k is the key that dismisses
    // it.
    console.typeAhead("q");  // typed before the notice: must not dismiss it
    std::vector<std::string> shown;
    console.then([&] { shown = screenRows(); }).key('k');
    runUntilKeysRunOut([&] { showNotice({"Not available yet", std::string(100, 'x')}); });
    // The long line is cut to 72 characters: the box is 72 + 6 wide, centred.
    ASSERT_EQ(shown.size(), 25u);
    EXPECT_EQ(shown[8][1], '\xda') << "top left corner at (2, 9)";
    // Row 11 holds the second line; with the box from column 2 to 79, centring starts it at column
    // 4, index 3.
    EXPECT_EQ(shown[10].substr(3, 72), std::string(69, 'x') + "...");
    EXPECT_EQ(shown[9].substr(31, 17), "Not available yet");
    EXPECT_EQ(shown[11].substr(33, 13), "Press any key");
    // Three lines (two given plus "Press any key") put the bottom side at 9 + 3 + 1 = 13.
    EXPECT_EQ(shown[12][1], '\xc0') << "bottom left corner at (2, 13)";
}
