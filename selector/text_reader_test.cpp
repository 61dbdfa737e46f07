#include <string>
#include <vector>

#include "selector/selector.h"
#include "selector/selector_test_support.h"

namespace {

const std::string kMainKeyLine =
    "              (F)-file      (Z)-zip      (U)-unzip      (M)-move                ";

std::string numberedLines(int count, const char* ending = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + ending;
    return text;
}

// A text row of the reader: window row 3 is screen row 4, from column 2.
std::string readerRow(int windowRow) {
    return screenText(2, windowRow + 1, 78);
}

std::string padded(const std::string& text) {
    return text + std::string(78 - text.size(), ' ');
}

struct ReaderRun {
    int rc = -1;
    bool waiting = false;
};

class TextReaderTest : public DriveFixture {
protected:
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
    play(console, {'c', key::Enter, key::Enter});
    console.then([&] {
        ++reached;
        EXPECT_EQ(textAt(3, 2, "Reading C:\\DOCS\\TEXT.TXT"), "Reading C:\\DOCS\\TEXT.TXT");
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
    EXPECT_EQ(screenRow(25), kMainKeyLine);
    EXPECT_EQ(attrAt(1, 25), attrOf(0, 14));
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(screenRow(row), std::string(80, '.')) << "row " << row;
    EXPECT_EQ(dosCurrentPath(), "C:\\");
}

TEST_F(TextReaderTest, TheReaderEndsRightAfterTheLastPageOrOnEsc) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> pageKeys;  // the reader ends on the last of these
    };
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
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.write("t.txt", k.text);
        std::vector<int> keys = {'c', key::Enter};
        keys.insert(keys.end(), k.pageKeys.begin(), k.pageKeys.end() - 1);
        play(console, keys);
        EXPECT_TRUE(readFile().waiting) << "ended before its last page";
        keys.push_back(k.pageKeys.back());
        play(console, keys);
        const ReaderRun run = readFile();
        EXPECT_FALSE(run.waiting) << "an empty page followed:\n" << screenDump();
        EXPECT_EQ(run.rc, 0);
    }
}

TEST_F(TextReaderTest, LinesAreCutAtTheRowAndShownByteForByte) {
    c.write("t.txt",
            std::string(100, 'a') + "\n" + std::string(78, 'b') + "\nnext\n" + "t\tab\rcr\r\nend\r\n");
    play(console, {'c', key::Enter});
    ASSERT_TRUE(readFile().waiting);

    EXPECT_EQ(readerRow(3), std::string(78, 'a'));
    EXPECT_EQ(charAt(80, 4), 179) << "the frame is not written over";
    EXPECT_EQ(readerRow(4), padded(std::string(22, 'a')));
    EXPECT_EQ(readerRow(5), std::string(78, 'b'));
    EXPECT_EQ(readerRow(6), padded("next"));
    EXPECT_EQ(readerRow(7), padded("t\tab\rcr"));
    EXPECT_EQ(readerRow(8), padded("end"));
}

TEST_F(TextReaderTest, TheSavedDriveAndDirectoryComeBackAndTheFileDriveStaysAtTheFile) {
    c.write("work/root.txt", "in work\n");
    c.write("root.txt", "at the root\n");
    d.write("docs/readme.txt", "in docs\n");
    dosMakeCurrent("C:\\WORK");

    play(console, {'d', key::Enter, key::Enter, ' '});
    EXPECT_EQ(readFile().rc, 0);
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    std::string dDir;
    dosGetCurDir(4, &dDir);
    EXPECT_EQ(dDir, "DOCS");

    // A file in the root of the saved drive is read from that root, not from
    // the saved directory the selector went back to.
    play(console, {'c', key::Tab, key::Enter, key::Enter});
    ASSERT_TRUE(readFile().waiting);
    EXPECT_EQ(textAt(11, 2, "C:\\ROOT.TXT "), "C:\\ROOT.TXT ");
    EXPECT_EQ(readerRow(3), padded("at the root"));
}

TEST_F(TextReaderTest, EscInTheSelectorAndAFileThatCannotBeOpened) {
    console.key(key::Esc);
    const ReaderRun escaped = readFile();
    EXPECT_FALSE(escaped.waiting);
    EXPECT_EQ(escaped.rc, 0);
    EXPECT_EQ(screenRow(25), kMainKeyLine);

    // An empty drive returns its root with no file name: one empty page, a key ends it.
    play(console, {'d', 'x'});
    EXPECT_TRUE(readFile().waiting);
    EXPECT_EQ(textAt(11, 2, "D:\\ "), "D:\\ ");
    EXPECT_EQ(readerRow(3), std::string(78, ' '));
    dosMakeCurrent("C:\\");
    play(console, {'d', 'x', ' '});
    EXPECT_FALSE(readFile().waiting);
    EXPECT_EQ(dosCurrentPath(), "C:\\");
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
    play(console, {key::Enter, kDown, key::Enter, key::Enter});
    const ReaderRun chosen = browse();
    EXPECT_FALSE(chosen.waiting);
    EXPECT_EQ(chosen.rc, 1);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(dosCurrentPath(), "C:\\");

    console.key(key::Esc);
    EXPECT_EQ(browse().rc, 1);
}

}  // namespace
