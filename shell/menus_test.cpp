/*
 * These tests drive the four pick lists through a headless console. Keys are queued up front:
 * `key` for plain keys, `extended` for scan codes such as 72 and 80 (Up and Down), `type` for
 * text. Callbacks queued with `then` look at the screen at their place in the queue, between the
 * keys around them. SetUp paints a known main screen and keeps a snapshot of it, so each test can
 * check that a list put back everything it covered. kMenus gives each list's left frame column,
 * width and items, from which the frame corners, item rows and shadow cells are worked out. The
 * tests also expect the current DOS directory to stay C:\WORK unless an item changes it on
 * purpose.
 */
#include "shell/menus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/base_test_support.h"
#include "base/home.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-blank fill plus a line of text gives every cell a known character and colour, so
        // sameGrid catches any cell a list forgets to restore.
        fillScreen(177, 14, 1);
        putText(10, 12, 15, 4, "whatever the main screen shows");
        before = gridSnapshot();
    }
    ShellWorld world;
    HeadlessConsole console;
    Grid before;
};

struct MenuSpec {
    const char* name;
    int (*run)();
    int column;
    int width;
    std::vector<std::string> items;
};
// column is the left frame column and column + width the right one; an item's place in the list,
// counted from 1, is one more than the Downs needed to reach it. For File: column 4 and width 11
// put the right frame at 15, and its 10 items put the bottom frame on row 17.
const MenuSpec kMenus[] = {
    {"File", runFileMenu, 4, 11,
     {"DOS", "Setup", "About", "Run", "Help", "Read", "Clean", "Reset", "Print man", "Exit"}},
    {"Zip", runZipMenu, 27, 15, {"All Files", "Single", "Add File", "Browse"}},
    {"Unzip", runUnzipMenu, 47, 12, {"Unzip", "Test", "View"}},
    {"Move", runMoveMenu, 66, 12,
     {"Copy", "Copy all", "Move", "Move all", "Delete", "Delete all", "Rename", "Make dir"}},
};

TEST_F(MenusTest, EachListShowsItsItemsBelowItsButtonAndEscClosesIt) {
    for (const MenuSpec& m : kMenus) {
        const int count = static_cast<int>(m.items.size());
        const int right = m.column + m.width;
        // The frame's top is row 6 and items fill rows 7 to 6 + count, so the bottom frame sits
        // one row lower: for Zip, with 4 items, the items fill rows 7 to 10 and the bottom frame
        // is row 11.
        const int bottom = 6 + count + 1;
        bool shown = false;
        console.then([&] {
            shown = true;
            EXPECT_EQ(charAt(m.column, 6), 218) << m.name;
            EXPECT_EQ(charAt(right, 6), 191) << m.name;
            EXPECT_EQ(charAt(m.column, bottom), 192) << m.name;
            EXPECT_EQ(charAt(right, bottom), 217) << m.name;
            EXPECT_EQ(attrAt(m.column, 6), attrOf(0, 3)) << m.name;
            for (int i = 0; i < count; ++i) {
                const int row = 7 + i;
                // Each item is left-aligned in the width - 1 cells inside the frame and padded
                // with blanks: File's "DOS" fills 3 of its 10 cells and 7 blanks follow.
                EXPECT_EQ(screenText(m.column + 1, row, m.width - 1),
                          m.items[i] + std::string(m.width - 1 - m.items[i].size(), ' '))
                    << m.name << " item " << i + 1;
                // The bar starts on the first item, across the whole inside.
                const uint8_t expected = i == 0 ? attrOf(15, 1) : attrOf(0, 3);
                EXPECT_EQ(attrAt(m.column + 1, row), expected) << m.name << " item " << i + 1;
                if (i == 0) {
                    EXPECT_EQ(attrAt(right - 1, row), expected) << m.name;
                }
            }
            // Both checked shadow cells have attribute 0: two columns left of the frame on row 7,
            // and right - 2 on the row below the bottom frame.
            EXPECT_EQ(attrAt(m.column - 2, 7), 0) << m.name << " shadow";
            EXPECT_EQ(attrAt(right - 2, bottom + 1), 0) << m.name << " shadow";
        });
        // Esc follows the callback in the queue, so the list is checked while open and then closed
        // with result 0.
        console.key(27);
        EXPECT_EQ(m.run(), 0) << m.name;
        EXPECT_TRUE(shown) << m.name;
        // After closing, the whole grid must match the SetUp snapshot, shadow cells included.
        EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << m.name << ": " << firstDifference(gridSnapshot(), before);
        EXPECT_FALSE(cursorShown()) << m.name;
    }
}

TEST_F(MenusTest, ExitIsTheLastFileItemAndReturnsTwo) {
    // Up from the first item, DOS, must wrap to the last, Exit, for Enter to return 2.
    console.extended(72).key(13);
    EXPECT_EQ(runFileMenu(), 2);
    EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << firstDifference(gridSnapshot(), before);
    // Nine Downs from item 1 reach item 10, Exit, the same item reached the other way.
    console.extended(80).extended(80).extended(80).extended(80).extended(80).extended(80).extended(80).extended(80)
        .extended(80).key(13);
    EXPECT_EQ(runFileMenu(), 2);
}

