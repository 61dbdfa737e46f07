// What the end-to-end tests of foldrix itself share: the drive map and home
// they run with, and waits and checks on its main screen.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tmux_session.h"

// DFT.DBF as the first run writes it.
inline const std::string kFirstRunLine = "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\FOLDRIX\\WORK";
inline const std::string kMainKeyLine =
    "              (F)-file      (Z)-zip      (U)-unzip      (M)-move                ";

// Drive C: is `root`; the program's home is its FOLDRIX folder.
inline TmuxSession::Options foldrixOptions(const TempDir& root) {
    TmuxSession::Options options;
    options.environment = {{"FOLDRIX_DRIVES", "C=" + root.path()}, {"FOLDRIX_HOME", root.path() + "/FOLDRIX"}};
    return options;
}

// A first-run home and a WORK folder to start in, where File > DOS runs
// /bin/sh with the prompt "dos> ".
inline TmuxSession::Options dosShellOptions(const TempDir& root) {
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    root.mkdir("WORK");
    TmuxSession::Options options = foldrixOptions(root);
    options.environment.push_back({"COMSPEC", "/bin/sh"});
    options.environment.push_back({"PS1", "dos> "});
    options.workDir = root.path() + "/WORK";
    return options;
}

// The main screen is drawn title first and buttons last, and the terminal may
// show it in pieces: waits for all of it.
inline bool waitForMainScreen(TmuxSession& s) {
    return s.waitUntil([&] {
        return s.textAt(29, 2, 22) == "FOLDRIX 1.0 MAIN MENU " && s.textAt(7, 3, 4) == "File" &&
               s.textAt(71, 3, 4) == "Move" && s.rowText(25) == kMainKeyLine;
    });
}

// The session started and shows the whole main screen.
inline ::testing::AssertionResult startedOnMainScreen(TmuxSession& s) {
    if (!s.started()) return ::testing::AssertionFailure() << s.error();
    if (!waitForMainScreen(s)) return ::testing::AssertionFailure() << s.screenDump();
    return ::testing::AssertionSuccess();
}

// File > DOS from the main screen: the shell's prompt "dos> " shows.
inline ::testing::AssertionResult enterDosShell(TmuxSession& s, int timeoutMs = 5000) {
    s.sendKeys({"f"});
    if (!s.waitForText("Print man", timeoutMs))
        return ::testing::AssertionFailure() << "no File menu\n" << s.screenDump();
    s.sendKeys({"Enter"});
    if (!s.waitForText("dos> ", timeoutMs)) return ::testing::AssertionFailure() << "no shell\n" << s.screenDump();
    return ::testing::AssertionSuccess();
}

// File > Exit from the main screen: the program's exit status, none when the
// menu did not open or the program did not end.
inline std::optional<int> exitThroughFileMenu(TmuxSession& s) {
    s.sendKeys({"f"});
    if (!s.waitForText("Print man")) {
        ADD_FAILURE() << "no File menu\n" << s.screenDump();
        return std::nullopt;
    }
    for (int i = 0; i < 9; ++i) s.sendKeys({"Down"});
    s.sendKeys({"Enter"});
    return s.waitForExit();
}

inline void expectColours(TmuxSession& s, int column, int row, int foreground, int background) {
    const TmuxSession::Cell c = s.cell(column, row);
    EXPECT_EQ(c.dosForeground(), foreground) << "(" << column << "," << row << ")\n" << s.screenDump();
    EXPECT_EQ(c.dosBackground(), background) << "(" << column << "," << row << ")";
}
