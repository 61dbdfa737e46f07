// "Move file": the chosen new file out of the download folder into a chosen
// directory, renamed within one file system, else copied to a temporary file
// that replaces the target only when complete and on the disk; the source is
// deleted (only while its name still holds the file copied) and the entry
// marked "MOVED" only then. A move into the download folder itself is refused.
#include <string>

#include "fileops/file_transfer.h"
#include "fileops/fileops_common.h"
#include "fileops/transfer_progress.h"
#include "newfiles/new_files_actions.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

namespace {

constexpr int kProgressRow = 3;

struct MoveWindows {
    Twindow message, progress;
    MoveWindows() {
        defineShadowed(message, 20, 8, 60, 14, 14, 4);
        defineShadowed(progress, 10, 10, 70, 14, 14, 4);
    }
    void closeProgress() {
        if (progress.isOpen()) progress.close();
    }
};

void showDiskError(MoveWindows& windows) {
    windows.closeProgress();
    showMessage(windows.message, {{2, "disk error, can't open file"}, {3, "Press any key"}});
}

void showNoRoom(MoveWindows& windows, uint64_t length, uint64_t free) {
    windows.closeProgress();
    showMessage(windows.message, {{2, "out of disk space"},
                                  {3, "file size is " + std::to_string(length)},
                                  {4, "avaliable disk space is " + std::to_string(free)},
                                  {5, "Press any key"}});
}

// The overwrite question in the progress window: true for Y.
bool overwriteAgreed(MoveWindows& windows, const std::string& name, bool link, const std::string& progressText) {
    windows.progress.clearInside();
    windows.progress.printCentered(1, 0, 4, (existingEntry(name, link) + " already exists. Overwrite ?").c_str());
    windows.progress.printCentered(2, 14, 4, "(Y)es or (N)o");
    if (!readYesNo()) return false;
    windows.progress.clearInside();
    windows.progress.printCentered(2, 14, 4, progressText.c_str());
    return true;
}

// True when the file was copied whole and its source deleted.
bool moveOut(NewFiles& files, const std::string& name, const std::string& destination, MoveWindows& windows) {
    SourceFile file;
    SingleFile chosen;
    switch (checkSingleFile(dosJoinPath(files.downloadFolder, name), destination, true, &file, &chosen)) {
    case SingleFileCheck::CannotOpen: showDiskError(windows); return false;
    case SingleFileCheck::SameFile: showSameFile(windows.message, 2, "Nothing was moved"); return false;
    case SingleFileCheck::NoRoom: showNoRoom(windows, chosen.length, chosen.free); return false;
    case SingleFileCheck::Ready: break;
    }
    const Delivery& delivery = chosen.delivery;
    const std::string progressText = fitInside(windows.progress, "Moving " + name + " to " + destination);
    windows.progress.open();
    windows.progress.printCentered(2, 14, 4, progressText.c_str());
    if (!delivery.clashes.empty() && !overwriteAgreed(windows, name, delivery.replacesLink(), progressText)) {
        windows.closeProgress();
        return false;
    }
    presentScreen();
    TransferProgress progress(windows.progress, kProgressRow);
    progress.startFile(1, chosen.length);
    bool sourceStayed = false;
    const TransferResult moved =
        deliverFile(file.handle(), delivery, true, kTransferChunk, progress.step(), &sourceStayed);
    file.close();
    if (moved == TransferResult::SameFile) {
        windows.closeProgress();
        showSameFile(windows.message, 2, "Nothing was moved");
        return false;
    }
    if (moved != TransferResult::Done) {
        showDiskError(windows);
        return false;
    }
    files.enterDownloadFolder();
    windows.closeProgress();
    if (!sourceStayed) return true;
    // The copy is whole; the file stays listed, as it is still here.
    showSourceStayed(windows.message, 2);
    return false;
}

}  // namespace

void moveNewFile(NewFilesScreen& screen) {
    const int entry = screen.askNumber("Number to move");
    if (entry < 0) return screen.listFromPageOne();
    hideCursor();
    screen.closeDialog();
    screen.closeList();
    NewFiles& files = screen.files();
    const std::string name = files.names[entry];
    const std::string prompt = "Select where to move " + name;
    char destination[kPathBufferBytes];
    const bool chosen = selectPath(kSelectDirectory, destination, "Move file", prompt.c_str()) == 0;
    screen.listFromPageOne();
    if (!chosen) return;
    DosPlaceGuard place;
    place.keepDrive(driveOfPath(destination));
    MoveWindows windows;
    if (moveOut(files, name, destination, windows)) files.moved[entry] = true;
    screen.listFromPageOne();
}