// Each item shows what it runs: the selector of its operation, or the
// notice of an operation still to come, which names it.
TEST_F(MenusTest, EachItemCallsItsOperationAndReturnsWhatItsMenuPromises) {
    struct Case {
        const char* name;
        int (*run)();
        int item;
        const char* shows;  // a selector's title, or the name in a notice
        bool notice;
        int result;
    };
    // item counts from 1, so it takes item - 1 Downs; result is what the menu returns after the
    // operation, 1 where the case expects a redraw.
    const Case cases[] = {
        {"File > Setup", runFileMenu, 2, " Setup Menu ", false, 0},
        {"File > Read", runFileMenu, 6, "Read Text File", false, 0},
        {"File > Clean", runFileMenu, 7, "Does not exist.", false, 0},
        {"Zip > All Files", runZipMenu, 1, "Enter the name of the file you want to make.", false, 0},
        {"Zip > Single", runZipMenu, 2, "Give the name of the file you want to make", false, 0},
        {"Zip > Add File", runZipMenu, 3, "Select drive and destination zipfile", false, 1},
        {"Zip > Browse", runZipMenu, 4, "Browsing files", false, 0},
        {"Unzip > Unzip", runUnzipMenu, 1, "Select drive and file to unzip", false, 0},
        {"Unzip > Test", runUnzipMenu, 2, "Select dirive and file to unzip and test", false, 0},
        {"Unzip > View", runUnzipMenu, 3, "Select drive and zip file to view", false, 0},
        {"Move > Copy", runMoveMenu, 1, "Copy file", false, 1},
        {"Move > Copy all", runMoveMenu, 2, "copy all", false, 0},
        {"Move > Move", runMoveMenu, 3, "Move a file", false, 0},
        {"Move > Move all", runMoveMenu, 4, "Move all", false, 1},
        {"Move > Delete", runMoveMenu, 5, "Delete a file", false, 0},
        {"Move > Delete all", runMoveMenu, 6, "ENABLE ADVANCED", false, 0},
        {"Move > Rename", runMoveMenu, 7, "Rename file", false, 0},
        {"Move > Make dir", runMoveMenu, 8, "Make dir", false, 1},
        // Last: the new-files manager leaves a blank screen (the menu returns 1).
        {"File > Run", runFileMenu, 4, "could not be started", false, 1},
    };
    for (const Case& c : cases) {
        for (int i = 1; i < c.item; ++i) console.extended(80);
        console.key(13);
        std::string shown;
        // The dump is taken at the point the operation waits for a key after Enter; the Esc then
        // closes whatever it shows.
        console.then([&] { shown = screenDump(); }).key(27);
        EXPECT_EQ(c.run(), c.result) << c.name;
        // No key may be left over: the Downs, the Enter and the Esc must all be read, and by this
        // case, before the next case queues its own.
        EXPECT_EQ(console.keysLeft(), 0u) << c.name;
        if (c.notice) {
            // The notice's own rows: the name centred above "is not available yet".
            EXPECT_NE(shown.find(std::string("  ") + c.shows + "  "), std::string::npos) << c.name << "\n" << shown;
            EXPECT_NE(shown.find("is not available yet"), std::string::npos) << c.name << "\n" << shown;
        } else {
            EXPECT_NE(shown.find(c.shows), std::string::npos) << c.name << "\n" << shown;
        }
        // The list is gone; the main menu draws its key line again itself.
        if (std::string(c.name) != "File > Run") {
            EXPECT_NE(screenDump().find("whatever the main screen shows"), std::string::npos) << c.name;
        }
        // Whatever an item does, the current directory must still be C:\WORK afterwards.
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK") << c.name;
    }
}

