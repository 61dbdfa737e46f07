// Move > Copy: one chosen file into a chosen directory.
#include <string>

#include "fileops/file_transfer.h"
#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "fileops/transfer_progress.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

namespace {

// Row of the progress window that TransferProgress draws on.
constexpr int kProgressRow = 4;

// Called both before the progress window opens (the source cannot be opened) and after a failed
// delivery; the window is closed before the message either way.
void showDiskError(TransferWindows& windows) {
    windows.closeProgress();
    showMessage(windows.message, centredLines({{4, "Disk error copy aborted"}, {5, "Press any key"}}));
}

void showNoRoom(TransferWindows& windows, uint64_t length, uint64_t free) {
    showMessage(windows.message, centredLines({{3, "Destination disk does not have enough room"},
                                               {4, "File size is " + std::to_string(length)},
                                               {5, "Disk space avaliable " + std::to_string(free)},
                                               {6, "Press any key to continue"}}));
    flushKeyboard();
}

// checkSingleFile fills file and chosen and decides whether to go on. Any clash is asked about in
// the progress window, then the file is delivered. Every path ends with a message shown or the
// progress window closed and the keyboard flushed.
void copyChosenFile(const std::string& sourcePath, const std::string& destination, TransferWindows& windows) {
    SourceFile file;
    SingleFile chosen;
    switch (checkSingleFile(sourcePath, destination, false, &file, &chosen)) {
    case SingleFileCheck::CannotOpen: return showDiskError(windows);
    case SingleFileCheck::SameFile: return showSameFile(windows.message, 3, "Nothing was copied");
    case SingleFileCheck::NoRoom: return showNoRoom(windows, chosen.length, chosen.free);
    case SingleFileCheck::Ready: break;
    }
    const std::string& name = chosen.source.name;
    windows.progress.open();
    const Delivery& delivery = chosen.delivery;
    // A target that already exists, or a link in its place, is replaced only after the user
    // agrees. Otherwise nothing is written, the window closes and queued keys are dropped.
    if (!delivery.clashes.empty() &&
        !overwriteAgreed(windows.progress, name, "(Y)es or (N)o", delivery.replacesLink())) {
        windows.progress.close();
        flushKeyboard();
        return;
    }
    printMessageLines(windows.progress, centredLines({{1, "Copying"}, {2, name}}));
    presentScreen();
    TransferProgress progress(windows.progress, kProgressRow);
    // One file of chosen.length bytes, so the bar counts up to that length.
    progress.startFile(1, chosen.length);
    // SameFile can still come back here after checkSingleFile passed, for example when the target
    // was made a link to the source while the question was up.
    const TransferResult copied = deliverFile(file.handle(), delivery, false, kTransferChunk, progress.step());
    // The source is closed before the result is handled, on success and on failure alike.
    file.close();
    if (copied == TransferResult::SameFile) {
        windows.closeProgress();
        return showSameFile(windows.message, 3, "Nothing was copied");
    }
    if (copied != TransferResult::Done) return showDiskError(windows);
    windows.progress.close();
    flushKeyboard();
}

}  // namespace

// Always returns 1, whether the copy ran, failed, or was cancelled in a selector.
int copyFile() {
    // The guard restores the DOS current place on return; the tests check the current path is
    // still C:\WORK after every outcome.
    DosPlaceGuard place;
    TransferWindows windows(20, 8, 70, 13);
    char source[kPathBufferBytes], destination[kPathBufferBytes];
    // selectPath gives 0 when a choice is made. Esc in either selector falls through to the flush
    // below, and nothing is copied.
    if (selectPath(kSelectFile, source, "Copy file", "Select dirve and file to copy") == 0) {
        const std::string prompt = std::string("Select drive and dir to copy ") + source + " to";
        if (selectPath(kSelectDirectory, destination, "Copy file", prompt.c_str()) == 0) {
            place.keepDrive(driveOfPath(source));
            place.keepDrive(driveOfPath(destination));
            copyChosenFile(source, destination, windows);
            return 1;
        }
    }
    flushKeyboard();
    return 1;
}
