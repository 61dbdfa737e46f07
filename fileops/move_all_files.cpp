// Move > Move all: every file of a directory that matches a wildcard, moved
// into another directory, with the totals at the end.
#include <string>

#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "fileops/wildcard_batch.h"
#include "console/console.h"

namespace {

// The totals lines that the success message and the no-room message share.
std::string filesMoved(const BatchReport& report) {
    return "Total number of files moved " + std::to_string(report.moved);
}
std::string bytesMoved(const BatchReport& report) {
    return "Total number of bytes moved " + std::to_string(report.bytesMoved);
}

// The skipped count appears only here, after a batch that ran to its end.
void showAllMoved(Twindow& message, const BatchReport& report) {
    showMessage(message, centredLines({{3, "All file(s) were moved successfully"},
                                       {4, filesMoved(report)},
                                       {5, bytesMoved(report)},
                                       {6, std::to_string(report.skipped) + " files skipped"},
                                       {7, "Press any key"}}));
}

// Names the file that did not fit and the free space left, along with the totals moved before it.
void showNoRoom(Twindow& message, const BatchReport& report) {
    showMessage(message, centredLines({{2, "Destination disk out of room"},
                                       {3, "File size is " + std::to_string(report.length)},
                                       {4, "Disk space avaliable " + std::to_string(report.free)},
                                       {5, filesMoved(report)},
                                       {6, bytesMoved(report)},
                                       {7, "Press any key to continue"}}));
    // Keys still waiting once the message has been dismissed are dropped before the batch returns.
    flushKeyboard();
}

// A read error is an opening that failed late: the source could not be read.
void showCannotOpen(Twindow& message, bool first) {
    // At the first file nothing has moved yet, so the text says exit. At a later file it says
    // continue.
    if (first) showMessage(message, centredLines({{4, "Error in opening file"}, {5, "Press any key to exit"}}));
    else
        showMessage(message, centredLines({{3, "Disk error in opening"}, {4, "source file."}, {5, "Press any key to continue"}}));
}

// A write error is a creation that failed late: the copy could not be made whole.
void showCannotCreate(Twindow& message, bool first) {
    // Both texts say exit. They differ only in which rows they use and how they are worded.
    if (first)
        showMessage(message, centredLines({{4, "Error in creating"}, {5, "desination file."}, {6, "Press any key to exit"}}));
    else
        showMessage(message,
                    centredLines({{3, "Error in creating file"}, {4, "on destination drive."}, {5, "Press any key to exit"}}));
}

// Turns the batch's end into its closing message. The open and read failures share one message, as
// do the create and write failures. A source folder that is also the destination is refused as a
// directory.
void showEnding(Twindow& message, const BatchReport& report) {
    switch (report.end) {
    case BatchEnd::AllDone: return showAllMoved(message, report);
    case BatchEnd::NoFiles:
        showMessage(message, centredLines({{4, "No files found"}, {5, "Press any to exit"}}));
        return;
    case BatchEnd::SameFolder: return showSameFile(message, 3, "Nothing was moved", "directory");
    case BatchEnd::SameFile: return showSameFile(message, 3, "Nothing was moved");
    case BatchEnd::NoRoom: return showNoRoom(message, report);
    case BatchEnd::OpenFailed:
    case BatchEnd::ReadFailed: return showCannotOpen(message, report.atFirstFile);
    case BatchEnd::CreateFailed:
    case BatchEnd::WriteFailed: return showCannotCreate(message, report.atFirstFile);
    }
}

// The table runBatchOperation works from: the texts of its prompts, the progress label and
// showEnding, which it is given for the closing message.
const BatchOperation kOperation = {
    {"Example: any*.* moves all files", "Move all", "Select drive & directory to move files from. Wildcard to use = ",
     "Select the detination drive and directory for moved files"},
    true,
    "Being moved to",
    10, 6, 60, 16,
    showEnding,
};

}  // namespace

// Returns whatever runBatchOperation returns.
int moveAllFiles() { return runBatchOperation(kOperation); }