// Help waits for a topic (Esc there is ignored): Enter picks Intro, Esc leaves.
TEST_F(MenusTest, HelpShowsTheTopicsAndAsksForARedraw) {
    // Four Downs reach item 5, Help.
    for (int i = 1; i < 5; ++i) console.extended(80);
    console.key(13);
    std::string shown;
    // The first Enter after Help opens picks a topic and Esc then leaves; Help makes the File menu
    // return 1.
    console.then([&] { shown = screenDump(); }).key(13).key(27);
    EXPECT_EQ(runFileMenu(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_NE(shown.find("Topics"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Use UP/DOWN arrow keys to select the topic"), std::string::npos) << shown;
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

// Print man reads no key; it leaves the home directory current.
TEST_F(MenusTest, PrintManPrintsTheManualAndReturnsZero) {
    // The manual is read from folduser.man under FOLDRIX, and FOLDRIX_PRN names the file it is
    // printed into.
    world.root.write("FOLDRIX/folduser.man", "manual\n");
    setenv("FOLDRIX_PRN", (world.root.path() + "/printed").c_str(), 1);
    // Eight Downs reach item 9, Print man.
    for (int i = 1; i < 9; ++i) console.extended(80);
    console.key(13);
    EXPECT_EQ(runFileMenu(), 0);
    unsetenv("FOLDRIX_PRN");
    EXPECT_EQ(console.keysLeft(), 0u);
    // The printed copy ends its first line with LF then CR.
    EXPECT_EQ(world.root.read("printed").substr(0, 8), "manual\n\r");
    EXPECT_EQ(dosCurrentPath(), "C:\\FOLDRIX");
    EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << firstDifference(gridSnapshot(), before);
}

TEST_F(MenusTest, AboutShowsTheProductAndWaitsForAKey) {
    bool shown = false;
    // Two Downs reach item 3, About; the callback runs while About waits for its key.
    console.extended(80).extended(80).key(13).then([&] {
        shown = true;
        // About window (10,8)-(40,20), black on cyan, shadowed.
        EXPECT_EQ(charAt(10, 8), 218);
        EXPECT_EQ(charAt(40, 20), 217);
        EXPECT_EQ(attrAt(10, 8), attrOf(0, 3));
        // Cell (8,12) lies two columns left of the window's left edge and must hold the shadow's
        // attribute 0.
        EXPECT_EQ(attrAt(8, 12), 0);
        const std::string row10 = screenText(11, 10, 29);
        const size_t at = row10.find("FOLDRIX 1.0");
        ASSERT_NE(at, std::string::npos) << screenDump();
        EXPECT_EQ(row10.find_first_not_of(' '), at) << "the row begins with the product";
        EXPECT_EQ(attrAt(11 + static_cast<int>(at), 10), attrOf(0, 3));
        // Row 14 is left out: only these rows of the window must hold text.
        for (int row : {11, 12, 13, 15, 16})
            EXPECT_NE(screenText(11, row, 29), std::string(29, ' ')) << "row " << row << "\n" << screenDump();
    });
    // Any key, here q, closes About.
    console.key('q');
    EXPECT_EQ(runFileMenu(), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << firstDifference(gridSnapshot(), before);
}

TEST_F(MenusTest, ResetMakesTheHomeDirectoryCurrent) {
    world.root.mkdir("OTHER");
    TempDir d;
    // C maps to the test root and D to a separate temporary folder, so Reset can be started from a
    // second drive.
    mapDrives("C=" + world.root.path() + ";D=" + d.path());
    for (const char* start : {"C:\\OTHER", "D:\\"}) {
        dosMakeCurrent(start);
        // Seven Downs reach item 8, Reset; from a subfolder of C and from the root of D it must
        // end on C:\FOLDRIX.
        for (int i = 0; i < 7; ++i) console.extended(80);
        console.key(13);
        EXPECT_EQ(runFileMenu(), 0) << start;
        EXPECT_EQ(dosCurrentPath(), "C:\\FOLDRIX") << start;
        EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << start;
    }
}

TEST_F(MenusTest, DosRunsTheShellOnAWhiteOnBlackScreenAndComesBackToTheSavedDirectory) {
    // The shell prints where it runs, then ends.
    const std::string shell = world.root.write("shell.sh", "#!/bin/sh\nprintf 'shell in %s' \"$(pwd)\"\n");
    // The script must be executable for the DOS item to run it through COMSPEC.
    ASSERT_EQ(std::system(("chmod +x " + shell).c_str()), 0);
    setenv("COMSPEC", shell.c_str(), 1);
    // Blinking and a shown cursor are set first, so the checks below show that running DOS turns
    // bright backgrounds back on and hides the cursor again.
    setBlinking();
    showCursor();
    console.key(13);
    EXPECT_EQ(runFileMenu(), 1);
    unsetenv("COMSPEC");
    // C:\WORK maps to root + "/WORK", where the shell must run.
    const std::string expected = "shell in " + world.root.path() + "/WORK";
    EXPECT_EQ(screenText(1, 1, static_cast<int>(expected.size())), expected) << screenDump();
    // A cell in the middle of the screen must be white on black once the shell has run.
    EXPECT_EQ(attrAt(40, 12), attrOf(15, 0));
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    EXPECT_TRUE(brightBackgrounds());
    EXPECT_FALSE(cursorShown());
}

TEST_F(MenusTest, DosShellReadsTheUsersKeys) {
    setenv("COMSPEC", "/bin/sh", 1);
    dosMakeCurrent("C:\\FOLDRIX");
    console.key(13).type("echo typed in the shell; exit\r");
    EXPECT_EQ(runFileMenu(), 1);
    unsetenv("COMSPEC");
    bool found = false;
    // screenRow gives all 80 cells of a row: the 18 characters of the echoed text plus 62 blanks.
    for (int row = 1; row <= 25; ++row) found = found || screenRow(row) == "typed in the shell" + std::string(62, ' ');
    EXPECT_TRUE(found) << screenDump();
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(dosCurrentPath(), "C:\\FOLDRIX");
}

}  // namespace
