// foldrix in a real terminal: start, the main screen, a wrong key, About,
// Exit, and the endings that must leave the terminal as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/foldrix_e2e.h"

namespace {

using namespace std::string_literals;

// foldrix started by a shell that reports its exit code and stays, so the
// terminal can be looked at as the user's shell finds it.
std::vector<std::string> underShell() {
    // sh -c runs its script with $0 set to the foldrix path. The script runs the program, echoes
    // its exit code, and then execs a long sleep so the pane stays open. This leaves the terminal
    // visible as the shell found it.
    return {"/bin/sh", "-c", "\"$0\"; echo \"EXITED $?\"; exec sleep 600", buildDir() + "/foldrix"};
}

// After the EXITED line appears, this checks that the program left the alternate screen and showed
// the cursor again.
void expectEndedWith(TmuxSession& s, int exitCode) {
    ASSERT_TRUE(s.waitForText("EXITED " + std::to_string(exitCode))) << s.screenDump();
    EXPECT_FALSE(s.alternateScreen());
    EXPECT_TRUE(s.cursorVisible());
}

TEST(ShellEndToEnd, MainScreenWrongKeyAboutAndExit) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    TmuxSession s(underShell(), foldrixOptions(root));
    ASSERT_TRUE(startedOnMainScreen(s));

    // U+2554 and U+255D are the double-line top-left and bottom-right box corners. The frame
    // therefore spans rows 1 to 24, with the key line on row 25.
    EXPECT_EQ(s.cell(1, 1).glyph, "\u2554");
    EXPECT_EQ(s.cell(80, 24).glyph, "\u255D");
    expectColours(s, 1, 1, 14, 1);
    EXPECT_EQ(s.textAt(29, 2, 22), "FOLDRIX 1.0 MAIN MENU ");
    EXPECT_EQ(s.rowText(25), kMainKeyLine);
    expectColours(s, 16, 25, 0, 14);
    EXPECT_EQ(s.textAt(7, 3, 4), "File");
    expectColours(s, 7, 3, 14, 4);  // the hot-key letter
    expectColours(s, 8, 3, 0, 4);
    EXPECT_FALSE(s.cursorVisible());

    s.sendKeys({"x"});
    ASSERT_TRUE(s.waitForText("Invalid key.")) << s.screenDump();
    EXPECT_EQ(s.textAt(32, 11, 13), " Invalid key.");
    expectColours(s, 33, 11, 14, 4);
    EXPECT_EQ(s.textAt(34, 18, 13), "Press any key");
    expectColours(s, 34, 18, 1, 4);
    // Any key dismisses the message, so q serves here.
    s.sendKeys({"q"});
    ASSERT_TRUE(s.waitForTextGone("Invalid key.")) << s.screenDump();

