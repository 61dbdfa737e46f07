// Shared set-up of scenario tests of the shell and its base: a drive C over a temp folder
// holding the home directory, and grid snapshots.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/test_support.h"

struct ShellWorld {
    ShellWorld();  // C: over a temp folder, home C:\FOLDRIX with a valid DFT.DBF, current C:\WORK
    // Fails the test when a message line the scenario showed did not fit
    // inside its window's frame: every message of every scenario is checked.
    ~ShellWorld();
    ShellWorld(const ShellWorld&) = delete;
    ShellWorld& operator=(const ShellWorld&) = delete;
    TempDir root;
};

using Grid = std::vector<Cell>;
Grid gridSnapshot();
bool sameGrid(const Grid& a, const Grid& b);
// The first row where two grids differ, for failure messages.
std::string firstDifference(const Grid& a, const Grid& b);
