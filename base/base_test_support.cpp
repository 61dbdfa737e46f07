/*
 * Gives scenario tests a shared world and a way to compare screens. ShellWorld's constructor
 * empties the overrun list and installs noteOverrun as the message reporter before it builds drive
 * C, the home folder and the current directory. Its destructor removes the reporter, turns each
 * noted overrun into a test failure and empties the list again. gridSnapshot copies every screen
 * cell, and sameGrid and firstDifference compare two such copies cell by cell.
 */
#include "base/base_test_support.h"

#include <gtest/gtest.h>

#include "base/home.h"
#include "dos/dos.h"
#include "toolkit/message.h"

namespace {

// A function-local static list, shared by the reporter and ShellWorld, so it outlives any one
// test.
std::vector<std::string>& overruns() {
    static std::vector<std::string> texts;
    return texts;
}

void noteOverrun(const std::string& text, int insideWidth) {
    overruns().push_back("\"" + text + "\" (" + std::to_string(text.size()) + " characters) in a window " +
                         std::to_string(insideWidth) + " wide inside");
}

}  // namespace

ShellWorld::~ShellWorld() {
    // The reporter is removed before the list is reported, so nothing is added while the failures
    // are being raised.
    setMessageOverrunReporter(nullptr);
    for (const std::string& overrun : overruns()) ADD_FAILURE() << "message over its window's frame: " << overrun;
    overruns().clear();
}

ShellWorld::ShellWorld() {
    overruns().clear();
    setMessageOverrunReporter(noteOverrun);
    root.write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\FOLDRIX\\WORK");
    root.mkdir("WORK");
    mapDrives("C=" + root.path());
    std::string error;
    EXPECT_TRUE(setHomeDirFromHost(root.path() + "/FOLDRIX", &error)) << error;
    dosMakeCurrent("C:\\WORK");
}

Grid gridSnapshot() { return Grid(screenGrid(), screenGrid() + kScreenCells); }

bool sameGrid(const Grid& a, const Grid& b) { return firstDifference(a, b).empty(); }

// Only the cells both grids have are compared, so grids whose common part matches give an empty
// text. Index i is reported as column i % kScreenCols + 1 and row i / kScreenCols + 1, both
// counted from 1: index kScreenCols + 2 is cell (3,2).
std::string firstDifference(const Grid& a, const Grid& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) {
            return "cell (" + std::to_string(i % kScreenCols + 1) + "," + std::to_string(i / kScreenCols + 1) +
                   "): " + std::to_string(a[i].ch) + "/" + std::to_string(a[i].attr) + " vs " +
                   std::to_string(b[i].ch) + "/" + std::to_string(b[i].attr);
        }
    }
    return "";
}
