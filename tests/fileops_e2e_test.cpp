// Move > Copy in a real terminal: a file chosen in the selector, a
// destination drive, the overwrite question, and the main screen after.
#include <gtest/gtest.h>

#include <string>

#include "tests/foldrix_e2e.h"

namespace {

TEST(FileOpsEndToEnd, MoveCopyCopiesTheChosenFileAfterTheOverwriteQuestion) {
    TempDir root, dest;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    root.write("REPORT.TXT", "the new report\n");
    dest.write("REPORT.TXT", "old");
    dest.mkdir("KEEP");  // D: has a subdirectory: Enter on its drive page takes D:\ .
    TmuxSession::Options options = foldrixOptions(root);
    options.environment[0].second = "C=" + root.path() + ";D=" + dest.path();
    TmuxSession s({buildDir() + "/foldrix"}, options);
    ASSERT_TRUE(startedOnMainScreen(s));

    s.sendKeys({"m"});
    ASSERT_TRUE(s.waitForText("Make dir")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("Select dirve and file to copy")) << s.screenDump();
    EXPECT_EQ(s.textAt(6, 1, 9), "Copy file");
    s.sendKeys({"c"});
    ASSERT_TRUE(s.waitForText("REPORT.TXT")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("Select drive and dir to copy C:\\REPORT.TXT to")) << s.screenDump();
    s.sendKeys({"d"});
    ASSERT_TRUE(s.waitForText("KEEP")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("File REPORT.TXT already exists overwrite ?")) << s.screenDump();
    expectColours(s, 27, 10, 0, 4);
    EXPECT_EQ(dest.read("REPORT.TXT"), "old");
    s.sendKeys({"y"});

    // Copy used the whole screen: the main screen is drawn anew.
    ASSERT_TRUE(s.waitForTextGone("already exists")) << s.screenDump();
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_EQ(dest.read("REPORT.TXT"), "the new report\n");
    EXPECT_EQ(root.read("REPORT.TXT"), "the new report\n");

    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

// A file-size limit (ulimit -f) stops the copy's writes: the copy ends with
// its disk-error message and the program goes on, nothing half-written left.
TEST(FileOpsEndToEnd, AFileSizeLimitEndsTheCopyWithItsMessageNotTheProgram) {
    TempDir root, dest;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    root.write("REPORT.TXT", std::string(200000, 'r'));
    dest.mkdir("KEEP");
    TmuxSession::Options options = foldrixOptions(root);
    options.environment[0].second = "C=" + root.path() + ";D=" + dest.path();
    TmuxSession s({"/bin/sh", "-c", "ulimit -f 64 && exec " + buildDir() + "/foldrix"}, options);
    ASSERT_TRUE(startedOnMainScreen(s));
    s.sendKeys({"m"});
    ASSERT_TRUE(s.waitForText("Make dir")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("Select dirve and file to copy")) << s.screenDump();
    s.sendKeys({"c"});
    ASSERT_TRUE(s.waitForText("REPORT.TXT")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("Select drive and dir to copy C:\\REPORT.TXT to")) << s.screenDump();
    s.sendKeys({"d"});
    ASSERT_TRUE(s.waitForText("KEEP")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("Disk error copy aborted")) << s.screenDump();
    s.sendKeys({"x"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_FALSE(dest.exists("REPORT.TXT"));
    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

}  // namespace
