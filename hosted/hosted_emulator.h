// Inside hosted/ only: the screen of a hosted child. libvterm's terminal
// state reads what the child writes (through the guard) and draws it as DOS
// cells; our keys go back as the bytes a terminal sends. Used by the hosted
// console and by its fuzz target.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "hosted/vterm_guard.h"

class HostedEmulator {
public:
    // With richCells the child's screen also goes to the grid's rich cells
    // (console.h); without, only DOS cells are drawn, as DOS output is.
    // Plain runs of ASCII (vterm_guard.h) are drawn straight into the cells,
    // unless plainRunsDrawn is false (then libvterm reads every byte, as
    // the tests compare).
    explicit HostedEmulator(bool richCells = true, bool plainRunsDrawn = true);
    ~HostedEmulator();
    HostedEmulator(const HostedEmulator&) = delete;
    HostedEmulator& operator=(const HostedEmulator&) = delete;

    // The child starts on the grid as it stands, with the cursor where ours
    // is; what it writes without colours of its own takes those of the cell
    // under the cursor.
    void loadGrid();
    // What the child wrote, in any pieces.
    void feed(const char* bytes, size_t count);
    // One of our key codes (extended keys as 0 then the scan code).
    void typeKey(int code, int scan);
    // Bytes for the child: typed keys and the terminal's answers to its queries.
    std::string& output();
    bool hasOutput() const;
    // Copies the child's screen and cursor into the grid; true when anything changed.
    bool render();

private:
    class Screen;
    std::unique_ptr<Screen> screen_;
    VtermGuard guard_;
    std::string safe_;  // what the guard let through, reused between reads
    std::vector<PlainRun> plainRuns_;  // where in safe_
    const bool plainRunsDrawn_;
};
