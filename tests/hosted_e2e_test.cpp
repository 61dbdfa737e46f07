// Child programs in the real program on a real terminal: File > DOS with a
// shell, the terminal resized under it, and the escape from a stuck child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/foldrix_e2e.h"

namespace {

// foldrix under a shell that stays, so what is left on the screen can be read.
std::vector<std::string> foldrixUnderShell() {
    return {"/bin/sh", "-c", "\"$0\"; echo \"EXITED $?\"; exec sleep 600", buildDir() + "/foldrix"};
}

TmuxSession::Options dosOptions(const TempDir& root) {
    TmuxSession::Options options = foldrixOptions(root);
    options.environment.push_back({"COMSPEC", "/bin/sh"});
    options.environment.push_back({"PS1", "dos> "});
    return options;
}

// Starts foldrix and File > DOS; true at the shell's prompt.
bool startDos(TmuxSession& s) {
    if (!s.started() || !waitForMainScreen(s)) return false;
    s.sendKeys({"f"});
    if (!s.waitForText("Print man")) return false;
    s.sendKeys({"Enter"});
    return s.waitForText("dos> ");
}

TEST(HostedEndToEnd, AResizeWhileAChildRunsIsDrawnAtOnce) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    TmuxSession s(foldrixUnderShell(), dosOptions(root));
    ASSERT_TRUE(startDos(s)) << s.error() << s.screenDump();
    s.typeText("clear; printf '\\033[24;60Hcorner'; read line");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitUntil([&] { return s.textAt(60, 24, 6) == "corner"; })) << s.screenDump();

    // No key is typed: the child waits, and so would a redraw tied to keys.
    s.resize(60, 20);
    EXPECT_TRUE(s.waitForText("Terminal too small:", 3000)) << s.screenDump();
    s.resize(80, 25);
    EXPECT_TRUE(s.waitUntil([&] { return s.textAt(60, 24, 6) == "corner"; }, 3000)) << s.screenDump();
    EXPECT_EQ(s.screenDump().find("too small"), std::string::npos) << s.screenDump();

    s.sendKeys({"Enter"});
    s.typeText("exit");
    s.sendKeys({"Enter"});
    EXPECT_TRUE(waitForMainScreen(s)) << s.screenDump();
}

TEST(HostedEndToEnd, CtrlBracketThreeTimesLeavesAChildThatIgnoresEverySignal) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    TmuxSession s(foldrixUnderShell(), dosOptions(root));
    ASSERT_TRUE(startDos(s)) << s.error() << s.screenDump();
    s.typeText("trap '' HUP INT QUIT TERM TSTP; echo stuck; while :; do sleep 1; done");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("stuck")) << s.screenDump();
    s.sendKeys({"C-c", "C-]", "C-]", "C-]"});
    EXPECT_TRUE(waitForMainScreen(s)) << s.screenDump();
    s.sendKeys({"f"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    s.sendKeys({"Up", "Enter"});
    EXPECT_TRUE(s.waitForText("EXITED 0")) << s.screenDump();
}

// The outer terminal's keypad and click modes are the child's while it runs,
// and the program's own again after it.
TEST(HostedEndToEnd, AfterAChildTheMainMenuTakesClicksAndArrowsAgain) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    TmuxSession s(foldrixUnderShell(), dosOptions(root));
    ASSERT_TRUE(startDos(s)) << s.error() << s.screenDump();
    s.typeText("printf '\\033[?1h\\033=\\033[?1006h'; exit");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_EQ(s.paneFormat("#{keypad_cursor_flag}#{keypad_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"), "1110");
    // A press on "Zip", as the terminal reports it.
    s.typeText(std::string("\x1b[M ") + static_cast<char>(32 + 30) + static_cast<char>(32 + 3));
    EXPECT_TRUE(s.waitForText("Browse")) << s.screenDump();
}

}  // namespace

