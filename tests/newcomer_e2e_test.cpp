// What a newcomer meets first: an installed foldrix on drives that cover
// neither the per-user home nor the installed help and manual (the man
// page's own example shape, C= one folder, D= another), and a printer
// command that never ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/test_support.h"
#include "tests/foldrix_e2e.h"
#include "tests/tmux_session.h"

namespace {

bool installInto(const std::string& prefix) {
    const std::string command = "cmake --install '" + buildDir() + "' --prefix '" + prefix + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(NewcomerE2E, HelpManualAndSettingsWorkWhenNoDriveCoversThem) {
    TempDir root;
    const std::string prefix = root.path() + "/usr";
    ASSERT_TRUE(installInto(prefix));
    const std::string home = root.mkdir("home/ann");
    const std::string data = root.mkdir("mnt/data");
    TmuxSession::Options options;
    options.environment = {{"FOLDRIX_DRIVES", "C=" + data + ";D=" + root.path() + "/mnt"},
                           {"HOME", home},
                           {"XDG_CONFIG_HOME", ""},
                           {"FOLDRIX_HOME", ""},
                           {"FOLDRIX_PRN", root.path() + "/printed"}};
    options.workDir = data;
    TmuxSession s({prefix + "/bin/foldrix"}, options);
    ASSERT_TRUE(s.started()) << s.error();
    // The first run: instructions, the Setup pass accepted, no AUTOEXEC.BAT change.
    ASSERT_TRUE(s.waitForText("Press <ENTER> to continue..")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("To accept the configuration above, press the ESC key")) << s.screenDump();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForText("line SET SWAPDIR=H:")) << "the home's own drive\n" << s.screenDump();
    s.sendKeys({"n"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_TRUE(root.exists("home/ann/.config/foldrix/DFT.DBF"));

    // File > Help, Intro: the installed first help file.
    s.sendKeys({"f"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    s.sendKeys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(s.waitForText("Topics")) << s.screenDump();
    s.sendKeys({"Enter"});
    EXPECT_TRUE(s.waitForText("FIRST THINGS TO KNOW")) << s.screenDump();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();

    // File > Print man: the installed manual on the printer.
    s.sendKeys({"f"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    for (int i = 0; i < 8; ++i) s.sendKeys({"Down"});
    s.sendKeys({"Enter"});
    EXPECT_TRUE(s.waitUntil([&] {
        return root.exists("printed") && root.read("printed").find("WHAT FOLDRIX DOES") != std::string::npos;
    })) << s.screenDump();
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

TEST(NewcomerE2E, APrinterCommandThatNeverEndsIsCutOffByCtrlBracketThreeTimes) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    root.write("FOLDRIX/folduser.man", "one line\n");
    TmuxSession::Options options = foldrixOptions(root);
    options.environment.push_back({"FOLDRIX_PRN", "|/bin/sleep 1000"});
    TmuxSession s({buildDir() + "/foldrix"}, options);
    ASSERT_TRUE(startedOnMainScreen(s));
    s.sendKeys({"f"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    for (int i = 0; i < 8; ++i) s.sendKeys({"Down"});
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("Please wait, printing")) << "shown for the whole wait\n" << s.screenDump();
    s.sendKeys({"Escape", "C-c"});
    s.sendKeys({"C-]", "C-]", "C-]"});
    ASSERT_TRUE(s.waitForText("Error: write fault")) << s.screenDump();
    s.sendKeys({"i"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

}  // namespace
