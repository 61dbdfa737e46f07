/*
 * Drives deleteFile and deleteAllFiles through keys queued on the test console, with the fixtures
 * d and e holding the files they act on. A test queues keys, sometimes with a then() callback that
 * checks window text and colours while the confirmation is on screen. It then runs the operation
 * and checks its return code, which files are left, and that the DOS current path is back at
 * C:\WORK. The cases are each yes/no answer, the advanced-options notice, a typed wildcard, every
 * way out, a root folder, and a path too long for its window.
 */
#include <sys/stat.h>

#include <string>

#include "fileops/fileops.h"
#include "base/base_test_support.h"
#include "fileops/fileops_test_support.h"

namespace {

using DeleteTest = FileOpsTest;
// Both delete operations open their window with defineShadowed at 10,10 to 70, so one box reads
// either; rows count from the window's top.
const WindowBox kDeleteWindow{10, 10, 70};

TEST_F(DeleteTest, DeleteAsksWithThePathAndDeletesOnlyOnYes) {
    const struct {
        int answer;
        bool deleted;
    } cases[] = {{'Y', true}, {'y', true}, {'N', false}, {'n', false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<char>(k.answer));
        d.write("old.txt", "data");
        bool asked = false;
        console.keys(rootFile('d'))
            .then([&] {
                asked = true;
                EXPECT_EQ(kDeleteWindow.at(2, "Are you sure you want to delete"), "Are you sure you want to delete");
                EXPECT_EQ(kDeleteWindow.at(3, "D:\\OLD.TXT"), "D:\\OLD.TXT");
                EXPECT_EQ(kDeleteWindow.attr(3, "D:\\OLD.TXT"), attrOf(14, 0));
                EXPECT_EQ(kDeleteWindow.at(4, "(Y)es or (N)o"), "(Y)es or (N)o");
                EXPECT_EQ(kDeleteWindow.attr(4, "(Y)es or (N)o"), attrOf(14, 4));
            })
            .key('x')  // ignored
            .key(k.answer);
        int rc = -1;
        // run returns whether the operation was still waiting for keys when they ran out (compare
        // waitsForMore below); false means it finished.
        EXPECT_FALSE(run(deleteFile, &rc)) << screenDump();
        EXPECT_TRUE(asked);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(d.exists("old.txt"), !k.deleted);
        // Even after the selector has moved around the drives, DosPlaceGuard leaves the current
        // path as it was before the call.
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

TEST_F(DeleteTest, DeleteAllWithAdvancedOptionsOffShowsTheNoticeAndDeletesNothing) {
    d.write("a.tmp", "x");
    bool shown = false;
    console.then([&] {
        shown = true;
        const WindowBox notice{10, 10, 70};
        const std::string first = "This selection cannot be used until: \"ENABLE ADVANCED";
        EXPECT_EQ(notice.at(1, first), first);
        EXPECT_EQ(notice.attr(1, first), attrOf(14, 4));
        const std::string last = "different submenus in various other selections.";
        EXPECT_EQ(notice.at(5, last), last);
        EXPECT_EQ(notice.at(7, "Press any key to continue."), "Press any key to continue.");
        EXPECT_EQ(notice.attr(7, "Press any key to continue."), attrOf(1, 4));
    });
    // Three keys are queued; the notice reads one, so the count of 2 left below proves that none
    // of the others were taken as choices.
    console.key('d').key(key::Enter).key('y');  // not taken as choices: one key ends it
    int rc = -1;
    EXPECT_FALSE(run(deleteAllFiles, &rc));
    EXPECT_TRUE(shown);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(console.keysLeft(), 2u);
    EXPECT_TRUE(d.exists("a.tmp"));
}

// The pick list, then "Select" and a typed wildcard.
std::vector<int> typedWildcard(const std::string& text) {
    // Down moves from "*.*" to "Select" in the pick list and Enter takes it; the text and a final
    // Enter fill the wildcard field.
    std::vector<int> keys = {ext(key::Down), key::Enter};
    for (char ch : text) keys.push_back(ch);
    keys.push_back(key::Enter);
    return keys;
}

TEST_F(DeleteTest, DeleteAllWithATypedWildcardDeletesExactlyTheMatchingFiles) {
    advancedOptions = 1;
    for (const char* name : {"work/a.tmp", "work/b.TMP", "work/keep.txt", "work/sub/c.tmp", "work/locked.tmp"})
        d.write(name, "x");
    e.write("d.tmp", "x");
    // The mode is set on the host file; dosDeleteEntry then fails on it and deleteEach goes on
    // without a message.
    chmod((d.path() + "/work/locked.tmp").c_str(), 0444);
    bool asked = false;
    console.keys(typedWildcard("*.tmp")).keys(firstSubdir('d')).then([&] {
        asked = true;
        EXPECT_EQ(kDeleteWindow.at(2, "Are you sure you want to delete"), "Are you sure you want to delete");
        EXPECT_EQ(kDeleteWindow.at(3, "ALL FILES IN DIRECTORY"), "ALL FILES IN DIRECTORY");
        // targetText joins a non-root folder and the wildcard with a backslash.
        EXPECT_EQ(kDeleteWindow.at(4, "D:\\WORK\\*.TMP"), "D:\\WORK\\*.TMP");
        EXPECT_EQ(kDeleteWindow.attr(4, "D:\\WORK\\*.TMP"), attrOf(14, 0));
        EXPECT_EQ(kDeleteWindow.at(5, "(Y)es or (N)o"), "(Y)es or (N)o");
    });
    console.key('Y');
    int rc = -1;
    EXPECT_FALSE(run(deleteAllFiles, &rc)) << screenDump();
    EXPECT_TRUE(asked);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(d.exists("work/a.tmp"));
    EXPECT_FALSE(d.exists("work/b.TMP"));
    EXPECT_TRUE(d.exists("work/keep.txt"));
    EXPECT_TRUE(d.exists("work/sub/c.tmp"));
    EXPECT_TRUE(d.exists("work/locked.tmp")) << "a read-only file stays";
    EXPECT_TRUE(e.exists("d.tmp"));
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(DeleteTest, DeleteAllEndsWithoutChangeOnEveryWayOut) {
    advancedOptions = 1;
    const struct {
        const char* what;
        std::vector<int> keys;
        bool waitsForMore;
    } cases[] = {
        {"Esc in the pick list", {key::Esc}, false},
        {"Esc in the field", {ext(key::Down), key::Enter, 'x', key::Esc}, false},
        {"an empty field", typedWildcard(""), false},
        {"a wildcard that names another folder", typedWildcard("..\\*.*"), false},
        {"Esc in the selector", {key::Enter, key::Esc}, false},
        {"N at the question", {key::Enter, 'd', key::Enter, 'n'}, false},
    };
    // Each case ends before anything is deleted. An empty field fails because deleteAllFiles
    // passes emptyMeansAll as false. "..\*.*" fails because chooseWildcard refuses a backslash,
    // slash or colon.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        d.write("a.txt", "x");
        // Written again in every pass, so each case starts with a file and a folder in place.
        d.mkdir("sub");
        console.keys(k.keys);
        int rc = -1;
        EXPECT_EQ(run(deleteAllFiles, &rc), k.waitsForMore) << screenDump();
        EXPECT_EQ(rc, 0);
        // No key is left over, so each way out read exactly the keys of its case.
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_TRUE(d.exists("a.txt"));
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

// Enter takes "*.*" from the pick list. "D:\" is 3 characters long, so targetText appends the
// wildcard with no extra backslash.
TEST_F(DeleteTest, DeleteAllInARootAsksAboutTheRootAndTheWildcardDirectly) {
    advancedOptions = 1;
    d.write("a.txt", "x");
    d.write("b.doc", "x");
    d.mkdir("sub");
    std::string target;
    console.keys({key::Enter}).keys(rootDir('d')).then([&] { target = screenText(11, 14, 59); });
    console.key('y');
    EXPECT_FALSE(run(deleteAllFiles)) << screenDump();
    // The blanks on both sides show the target was printed whole, not cut.
    EXPECT_NE(target.find(" D:\\*.* "), std::string::npos) << target;
    EXPECT_FALSE(d.exists("a.txt"));
    EXPECT_FALSE(d.exists("b.doc"));
    // The search asks only for archive-attribute entries, so the folder is not among the names
    // deleted.
    EXPECT_TRUE(d.exists("sub"));
}

}  // namespace

namespace {

TEST_F(DeleteTest, ALongPathIsCutInsideTheWindowAndTheScreenComesBackWhole) {
    fillScreen(177, 14, 1);
    // The screen before the window opens, compared with the screen after it closes.
    const Grid before = rowsAbove25();
    std::vector<int> keys;
    const std::string path = makeDeepFile(d, 6, &keys);
    // fitInside in a window from 10 to 70 has 59 columns inside and room for 57 (one blank each
    // side). A longer path becomes "..." plus its last 54 characters.
    ASSERT_GT(path.size(), 57u);
    std::string shown;
    console.keys(keys).then([&] { shown = screenText(11, 13, 59); }).key('n');
    EXPECT_FALSE(run(deleteFile)) << screenDump();
    const std::string tail = path.substr(path.size() - 54);
    EXPECT_NE(shown.find("..." + tail), std::string::npos) << shown;
    // The blank column on each side shows the cut text stays off the frame.
    EXPECT_EQ(shown.front(), ' ');
    EXPECT_EQ(shown.back(), ' ');
    EXPECT_TRUE(sameGrid(rowsAbove25(), before)) << firstDifference(rowsAbove25(), before);
    // The answer 'n' leaves the deep file in place.
    EXPECT_TRUE(d.exists("A1234567/B1234567/C1234567/D1234567/E1234567/F1234567/LONGNAME.TXT"));
}

}  // namespace
