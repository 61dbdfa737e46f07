// Move > Copy in a real terminal: a file chosen in the selector, a
// destination drive, the overwrite question, and the main screen after.
#include <gtest/gtest.h>

#include <string>

#include "tests/foldrix_e2e.h"

namespace {

// C: holds REPORT.TXT, D: a folder KEEP (so Enter on D's page takes D:\).
TmuxSession::Options reportWorld(const TempDir& root, const TempDir& dest, const std::string& report) {
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    root.write("REPORT.TXT", report);
    dest.mkdir("KEEP");
    TmuxSession::Options options = foldrixOptions(root);
    options.environment[0].second = "C=" + root.path() + ";D=" + dest.path();
    return options;
}

// Move > Copy from the main screen: C:\REPORT.TXT chosen, then D:\ as the destination.
::testing::AssertionResult copyReportIntoD(TmuxSession& s) {
    const struct {
        const char* key;
        const char* then;
    } steps[] = {{"m", "Make dir"},
                 {"Enter", "Select dirve and file to copy"},
                 {"c", "REPORT.TXT"},
                 {"Enter", "Select drive and dir to copy C:\\REPORT.TXT to"},
                 {"d", "KEEP"}};
    for (const auto& step : steps) {
        s.sendKeys({step.key});
        if (!s.waitForText(step.then)) return ::testing::AssertionFailure() << step.then << "\n" << s.screenDump();
        if (std::string(step.then) == "Select dirve and file to copy" && s.textAt(6, 1, 9) != "Copy file")
            return ::testing::AssertionFailure() << "the selector's title\n" << s.screenDump();
    }
    s.sendKeys({"Enter"});
    return ::testing::AssertionSuccess();
}

TEST(FileOpsEndToEnd, MoveCopyCopiesTheChosenFileAfterTheOverwriteQuestion) {
    TempDir root, dest;
    dest.write("REPORT.TXT", "old");
    TmuxSession s({buildDir() + "/foldrix"}, reportWorld(root, dest, "the new report\n"));
    ASSERT_TRUE(startedOnMainScreen(s));
    EXPECT_TRUE(copyReportIntoD(s));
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
    TmuxSession s({"/bin/sh", "-c", "ulimit -f 64 && exec " + buildDir() + "/foldrix"},
                  reportWorld(root, dest, std::string(200000, 'r')));
    ASSERT_TRUE(startedOnMainScreen(s));
    ASSERT_TRUE(copyReportIntoD(s));
    ASSERT_TRUE(s.waitForText("Disk error copy aborted")) << s.screenDump();
    s.sendKeys({"x"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_FALSE(dest.exists("REPORT.TXT"));
    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

}  // namespace
