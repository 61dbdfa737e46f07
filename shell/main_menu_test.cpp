/*
 * Drives runMainMenu through a headless console with scripted keys, extended keys and clicks, then
 * checks the screen grid for the frame, title, key line and button looks. RecordingConsole keeps
 * every presented frame, so a button that looks pressed only briefly can still be found. The two
 * look helpers compare the characters and attributes of a button on rows 3 and 4. Each test queues
 * its input and callbacks first and then runs the menu until the input is used up;
 * expectMainScreen then confirms that the main screen came back.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/base_test_support.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

constexpr const char* kKeyLine =
    "              (F)-file      (Z)-zip      (U)-unzip      (M)-move                ";

struct ButtonSpec {
    char key;
    int column;
    std::string label;
    int listColumn;  // where its pull-down list opens
    std::string firstItem;
};
const ButtonSpec kButtons[] = {
    {'F', 6, "File", 4, "DOS"},
    {'Z', 29, "Zip", 27, "All Files"},
    {'U', 49, "Unzip", 47, "Unzip"},
    {'M', 70, "Move", 66, "Copy"},
};

// Keeps every presented frame, so a look that lasts only between two draws
// (a pressed button) can be seen.
class RecordingConsole : public HeadlessConsole {
public:
    void present() override {
        HeadlessConsole::present();
        frames.push_back(gridSnapshot());
    }
    std::vector<Grid> frames;
};

// Turns a 1-based column and row into a grid index; column 1 on row 2 gives kScreenCols.
Cell cellIn(const Grid& g, int column, int row) { return g[(row - 1) * kScreenCols + (column - 1)]; }

// A released button has a face on row 3 that is the label length plus two cells wide. Both ends
// are character 219, red on blue; the first label letter is yellow on red and the rest are black
// on red. Row 4 holds a shadow of character 223, black on blue, shifted one column right, and
// character 220 sits just past the face. For File at column 6, the face is columns 6 to 11, the
// shadow columns 7 to 12, and the end cell column 12.
bool releasedLook(const Grid& g, const ButtonSpec& b) {
    const int width = static_cast<int>(b.label.size()) + 2;
    for (int i = 0; i < width; ++i) {
        const Cell c = cellIn(g, b.column + i, 3);
        const bool labelCell = i >= 1 && i <= static_cast<int>(b.label.size());
        if (labelCell) {
            if (c.ch != static_cast<uint8_t>(b.label[i - 1])) return false;
            if (c.attr != (i == 1 ? attrOf(14, 4) : attrOf(0, 4))) return false;
        } else if (c.ch != 219 || c.attr != attrOf(4, 1)) {
            return false;
        }
        const Cell shadow = cellIn(g, b.column + 1 + i, 4);
        if (shadow.ch != 223 || shadow.attr != attrOf(0, 1)) return false;
    }
    const Cell right = cellIn(g, b.column + width, 3);
    return right.ch == 220 && right.attr == attrOf(0, 1);
}

// A pressed button's face moves one column right. Its old first cell and the whole shadow row turn
// blue on blue, the label reads black on yellow and the ends yellow on blue.
bool pressedLook(const Grid& g, const ButtonSpec& b) {
    const int width = static_cast<int>(b.label.size()) + 2;
    if (cellIn(g, b.column, 3).attr != attrOf(1, 1)) return false;
    for (int i = 0; i < width; ++i) {
        const Cell face = cellIn(g, b.column + 1 + i, 3);
        const bool labelCell = i >= 1 && i <= static_cast<int>(b.label.size());
        if (labelCell ? (face.ch != static_cast<uint8_t>(b.label[i - 1]) || face.attr != attrOf(0, 14))
                      : (face.ch != 219 || face.attr != attrOf(14, 1)))
            return false;
        if (cellIn(g, b.column + 1 + i, 4).attr != attrOf(1, 1)) return false;
    }
    return true;
}

void expectMainScreen() {
    // Double frame, yellow on blue, over rows 1-24.
    EXPECT_EQ(charAt(1, 1), 201);
    EXPECT_EQ(charAt(80, 1), 187);
    EXPECT_EQ(charAt(1, 24), 200);
    EXPECT_EQ(charAt(80, 24), 188);
    EXPECT_EQ(charAt(40, 1), 205);
    EXPECT_EQ(charAt(1, 12), 186);
    EXPECT_EQ(attrAt(1, 1), attrOf(14, 1));
    EXPECT_EQ(attrAt(80, 24), attrOf(14, 1));
    // The divider on row 5, its ends under the redrawn side lines.
    EXPECT_EQ(charAt(1, 5), 186);
    EXPECT_EQ(charAt(2, 5), 205);
    EXPECT_EQ(charAt(79, 5), 205);
    EXPECT_EQ(charAt(80, 5), 186);
    // Title centred on row 2.
    EXPECT_EQ(screenText(28, 2, 24), " FOLDRIX 1.0 MAIN MENU  ");
    EXPECT_EQ(attrAt(29, 2), attrOf(14, 1));
    // Inside: blank on blue.
    EXPECT_EQ(charAt(40, 12), ' ');
    EXPECT_EQ(attrAt(40, 12) >> 4, 1);
    // Key line.
    EXPECT_EQ(screenRow(25), kKeyLine);
    EXPECT_EQ(attrAt(1, 25), attrOf(0, 14));
    EXPECT_EQ(attrAt(80, 25), attrOf(0, 14));
    const Grid g = gridSnapshot();
    for (const ButtonSpec& b : kButtons) EXPECT_TRUE(releasedLook(g, b)) << b.label << "\n" << screenDump();
    EXPECT_FALSE(cursorShown());
}

class MainMenuTest : public ::testing::Test {
protected:
    // Should a scenario reach File > DOS, the shell ends at once.
    void SetUp() override { setenv("COMSPEC", "true", 1); }
    void TearDown() override { unsetenv("COMSPEC"); }
    ShellWorld world;
    RecordingConsole console;
};

TEST_F(MainMenuTest, DrawsTheMainScreen) {
    // Fills the screen with other content first, so each checked cell must have been drawn by the
    // menu.
    fillScreen('#', 4, 2);
    EXPECT_TRUE(runUntilKeysRunOut([] { runMainMenu(); }));
    expectMainScreen();
}

TEST_F(MainMenuTest, EachMenuKeyPressesItsButtonThenOpensItsList) {
    for (const ButtonSpec& b : kButtons) {
        for (char key : {b.key, static_cast<char>(b.key - 'A' + 'a')}) {
            console.frames.clear();
            size_t pressedFrame = 0;
            bool listOpen = false;
            console.key(key).then([&] {
                // Runs once the list is up. The frames before this count were shown before the
                // list opened, and the pressed look must appear among them.
                pressedFrame = console.frames.size();
                // The list counts as open when character 218 sits at the list column on row 6 and
                // its first item reads on row 7.
                listOpen = charAt(b.listColumn, 6) == 218 &&
                           screenText(b.listColumn + 1, 7, static_cast<int>(b.firstItem.size())) == b.firstItem;
                EXPECT_TRUE(releasedLook(gridSnapshot(), b)) << key;
            });
            console.key(27);
            EXPECT_TRUE(runUntilKeysRunOut([] { runMainMenu(); }));
            EXPECT_TRUE(listOpen) << key << "\n" << screenDump();
            bool pressedSeen = false;
            for (size_t i = 0; i < pressedFrame; ++i) pressedSeen = pressedSeen || pressedLook(console.frames[i], b);
            EXPECT_TRUE(pressedSeen) << key;
            expectMainScreen();
        }
    }
}

TEST_F(MainMenuTest, OtherKeysShowTheValidKeysAndPutTheScreenBack) {
    // None of these is a menu letter: 'a' is only the start-up argument, and Enter, Esc, Tab and
    // Backspace are refused as well.
    const int keys[] = {'x', 'a', 'q', 'Q', 'e', '1', ' ', 13, 27, 9, 8};
    for (int key : keys) {
        Grid mainScreen;
        bool checked = false;
        // The first callback snapshots the main screen before the key is read, so the final
        // comparison proves the window restored what lay under it.
        console.then([&] { mainScreen = gridSnapshot(); }).key(key).then([&] {
            checked = true;
            // Window (30,10)-(50,20), yellow on red, with a black shadow.
            EXPECT_EQ(charAt(30, 10), 218);
            EXPECT_EQ(charAt(50, 20), 217);
            EXPECT_EQ(attrAt(30, 10), attrOf(14, 4));
            const char* lines[] = {" Invalid key.",      "Valid keys are:",    "\"F\" = File menu.",
                                   "\"Z\" = Zip menu.",  "\"U\" = Unzip menu.", "\"M\" = Move menu."};
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(screenText(32, 11 + i, static_cast<int>(std::string(lines[i]).size())), lines[i]);
                EXPECT_EQ(attrAt(33, 11 + i), attrOf(14, 4));
            }
            EXPECT_EQ(screenText(33, 18, 15), " Press any key ");
            EXPECT_EQ(screenText(33, 19, 15), "  to continue. ");
            EXPECT_EQ(attrAt(34, 18), attrOf(1, 4));
            EXPECT_EQ(attrAt(35, 19), attrOf(1, 4));
            EXPECT_EQ(attrAt(28, 11), 0);
            EXPECT_EQ(attrAt(48, 21), 0);
        });
        // Any key closes the window; the key after it counts again.
        console.key('!').key('z').then([&] { EXPECT_EQ(charAt(27, 6), 218) << key; });
        console.key(27);
        EXPECT_TRUE(runUntilKeysRunOut([] { runMainMenu(); }));
        EXPECT_TRUE(checked) << key;
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_TRUE(sameGrid(gridSnapshot(), mainScreen)) << key << ": " << firstDifference(gridSnapshot(), mainScreen);
    }
}

TEST_F(MainMenuTest, ExtendedKeyOpensTheWindowWithItsFirstByteAndClosesItWithItsSecond) {
    Grid mainScreen;
    // Extended 72 arrives as two bytes: the first is an invalid key and opens the window, and the
    // second dismisses it, so the screen already matches the snapshot.
    console.then([&] { mainScreen = gridSnapshot(); }).extended(72).then([&] {
        EXPECT_TRUE(sameGrid(gridSnapshot(), mainScreen)) << firstDifference(gridSnapshot(), mainScreen);
    });
    // The next key, 'm', must open the Move list, which proves no byte was left over.
    console.key('m').then([&] { EXPECT_EQ(screenText(67, 7, 4), "Copy"); });
    EXPECT_TRUE(runUntilKeysRunOut([] { runMainMenu(); }));
    EXPECT_EQ(console.keysLeft(), 0u);
}

TEST_F(MainMenuTest, AfterAMenuTheFrameAndKeyLineComeBackAndAFullScreenOperationRedrawsAll) {
    auto scribble = [] {
        putText(1, 25, 7, 0, "scribbled over");
        putText(1, 14, 7, 0, "x");
        putText(40, 12, 7, 0, "inside");
    };
    // Esc: only the frame and the key line are drawn again.
    console.then(scribble).key('u').key(27).then([] {
        EXPECT_EQ(screenRow(25), kKeyLine);
        EXPECT_EQ(charAt(1, 14), 186);
        EXPECT_EQ(screenText(40, 12, 6), "inside");
    });
    // File > Help used the whole screen: everything is drawn anew.
    console.then(scribble).key('f').extended(80).extended(80).extended(80).extended(80).key(13).key(13).key(' ');
    EXPECT_TRUE(runUntilKeysRunOut([] { runMainMenu(); }));
    EXPECT_EQ(console.keysLeft(), 0u);
    expectMainScreen();
}

TEST_F(MainMenuTest, ExitEndsTheMenuOnABlankScreen) {
    console.key('f').extended(72).key(13);
    int result = -1;
    // Expected false here, unlike the other tests, because the menu returns by itself after Exit
    // instead of running until the keys are used up.
    EXPECT_FALSE(runUntilKeysRunOut([&] { result = runMainMenu(); }));
    EXPECT_EQ(result, 0);
    // Every row must be blank with attrOf(15, 0) at both ends, from the fill runMainMenu does
    // last.
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(screenRow(row), std::string(80, ' ')) << row;
        EXPECT_EQ(attrAt(1, row), attrOf(15, 0));
        EXPECT_EQ(attrAt(80, row), attrOf(15, 0));
    }
}

TEST_F(MainMenuTest, KeysTypedAheadOfAMenuAreDiscarded) {
    // F and Enter typed together must not run DOS: the Enter is dropped.
    console.typeAhead("f\r");
    console.then([] {
        // runFileMenu flushes the keyboard, so the list stays open with DOS highlighted instead of
        // running DOS.
        EXPECT_EQ(screenText(5, 7, 3), "DOS");
        EXPECT_EQ(attrAt(5, 7), attrOf(15, 1));
    });
    console.key(27);
    EXPECT_TRUE(runUntilKeysRunOut([] { runMainMenu(); }));
    EXPECT_EQ(console.keysLeft(), 0u);
    expectMainScreen();
}

}  // namespace

TEST_F(MainMenuTest, AClickOnAButtonOpensItsMenuAndAClickOutsideClosesIt) {
    bool listShown = false;
    // Column 50 on row 3 lies on the Unzip button, whose list holds View; the click at (20, 20)
    // falls outside the list and closes it.
    console.click(50, 3).then([&] { listShown = screenDump().find("View") != std::string::npos; });
    console.click(20, 20);
    EXPECT_TRUE(runUntilKeysRunOut([] { runMainMenu(); }));
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_TRUE(listShown) << "the Unzip list";
    expectMainScreen();
    // A click beside the buttons is no key at all: no invalid-key window.
    console.click(20, 3);
    EXPECT_TRUE(runUntilKeysRunOut([] { runMainMenu(); }));
    EXPECT_EQ(screenDump().find("Invalid key"), std::string::npos);
}
