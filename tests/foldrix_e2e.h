// What the end-to-end tests of foldrix itself share: the drive map and home
// they run with, and waits and checks on its main screen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/test_support.h"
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

// The main screen is drawn title first and buttons last, and the terminal may
// show it in pieces: waits for all of it.
inline bool waitForMainScreen(TmuxSession& s) {
    return s.waitUntil([&] {
        return s.textAt(29, 2, 22) == "FOLDRIX 1.0 MAIN MENU " && s.textAt(7, 3, 4) == "File" &&
               s.textAt(71, 3, 4) == "Move" && s.rowText(25) == kMainKeyLine;
    });
}

inline void expectColours(TmuxSession& s, int column, int row, int foreground, int background) {
    const TmuxSession::Cell c = s.cell(column, row);
    EXPECT_EQ(c.dosForeground(), foreground) << "(" << column << "," << row << ")\n" << s.screenDump();
    EXPECT_EQ(c.dosBackground(), background) << "(" << column << "," << row << ")";
}
