// Scenario helpers for the selector's tests: real folders mapped as drives,
// key scripts and the screen places of the selector's pages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

// An extended key in a key list: kDown is 0 then 80.
constexpr int kUp = ext(key::Up);
constexpr int kDown = ext(key::Down);

// Names a DOS search reports for a pattern such as "C:\DL\*.*", in its order.
inline std::vector<std::string> dosNames(const std::string& pattern, uint8_t attrib, bool dirsOnly) {
    std::vector<std::string> names;
    DosFindData found;
    for (int rc = dosFindFirst(pattern.c_str(), attrib, &found); rc == DOS_OK; rc = dosFindNext(&found)) {
        if (dirsOnly && found.attrib != dosattr::Directory) continue;
        names.push_back(found.name);
    }
    return names;
}

// Screen places of the file window (1,4)-(60,20) and the directory window (62,4)-(80,20).
inline int fileColumn(int place) {
    return 3 + 14 * (place % 48 / 12);
}
inline int fileRow(int place) {
    return 7 + place % 12;
}
constexpr int kDirColumn = 64;
inline int dirRow(int index) {
    return 7 + index % 12;
}

// Text at a place, as long as the expected text.
inline std::string textAt(int column, int row, const std::string& expected) {
    return screenText(column, row, static_cast<int>(expected.size()));
}

// Seven levels of eight-letter folders under drive's folder: a DOS directory of
// 65 characters ("C:\A1234567\..."), an eighth level would pass the 66 DOS
// allows. The host folder is `host` when asked for.
inline std::string makeDeepDirectory(const TempDir& drive, std::string* host = nullptr) {
    std::string hostPath = "a1234567", dosPath = "C:\\A1234567";
    for (int level = 2; level <= 7; ++level) {
        hostPath += "/a1234567";
        dosPath += "\\A1234567";
    }
    drive.mkdir(hostPath);
    if (host) *host = hostPath;
    return dosPath;
}

// Real folders as drives C:, D: and E:; B: lies within the drive count but names no drive.
class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string map = "C=" + c.path() + ";D=" + d.path() + ";E=" + e.path();
        mapDrives(map);
    }

    TempDir c, d, e;
    HeadlessConsole console;
};
