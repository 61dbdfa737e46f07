// The file selector in a real terminal: Zip > Browse walks two folders of a
// real drive and File > Read pages through a real text file; both bring the
// main menu back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/foldrix_e2e.h"

namespace {

// Waits for the screen to match first, ignoring the wait's own result, then compares row by row. A
// mismatch is reported against each differing row, numbered from 1, instead of as one failed
// comparison of the whole vector.
void expectScreen(TmuxSession& s, const std::vector<std::string>& expected) {
    s.waitUntil([&] { return s.screenLines() == expected; });
    const std::vector<std::string> now = s.screenLines();
    ASSERT_EQ(now.size(), expected.size());
    for (size_t row = 0; row < now.size(); ++row) EXPECT_EQ(now[row], expected[row]) << "row " << row + 1;
}

// Moves the subdirectory highlight (on entry 0) down to `name` and enters it.
void enterDirectory(TmuxSession& s, const std::string& name) {
    // The subdirectory list fills rows 7 to 18 at column 64. Only name.size() characters are
    // compared, so the first entry that begins with name is the one chosen.
    for (int row = 7; row <= 18; ++row) {
        if (s.textAt(64, row, static_cast<int>(name.size())) != name) continue;
        // The highlight starts on row 7, so the test sends row - 7 Down presses. For example, a
        // name found on row 9 takes two presses.
        for (int i = 7; i < row; ++i) s.sendKeys({"Down"});
        s.sendKeys({"Enter"});
        return;
    }
    // If no row matches, this adds a non-fatal failure. The caller goes on, and its next wait
    // fails with its own dump.
    ADD_FAILURE() << name << " is not in the subdirectory list\n" << s.screenDump();
}

TEST(SelectorEndToEnd, ZipBrowseWalksTwoDirectoriesAndReturnsToTheMainMenu) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    root.write("projects/readme.txt", "x");
    root.write("projects/alpha/notes.txt", "x");
    TmuxSession s({buildDir() + "/foldrix"}, foldrixOptions(root));
    ASSERT_TRUE(startedOnMainScreen(s));
    const std::vector<std::string> mainScreen = s.screenLines();

    // The screen before the menu opens is kept in mainScreen, so that after Escape every row can
    // be checked against it.
    s.sendKeys({"z"});
    ASSERT_TRUE(s.waitForText("Browse")) << s.screenDump();
    s.sendKeys({"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(s.waitForText("Press letter for drive selection")) << s.screenDump();
    EXPECT_EQ(s.textAt(6, 1, 14), "Browsing files");
    EXPECT_EQ(s.textAt(22, 23, 36), "Select drive and directory to browse");
    expectColours(s, 13, 2, 12, 1);

    s.sendKeys({"c"});
    ASSERT_TRUE(s.waitForText("File list dir")) << s.screenDump();
    expectColours(s, 13, 2, 10, 0);
    // At this point the root of drive C holds only the folders FOLDRIX and projects, so the file
    // list is empty.
    EXPECT_EQ(s.textAt(3, 7, 8), "NO FILES");
    enterDirectory(s, "PROJECTS");
    ASSERT_TRUE(s.waitForText("C:\\PROJECTS")) << s.screenDump();
    EXPECT_EQ(s.textAt(3, 7, 10), "README.TXT");
    expectColours(s, 3, 7, 14, 0);
    // ".." takes the first subdirectory row, so ALPHA sits below it and enterDirectory sends one
    // Down.
    EXPECT_EQ(s.textAt(64, 7, 2), "..");

    s.sendKeys({"Tab"});
    ASSERT_TRUE(s.waitUntil([&] { return s.cell(64, 7).dosBackground() == 0; })) << s.screenDump();
    expectColours(s, 3, 7, 0, 4);
    enterDirectory(s, "ALPHA");
    ASSERT_TRUE(s.waitForText("C:\\PROJECTS\\ALPHA")) << s.screenDump();
    EXPECT_EQ(s.textAt(3, 7, 9), "NOTES.TXT");
    EXPECT_EQ(s.textAt(53, 5, 6), "Page 1");

    // A single Escape leaves the browser from two folders deep.
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForTextGone("Browsing files")) << s.screenDump();
    expectScreen(s, mainScreen);
    expectColours(s, 16, 25, 0, 14);

    // The main menu still answers: File > Exit ends the program.
    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

TEST(SelectorEndToEnd, FileReadPagesThroughATextFileAndReturnsToTheMainMenu) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "caf\xc3\xa9 \xe2\x94\x80\r\n";  // UTF-8: each character in one cell
    root.write("docs/notes.txt", text);
    TmuxSession s({buildDir() + "/foldrix"}, foldrixOptions(root));
    ASSERT_TRUE(startedOnMainScreen(s));
    const std::vector<std::string> mainScreen = s.screenLines();

    s.sendKeys({"f"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    s.sendKeys({"Down", "Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(s.waitForText("Read Text File")) << s.screenDump();
    s.sendKeys({"c"});
    ASSERT_TRUE(s.waitForText("File list dir")) << s.screenDump();
    enterDirectory(s, "DOCS");
    ASSERT_TRUE(s.waitForText("NOTES.TXT")) << s.screenDump();
    s.sendKeys({"Enter"});

    ASSERT_TRUE(s.waitForText("Reading C:\\DOCS\\NOTES.TXT")) << s.screenDump();
    EXPECT_EQ(s.textAt(69, 2, 8), "Page   1");
    const auto row = [](int line) { return ("line " + std::to_string(line) + "   ").substr(0, 8); };
    for (int i = 1; i <= 21; ++i) EXPECT_EQ(s.textAt(2, i + 3, 8), row(i));
    expectColours(s, 2, 4, 14, 1);
    s.sendKeys({"Space"});
    ASSERT_TRUE(s.waitForText("Page   2")) << s.screenDump();
    for (int i = 22; i <= 30; ++i) EXPECT_EQ(s.textAt(2, i - 21 + 3, 8), row(i));
    // The 8 cells are c, a, f, é, a space, ─ and two spaces. Because é fills one cell, it lands on
    // column 5, which is 2 + 3.
    EXPECT_EQ(s.textAt(2, 13, 8), "caf\xc3\xa9 \xe2\x94\x80  ");
    EXPECT_EQ(s.textAt(5, 13, 1), "\xc3\xa9") << "the e at its own cell";
    EXPECT_EQ(s.textAt(2, 14, 8), "        ");

    // A Space on the last page closes the reader.
    s.sendKeys({"Space"});
    ASSERT_TRUE(s.waitForTextGone("Reading")) << s.screenDump();
    expectScreen(s, mainScreen);
    expectColours(s, 16, 25, 0, 14);
}

}  // namespace
