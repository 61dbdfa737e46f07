// Shared set-up of scenario tests of the shell and its base: a drive C over a temp folder
// holding the home directory, and grid snapshots.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/testing/test_support.h"

struct ShellWorld {
    ShellWorld();  // C: over a temp folder, home C:\FOLDRIX with a valid DFT.DBF, current C:\WORK
    TempDir root;
};

using Grid = std::vector<Cell>;
Grid gridSnapshot();
bool sameGrid(const Grid& a, const Grid& b);
// The first row where two grids differ, for failure messages.
std::string firstDifference(const Grid& a, const Grid& b);
