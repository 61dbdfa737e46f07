/*
 * Drives selectPath with scripted keystrokes and checks what it draws on the text screen, what it
 * returns, and the DOS state it leaves behind. Each test queues keys and `then` callbacks on the
 * fixture's console, then calls the select helper, which runs selectPath until it returns or the
 * queued keys run out. The callbacks run in queue order between keys, so each screen check sees
 * the dialog at one exact step. The temporary folders c, d and e appear as drives C:, D: and E:.
 * Expected names come from dosNames, so the checks follow each folder's own listing order rather
 * than a sorted one.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "selector/selector.h"
#include "selector/selector_test_support.h"

namespace {

namespace fs = std::filesystem;

// The drive page's hint row is centred in 80 columns: 24 blanks, the 32-character message, then 24
// blanks (24 + 32 + 24 = 80).
const std::string kDriveHint =
    std::string(24, ' ') + "Press letter for drive selection" + std::string(24, ' ');

// What the helper saw of one selectPath run.
struct Outcome {
    // Stays -1 when selectPath never returned because the queued keys ran out first.
    int rc = -1;
    // Empty when the run was still waiting; otherwise the text up to the first NUL within the
    // first kPathBufferBytes bytes.
    std::string result;
    bool waiting = false;      // the keys ran out while the selector waited for one
    bool bufferIntact = true;  // nothing written past the caller's 80 bytes
};

// Adds a selectPath runner with buffer-overrun detection, folder builders and screen readers to
// the drive fixture.
class SelectPathTest : public DriveFixture {
protected:
    // The buffer is kPathBufferBytes long plus 16 guard bytes. runUntilKeysRunOut returns true
    // when selectPath was still waiting for a key after the last queued one. In that case rc keeps
    // -1 and result stays empty.
    Outcome select(int mode, const char* title = "Browsing files", const char* prompt = "Pick") {
        Outcome out;
        char buffer[kPathBufferBytes + 16];
        // Every byte starts as '#', so any write into the guard bytes shows up as a changed byte
        // afterwards.
        std::memset(buffer, '#', sizeof buffer);
        out.waiting = runUntilKeysRunOut([&] { out.rc = selectPath(mode, buffer, title, prompt); });
        // strnlen caps the result at kPathBufferBytes, even if selectPath wrote no terminator
        // inside that range.
        if (!out.waiting) out.result.assign(buffer, strnlen(buffer, kPathBufferBytes));
        // Only the 16 guard bytes are checked. Bytes inside kPathBufferBytes may be anything after
        // the terminator.
        out.bufferIntact =
            std::all_of(buffer + kPathBufferBytes, buffer + sizeof buffer, [](char ch) { return ch == '#'; });
        return out;
    }

    // Files and folders of a few bytes each under a drive's folder.
    static void makeFiles(const TempDir& drive, const std::string& dir, int count) {
        // Names run f0.txt, f1.txt, … and each file holds one byte.
        for (int i = 0; i < count; ++i) drive.write(dir + "/f" + std::to_string(i) + ".txt", "x");
    }
    static void makeDirs(const TempDir& drive, const std::string& dir, int count) {
        // Folders are named d0, d1, …, so they appear in DOS form as D0, D1, ….
        for (int i = 0; i < count; ++i) drive.mkdir(dir + "/d" + std::to_string(i));
    }

    // The figure of the free-space line on row 19.
    static std::string freeSpaceFigure() {
        // Takes the characters from just after the first ": " up to the next blank. Example: if ":
        // " sits at index 20, the digits start at 22, and a blank at 27 gives substr(22, 5). With
        // no colon the result is empty. With no later blank, npos makes substr take the rest of
        // the row.
        const std::string row = screenRow(19);
        const size_t colon = row.find(": ");
        if (colon == std::string::npos) return "";
        const size_t end = row.find(' ', colon + 2);
        return row.substr(colon + 2, end - colon - 2);
    }

    // Takes the drive counting A: as 0 (so 3 is D:), while dosGetCurDir counts from 1. The result
    // has no drive letter or leading backslash, as the expected values "SUB" and "" in later tests
    // show.
    static std::string dosCurDir(int drive) {
        std::string dir;
        dosGetCurDir(drive + 1, &dir);
        return dir;
    }
};

// Checks the first drawing of the drive page: the title on row 1, the divider ends on row 3, the
// prompt on row 23 and the hint on row 25. Drive letters sit 4 columns apart starting at column 5,
// so A: through E: fill columns 5, 9, 13, 17 and 21.
TEST_F(SelectPathTest, DrivePageShowsTitlePromptLettersAndHint) {
    // Dots mark every cell the selector does not draw, so both leftovers and restored areas are
    // visible.
    fillScreen('.', 7, 0);
    ASSERT_TRUE(select(kSelectFile, "Read Text File", "Select a Drive and text file to read").waiting);

    EXPECT_EQ(textAt(6, 1, "Read Text File"), "Read Text File");
    EXPECT_EQ(attrAt(6, 1), attrOf(14, 1));
    // Cells 1 and 80 of row 3 hold the two end characters of the divider line.
    EXPECT_EQ(charAt(1, 3), 195);
    EXPECT_EQ(charAt(80, 3), 180);
    const std::string prompt = "Select a Drive and text file to read";
    EXPECT_EQ(textAt(22, 23, prompt), prompt);
    EXPECT_EQ(attrAt(22, 23), attrOf(14, 4));
    EXPECT_EQ(attrAt(2, 22), attrOf(0, 4));
    EXPECT_EQ(screenRow(25), kDriveHint);
    EXPECT_EQ(attrAt(1, 25), attrOf(0, 14));
    EXPECT_EQ(attrAt(80, 25), attrOf(0, 14));
    for (int drive = 0; drive < 5; ++drive) {
        const std::string letter = {static_cast<char>('A' + drive), ':'};
        EXPECT_EQ(screenText(5 + 4 * drive, 2, 2), letter);
        EXPECT_EQ(attrAt(5 + 4 * drive, 2), attrOf(12, 1));
    }
    // Column 25 would hold a sixth letter.
    EXPECT_EQ(screenText(25, 2, 2), "  ") << "five logical drives: no F:";
}

// Esc on the drive page returns 1 with an empty result. Rows 1 and 24 are back to the dots, so the
// covered screen is put back. Row 25 is the exception, left as it was.
TEST_F(SelectPathTest, EscAtDrivePageReturnsOneAndLeavesTypedAheadKeys) {
    fillScreen('.', 7, 0);
    // Esc arrives with Q and Z typed behind it. Q is still readable afterwards, so this exit takes
    // only its own key and does not flush the keyboard.
    console.typeAhead("\x1bQZ");
    const Outcome out = select(kSelectFile);

    EXPECT_FALSE(out.waiting);
    EXPECT_EQ(out.rc, 1);
    EXPECT_EQ(out.result, "");
    EXPECT_EQ(screenRow(1), std::string(80, '.'));
    EXPECT_EQ(screenRow(24), std::string(80, '.'));
    EXPECT_EQ(screenRow(25), kDriveHint) << "the hint stays until the caller redraws";
    ASSERT_TRUE(keyPressed());
    EXPECT_EQ(readKey(), 'Q');
}

// Each bad key raises the invalid-drive box. Down dismisses it and also serves as the second byte
// when the first key is 0. 'c' then picks C:, whose file page shows C:\. 'B' is within the five
// drives but has no folder behind it.
TEST_F(SelectPathTest, KeysThatNameNoDriveShowTheInvalidBoxAndKeepTheDrivePage) {
    struct Case {
        const char* what;
        int key;
    };
    const Case cases[] = {
        {"beyond the drive count", 'Z'},
        {"within the count, no folder behind it", 'B'},
        {"not a letter", '5'},
        {"first byte of an extended key", 0},
    };
    // Gives C: a file, so choosing it opens a file page whose heading shows C:\.
    c.write("a.txt", "x");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int reached = 0;
        console.key(k.key)
            .then([&] {
                ++reached;
                EXPECT_EQ(charAt(27, 10), 218);
                EXPECT_EQ(textAt(29, 11, " Invalid drive selection."), " Invalid drive selection.");
                EXPECT_EQ(textAt(29, 13, " You must press a letter"), " You must press a letter");
                EXPECT_EQ(textAt(29, 14, "corresponding to the drive"), "corresponding to the drive");
                EXPECT_EQ(textAt(29, 15, "    you want to use."), "    you want to use.");
                EXPECT_EQ(attrAt(33, 15), attrOf(14, 4));
                EXPECT_EQ(textAt(29, 17, "Press any key to continue."), "Press any key to continue.");
                EXPECT_EQ(attrAt(29, 17), attrOf(1, 4));
                // The shadow lies two columns left of the box's corner at column 27.
                EXPECT_EQ(attrAt(25, 11), 0) << "shadow";
            })
            .key(key::Down)  // also the second byte of an extended key
            .then([&] {
                ++reached;
                EXPECT_EQ(screenText(25, 10, 35), std::string(35, ' ')) << screenDump();
                // The box area is blank again, and the C: letter still has the drive-page
                // attribute, so the page was restored rather than redrawn with a choice.
                EXPECT_EQ(attrAt(13, 2), attrOf(12, 1));
            })
            .key('c')
            .then([&] {
                ++reached;
                EXPECT_EQ(textAt(13, 2, "C:"), "C:");
                // The chosen letter changes attribute while A: keeps the normal one.
                EXPECT_EQ(attrAt(13, 2), attrOf(10, 0));
                EXPECT_EQ(attrAt(5, 2), attrOf(12, 1));
                EXPECT_EQ(textAt(19, 5, "C:\\"), "C:\\");
            });
        EXPECT_TRUE(select(kSelectFile).waiting);
        EXPECT_EQ(reached, 3);
    }
}

// C: gets 12 subdirectories and D: gets 13. A root has no "..", so these are exactly the list's
// entries. Twelve Downs end on C:'s last entry, or move D: into a second group of one. Only D:
// shows '+' on row 19.
TEST_F(SelectPathTest, SubdirectoriesShowInGroupsOfTwelveWithAPlusForMore) {
    makeDirs(c, ".", 12);
    makeDirs(d, ".", 13);
    struct Case {
        int driveKey;
        std::string pattern;
        bool plus;
    };
    for (const Case& k : {Case{'c', "C:\\*", false}, Case{'d', "D:\\*", true}}) {
        SCOPED_TRACE(k.pattern);
        // The names come in DOS form and in the folder's own order, matching what the selector
        // lists.
        const std::vector<std::string> dirs = dosNames(k.pattern, dosattr::Directory, true);
        const int count = static_cast<int>(dirs.size());
        std::vector<int> keys = {k.driveKey};
        for (int i = 0; i < 12; ++i) keys.push_back(kDown);
        console.keys(keys);
        console.then([&] {
            // Down through the first group and on: the last entry, or the next group.
            const int last = std::min(count - 1, 12);
            EXPECT_EQ(textAt(kDirColumn, dirRow(last), dirs[last]), dirs[last]) << screenDump();
            EXPECT_EQ(attrAt(kDirColumn, dirRow(last)), attrOf(14, 0));
            if (count > 12) {
                // In D:'s second group only the first row holds a name. Rows 8 to 18 are blank,
                // and column kDirColumn + 12 keeps the list's attribute.
                for (int row = 8; row <= 18; ++row) {
                    EXPECT_EQ(screenText(kDirColumn, row, 13), std::string(13, ' '));
                    EXPECT_EQ(attrAt(kDirColumn + 12, row), attrOf(4, 4));
                }
            }
            EXPECT_EQ(charAt(kDirColumn, 19), k.plus ? '+' : ' ');
        });
        console.extended(key::Up).then([&] {
            // Up from C:'s index 11 goes to 10. Up from D:'s index 12 goes back to 11 and redraws
            // the first group, with dirs[0] on row 7 unhighlighted.
            const int shown = count > 12 ? 11 : 10;
            EXPECT_EQ(textAt(kDirColumn, dirRow(shown), dirs[shown]), dirs[shown]);
            EXPECT_EQ(attrAt(kDirColumn, dirRow(shown)), attrOf(14, 0));
            EXPECT_EQ(textAt(kDirColumn, 7, dirs[0]), dirs[0]);
            EXPECT_EQ(attrAt(kDirColumn, 7), attrOf(1, 4));
            if (k.plus) {
                EXPECT_EQ(attrAt(kDirColumn, 19), attrOf(14, 4));
            }
        });
        EXPECT_TRUE(select(kSelectFile).waiting);
    }
}

// Makes a folder whose listing order is not sorted. It includes a name with an extension, dot-led
// names, a read-only file and a symlink to a folder. The test then expects the selector to show
// ".." first, followed by the rest in the listing's own order.
TEST_F(SelectPathTest, NamesAppearInDirectoryOrderWithTheParentFirst) {
    for (const char* name : {"zed", "alpha", "conf.d", "mid", "kilo", "bravo", ".hidden"})
        c.mkdir(std::string("mix/") + name);
    for (const char* name : {"q.txt", "b.txt", "k.txt", "a.txt", "x.txt", ".dot.txt"})
        c.write(std::string("mix/") + name, "x");
    // A read-only file is listed; a link to a folder is a folder.
    fs::permissions(c.write("mix/ro.txt", "x"), fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory_symlink(c.path() + "/mix/alpha", c.path() + "/mix/viaLink");
    // Starting in C:\MIX makes the selector open there, so the list begins with "..".
    dosMakeCurrent("C:\\MIX");

    std::vector<std::string> dirs = dosNames("C:\\MIX\\*.*", dosattr::Directory, true);
    // The selector lists ".." but not ".", so "." is dropped to line up indexes with screen rows.
    dirs.erase(std::remove(dirs.begin(), dirs.end(), "."), dirs.end());
    const std::vector<std::string> files = dosNames("C:\\MIX\\*.*", dosattr::Archive, false);
    // Nine folder names plus ".." would be ten entries and seven file names would be seven. The
    // counts 8 and 6 leave two folder names and one file name out of the listing.
    ASSERT_EQ(dirs.size(), 8u);
    ASSERT_NE(std::find(dirs.begin(), dirs.end(), "CONF.D"), dirs.end()) << "a directory with an extension";
    ASSERT_NE(std::find(dirs.begin(), dirs.end(), "VIALINK"), dirs.end());
    ASSERT_EQ(files.size(), 6u);
    ASSERT_NE(std::find(files.begin(), files.end(), "RO.TXT"), files.end());
    ASSERT_EQ(dirs[0], "..");
    // If both lists were already sorted, a selector that sorts would pass too, so the test refuses
    // to run on such a folder.
    ASSERT_FALSE(std::is_sorted(dirs.begin() + 1, dirs.end()) && std::is_sorted(files.begin(), files.end()))
        << "the folder's own order must differ from the sorted one for this test to show anything";

    console.key('c');
    ASSERT_TRUE(select(kSelectFile).waiting);
    // The trailing blank checks that no longer leftover text follows each name.
    for (size_t i = 0; i < dirs.size(); ++i)
        EXPECT_EQ(textAt(kDirColumn, dirRow(i), dirs[i] + " "), dirs[i] + " ");
    // The row after the last folder and the slot after the last file must be blank.
    EXPECT_EQ(screenText(kDirColumn, dirRow(dirs.size()), 12), std::string(12, ' '));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(textAt(fileColumn(i), fileRow(i), files[i] + " "), files[i] + " ");
    EXPECT_EQ(screenText(fileColumn(files.size()), fileRow(files.size()), 12), std::string(12, ' '));
}

// C: has 49 files and D: has 48. A page holds 48 names in columns of 12, so C:'s 49th file opens
// page 2. The test pins the exact heading and free-space texts on the first drawing, on the
// drawing of page 2 and on the redrawing of page 1.
TEST_F(SelectPathTest, FilePagesHoldFortyEightNamesAndSpellTheirHeadingsByPath) {
    makeFiles(c, ".", 49);
    makeFiles(d, ".", 48);
    const std::vector<std::string> files = dosNames("C:\\*.*", dosattr::Archive, false);
    ASSERT_EQ(files.size(), 49u);
    // A name counts as highlighted only if it is shown at its slot and has the highlight
    // attribute.
    const auto highlighted = [&](int index) {
        return textAt(fileColumn(index), fileRow(index), files[index]) == files[index] &&
               attrAt(fileColumn(index), fileRow(index)) == attrOf(14, 0);
    };
    std::string firstFigure;
    int reached = 0;

    console.key('c').then([&] {
        ++reached;
        EXPECT_EQ(textAt(6, 4, "File page"), "File page");
        EXPECT_EQ(textAt(3, 5, "File list dir"), "File list dir");
        // "File list dir" starts at column 3 and is 13 characters, so column 16 is the cell just
        // after it.
        EXPECT_NE(attrAt(16, 5), attrOf(0, 4)) << "no trailing blank on the first drawing";
        EXPECT_EQ(textAt(19, 5, "C:\\ "), "C:\\ ");
        EXPECT_EQ(textAt(53, 5, "Page 1"), "Page 1");
        EXPECT_NE(screenRow(19).find("Available disk space: "), std::string::npos);
        firstFigure = freeSpaceFigure();
        // Index 0 is skipped because it carries the highlight.
        for (int i = 1; i < 48; ++i) {
            EXPECT_EQ(textAt(fileColumn(i), fileRow(i), files[i]), files[i]);
            EXPECT_EQ(attrAt(fileColumn(i), fileRow(i)), attrOf(0, 4));
        }
        EXPECT_TRUE(highlighted(0));
    });
    // Twelve Downs take index 0 to 12. Index 11 ends the first column, so 12 starts the second.
    for (int i = 0; i < 12; ++i) console.extended(key::Down);
    console.then([&] {
        ++reached;
        EXPECT_TRUE(highlighted(12)) << "from the bottom of a column to the top of the next";
        EXPECT_EQ(attrAt(fileColumn(11), fileRow(11)), attrOf(0, 4));
    });
    // Thirty-six more Downs reach index 48, the only name on page 2.
    for (int i = 12; i < 48; ++i) console.extended(key::Down);
    console.then([&] {
        ++reached;
        // A changed page draws a different heading text from the first drawing, followed by a
        // blank at column 16.
        EXPECT_EQ(textAt(3, 5, "Flie list dir "), "Flie list dir ");
        EXPECT_EQ(attrAt(16, 5), attrOf(0, 4));
        EXPECT_EQ(textAt(53, 5, "Page 2"), "Page 2");
        // The free-space line is redrawn with the figure captured on page 1, so switching pages
        // does not measure again.
        EXPECT_NE(screenRow(19).find("Availiable disk space: " + firstFigure), std::string::npos);
        EXPECT_TRUE(highlighted(48));
        // Page 2 holds one name, so the first column's second row is empty.
        EXPECT_EQ(screenText(3, 8, 12), std::string(12, ' '));
    });
    console.extended(key::Down).then([&] {
        ++reached;
        EXPECT_TRUE(highlighted(48)) << "Down on the last file does nothing";
    });
    // Up from index 48 goes to 47, the last slot of page 1, and all 48 names are drawn again.
    console.extended(key::Up).then([&] {
        ++reached;
        EXPECT_EQ(textAt(3, 5, "File list dir "), "File list dir ");
        EXPECT_EQ(attrAt(16, 5), attrOf(0, 4));
        EXPECT_EQ(textAt(53, 5, "Page 1"), "Page 1");
        EXPECT_NE(screenRow(19).find("Availiable disk space: " + firstFigure), std::string::npos);
        EXPECT_TRUE(highlighted(47));
        EXPECT_EQ(attrAt(fileColumn(0), fileRow(0)), attrOf(0, 4)) << "one highlight only";
        for (int i = 0; i < 48; ++i)
            EXPECT_EQ(textAt(fileColumn(i), fileRow(i), files[i]), files[i]) << "page 1 drawn again, name " << i;
    });
    console.extended(key::Up).then([&] {
        ++reached;
        EXPECT_TRUE(highlighted(46));
        EXPECT_EQ(attrAt(fileColumn(47), fileRow(47)), attrOf(0, 4));
    });
    EXPECT_TRUE(select(kSelectFile).waiting);
    EXPECT_EQ(reached, 6);

    // Exactly 48 names: one page, and Down on the 48th does nothing.
    const std::vector<std::string> full = dosNames("D:\\*.*", dosattr::Archive, false);
    console.key('d');
    for (int i = 0; i < 60; ++i) console.extended(key::Down);
    ASSERT_TRUE(select(kSelectFile).waiting);
    EXPECT_EQ(textAt(53, 5, "Page 1"), "Page 1");
    EXPECT_EQ(textAt(3, 5, "File list dir"), "File list dir");
    EXPECT_EQ(textAt(fileColumn(47), fileRow(47), full[47]), full[47]);
    EXPECT_EQ(attrAt(fileColumn(47), fileRow(47)), attrOf(14, 0));
}

// One exit path: the mode, the keys that lead to it, and the expected return code and path.
struct ResultCase {
    const char* what;
    int mode;
    std::vector<int> keys;
    int rc;
    const char* result;
};

TEST_F(SelectPathTest, ResultsHaveTheExactFormOfEachExit) {
    c.write("util.zip", "x");
    c.write("dl/a.zip", "x");
    c.mkdir("dl/new");
    e.write("readme.txt", "x");
    const ResultCase cases[] = {
        {"file at a root", kSelectFile, {'c', key::Enter}, 0, "C:\\UTIL.ZIP"},
        {"file in a subdirectory", kSelectFile, {'C', key::Tab, key::Enter, key::Enter}, 0, "C:\\DL\\A.ZIP"},
        {"root directory", kSelectDirectory, {'c', key::Enter}, 0, "C:\\"},
        {"subdirectory, no trailing backslash", kSelectDirectory, {'c', key::Tab, key::Enter}, 0, "C:\\DL"},
        {"Enter takes the directory shown, not the highlighted one",
         kSelectDirectory,
         {'c', key::Tab, kDown, key::Enter},
         0,
         "C:\\DL"},
        {"empty root, file mode", kSelectFile, {'d', 'x'}, 0, "D:\\"},
        {"empty root, directory mode, even on Esc", kSelectDirectory, {'d', key::Esc}, 0, "D:\\"},
        {"root without subdirectories, any key", kSelectDirectory, {'e', 'x'}, 0, "E:\\"},
        {"root without subdirectories, Esc", kSelectDirectory, {'e', key::Esc}, 1, ""},
        {"Esc on the file page", kSelectFile, {'c', key::Esc}, 1, ""},
        {"Esc in the subdirectory list", kSelectDirectory, {'c', key::Esc}, 1, ""},
        {"Esc in the subdirectory list, file mode", kSelectFile, {'c', key::Tab, key::Esc}, 1, ""},
    };
    for (const ResultCase& k : cases) {
        SCOPED_TRACE(k.what);
        console.keys(k.keys);
        const Outcome out = select(k.mode);
        EXPECT_FALSE(out.waiting) << screenDump();
        EXPECT_EQ(out.rc, k.rc);
        EXPECT_EQ(out.result, k.result);
        EXPECT_EQ(dosCurrentPath(), "C:\\");
    }
}

// C:\WORK is saved before each call. D: starts at dStart, and dAfter is where the walk on D:
// ended, which the selector leaves as it is. Example: "abort after walking up" starts at D:\SUB,
// Enter on ".." reaches D:\, and Esc leaves D:'s directory at the root. C: goes back to WORK even
// after walking into INNER.
TEST_F(SelectPathTest, EveryExitPutsBackTheSavedDriveAndDirectoryAndFlushesTheKeyboard) {
    c.mkdir("work/inner");
    d.write("note.txt", "x");
    d.write("sub/f.txt", "x");
    struct Case {
        const char* what;
        int mode;
        const char* dStart;  // D:'s own current directory before the call
        std::vector<int> keys;
        int lastKey;
        int rc;
        const char* result;
        const char* dAfter;
    };
    const Case cases[] = {
        {"abort on the file page", kSelectFile, "D:\\", {'d'}, key::Esc, 1, "", ""},
        {"file chosen on another drive",
         kSelectFile,
         "D:\\",
         {'d', key::Tab, key::Enter},
         key::Enter,
         0,
         "D:\\SUB\\F.TXT",
         "SUB"},
        {"pages start in the drive's own directory",
         kSelectFile,
         "D:\\SUB",
         {'d'},
         key::Enter,
         0,
         "D:\\SUB\\F.TXT",
         "SUB"},
        {"directory chosen", kSelectDirectory, "D:\\", {'d', key::Tab}, key::Enter, 0, "D:\\SUB", "SUB"},
        {"abort after walking up", kSelectFile, "D:\\SUB", {'d', key::Tab, key::Enter}, key::Esc, 1, "", ""},
        {"abort after walking on the saved drive",
         kSelectFile,
         "D:\\",
         {'c', kDown, key::Enter},
         key::Esc,
         1,
         "",
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dosMakeCurrent("C:\\WORK");
        dosChDir(k.dStart);
        console.keys(k.keys);
        // The last key arrives with more typed behind it.
        console.then([&] { console.typeAhead(std::string(1, static_cast<char>(k.lastKey)) + "ZZ"); })
            .key('Q');
        const Outcome out = select(k.mode);

        EXPECT_FALSE(out.waiting) << screenDump();
        EXPECT_EQ(out.rc, k.rc);
        EXPECT_EQ(out.result, k.result);
        // dosGetDrive counts A: as 0, so 2 is C:.
        EXPECT_EQ(dosGetDrive(), 2);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
        EXPECT_EQ(dosCurDir(3), k.dAfter);
        EXPECT_EQ(keyPressed(), 0);
    }
}

// Captures the free-space figure when C: is chosen, then writes 64 MiB to the disk before entering
// SUB. The figure shown in SUB must still be the first one.
TEST_F(SelectPathTest, FreeSpaceIsMeasuredWhenTheDriveIsChosenNotOnEveryDirectory) {
    c.write("a.txt", "x");
    c.write("sub/b.txt", "x");
    DosDiskFree before;
    // dosGetDiskFree counts A: as 1, so 3 is C:.
    ASSERT_EQ(dosGetDiskFree(3, &before), DOS_OK);
    ASSERT_GT(before.availableBytes(), 1ull << 32) << "the figure must not fit 32 bits for this test";
    std::string first, second;
    console.key('c')
        .then([&] {
            first = freeSpaceFigure();
            // Change the free space between the two directories.
            std::ofstream(c.path() + "/big.bin", std::ios::binary) << std::string(64 << 20, 'z');
            ::sync();
        })
        .key(key::Tab)
        .key(key::Enter)
        .then([&] {
            EXPECT_EQ(textAt(19, 5, "C:\\SUB"), "C:\\SUB");
            EXPECT_NE(screenRow(19).find("Available disk space: "), std::string::npos);
            second = freeSpaceFigure();
        });
    ASSERT_TRUE(select(kSelectFile).waiting);
    DosDiskFree after;
    ASSERT_EQ(dosGetDiskFree(3, &after), DOS_OK);

    const uint64_t shown = std::stoull(first);
    // The shown figure may differ from the fixture's own reading by up to 256 MiB.
    const uint64_t slack = 256ull << 20;  // other programs write to the same disk
    EXPECT_LT(
        shown > before.availableBytes() ? shown - before.availableBytes() : before.availableBytes() - shown,
        slack);
    // Without a real change, equal figures at the next check would prove nothing.
    ASSERT_NE(std::to_string(after.availableBytes()), first) << "the free space did not change";
    EXPECT_EQ(second, first);
}

// In directory mode, checks the page's heading, its instruction lines and the file count of the
// shown directory. Down to NEW and then Tab changes the shown directory to C:\DL\NEW, which has no
// files. A second call on E:, which has a file but no subdirectories, shows the no-subdirectories
// message and a count of 1.
TEST_F(SelectPathTest, DirectoryModeShowsItsTextsAndTheFileCount) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) c.write(std::string("dl/") + name, "x");
    c.mkdir("dl/new");
    e.write("readme.txt", "x");
    dosMakeCurrent("C:\\DL");
    int reached = 0;
    console.key('c')
        .then([&] {
            ++reached;
            EXPECT_EQ(textAt(6, 4, "Directory page"), "Directory page");
            EXPECT_EQ(textAt(3, 5, "Directory selected "), "Directory selected ");
            EXPECT_EQ(attrAt(3, 5), attrOf(0, 4));
            EXPECT_EQ(textAt(22, 5, "C:\\DL "), "C:\\DL ");
            EXPECT_EQ(attrAt(22, 5), attrOf(14, 0));
            // DL holds a.txt, b.txt and c.txt, so the count is 3.
            EXPECT_EQ(textAt(19, 14, "Total files this dir 3"), "Total files this dir 3");
            EXPECT_EQ(attrAt(19, 14), attrOf(0, 4));
            const struct {
                int column, row;
                const char* text;
            } lines[] = {{20, 9, "SELECT DIRECTORY PAGE"},
                         {16, 10, "ENTER SELECTS DIR SHOWN ABOVE"},
                         {21, 11, "TAB KEY CHANGES DIR"},
                         {25, 12, "ESC ABORTS"}};
            for (const auto& line : lines) {
                EXPECT_EQ(textAt(line.column, line.row, line.text), line.text);
                EXPECT_EQ(attrAt(line.column, line.row), attrOf(14, 4));
            }
            EXPECT_NE(screenRow(19).find("Available disk space: "), std::string::npos);
            EXPECT_EQ(textAt(68, 5, "Dirs"), "Dirs");
            EXPECT_EQ(textAt(kDirColumn, 7, ".."), "..");
            EXPECT_EQ(attrAt(kDirColumn, 7), attrOf(14, 0));
        })
        .extended(key::Down)
        .key(key::Tab)
        .then([&] {
            ++reached;
            EXPECT_EQ(textAt(22, 5, "C:\\DL\\NEW"), "C:\\DL\\NEW");
            EXPECT_EQ(textAt(15, 14, "Directory selected has no files"), "Directory selected has no files");
            EXPECT_EQ(attrAt(15, 14), attrOf(14, 0));
        });
    EXPECT_TRUE(select(kSelectDirectory).waiting);

    console.key('e').then([&] {
        ++reached;
        EXPECT_EQ(textAt(12, 7, "DIRVE SELECTED HAS NO SUB DIRECTORYS"),
                  "DIRVE SELECTED HAS NO SUB DIRECTORYS");
        EXPECT_EQ(attrAt(12, 7), attrOf(14, 4));
        EXPECT_EQ(textAt(10, 8, "Press ESC to exit or any key to continue"),
                  "Press ESC to exit or any key to continue");
        EXPECT_EQ(textAt(kDirColumn, 7, "NO SUBDIRS"), "NO SUBDIRS");
        EXPECT_EQ(attrAt(kDirColumn, 7), attrOf(14, 4));
        EXPECT_EQ(textAt(19, 14, "Total files this dir 1"), "Total files this dir 1");
    });
    EXPECT_TRUE(select(kSelectDirectory).waiting);
    EXPECT_EQ(reached, 3);
}

// D: has only folders, E: only files, and C: both. The test checks where the highlight and focus
// go after Tab in each case. With both lists present, Tab to the list shows '+' for C:'s 13
// folders. Tab back redraws the list without it and highlights the page's first file.
TEST_F(SelectPathTest, TabMovesTheFocusAndComesBackToTheFirstNameOfThePage) {
    d.mkdir("x");
    d.mkdir("y");
    e.write("one.txt", "x");
    e.write("two.txt", "x");
    makeDirs(c, ".", 13);
    makeFiles(c, ".", 2);
    const std::vector<std::string> eFiles = dosNames("E:\\*.*", dosattr::Archive, false);
    const std::vector<std::string> cFiles = dosNames("C:\\*.*", dosattr::Archive, false);
    const std::vector<std::string> dDirs = dosNames("D:\\*", dosattr::Directory, true);
    int reached = 0;

    // Only subdirectories: the list has the focus, and keeps it after Tab.
    console.keys({'d', kDown});
    console.then([&] {
        ++reached;
        EXPECT_EQ(textAt(3, 7, "NO FILES"), "NO FILES");
        EXPECT_EQ(attrAt(3, 7), attrOf(0, 4));
        EXPECT_EQ(attrAt(kDirColumn, 8), attrOf(14, 0));
    });
    // Tab keeps the focus in the list but moves the highlight back to row 7.
    console.key(key::Tab).then([&] {
        ++reached;
        EXPECT_EQ(attrAt(kDirColumn, 7), attrOf(14, 0));
        EXPECT_EQ(attrAt(kDirColumn, 8), attrOf(1, 4));
    });
    console.key(key::Enter).then([&] {
        ++reached;
        EXPECT_EQ(textAt(19, 5, "D:\\" + dDirs[0]), "D:\\" + dDirs[0]);
    });
    EXPECT_TRUE(select(kSelectFile).waiting);

    // Only files: "NO SUBDIRS", and Tab puts the highlight back on the page's first name.
    console.keys({'e', kDown});
    console.key(key::Tab).then([&] {
        ++reached;
        EXPECT_EQ(textAt(kDirColumn, 7, "NO SUBDIRS"), "NO SUBDIRS");
        EXPECT_EQ(attrAt(kDirColumn, 7), attrOf(14, 4));
        EXPECT_EQ(attrAt(fileColumn(0), fileRow(0)), attrOf(14, 0));
        EXPECT_EQ(attrAt(fileColumn(1), fileRow(1)), attrOf(0, 4));
    });
    console.key(key::Enter);
    const Outcome only = select(kSelectFile);
    EXPECT_EQ(only.result, "E:\\" + eFiles[0]);

    // Both: Tab to the list and back; the "+" is gone after the list is redrawn.
    console.keys({'c', kDown, key::Tab});
    console.then([&] {
        ++reached;
        EXPECT_EQ(attrAt(fileColumn(1), fileRow(1)), attrOf(0, 4));
        EXPECT_EQ(attrAt(kDirColumn, 7), attrOf(14, 0));
        EXPECT_EQ(charAt(kDirColumn, 19), '+');
    });
    console.keys({kDown, key::Tab});
    console.then([&] {
        ++reached;
        EXPECT_EQ(charAt(kDirColumn, 19), ' ');
        EXPECT_EQ(attrAt(kDirColumn, 8), attrOf(1, 4));
        EXPECT_EQ(attrAt(fileColumn(0), fileRow(0)), attrOf(14, 0));
    });
    console.key(key::Enter);
    EXPECT_EQ(select(kSelectFile).result, "C:\\" + cFiles[0]);
    EXPECT_EQ(reached, 6);
}

// GONE is deleted after the list is drawn, then Enter is pressed on it. No message box appears.
// The selector stays in C:\, redraws the list with only KEEP, and puts the highlight on the first
// file.
TEST_F(SelectPathTest, ADirectoryThatCannotBeEnteredIsIgnored) {
    c.mkdir("gone");
    c.mkdir("keep");
    c.write("a.txt", "x");
    const std::vector<std::string> dirs = dosNames("C:\\*", dosattr::Directory, true);
    // The folders come in listing order, so GONE may be first or second. One Down is added when it
    // is second.
    const int gone = dirs[0] == "GONE" ? 0 : 1;
    std::vector<int> keys = {'c', key::Tab};
    if (gone == 1) keys.push_back(kDown);
    console.keys(keys);
    console.then([&] { fs::remove(c.path() + "/gone"); }).key(key::Enter);
    console.then([&] {
        EXPECT_EQ(charAt(27, 10), ' ') << "no message";
        EXPECT_EQ(textAt(19, 5, "C:\\ "), "C:\\ ");
        EXPECT_EQ(textAt(kDirColumn, 7, "KEEP "), "KEEP ");
        EXPECT_EQ(screenText(kDirColumn, 8, 4), "    ");
        EXPECT_EQ(attrAt(fileColumn(0), fileRow(0)), attrOf(14, 0));
    });
    EXPECT_TRUE(select(kSelectFile).waiting);
    EXPECT_EQ(dosCurrentPath(), "C:\\");
}

// 299 folders plus ".." make 300 entries. Three hundred five Downs stop on index 299, and row 25
// keeps the drive hint instead of a crowding message.
TEST_F(SelectPathTest, ExactlyTwoHundredNinetyNineSubdirectoriesAreAllListedWithTheParent) {
    makeDirs(c, "full", 299);
    dosMakeCurrent("C:\\FULL");
    std::vector<std::string> dirs = dosNames("C:\\FULL\\*", dosattr::Directory, true);
    dirs.erase(std::remove(dirs.begin(), dirs.end(), "."), dirs.end());
    ASSERT_EQ(dirs.size(), 300u);
    console.key('c');
    for (int i = 0; i < 305; ++i) console.extended(key::Down);
    console.then([&] {
        EXPECT_EQ(textAt(kDirColumn, dirRow(299), dirs[299]), dirs[299]);
        EXPECT_EQ(attrAt(kDirColumn, dirRow(299)), attrOf(14, 0));
        EXPECT_EQ(screenRow(25), kDriveHint) << "nothing left out";
    });
    EXPECT_TRUE(select(kSelectDirectory).waiting);
}

// Makes a folder with 310 subdirectories and 3520 files. The hint row then says only the first 499
// files and 299 subdirectories are listed. Downs stop on file 498 and on list entry 299. Going
// back to ".." and pressing Enter returns to C:\, where the hint row is the drive hint again.
TEST_F(SelectPathTest, CrowdedDirectoriesListTheFirstEntriesAndSaySoOnTheHintRow) {
    makeDirs(c, "big", 310);
    makeFiles(c, "big", 520);
    // Long names as well: more than a search keeps of a folder's first entries,
    // so some subdirectories come after the files the selector stops taking.
    for (int i = 0; i < 3000; ++i) c.write("big/a long downloaded file name " + std::to_string(i) + ".txt", "x");
    dosMakeCurrent("C:\\BIG");
    std::vector<std::string> files = dosNames("C:\\BIG\\*.*", dosattr::Archive, false);
    std::vector<std::string> dirs = dosNames("C:\\BIG\\*", dosattr::Directory, true);
    dirs.erase(std::remove(dirs.begin(), dirs.end(), "."), dirs.end());
    ASSERT_EQ(files.size(), 3520u);
    const std::string hint = "Only the first 499 files and 299 subdirectories here are listed";
    // The hint is 63 characters, so (80 - 63) / 2 = 8 blanks come before it.
    const std::string hintRow = std::string((80 - hint.size()) / 2, ' ') + hint;

    console.key('c').then([&] { EXPECT_EQ(screenRow(25).substr(0, hintRow.size()), hintRow); });
    // Five hundred twenty Downs stop at index 498, the 499th file. 480 / 48 = 10 pages precede it,
    // so it is on page 11, and slot 499 stays blank.
    for (int i = 0; i < 520; ++i) console.extended(key::Down);
    console.then([&] {
        EXPECT_EQ(textAt(53, 5, "Page 11"), "Page 11");
        EXPECT_EQ(textAt(fileColumn(480), fileRow(480), files[480]), files[480]);
        EXPECT_EQ(textAt(fileColumn(498), fileRow(498), files[498]), files[498]);
        EXPECT_EQ(attrAt(fileColumn(498), fileRow(498)), attrOf(14, 0));
        EXPECT_EQ(screenText(fileColumn(499), fileRow(499), 12), std::string(12, ' '));
    });
    console.key(key::Tab);
    // 300 entries: ".." and the first 299 subdirectories; Down stops on the last.
    for (int i = 0; i < 310; ++i) console.extended(key::Down);
    console.then([&] {
        EXPECT_EQ(textAt(kDirColumn, dirRow(299), dirs[299]), dirs[299]);
        EXPECT_EQ(attrAt(kDirColumn, dirRow(299)), attrOf(14, 0));
    });
    // Two hundred ninety-nine Ups go from entry 299 back to "..", and Enter on it goes up to C:\.
    for (int i = 0; i < 299; ++i) console.extended(key::Up);
    console.key(key::Enter).then([&] {
        EXPECT_EQ(textAt(19, 5, "C:\\ "), "C:\\ ");
        EXPECT_EQ(screenRow(25), kDriveHint);
    });
    EXPECT_TRUE(select(kSelectFile).waiting);

    dosMakeCurrent("C:\\BIG");
    console.key('c');
    EXPECT_TRUE(select(kSelectDirectory).waiting);
    // In directory mode the count covers all 3520 files, not just the 499 listed. This text starts
    // at column 18, one left of where the one-digit count starts.
    EXPECT_EQ(textAt(18, 14, "Total files this dir 3520"), "Total files this dir 3520");
}

// makeDeepDirectory returns the DOS form of the deep folder and stores the host-relative path in
// deep. Entering A1234567 from there raises the "Path too long." box. Any key closes it and leaves
// the same directory with the first file highlighted. Enter then returns 65 + 13 = 78 characters
// ("\LONGNAME.TXT" is 13), and no guard byte has changed.
TEST_F(SelectPathTest, DirectoriesTooDeepForDosPathsAreRefusedWithAMessage) {
    // 65 characters; an eighth level would take 74.
    std::string deep;
    const std::string dosDeep = makeDeepDirectory(c, &deep);
    c.mkdir(deep + "/a1234567");
    c.write(deep + "/longname.txt", "x");
    ASSERT_EQ(dosChDir(dosDeep.c_str()), DOS_OK);
    const auto boxShown = [] { return textAt(29, 11, " Path too long.") == " Path too long."; };
    int reached = 0;

    // Tab gives the list the focus, and Down moves from ".." to A1234567.
    console.keys({'c', key::Tab, kDown, key::Enter});
    console.then([&] {
        ++reached;
        EXPECT_TRUE(boxShown()) << screenDump();
    });
    console.key('x').then([&] {
        ++reached;
        EXPECT_FALSE(boxShown());
        // The heading shows only the path's first 33 characters, columns 19 to 51.
        EXPECT_EQ(textAt(19, 5, dosDeep.substr(0, 33)), dosDeep.substr(0, 33));
        EXPECT_EQ(attrAt(fileColumn(0), fileRow(0)), attrOf(14, 0));
    });
    console.key(key::Enter);
    const Outcome out = select(kSelectFile);
    EXPECT_EQ(reached, 2);
    EXPECT_EQ(out.rc, 0);
    EXPECT_EQ(out.result, dosDeep + "\\LONGNAME.TXT");
    EXPECT_EQ(out.result.size(), 78u);
    EXPECT_TRUE(out.bufferIntact);
}

// The directory text of a deep folder is cut inside the file window: the frames,
// the divider, "Page" and the directory window stay as they are.
TEST_F(SelectPathTest, ADeepDirectoryIsCutInsideTheFileWindow) {
    // "C:" plus seven levels of "\A1234567" is 2 + 63 = 65 characters. The file page shows 33 of
    // them (columns 19 to 51) before " Page 1". The directory page shows 38 (columns 22 to 59)
    // before its frame. Columns 60 to 62 and the divider on row 6 are the same in both modes.
    const std::string deep = makeDeepDirectory(c);
    // Puts a file in the seventh level, so the file page has a name to show there.
    c.write("a1234567/a1234567/a1234567/a1234567/a1234567/a1234567/a1234567/f.txt", "x");
    ASSERT_EQ(deep.size(), 65u);
    struct Case {
        const char* what;
        int mode;
        int column;  // where the text starts on screen
        int last;    // its last cell
        uint8_t attr;
    };
    const Case cases[] = {
        {"file mode: before \"Page\"", kSelectFile, 19, 51, attrOf(0, 4)},
        {"directory mode: inside the frame", kSelectDirectory, 22, 59, attrOf(14, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dosMakeCurrent(deep.c_str());
        fillScreen('.', 7, 0);
        console.key('c');
        ASSERT_TRUE(select(k.mode).waiting);
        const int length = k.last - k.column + 1;
        EXPECT_EQ(screenText(k.column, 5, length), deep.substr(0, static_cast<size_t>(length))) << screenDump();
        EXPECT_EQ(attrAt(k.last, 5), k.attr);
        if (k.mode == kSelectFile) {
            EXPECT_EQ(screenText(52, 5, 7), " Page 1");
        } else {
            EXPECT_EQ(charAt(k.last + 1, 5), 179) << "the frame";
        }
        EXPECT_EQ(charAt(60, 5), 179) << "the file window's frame";
        EXPECT_EQ(charAt(61, 5), ' ') << "between the windows";
        EXPECT_EQ(charAt(62, 5), 179) << "the directory window's frame";
        EXPECT_EQ(screenText(1, 6, 3), "\xc3\xc4\xc4") << "the divider";
        EXPECT_EQ(attrAt(1, 6), attrOf(0, 4));
    }
}

// Critical-error handlers of the tests: a user who inserts the disk and asks
// for a retry, and one who ignores the error.
std::string gMissingFolder;
// Each handler call appends its error code and drive number, so the test can check what was
// reported first.
std::vector<std::pair<int, int>> gDeviceErrors;
// Creates the missing folder with HELLO.TXT before asking for a retry, so the retried access finds
// the disk.
int retryAfterInsertingTheDisk(int errorCode, int drive) {
    gDeviceErrors.emplace_back(errorCode, drive);
    fs::create_directories(gMissingFolder);
    std::ofstream(gMissingFolder + "/hello.txt") << "hi";
    return DOS_ACTION_RETRY;
}
int ignoreTheError(int errorCode, int drive) {
    gDeviceErrors.emplace_back(errorCode, drive);
    return DOS_ACTION_IGNORE;
}

// F: is mapped to a folder that does not exist yet. Choosing F: must call the installed handler
// first, with error code 2 and drive 5, where A: is 0. After a retry, F: shows HELLO.TXT. When the
// error is ignored, F: shows as an empty disk and any key returns F:\.
TEST_F(SelectPathTest, ADriveThatIsNotReadyGoesThroughTheCriticalErrorHandler) {
    struct Case {
        const char* what;
        CriticalErrorHandler handler;
        std::vector<int> keys;
        const char* shown;  // at the file window's first name
        const char* result;
    };
    const Case cases[] = {
        {"retry after inserting the disk", &retryAfterInsertingTheDisk, {'f', key::Enter}, "HELLO.TXT",
         "F:\\HELLO.TXT"},
        {"ignore: an empty drive", &ignoreTheError, {'f', 'x'}, "DISK EMPTY", "F:\\"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The case index in the folder name keeps the second case from finding the folder the
        // first case created.
        gMissingFolder = c.path() + "/floppy-" + std::to_string(&k - cases);
        gDeviceErrors.clear();
        const std::string map = "C=" + c.path() + ";F=" + gMissingFolder;
        mapDrives(map);
        dosSetCriticalErrorHandler(k.handler);

        std::string shown;
        // The first key chooses F:, the callback reads the file window's first slot, and the last
        // key exits.
        console.keys({k.keys.front()});
        console.then([&] { shown = screenText(fileColumn(0), fileRow(0), 12); });
        console.keys({k.keys.back()});
        const Outcome out = select(kSelectFile);
        // Clearing the handler keeps later tests from running the previous case's handler.
        dosSetCriticalErrorHandler(nullptr);

        ASSERT_FALSE(gDeviceErrors.empty());
        EXPECT_EQ(gDeviceErrors.front(), std::make_pair(2, 5));
        EXPECT_EQ(shown.substr(0, std::strlen(k.shown)), k.shown);
        EXPECT_EQ(out.rc, 0);
        EXPECT_EQ(out.result, k.result);
        EXPECT_EQ(dosCurrentPath(), "C:\\");
    }
}

// The time the first page of a crowded folder may take: generous for
// unoptimised, sanitised builds, where it only guards against runaway work.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr long kFirstPageBudgetMs = 500;
#else
constexpr long kFirstPageBudgetMs = 3000;
#endif

// Creates 100000 empty files with open and close. The time is taken from just before the drive key
// to the callback after it. That span must show page 1 and the crowding hint within the build's
// budget.
TEST_F(SelectPathTest, AHundredThousandFilesOpenWithoutAPause) {
    const std::string folder = c.mkdir("huge");
    for (int i = 0; i < 100000; ++i) {
        const std::string name = folder + "/f" + std::to_string(i) + ".dat";
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    dosMakeCurrent("C:\\HUGE");
    std::chrono::steady_clock::time_point start, drawn;
    console.then([&] { start = std::chrono::steady_clock::now(); }).key('c').then([&] {
        drawn = std::chrono::steady_clock::now();
    });
    EXPECT_TRUE(select(kSelectFile).waiting);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(drawn - start).count();
    // Prints the measured time, so slow runs can be compared even when they pass.
    std::printf("100000 files: first page drawn %lld ms after the drive key\n", static_cast<long long>(ms));
    EXPECT_EQ(textAt(53, 5, "Page 1"), "Page 1");
    EXPECT_NE(screenRow(25).find("Only the first 499 files"), std::string::npos);
    EXPECT_LT(ms, kFirstPageBudgetMs);
}

}  // namespace