    s.sendKeys({"f"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    expectColours(s, 5, 7, 15, 1);  // the bar on DOS
    // Two Downs then Enter in the File list open About. The next check requires the list to be
    // gone before About shows.
    s.sendKeys({"Down", "Down", "Enter"});
    ASSERT_TRUE(s.waitForText("FOLDRIX 1.0 for Linux")) << s.screenDump();
    EXPECT_TRUE(s.waitForTextGone("Print man")) << "the list closes before About opens";
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForTextGone("FOLDRIX 1.0 for Linux")) << s.screenDump();
    EXPECT_EQ(s.rowText(25), kMainKeyLine);

    s.sendKeys({"f"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    // Up from the opening highlight reaches Exit, which is the same path every test uses to end.
    s.sendKeys({"Up", "Enter"});
    expectEndedWith(s, 0);
    // Exiting clears the screen, which puts the shell's EXITED line on row 1.
    EXPECT_EQ(s.rowText(1).substr(0, 8), "EXITED 0") << "the screen was cleared";
}

TEST(ShellEndToEnd, CorruptSettingsLeaveThreeLinesOnTheNormalScreen) {
    // The first content fails on the lowercase first word. The second is built with the s suffix,
    // so the embedded NUL stays in the std::string; a plain char literal would end at it.
    const std::string corrupt[] = {
        "on SWAP_DISK",
        "OFF\0X SWAP_DISK C:\\ C:\\ C:\\ C:\\W"s,  // a NUL would cut "OFF" short
    };
    for (const std::string& content : corrupt) {
        // The first three characters, "on " or "OFF", label which case failed.
        SCOPED_TRACE(content.substr(0, 3));
        TempDir root;
        root.write("FOLDRIX/DFT.DBF", content);
        TmuxSession s(underShell(), foldrixOptions(root));
        // The main screen is never awaited because the program ends at once. Its three lines sit
        // on rows 1 to 3 of the normal screen, and the shell's line is on row 4.
        ASSERT_TRUE(s.started()) << s.error();
        expectEndedWith(s, 1);
        EXPECT_EQ(s.rowText(1).substr(0, 39), "Configuration file \"DFT.DBF\" is corrupt") << s.screenDump();
        EXPECT_EQ(s.rowText(2).substr(0, 34), "Delete the file C:\\FOLDRIX\\DFT.DBF");
        EXPECT_EQ(s.rowText(3).substr(0, 19), "and restart FOLDRIX");
        EXPECT_EQ(s.rowText(4).substr(0, 8), "EXITED 1");
    }
}

TEST(ShellEndToEnd, FirstRunWritesTheDefaultsAndReachesTheMainMenu) {
    TempDir root;
    // The FOLDRIX folder exists but holds no DFT.DBF, which starts the first-run setup.
    root.mkdir("FOLDRIX");
    TmuxSession s(underShell(), foldrixOptions(root));
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("not found running setup.")) << s.screenDump();
    ASSERT_TRUE(s.waitForText("Press <ENTER> to continue..")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("To accept the configuration above, press the ESC key")) << s.screenDump();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForText("Do you wish FOLDRIX to modify your AUTOEXEC.BAT file ?")) << s.screenDump();
    // The settings are already written before the AUTOEXEC.BAT question is answered.
    EXPECT_EQ(root.read("FOLDRIX/DFT.DBF"), kFirstRunLine);
    s.sendKeys({"n"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    // The uppercase F opens the File menu just as f does.
    s.sendKeys({"F"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    s.sendKeys({"Up", "Enter"});
    expectEndedWith(s, 0);
    EXPECT_EQ(s.rowText(1).substr(0, 8), "EXITED 0") << "the screen was cleared";
}

// The first run on a home where nothing can be written: code 1 and the text
// on standard error once the Setup pass is accepted.
TEST(ShellEndToEnd, FirstRunThatCannotWriteItsSettingsEndsWithCodeOne) {
    TmuxSession::Options options;
    // Nothing can be created under /proc, so writing the settings after Setup fails. No TempDir is
    // needed.
    options.environment = {{"FOLDRIX_DRIVES", "C=/proc"}, {"FOLDRIX_HOME", "/proc/self"}};
    TmuxSession s(underShell(), options);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("Press <ENTER> to continue..")) << s.screenDump();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("To accept the configuration above, press the ESC key")) << s.screenDump();
    s.sendKeys({"Escape"});
    expectEndedWith(s, 1);
    EXPECT_NE(s.screenDump().find("Cannot open output file."), std::string::npos) << s.screenDump();
}

// Drive C's folder goes away while the program runs (an unmounted medium);
// File > Reset then touches it.
TEST(ShellEndToEnd, ErrorWindowRetriesAndFailEndsTheProgram) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    // A sibling path of the root. Renaming the root to it makes drive C's folder vanish while the
    // program runs.
    const std::string away = root.path() + ".away";
    TmuxSession s(underShell(), foldrixOptions(root));
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("FOLDRIX 1.0 MAIN MENU")) << s.screenDump();
    // An ASSERT_TRUE inside this lambda returns only from the lambda, not from the test. Seven
    // Downs then Enter choose Reset.
    auto chooseReset = [&] {
        s.sendKeys({"f"});
        ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
        s.sendKeys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
    };

    std::filesystem::rename(root.path(), away);
    chooseReset();
    ASSERT_TRUE(s.waitForText("Error: drive not ready")) << s.screenDump();
    EXPECT_EQ(s.textAt(30, 10, 23), "Error: drive not ready ");
    EXPECT_EQ(s.textAt(24, 11, 34), "Drive C (A)bort, (R)etry, (I)gnore");
    EXPECT_EQ(s.textAt(23, 8, 5), "ERROR");
    expectColours(s, 30, 10, 14, 4);
    // x and Escape are neither A, R nor I. The folder is restored, and the 300 ms pause gives the
    // program time to react before the window is checked again.
    s.sendKeys({"x"});
    s.sendKeys({"Escape"});
    std::filesystem::rename(away, root.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(s.textAt(30, 10, 23), "Error: drive not ready ") << "other keys leave it waiting";
    // With the folder back, retrying succeeds and the main menu returns unchanged.
    s.sendKeys({"r"});
    ASSERT_TRUE(s.waitForTextGone("Error: drive not ready")) << s.screenDump();
    EXPECT_EQ(s.textAt(29, 2, 22), "FOLDRIX 1.0 MAIN MENU ");
    EXPECT_EQ(s.rowText(25), kMainKeyLine);

    std::filesystem::rename(root.path(), away);
    chooseReset();
    ASSERT_TRUE(s.waitForText("Error: drive not ready")) << s.screenDump();
    // F (fail, as the test name has it) ends the program with exit code 0.
    s.sendKeys({"F"});
    expectEndedWith(s, 0);
    // The folder is renamed back before the TempDir destructor runs, so that destructor removes
    // the real folder rather than leaving the .away copy behind.
    std::filesystem::rename(away, root.path());
    EXPECT_EQ(s.rowText(1).substr(0, 8), "EXITED 0") << "the screen was cleared\n" << s.screenDump();
}

TEST(ShellEndToEnd, DosRunsAShellInTheScreenAndComesBackToARedrawnMainMenu) {
    TempDir root;
    TmuxSession s(underShell(), dosShellOptions(root));
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("FOLDRIX 1.0 MAIN MENU")) << s.screenDump();
    ASSERT_TRUE(enterDosShell(s));
    // The cursor is shown while the shell runs and hidden again on the redrawn main menu.
    EXPECT_TRUE(s.cursorVisible());
    s.typeText("pwd; echo \"shell $((6 * 7))\"");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("shell 42")) << s.screenDump();
    // pwd prints the WORK folder under the root, which shows where the shell started.
    EXPECT_NE(s.screenDump().find(root.path() + "/WORK"), std::string::npos) << s.screenDump();
    s.typeText("exit");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    // The shell's output must be gone, because the main menu is redrawn in full.
    EXPECT_EQ(s.screenDump().find("shell 42"), std::string::npos) << s.screenDump();
    EXPECT_EQ(s.textAt(7, 3, 4), "File");
    EXPECT_EQ(s.textAt(71, 3, 4), "Move");
    EXPECT_EQ(s.rowText(25), kMainKeyLine);
    EXPECT_FALSE(s.cursorVisible());
    s.sendKeys({"f"});
    ASSERT_TRUE(s.waitForText("Print man")) << s.screenDump();
    s.sendKeys({"Up", "Enter"});
    expectEndedWith(s, 0);
}

}  // namespace
