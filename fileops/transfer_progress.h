// How far a long copy is, on a free row of the operation's progress window: a
// bar, the percentage, the speed and the time left; for a wildcard batch also
// "File n of N", counted over the whole batch. Nothing shows during the first
// half second, so short copies look as they always did; then the row is
// redrawn a few times a second.
#pragma once

#include <cstdint>
#include <string>

#include "fileops/file_transfer.h"
#include "toolkit/window.h"

struct ProgressFigures {
    uint64_t done = 0, total = 0;  // bytes
    uint64_t elapsedMs = 0;
    int fileNumber = 0, fileCount = 0;  // 0 files: a single copy
};

// The row's text, exactly `width` characters.
std::string progressText(const ProgressFigures& figures, int width);

// Milliseconds from some fixed moment; tests put in a clock of their own.
using ProgressClock = uint64_t (*)();
ProgressClock setProgressClock(ProgressClock clock);

class TransferProgress {
public:
    static constexpr uint64_t kFirstShowMs = 500;
    static constexpr uint64_t kRedrawMs = 250;

    // The row of `window` the figures go on.
    TransferProgress(Twindow& window, int row);
    // A batch of files and their bytes; without it each file is its own whole.
    void setBatch(int fileCount, uint64_t totalBytes);
    // The next file begins (numbered from 1 in a batch).
    void startFile(int fileNumber, uint64_t fileBytes);
    // The bytes of the current file copied so far.
    void update(uint64_t fileBytesDone);
    // update() as the transfer's step.
    TransferStep step();

private:
    void draw(uint64_t now);

    Twindow& window_;
    int row_;
    ProgressFigures figures_;
    bool batch_ = false;
    uint64_t finishedBytes_ = 0;  // earlier files of the batch
    uint64_t startMs_ = 0;
    uint64_t lastDrawMs_ = 0;
    bool started_ = false;
    bool shown_ = false;
};
