// Move > Copy: one chosen file into a chosen directory.
#include <string>

#include "fileops/file_transfer.h"
#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "fileops/transfer_progress.h"
#include "platform/console.h"
#include "platform/dos_place.h"
#include "selector/selector.h"

namespace {

constexpr int kProgressRow = 4;

struct CopyWindows {
    Twindow progress, message;
    CopyWindows() {
        defineShadowed(progress, 20, 8, 70, 13, 0, 4);
        defineShadowed(message, 5, 5, 58, 15, 0, 4);
    }
};

void showDiskError(CopyWindows& windows) {
    if (windows.progress.isOpen()) windows.progress.close();
    showMessage(windows.message, centredLines({{4, "Disk error copy aborted"}, {5, "Press any key"}}));
}

void showNoRoom(CopyWindows& windows, uint64_t length, uint64_t free) {
    showMessage(windows.message, centredLines({{3, "Destination disk does not have enough room"},
                                               {4, "File size is " + std::to_string(length)},
                                               {5, "Disk space avaliable " + std::to_string(free)},
                                               {6, "Press any key to continue"}}));
    flushKeyboard();
}

void copyChosenFile(const std::string& sourcePath, const std::string& destination, CopyWindows& windows) {
    const DosPathParts source = dosSplitPath(sourcePath);
    dosMakeCurrent(source.folder.c_str());
    SourceFile file(source.name);
    if (!file.isOpen()) return showDiskError(windows);
    const uint64_t free = freeSpaceOf(driveOfPath(destination));
    dosMakeCurrent(destination.c_str());
    const uint64_t length = file.length();
    const std::string target = dosJoinPath(destination, source.name);
    if (sameFolder(source.folder, destination) || isOpenFile(file.handle(), target))
        return showSameFile(windows.message, 3, "Nothing was copied");
    if (length > free) {
        file.close();
        return showNoRoom(windows, length, free);
    }
    windows.progress.open();
    if (presentIn(destination, source.name) && !overwriteAgreed(windows.progress, source.name, "(Y)es or (N)o")) {
        windows.progress.close();
        flushKeyboard();
        return;
    }
    printMessageLines(windows.progress, centredLines({{1, "Copying"}, {2, source.name}}));
    presentScreen();
    TransferProgress progress(windows.progress, kProgressRow);
    progress.startFile(1, length);
    const TransferResult copied = copyOpenFile(file.handle(), target, kTransferChunk, progress.step());
    file.close();
    if (copied != TransferResult::Done) return showDiskError(windows);
    windows.progress.close();
    flushKeyboard();
}

}  // namespace

int copyFile() {
    DosPlaceGuard place;
    CopyWindows windows;
    char source[kPathBufferBytes], destination[kPathBufferBytes];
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
