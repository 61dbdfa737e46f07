/*
 * Drives the help viewer through a headless console. Each test queues keys and snapshot callbacks,
 * then run() lets runHelp() consume them, and the snapshots are compared with expected screen
 * text, attributes and page titles. HelpWorld writes five one-line topic files under FOLDRIX
 * before each test, so every topic exists unless a test overwrites or removes one. run() gives
 * false when the viewer was still waiting for a key as the queue ran out, which lets a test
 * inspect a screen without leaving it. A second suite checks the topic files kept in the source
 * tree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/base_test_support.h"
#include "base/home.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "setup/setup.h"

namespace {

std::string numberedLines(int count) {
    std::string all;
    for (int i = 1; i <= count; ++i) all += "line " + std::to_string(i) + "\n";
    return all;
}

struct HelpWorld : ::testing::Test {
    void SetUp() override {
        const char* names[] = {"fold1.hlp", "fold2.hlp", "fold3.hlp", "fold4.hlp", "fold5.hlp"};
        // Topic i+1 goes into names[i], so fold1.hlp is the intro; the missing-file test shows
        // that fold2.hlp is the File menu topic.
        for (int i = 0; i < 5; ++i)
            world.root.write(std::string("FOLDRIX/") + names[i], "topic " + std::to_string(i + 1) + "\n");
    }
    // Runs the viewer; true when it returned (the keys did not run out).
    bool run() {
        // Negated so a test can assert with EXPECT_TRUE that the viewer left by itself, and with
        // EXPECT_FALSE that it still waited for a key.
        return !runUntilKeysRunOut([this] { result = runHelp(); });
    }
    // 50 characters from column 3 of row 2: the topic name, blanks, then "page N" at offset 44.
    // For example, "FOLDRIX help - " (15) plus "INTRODUCTION" (12) plus 17 blanks reaches 44, and
    // "page 1" ends at 50.
    std::string title() const { return screenText(3, 2, 50); }

    HeadlessConsole console;
    ShellWorld world;
    int result = 0;
};

TEST_F(HelpWorld, OpensOnIntroWithTheTopicsAndTheInstructions) {
    std::string dump;
    // No key is queued before this callback, so the dump is taken while the viewer waits on its
    // first key; run() then returns false.
    console.then([&] { dump = screenDump(); });
    EXPECT_FALSE(run());
    EXPECT_EQ(screenText(70, 2, 6), "Topics");
    EXPECT_EQ(attrAt(70, 2), attrOf(14, 3));
    EXPECT_EQ(charAt(67, 3), 0xC4) << "the divider";
    const char* names[] = {"Intro", "File menu", "Zip menu", "Unzip menu", "Move menu"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(screenText(68, 4 + i, std::string(names[i]).size()), names[i]);
        // Only the selected topic, Intro at first, carries attrOf(14, 0); every other name keeps
        // the list's attrOf(14, 3).
        EXPECT_EQ(attrAt(68, 4 + i), i == 0 ? attrOf(14, 0) : attrOf(14, 3)) << names[i];
    }
    EXPECT_EQ(screenText(10, 9, 46), "    Use UP/DOWN arrow keys to select the topic");
    EXPECT_EQ(screenText(10, 13, 35), "              to exit FOLDRIX help.");
    EXPECT_EQ(attrAt(14, 9), attrOf(14, 0));
    EXPECT_EQ(attrAt(1, 1), attrOf(15, 0)) << "the screen was cleared white on black";
}

TEST_F(HelpWorld, ArrowsAndCapitalHAndPMoveTheSelectionWithinTheList) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        const char* title;
    };
    // Each case moves the selection, opens the topic with Enter, records its title and leaves with
    // Esc. The selection stops at either end of the five topics instead of wrapping. Only
    // upper-case P and H move it, P down and H up: P, P, H goes Intro to Zip and back to File.
    const Case cases[] = {
        {"Up on Intro stays", {ext(key::Up)}, "FOLDRIX help - INTRODUCTION                 page 1"},
        {"Down once", {ext(key::Down)}, "FOLDRIX help - FILE MENU                    page 1"},
        {"Down past the end stops on Move",
         {ext(key::Down), ext(key::Down), ext(key::Down), ext(key::Down), ext(key::Down), ext(key::Down)},
         "FOLDRIX help - MOVE MENU                    page 1"},
        {"P twice, H once", {'P', 'P', 'H'}, "FOLDRIX help - FILE MENU                    page 1"},
        {"P three times", {'P', 'P', 'P'}, "FOLDRIX help - UNZIP MENU                   page 1"},
        {"two Downs", {ext(key::Down), ext(key::Down)}, "FOLDRIX help - ZIP MEUN                     page 1"},
        {"lower-case p and h do nothing", {'p', 'p', 'h'}, "FOLDRIX help - INTRODUCTION                 page 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shownTitle;
        // The title is read while the first page waits for a key; Esc then ends the viewer, so
        // each case's run() returns true.
        console.keys(c.keys).key(key::Enter).then([&] { shownTitle = title(); }).key(key::Esc);
        EXPECT_TRUE(run());
        EXPECT_EQ(shownTitle, c.title);
    }
}

TEST_F(HelpWorld, TheSelectionIsDrawnAsItMoves) {
    uint8_t introAfter = 0, fileAfter = 0;
    // After one Down the viewer waits again, so the callback sees the old row redrawn in the list
    // attribute and the new row highlighted.
    console.keys({ext(key::Down)}).then([&] {
        introAfter = attrAt(68, 4);
        fileAfter = attrAt(68, 5);
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(introAfter, attrOf(14, 3));
    EXPECT_EQ(fileAfter, attrOf(14, 0));
}

TEST_F(HelpWorld, TwentyLinesAreOnePageAndTwentyOneAreTwo) {
    struct Case {
        int lines;
        int pages;
    };
    for (const Case c : {Case{20, 1}, Case{21, 2}, Case{41, 3}}) {
        SCOPED_TRACE(c.lines);
        world.root.write("FOLDRIX/fold1.hlp", numberedLines(c.lines));
        std::vector<std::string> titles, firstRows, lastRows;
        console.key(key::Enter);
        // One snapshot and one 'x' per page; the 'z' queued after the loop must stay unread, which
        // shows the viewer took exactly one key per page.
        for (int p = 0; p < c.pages; ++p) {
            console.then([&] {
                titles.push_back(title());
                firstRows.push_back(screenText(3, 4, 8));
                lastRows.push_back(screenText(3, 23, 8));
            }).key('x');
        }
        console.key('z');
        EXPECT_TRUE(run());
        EXPECT_EQ(readKey(), 'z') << "the key on the last page ends the viewer";
        ASSERT_EQ(titles.size(), static_cast<size_t>(c.pages));
        for (int p = 0; p < c.pages; ++p) {
            EXPECT_EQ(titles[p].substr(44), "page " + std::to_string(p + 1));
            EXPECT_EQ(firstRows[p], "line " + std::to_string(20 * p + 1) + (p == 0 ? "  " : " "));
        }
        EXPECT_EQ(lastRows[0], "line 20 ");
        if (c.pages > 1) {
            // Row 23 is the twentieth text row (rows 4 to 23). The first page filled it, so it is
            // blank on the last page only if the text area was wiped before the shorter page was
            // drawn.
            EXPECT_EQ(lastRows.back(), "        ") << "the page was cleared";
        }
        // runHelp gives 1 both when the last page ends it and when Esc does, as
        // TheCallersPlaceComesBack checks.
        EXPECT_EQ(result, 1);
    }
}

TEST_F(HelpWorld, EscLeavesOnAnyPage) {
    // Sixty lines make three pages; Esc on the second page ends the viewer at once, and 'z' left
    // unread shows no further key was taken.
    world.root.write("FOLDRIX/fold1.hlp", numberedLines(60));
    console.key(key::Enter).key('x').key(key::Esc).key('z');
    EXPECT_TRUE(run());
    EXPECT_EQ(readKey(), 'z');
}

TEST_F(HelpWorld, ALongLineGoesOnInTheNextRow) {
    // 77 'a's then "bcd": the first row takes all 77 characters and the remaining three wrap onto
    // their own row before "next".
    world.root.write("FOLDRIX/fold1.hlp", std::string(77, 'a') + "bcd\nnext\n");
    std::string rows[3];
    console.key(key::Enter).then([&] {
        for (int i = 0; i < 3; ++i) rows[i] = screenText(3, 4 + i, 77);
    }).key(key::Esc);
    EXPECT_TRUE(run());
    EXPECT_EQ(rows[0], std::string(77, 'a'));
    // A line of 77 reaches the frame's column; shorter ones leave it.
    EXPECT_EQ(rows[1].substr(0, 76), "bcd" + std::string(73, ' '));
    // "next" lands on the third row, so the wrapped tail took a row of its own rather than sharing
    // one.
    EXPECT_EQ(rows[2].substr(0, 76), "next" + std::string(72, ' '));
}

TEST_F(HelpWorld, AMissingFileIsNamedWithWhereItWasLookedForAndTheNextKeyLeaves) {
    TempDir shipped;
    // An empty shipped folder makes the second place searched for fold2.hlp fail as well, and that
    // path must appear in the message.
    setShippedFilesFolder(shipped.path());
    std::remove((world.root.path() + "/FOLDRIX/fold2.hlp").c_str());
    std::string shownTitle;
    std::vector<std::string> rows;
    console.keys({'P', key::Enter}).then([&] {
        shownTitle = title();
        for (int row = 4; row <= 6; ++row) rows.push_back(screenText(3, row, 76));
    }).key('x').key('z');
    EXPECT_TRUE(run());
    // Reset before the expectations, so an ASSERT that fails below cannot leave the folder set for
    // later tests.
    setShippedFilesFolder("");
    EXPECT_EQ(readKey(), 'z');
    EXPECT_EQ(shownTitle, "FOLDRIX help - FILE MENU                    page 1");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(0, 40), "Cannot read fold2.hlp, looked for it as:");
    // The drive path comes first: the world root plus "/FOLDRIX/fold2.hlp" (18 characters), then
    // the shipped folder plus "/fold2.hlp" (10 characters).
    EXPECT_EQ(rows[1].substr(0, world.root.path().size() + 18), world.root.path() + "/FOLDRIX/fold2.hlp");
    EXPECT_EQ(rows[2].substr(0, shipped.path().size() + 10), shipped.path() + "/fold2.hlp");
}

TEST_F(HelpWorld, ShippedFilesOutsideEveryDriveAreReadByTheirHostPath) {
    // An install's /usr/share/foldrix lies on no drive of C=$HOME;D=/mnt/data.
    TempDir shipped;
    shipped.write("fold1.hlp", "shipped intro\n");
    setShippedFilesFolder(shipped.path());
    // With the drive copy removed only the shipped file remains, so the first row shows the viewer
    // read it by its host path.
    std::remove((world.root.path() + "/FOLDRIX/fold1.hlp").c_str());
    std::string firstRow;
    console.key(key::Enter).then([&] { firstRow = screenText(3, 4, 13); }).key(key::Esc);
    EXPECT_TRUE(run());
    setShippedFilesFolder("");
    EXPECT_EQ(firstRow, "shipped intro");
}

TEST_F(HelpWorld, TheCallersPlaceComesBack) {
    console.key(key::Enter).key(key::Esc);
    EXPECT_TRUE(run());
    // The current DOS path after return must be C:\WORK, not the FOLDRIX folder the topics are
    // read from.
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    EXPECT_EQ(result, 1);
}

}  // namespace

namespace {

// The shipped topics fit the text window: no line reaches its frame, and
// every byte is printable ASCII, shown the same on every terminal.
TEST(ShippedHelpFiles, EveryLineFitsInsideTheTextWindow) {
    // Opened in binary so that a carriage return stays in the line and fails the printable check,
    // as any byte below a blank does.
    for (int topic = 1; topic <= 5; ++topic) {
        const std::string name = "fold" + std::to_string(topic) + ".hlp";
        SCOPED_TRACE(name);
        std::ifstream file(sourceDir() + "/data/" + name, std::ios::binary);
        ASSERT_TRUE(file.is_open());
        std::string line;
        int lines = 0;
        while (std::getline(file, line)) {
            ++lines;
            // 76 keeps the frame column free; ALongLineGoesOnInTheNextRow shows that a line of 77
            // reaches it.
            EXPECT_LE(line.size(), 76u) << "line " << lines;
            for (unsigned char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << "line " << lines;
        }
        // 20 lines fill one viewer page.
        EXPECT_GE(lines, 20) << "at least a page";
    }
}

}  // namespace
