/*
 * Runs Rename and Make dir through scripted keys. Both are checked against free names, names
 * already taken, names over 8.3, wildcards, paths and, for Rename, a reserved character. Each case
 * maps a fresh drive D so that the cases cannot share files. Further cases check that a long path
 * is cut inside the rename window, that Esc changes nothing, and that the cursor and current place
 * come back as they were.
 */
#include <cctype>
#include <string>
#include <vector>

#include "fileops/fileops.h"
#include "base/base_test_support.h"
#include "fileops/fileops_test_support.h"
#include "dos/dos_names.h"

namespace {

using RenameMakeDirTest = FileOpsTest;
const WindowBox kRenameWindow{25, 7, 60};
const WindowBox kMakeDirWindow{25, 8, 60};

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The text as keystrokes, ended by Enter, which confirms the name field.
std::vector<int> typed(const std::string& text) {
    std::vector<int> keys(text.begin(), text.end());
    keys.push_back(key::Enter);
    return keys;
}

TEST_F(RenameMakeDirTest, RenameGivesTheFileTheNewNameOrSaysWhyNot) {
    const struct {
        const char* what;
        std::string typed;  // "=" stands for the other file's name, "~" for its own in lower case
        bool renamed;
    } cases[] = {
        {"a free name", "fresh.txt", true},
        {"a name that exists", "=", false},
        {"its own name in lower case", "~", false},
        {"more than 8.3", "ABCDEFGHI.TXT", false},
        {"a wildcard", "*.TXT", false},
        {"a path", "..\\UP.TXT", false},
        {"a reserved character", "A+B.TXT", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir drive;
        mapDrives("C=" + c.path() + ";D=" + drive.path());
        dosMakeCurrent("C:\\WORK");
        drive.write("sub/ONE.TXT", "1");
        drive.write("sub/TWO.TXT", "2");
        // The names are taken in the order the DOS search gives. The keys at 824 pick names[0],
        // the first file of D:\SUB.
        const std::vector<std::string> names = dosFiles("D:\\SUB\\*.*");
        ASSERT_EQ(names.size(), 2u);
        // "=" becomes the other file's name, names[1]. "~" becomes names[0] in lower case, which
        // DOS takes to be the same name.
        const std::string newName = k.typed == "=" ? names[1] : k.typed == "~" ? lowerCase(names[0]) : k.typed;
        const std::string chosen = "D:\\SUB\\" + names[0];
        bool asked = false;
        bool failureShown = false;
        console.keys({'d', key::Tab, key::Enter, key::Enter}).then([&] {
            asked = true;
            EXPECT_EQ(kRenameWindow.at(1, "Give the newname for"), "Give the newname for");
            EXPECT_EQ(kRenameWindow.at(2, chosen), chosen);
            EXPECT_TRUE(cursorShown());
        });
        console.keys(typed(newName));
        if (!k.renamed)
            console
                .then([&] {
                    failureShown = true;
                    // The refusal shows the typed name in upper case.
                    const std::string upper = dosUpper(newName);
                    EXPECT_EQ(kRenameWindow.at(1, "can't rename"), "can't rename");
                    EXPECT_EQ(kRenameWindow.at(2, names[0]), names[0]);
                    EXPECT_EQ(kRenameWindow.at(3, upper), upper);
                })
                .key('x');
        int rc = -1;
        EXPECT_FALSE(run(renameFile, &rc)) << screenDump();
        EXPECT_TRUE(asked);
        EXPECT_EQ(rc, 0);
        EXPECT_FALSE(cursorShown());
        // Two files remain in every case, whether the rename was made or refused.
        EXPECT_EQ(dosFiles("D:\\SUB\\*.*").size(), 2u) << "no file is lost or moved away";
        EXPECT_EQ(drive.exists("sub/" + names[0]), !k.renamed);
        if (k.renamed) {
            // FRESH.TXT must hold the contents of the file that was chosen, not the other one.
            EXPECT_EQ(drive.read("sub/FRESH.TXT"), names[0] == "ONE.TXT" ? "1" : "2");
        }
        EXPECT_EQ(failureShown, !k.renamed);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

TEST_F(RenameMakeDirTest, ALongPathIsCutInsideTheRenameWindowAndTheScreenComesBackWhole) {
    // The screen is filled with a pattern so that anything the window leaves behind shows up at
    // 865.
    fillScreen(177, 14, 1);
    const std::vector<Cell> before = rowsAbove25();
    std::vector<int> keys;
    const std::string path = makeDeepFile(d, 4, &keys);
    std::string shown;
    // Row 9 is the window's row 2 (7 + 2). Columns 26 to 59 are the 34 cells inside a frame from
    // 25 to 60.
    console.keys(keys).then([&] { shown = screenText(26, 9, 34); }).key(key::Esc);
    EXPECT_FALSE(run(renameFile)) << screenDump();
    // 34 inside cells, minus a blank each side, leave 32. After "..." that keeps the path's last
    // 29 characters.
    EXPECT_NE(shown.find("..." + path.substr(path.size() - 29)), std::string::npos) << shown;
    EXPECT_TRUE(sameGrid(rowsAbove25(), before)) << firstDifference(rowsAbove25(), before);
}

TEST_F(RenameMakeDirTest, RenameEscLeavesTheFileAlone) {
    d.write("one.txt", "1");
    // a then Esc leaves at the name field, after the file was chosen.
    console.keys(rootFile('d')).keys({'a', key::Esc});
    int rc = -1;
    EXPECT_FALSE(run(renameFile, &rc));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(d.exists("one.txt"));
    EXPECT_FALSE(cursorShown());
}

TEST_F(RenameMakeDirTest, MakeDirCreatesTheDirectoryUnderThePlaceOrSaysWhyNot) {
    const struct {
        const char* what;
        std::string typed;
        bool made;
    } cases[] = {
        {"a free name", "newdir", true},
        {"a name that exists", "old", false},
        {"more than 8.3", "ABCDEFGHIJ", false},
        {"a wildcard", "A?B", false},
        {"a path", "..\\UP", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir drive;
        mapDrives("C=" + c.path() + ";D=" + drive.path());
        dosMakeCurrent("C:\\WORK");
        // "old" is the name already taken under D:\PLACE.
        drive.mkdir("place/old");
        bool asked = false, failureShown = false;
        // The keys pick D:\PLACE, the first subdirectory of D:\.
        console.keys(firstSubdir('d')).then([&] {
            asked = true;
            EXPECT_EQ(kMakeDirWindow.at(1, "Give the name of dir to make"), "Give the name of dir to make");
            EXPECT_TRUE(cursorShown());
        });
        console.keys(typed(k.typed));
        if (!k.made)
            console
                .then([&] {
                    failureShown = true;
                    EXPECT_FALSE(cursorShown());
                    EXPECT_EQ(kMakeDirWindow.at(1, "could not make dir"), "could not make dir");
                    // The refusal shows the typed name in upper case.
                    EXPECT_EQ(kMakeDirWindow.at(2, dosUpper(k.typed)), dosUpper(k.typed));
                })
                .key('x');
        int rc = -1;
        EXPECT_FALSE(run(makeDirectory, &rc)) << screenDump();
        EXPECT_TRUE(asked);
        EXPECT_EQ(failureShown, !k.made);
        // Make dir returns 1 on every way out.
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(drive.exists("place/NEWDIR"), k.made);
        // "..\UP" must not create UP at the root of D.
        EXPECT_FALSE(drive.exists("UP"));
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

TEST_F(RenameMakeDirTest, MakeDirEscapesReturnOneWithNothingMade) {
    d.mkdir("place");
    // Two ways out: Esc in the selector, and Esc at the name field after choosing D:\PLACE and
    // typing a.
    for (const std::vector<int>& keys : {std::vector<int>{key::Esc}, std::vector<int>{'d', key::Tab, key::Enter, 'a', key::Esc}}) {
        console.keys(keys);
        int rc = -1;
        EXPECT_FALSE(run(makeDirectory, &rc));
        EXPECT_EQ(rc, 1);
        EXPECT_FALSE(d.exists("place/A"));
        EXPECT_FALSE(cursorShown());
    }
}

}  // namespace
