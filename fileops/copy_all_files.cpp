// Move > Copy all: every file of a directory that matches a wildcard, into
// another directory.
#include <string>

#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "fileops/wildcard_batch.h"
#include "console/console.h"

namespace {

// Shows the byte counts from the report, then drops any keys still queued.
void showNoRoom(Twindow& message, const BatchReport& report) {
    showMessage(message, centredLines({{3, "Destination disk does not have enough room"},
                                       {4, "File size is " + std::to_string(report.length)},
                                       {5, "Disk space avaliable " + std::to_string(report.free)},
                                       {6, "Press any key to continue"}}));
    flushKeyboard();
}

// Every other ending, "No files found" included, is the one disk error.
void showEnding(Twindow& message, const BatchReport& report) {
    // AllDone shows nothing, and three other endings have their own message. Every remaining value
    // breaks out to the single disk-error message below.
    switch (report.end) {
    case BatchEnd::AllDone: return;
    case BatchEnd::NoRoom: return showNoRoom(message, report);
    case BatchEnd::SameFolder: return showSameFile(message, 3, "Nothing was copied", "directory");
    case BatchEnd::SameFile: return showSameFile(message, 3, "Nothing was copied");
    default: break;
    }
    showMessage(message, centredLines({{4, "Disk error. Copy aborted"}, {5, "Press any key to continue"}}));
}

// The description runBatchOperation works from: the selector prompts, a false flag, the progress
// label, four window numbers and showEnding as the closing report.
const BatchOperation kOperation = {
    {"Example: any*.* copies all files", "copy all", "Select drive & directory to copy from. Wildcard to use = ",
     "Select the detination drive and directory to copy to"},
    false,
    "Being copied to",
    5, 5, 58, 15,
    showEnding,
};

}  // namespace

// Returns whatever runBatchOperation returns for this description.
int copyAllFiles() { return runBatchOperation(kOperation); }
