// Unzip > View through the real program in a real terminal: the listing of a
// real zip made by Info-ZIP is paged, and the main menu comes back with no
// view.txt left in the home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/foldrix_e2e.h"

namespace {

TEST(ArchiveEndToEnd, UnzipViewListsARealZipAndLeavesNoListingBehind) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    root.write("build/readme.txt", "read me\n");
    root.write("build/tool.c", "int main;\n");
    root.mkdir("DL");
    const std::string zip = "cd '" + root.path() + "/build' && /usr/bin/zip -q ../DL/UTIL.ZIP readme.txt tool.c";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    TmuxSession s({buildDir() + "/foldrix"}, foldrixOptions(root));
    ASSERT_TRUE(startedOnMainScreen(s));

    s.sendKeys({"u"});
    ASSERT_TRUE(s.waitForText("View")) << s.screenDump();
    s.sendKeys({"Down", "Down", "Enter"});
    ASSERT_TRUE(s.waitForText("Select drive and zip file to view")) << s.screenDump();
    EXPECT_EQ(s.textAt(6, 1, 10), " View zip ");
    s.sendKeys({"c"});
    ASSERT_TRUE(s.waitForText("File list dir")) << s.screenDump();
    // C:\ holds no files, so the directory list has the keys: into DL,
    // whose file list then has them: UTIL.ZIP.
    int dlRow = 0;
    for (int row = 7; row <= 18 && !dlRow; ++row)
        if (s.textAt(64, row, 2) == "DL") dlRow = row;
    ASSERT_GT(dlRow, 0) << s.screenDump();
    for (int row = 7; row < dlRow; ++row) s.sendKeys({"Down"});
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("UTIL.ZIP")) << s.screenDump();
    s.sendKeys({"Enter"});

    ASSERT_TRUE(s.waitForText("Viewing zip record(s)")) << s.screenDump();
    ASSERT_TRUE(s.waitForText("2 files")) << s.screenDump();
    EXPECT_EQ(s.textAt(2, 3, 8), "Archive:");
    EXPECT_NE(s.rowText(4).find("Length   Method"), std::string::npos) << s.screenDump();
    EXPECT_NE(s.screenDump().find("readme.txt"), std::string::npos) << s.screenDump();
    EXPECT_NE(s.screenDump().find("tool.c"), std::string::npos) << s.screenDump();
    expectColours(s, 2, 3, 14, 1);
    expectColours(s, 30, 25, 0, 14);
    EXPECT_TRUE(root.exists("FOLDRIX/view.txt"));

    s.sendKeys({"Space"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_FALSE(root.exists("FOLDRIX/view.txt"));

    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

}  // namespace
