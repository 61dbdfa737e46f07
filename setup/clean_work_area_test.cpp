/*
 * Tests for cleanWorkArea, run against a shell world whose C: drive is a temporary folder and
 * whose settings file names the work folder. Each test writes DFT.DBF, runs the cleanup through
 * the headless console and checks which files survive, what the message window shows, which keys
 * it takes, and that the current folders and the screen grid are as they were before. The cases
 * cover a normal folder, a long run of deletions, a missing folder and one on another drive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/base_test_support.h"
#include "base/home.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "setup/setup.h"

namespace {

void setWorkDir(const TempDir& root, const std::string& work) {
    root.write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\ C:\\ " + work);
}

struct CleanWorld : ::testing::Test {
    HeadlessConsole console;
    ShellWorld world;
    // Tests write through this reference, so every path below is relative to the world's C: drive.
    TempDir& root = world.root;
};

TEST_F(CleanWorld, DeletesOnlyTheOrdinaryFilesOfTheWorkFolder) {
    setWorkDir(root, "C:\\FOLDRIX\\WORK");
    root.write("FOLDRIX/WORK/A.TXT", "a");
    root.write("FOLDRIX/WORK/long name.zip", "z");
    const std::string locked = root.write("FOLDRIX/WORK/LOCKED.TXT", "r");
    // Mode 0444 makes the file read-only, and the test expects the cleanup to leave it in place
    // rather than fail.
    chmod(locked.c_str(), 0444);
    root.write("FOLDRIX/WORK/.hidden", "h");
    root.write("FOLDRIX/WORK/SUB/INNER.TXT", "i");
    root.write("FOLDRIX/KEEP.TXT", "k");
    root.write("WORK/MINE.TXT", "m");
    // A known fill and its snapshot let the last check prove that the cleanup leaves the screen
    // exactly as it found it.
    fillScreen('.', 7, 0);
    const Grid before = gridSnapshot();

    // No keys are queued, so a false result shows that the cleanup returned without waiting for a
    // key.
    EXPECT_FALSE(runUntilKeysRunOut([] { cleanWorkArea(); })) << "no key is asked for";

    EXPECT_FALSE(root.exists("FOLDRIX/WORK/A.TXT"));
    EXPECT_FALSE(root.exists("FOLDRIX/WORK/long name.zip"));
    EXPECT_TRUE(root.exists("FOLDRIX/WORK/LOCKED.TXT")) << "a read-only file is skipped";
    EXPECT_TRUE(root.exists("FOLDRIX/WORK/.hidden"));
    EXPECT_TRUE(root.exists("FOLDRIX/WORK/SUB/INNER.TXT"));
    EXPECT_TRUE(root.exists("FOLDRIX/KEEP.TXT"));
    EXPECT_TRUE(root.exists("WORK/MINE.TXT")) << "the current folder is not the work folder";
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << firstDifference(gridSnapshot(), before);
}

TEST_F(CleanWorld, TheNoteIsOnTheTerminalWhileTheFilesAreDeleted) {
    setWorkDir(root, "C:\\FOLDRIX\\WORK");
    // Three thousand files keep the deletion running long enough for the note to be caught on
    // screen while it lasts.
    for (int i = 0; i < 3000; ++i) root.write("FOLDRIX/WORK/F" + std::to_string(i) + ".TXT", "x");
    // Row 11 is captured under the condition that deletionSeenIn gives for the work folder, so the
    // note is read during the deletion, not after it.
    const std::string shown = rowShownWhen(console, deletionSeenIn(root.path() + "/FOLDRIX/WORK"), 11,
                                           [] { EXPECT_FALSE(runUntilKeysRunOut([] { cleanWorkArea(); })); });
    EXPECT_NE(shown.find("Cleaning up default"), std::string::npos) << "[" << shown << "]";
    EXPECT_FALSE(root.exists("FOLDRIX/WORK/F0.TXT"));
}

TEST_F(CleanWorld, AMissingWorkFolderIsReportedAndNothingIsDeleted) {
    struct Case {
        const char* work;
        const char* shown;  // row 5 of the window
    };
    const Case cases[] = {
        {"C:\\FOLDRIX\\GONE", "C:\\FOLDRIX\\GONE"},
        {"Q:\\WORK", "Q:\\WORK"},  // no such drive
        {"", ""},                  // must not empty the root in its place
        {"C:\\A_VERY_LONG_FOLDER_NAME\\THAT_IS\\WIDER", "C:\\A_VERY_LONG_FOLDER_NAME..."},
    };
    root.write("ROOT.TXT", "r");
    root.write("WORK/MINE.TXT", "m");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work);
        setWorkDir(root, c.work);
        fillScreen('.', 7, 0);
        const Grid before = gridSnapshot();
        std::string rows[4];
        uint8_t attr = 0;
        console.then([&] {
            // Rows 11 to 14 of the message window, 29 columns wide from column 21: the title, the
            // folder, the reason and the prompt.
            for (int i = 0; i < 4; ++i) rows[i] = screenText(21, 11 + i, 29);
            attr = attrAt(28, 13);
        }).key('x').key('z');
        EXPECT_FALSE(runUntilKeysRunOut([] { cleanWorkArea(); }));
        EXPECT_EQ(rows[0], "      Default work area      ");
        std::string middle(29, ' ');
        const std::string shown = c.shown;
        // The folder is centred in 29 columns: "Q:\WORK" is 7 characters and starts at 14 - 3 =
        // 11, the 29-character truncated long name starts at 0, and the empty work setting leaves
        // the row all spaces.
        middle.replace(14 - shown.size() / 2, shown.size(), shown);
        EXPECT_EQ(rows[1], middle);
        EXPECT_EQ(rows[2], "       Does not exist.       ");
        EXPECT_EQ(rows[3], "       Press any key.        ");
        EXPECT_EQ(attr, attrOf(14, 4));
        EXPECT_EQ(readKey(), 'z') << "one key closes it";
        EXPECT_TRUE(root.exists("ROOT.TXT"));
        EXPECT_TRUE(root.exists("WORK/MINE.TXT"));
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
        EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << firstDifference(gridSnapshot(), before);
    }
}

TEST_F(CleanWorld, AWorkFolderOnAnotherDriveLeavesBothDrivesAsTheyWere) {
    TempDir other;
    other.write("W/OLD.ZIP", "o");
    other.mkdir("STAY");
    // Each DOS drive letter maps to a host folder: C: to the world's root and D: to the second
    // temporary folder.
    mapDrives("C=" + root.path() + ";D=" + other.path());
    dosMakeCurrent("D:\\STAY");
    dosMakeCurrent("C:\\WORK");
    // The drive letter is lower case, so the cleanup must accept either case.
    setWorkDir(root, "d:\\W");

    cleanWorkArea();

    EXPECT_FALSE(other.exists("W/OLD.ZIP"));
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    std::string dDir;
    // Drive 4 here is D:, counting A: as 1; its current folder must still be STAY after the
    // cleanup has worked on D:.
    ASSERT_EQ(dosGetCurDir(4, &dDir), DOS_OK);
    EXPECT_EQ(dDir, "STAY");
}

// A work setting that names a drive's root, the home folder, the download
// folder, the communications folder or a folder above one of them would
// empty the user's own files: refused, naming the folder, nothing deleted.
TEST_F(CleanWorld, AWorkFolderHoldingTheUsersOtherFilesIsRefused) {
    const struct {
        const char* work;
        const char* shown;
    } cases[] = {
        {".", "."}, {"\\", "\\"}, {"C:", "C:"}, {"C:\\", "C:\\"},
        {"C:\\FOLDRIX", "C:\\FOLDRIX"},     // the home folder
        {"C:\\NET\\DL", "C:\\NET\\DL"},     // the download folder
        {"C:\\NET", "C:\\NET"},             // above it
        {"C:\\COMM", "C:\\COMM"},           // the communications folder
    };
    root.mkdir("COMM");
    const std::string kept[] = {"ROOT.TXT", "FOLDRIX/FOLD1.HLP", "NET/DL/NEW.ZIP", "NET/NOTE.TXT", "COMM/GET.EXE"};
    for (const std::string& file : kept) root.write(file, "keep");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        // The same settings line names C:\COMM, C:\COMM\GET.EXE and C:\NET\DL as the other
        // folders, so each refused case lies at or above one of them.
        root.write("FOLDRIX/DFT.DBF", std::string("OFF SWAP_DISK C:\\COMM C:\\COMM\\GET.EXE C:\\NET\\DL ") + c.work);
        std::string rows[3];
        console.then([&] {
            for (int i = 0; i < 3; ++i) rows[i] = screenText(21, 11 + i, 29);
        }).key('x');
        EXPECT_FALSE(runUntilKeysRunOut([] { cleanWorkArea(); }));
        EXPECT_EQ(rows[0], "      Default work area      ");
        EXPECT_NE(rows[1].find(c.shown), std::string::npos) << rows[1];
        EXPECT_EQ(rows[2], "     Holds other files.      ");
        for (const std::string& file : kept) EXPECT_TRUE(root.exists(file)) << file;
        // The settings file survives even when the work setting names the home folder that holds
        // it.
        EXPECT_TRUE(root.exists("FOLDRIX/DFT.DBF"));
    }
}

}  // namespace
