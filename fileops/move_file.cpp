// Move > Move: one chosen file into a chosen directory. Within one file
// system the file is renamed; across file systems it is copied and its
// source deleted only after the copy is on the disk.
#include <string>

#include "fileops/file_transfer.h"
#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "fileops/transfer_progress.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

namespace {

// Below the "Moving file" line on row 2.
constexpr int kProgressRow = 3;

// Also what a read error shows: the source could not be read whole.
void showCannotOpen(TransferWindows& windows, const std::string& name) {
    // closeProgress does nothing when the window is not open. That covers the check that fails
    // before the progress window ever opens.
    windows.closeProgress();
    showMessage(windows.message,
                centredLines({{2, "Disk error,"}, {3, "can't open file"}, {4, name}, {5, "Press any key"}}));
}

// Also what a write error shows: the destination could not be written whole.
void showCannotCreate(TransferWindows& windows, const std::string& destination, const std::string& name) {
    windows.closeProgress();
    // A long destination path could run past the frame, so it is cut to fit inside the message
    // window.
    showMessage(windows.message, centredLines({{2, "Disk error,"},
                                               {3, "can't create file"},
                                               {4, fitInside(windows.message, destination + " " + name)},
                                               {5, "Press any key"}}));
}

// Reached only from the check, before the progress window opens, so there is nothing to close.
void showNoRoom(TransferWindows& windows, const std::string& name, uint64_t length, uint64_t free) {
    showMessage(windows.message, centredLines({{3, "Not enough disk space"},
                                               {4, "file " + name + " is " + std::to_string(length) + " in size"},
                                               {5, "Disk space avaliable " + std::to_string(free)},
                                               {6, "Press any key"}}));
}

void showRemoving(TransferWindows& windows, const std::string& sourcePath) {
    windows.progress.clearInside();
    windows.progress.printAt(2, 2, 14, 4, "Removing old");
    // The path is fitted from column 17, where it starts, not centred, so it stops inside the
    // frame.
    windows.progress.printAt(17, 2, 14, 4, fitInside(windows.progress, sourcePath, 17).c_str());
    presentScreen();
}

// The checks come first. The progress window opens only once they pass, then the overwrite
// question, then the transfer. Each failure closes what it opened and shows one message.
void moveChosenFile(const std::string& sourcePath, const std::string& destination, TransferWindows& windows) {
    SourceFile file;
    SingleFile chosen;
    const DosPathParts& source = chosen.source;
    switch (checkSingleFile(sourcePath, destination, true, &file, &chosen)) {
    case SingleFileCheck::CannotOpen: return showCannotOpen(windows, source.name);
    case SingleFileCheck::SameFile: return showSameFile(windows.message, 3, "Nothing was moved");
    case SingleFileCheck::NoRoom: return showNoRoom(windows, source.name, chosen.length, chosen.free);
    case SingleFileCheck::Ready: break;
    }
    const Delivery& delivery = chosen.delivery;
    windows.progress.open();
    // The question is asked only when something already holds the target name. N closes the window
    // and leaves both files as they were.
    if (!delivery.clashes.empty() &&
        !overwriteAgreed(windows.progress, source.name, "(Y)es or(N)o", delivery.replacesLink()))
        return windows.closeProgress();
    windows.progress.printAt(2, 2, 14, 4, "Moving file");
    windows.progress.printAt(15, 2, 14, 4, source.name.c_str());
    presentScreen();
    TransferProgress progress(windows.progress, kProgressRow);
    // One file of chosen.length bytes. The bar fills as the callback reports bytes done.
    progress.startFile(1, chosen.length);
    bool sourceStayed = false;
    const TransferResult moved = deliverFile(
        file.handle(), delivery, true, kTransferChunk,
        [&](uint64_t done) {
            progress.update(done);
            // Once the copy is whole, the line switches to "Removing old" before the source is
            // deleted.
            if (done == chosen.length) showRemoving(windows, sourcePath);
        },
        &sourceStayed);
    // Closed before any message, on every result.
    file.close();
    // deliverFile can still find the target to be the source after the check passed. The refusal
    // reads the same as the check's.
    if (moved == TransferResult::SameFile) {
        windows.closeProgress();
        return showSameFile(windows.message, 3, "Nothing was moved");
    }
    if (moved == TransferResult::ReadFailed) return showCannotOpen(windows, source.name);
    // Any result other than Done, SameFile or ReadFailed is shown as a failure to create at the
    // destination.
    if (moved != TransferResult::Done) return showCannotCreate(windows, destination, source.name);
    windows.closeProgress();
    // The copy is complete, but the source was not removed.
    if (sourceStayed) showSourceStayed(windows.message, 3);
}

}  // namespace

// Always returns 0, whether the user leaves a selector or the move ends.
int moveFile() {
    DosPlaceGuard place;
    TransferWindows windows(5, 10, 75, 14);
    char source[kPathBufferBytes], destination[kPathBufferBytes];
    // A nonzero result means the user left the selector, so nothing is moved.
    if (selectPath(kSelectFile, source, "Move a file", "Select dirive and file to move")) return 0;
    const std::string prompt = std::string("Select drive and where to move ") + source;
    if (selectPath(kSelectDirectory, destination, "Move a file", prompt.c_str())) return 0;
    // Both drives are handed to the guard before the move changes directory. The tests check that
    // the current place is back at C:\WORK afterwards.
    place.keepDrive(driveOfPath(source));
    place.keepDrive(driveOfPath(destination));
    moveChosenFile(source, destination, windows);
    return 0;
}
