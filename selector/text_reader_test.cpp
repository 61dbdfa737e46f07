/*
 * Tests the text reader and browsing through the real selector. Each test maps temporary folders
 * as drives, scripts key presses on the headless console, checks the screen in then() callbacks
 * placed between keys, and runs readTextFile or browseFiles until the script runs out. A run that
 * returns leaves waiting false and rc set; a run still asking for a key leaves waiting true, which
 * tells an ended reader from one showing an extra page. Positions are one-based screen columns and
 * rows.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "selector/selector.h"
#include "selector/selector_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string numberedLines(int count, const char* ending = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + ending;
    return text;
}

// A text row of the reader: window row 3 is screen row 4, from column 2.
std::string readerRow(int windowRow) {
    return screenText(2, windowRow + 1, 78);
}

// A reader row as screenText reads it: the text, then blanks up to 78 cells. text must be at most
// 78 characters.
std::string padded(const std::string& text) {
    return text + std::string(78 - text.size(), ' ');
}

// rc keeps -1 when the call never returned.
struct ReaderRun {
    int rc = -1;
    bool waiting = false;
};

class TextReaderTest : public DriveFixture {
protected:
    // run is captured by reference, so rc changes only if the call returns before the script ends.
    ReaderRun readFile() {
        ReaderRun run;
        run.waiting = runUntilKeysRunOut([&] { run.rc = readTextFile(); });
        return run;
    }
    ReaderRun browse() {
        ReaderRun run;
        run.waiting = runUntilKeysRunOut([&] { run.rc = browseFiles(); });
        return run;
    }
};

TEST_F(TextReaderTest, PagesOfTwentyOneLinesUnderAHeaderThenBackAsBefore) {
    c.write("docs/text.txt", numberedLines(22));
    dosMakeCurrent("C:\\");
    fillScreen('.', 7, 0);
    int reached = 0;
    console.keys({'c', key::Enter, key::Enter});
    console.then([&] {
        ++reached;
        EXPECT_EQ(textAt(3, 2, "Reading C:\\DOCS\\TEXT.TXT"), "Reading C:\\DOCS\\TEXT.TXT");
        // Page sits at window column 68, which is screen 69, and the number at window column 75,
        // screen 76: "Page" fills 69-72 and three blanks come before the 1.
        EXPECT_EQ(textAt(69, 2, "Page   1"), "Page   1");
        EXPECT_EQ(attrAt(69, 2), attrOf(14, 1));
        EXPECT_EQ(attrAt(76, 2), attrOf(14, 1));
        EXPECT_EQ(charAt(1, 3), 195);
        EXPECT_EQ(charAt(2, 3), 196);
        for (int i = 1; i <= 21; ++i) EXPECT_EQ(readerRow(i + 2), padded("line " + std::to_string(i)));
        EXPECT_EQ(attrAt(2, 4), attrOf(14, 1));
    });
    console.key(' ').then([&] {
        ++reached;
        EXPECT_EQ(textAt(69, 2, "Page   2"), "Page   2");
        EXPECT_EQ(readerRow(3), padded("line 22"));
        EXPECT_EQ(readerRow(4), std::string(78, ' '));
    });
    console.key(' ');
    const ReaderRun run = readFile();

    EXPECT_FALSE(run.waiting);
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(reached, 2);
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(screenRow(row), std::string(80, '.')) << "row " << row;
    EXPECT_EQ(dosCurrentPath(), "C:\\");
}

TEST_F(TextReaderTest, TheReaderEndsRightAfterTheLastPageOrOnEsc) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> pageKeys;  // the reader ends on the last of these
    };
    // Each case needs exactly its page keys. 100 x's fill rows of 78 and 22, so with 20 more lines
    // that is 22 rows and two pages, while 78 x's fit one row, and 21 rows make one page.
    const Case cases[] = {
        {"21 lines: one page", numberedLines(21), {' '}},
        {"22 lines: two pages", numberedLines(22), {' ', ' '}},
        {"Esc on the first page", numberedLines(22), {key::Esc}},
        {"42 lines, the last without a line end", numberedLines(41) + "last", {' ', ' '}},
        {"42 lines ending in CR LF", numberedLines(42, "\r\n"), {' ', ' '}},
        {"a line over 78 characters takes two rows",
         std::string(100, 'x') + "\n" + numberedLines(20),
         {' ', ' '}},
        {"a line of 78 characters takes one row", std::string(78, 'x') + "\n" + numberedLines(20), {' '}},
        {"an empty file", "", {' '}},
        // An extended key is one key press: Down turns one page, not two.
        {"Down turns one page", numberedLines(43), {ext(key::Down), ext(key::PgDn), ' '}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.write("t.txt", k.text);
        std::vector<int> keys = {'c', key::Enter};
        // Every key but the last must leave the reader waiting and the last must end it, so a
        // reader that stops early, or that asks for a key on an empty extra page, fails.
        keys.insert(keys.end(), k.pageKeys.begin(), k.pageKeys.end() - 1);
        console.keys(keys);
        EXPECT_TRUE(readFile().waiting) << "ended before its last page";
        keys.push_back(k.pageKeys.back());
        console.keys(keys);
        const ReaderRun run = readFile();
        EXPECT_FALSE(run.waiting) << "an empty page followed:\n" << screenDump();
        EXPECT_EQ(run.rc, 0);
    }
}

TEST_F(TextReaderTest, LinesAreCutAtTheRowAndShownByteForByte) {
    // The length 13 keeps the NUL inside the std::string. Tab, lone CR and the control bytes stay
    // in their line, while LF and CR LF end it.
    c.write("t.txt", std::string(100, 'a') + "\n" + std::string(78, 'b') + "\nnext\n" + "t\tab\rcr\r\nend\r\n" +
                         std::string("nul\0in\x1b\x01line\n", 13));
    console.keys({'c', key::Enter});
    ASSERT_TRUE(readFile().waiting);

    EXPECT_EQ(readerRow(3), std::string(78, 'a'));
    EXPECT_EQ(charAt(80, 4), 179) << "the frame is not written over";
    EXPECT_EQ(readerRow(4), padded(std::string(22, 'a')));
    EXPECT_EQ(readerRow(5), std::string(78, 'b'));
    EXPECT_EQ(readerRow(6), padded("next"));
    EXPECT_EQ(readerRow(7), padded("t\tab\rcr"));
    EXPECT_EQ(readerRow(8), padded("end"));
    // A NUL is a cell like any other control character, not the end of the line.
    EXPECT_EQ(readerRow(9), padded(std::string("nul\0in\x1b\x01line", 12)));
    // Screen column 5 of row 10 is the fourth byte of window row 9: n, u and l sit at 2-4, then
    // the NUL.
    EXPECT_EQ(charAt(5, 10), 0);
    EXPECT_EQ(attrAt(5, 10), attrOf(14, 1));
}

TEST_F(TextReaderTest, ALongPathAndPageNumberStayInsideTheTitleRow) {
    std::string host;
    const std::string deep = makeDeepDirectory(c, &host);
    c.write(host + "/longname.txt", numberedLines(3));
    const std::string path = deep + "\\LONGNAME.TXT";
    // 65 characters of directory plus 13 for \LONGNAME.TXT make 78, more than the title row has
    // room for.
    ASSERT_EQ(path.size(), 78u);
    dosMakeCurrent(deep.c_str());
    console.keys({'c', key::Enter});
    ASSERT_TRUE(readFile().waiting);

    // The path starts at window column 10 (screen 11) and is cut at window column 66 (screen 67),
    // giving 57 characters.
    EXPECT_EQ(screenText(11, 2, 57), path.substr(0, 57)) << screenDump();
    EXPECT_EQ(screenText(68, 2, 12), " Page   1   ");
    EXPECT_EQ(charAt(1, 2), 179);
    EXPECT_EQ(charAt(80, 2), 179);
    EXPECT_EQ(screenText(1, 3, 3), "\xc3\xc4\xc4") << "the divider";
    EXPECT_EQ(readerRow(3), padded("line 1"));
}

TEST_F(TextReaderTest, TheSavedDriveAndDirectoryComeBackAndTheFileDriveStaysAtTheFile) {
    c.write("work/root.txt", "in work\n");
    c.write("root.txt", "at the root\n");
    d.write("docs/readme.txt", "in docs\n");
    dosMakeCurrent("C:\\WORK");

    // Drive D, DOCS and README.TXT are chosen. Afterwards C:\WORK is current again, while D keeps
    // DOCS as its own current directory.
    console.keys({'d', key::Enter, key::Enter, ' '});
    EXPECT_EQ(readFile().rc, 0);
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    std::string dDir;
    dosGetCurDir(4, &dDir);
    EXPECT_EQ(dDir, "DOCS");

    // A file in the root of the saved drive is read from that root, not from
    // the saved directory the selector went back to.
    console.keys({'c', key::Tab, key::Enter, key::Enter});
    ASSERT_TRUE(readFile().waiting);
    EXPECT_EQ(textAt(11, 2, "C:\\ROOT.TXT "), "C:\\ROOT.TXT ");
    EXPECT_EQ(readerRow(3), padded("at the root"));
}

TEST_F(TextReaderTest, EscInTheSelectorEndsAtOnce) {
    console.key(key::Esc);
    const ReaderRun escaped = readFile();
    EXPECT_FALSE(escaped.waiting);
    EXPECT_EQ(escaped.rc, 0);
}

// The file changes between the listing and the reading, or there is no file
// at all: the message box says so, no page is shown, and a key ends the reader.
TEST_F(TextReaderTest, AFileThatCannotBeOpenedIsNamedInTheMessageBox) {
    struct Case {
        const char* what;
        int drive;                    // the key that lists the drive
        std::function<void()> spoil;  // after the listing, before the choice
        int choice;                   // Enter on the file; any key at "DISK EMPTY"
        std::string firstLine;
    };
    const std::string file = c.path() + "/t.txt";
    const Case cases[] = {
        {"removed", 'c', [&] { fs::remove(file); }, key::Enter, " Cannot open T.TXT"},
        {"a folder now", 'c', [&] { fs::remove(file); fs::create_directory(file); }, key::Enter,
         " Cannot open T.TXT"},
        {"a pipe now", 'c', [&] { fs::remove(file); ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, key::Enter,
         " Cannot open T.TXT"},
        {"an empty drive: no name", 'd', [] {}, 'x', " Cannot open D:\\"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::error_code ignored;
        // With an error code, remove_all clears whatever the last case left at the path, a folder
        // or a pipe too, and does not throw when nothing is there.
        fs::remove_all(file, ignored);
        c.write("t.txt", "text\n");
        dosMakeCurrent("C:\\");
        fillScreen('.', 7, 0);
        int reached = 0;
        console.key(k.drive).then(k.spoil).key(k.choice).then([&] {
            ++reached;
            // The box's first line starts at screen (29,11) and its key line is on row 17. The
            // trailing blank shows that nothing follows the name.
            EXPECT_EQ(textAt(29, 11, k.firstLine + " "), k.firstLine + " ") << screenDump();
            EXPECT_EQ(attrAt(29, 11), attrOf(14, 4));
            EXPECT_EQ(textAt(29, 17, "Press any key to continue."), "Press any key to continue.");
            EXPECT_EQ(attrAt(29, 17), attrOf(1, 4));
            EXPECT_EQ(charAt(27, 10), 218);
            EXPECT_EQ(charAt(57, 18), 217);
            EXPECT_EQ(screenRow(2), std::string(80, '.')) << "no reader page";
        });
        console.key(' ');
        const ReaderRun run = readFile();
        EXPECT_FALSE(run.waiting);
        EXPECT_EQ(run.rc, 0);
        EXPECT_EQ(reached, 1);
        for (int row = 1; row <= 24; ++row) EXPECT_EQ(screenRow(row), std::string(80, '.')) << "row " << row;
            EXPECT_EQ(dosCurrentPath(), "C:\\");
    }
}

TEST_F(TextReaderTest, BrowsingWalksTheSelectorAndIgnoresTheChoice) {
    c.write("a/b/c.txt", "x");
    int reached = 0;
    console.key('c').then([&] {
        ++reached;
        EXPECT_EQ(textAt(6, 1, "Browsing files"), "Browsing files");
        const std::string prompt = "Select drive and directory to browse";
        EXPECT_EQ(textAt(22, 23, prompt), prompt);
    });
    console.keys({key::Enter, kDown, key::Enter, key::Enter});
    const ReaderRun chosen = browse();
    EXPECT_FALSE(chosen.waiting);
    EXPECT_EQ(chosen.rc, 1);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(dosCurrentPath(), "C:\\");

    console.key(key::Esc);
    EXPECT_EQ(browse().rc, 1);
}

}  // namespace
