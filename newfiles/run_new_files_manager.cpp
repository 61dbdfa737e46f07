// The new-files manager: the download folder is listed, the communications
// program runs, and what arrived meanwhile is listed with actions on it.
// New files are found by the count and the names of the two scans.
#include <string>

#include "archive/archive_screens.h"
#include "hosted/launcher.h"
#include "base/config.h"
#include "fileops/fileops_common.h"
#include "newfiles/download_scan.h"
#include "newfiles/new_files_actions.h"
#include "newfiles/newfiles.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"

namespace {

std::string configText(ConfigField field) {
    char text[kConfigTextBytes];
    readConfigField(field, text);
    return text;
}

void openWaitWindow(Twindow& wait, const char* text) {
    fillScreen(' ', 15, 0);
    wait.openExploding();
    showWaitMessage(wait, {{3, text}});
}

// The communications program on a blank screen; a program that cannot be
// started is named in a notice before the check goes on.
void runCommunications(const std::string& program) {
    clearScreenForChild(15);
    showCursor();
    setBlinking();
    const int result = runProgram(program.c_str());
    setBrightBackgrounds();
    hideCursor();
    fillScreen(' ', 15, 0);
    if (result == -1)
        showNotice({"The communications program", program.empty() ? "(none is set)" : program,
                    "could not be started"});
}

// The tables' limits, said once before the list.
void tellWhatWasLeftOut(const FolderScan& before, const FolderScan& after, bool moreNew) {
    if (before.overflowed() || after.overflowed())
        showNotice({"The download directory holds more than " + std::to_string(kNameTableEntries) + " files:",
                    "only the first " + std::to_string(kNameTableEntries) + " were compared"});
    if (moreNew)
        showNotice({"More than " + std::to_string(kNewFileEntries) + " new files:",
                    "only the first " + std::to_string(kNewFileEntries) + " are listed"});
}

void runActions(NewFiles& files) {
    static const char* const kItems[] = {"",
                                         "Unzip files",
                                         "Print File List",
                                         "View Zip File",
                                         "Move file",
                                         "Make a directory",
                                         "Shell to DOS",
                                         "Browse file areas",
                                         "Return to Foldrix"};
    NewFilesScreen screen(files);
    Tmenu actions;
    actions.define(8, kItems, 10, 6, 18, 0, 3, 15, 1, 1, 0);
    screen.firstDisplay();
    for (;;) {
        const int item = actions.run();
        if (item == 0) continue;
        actions.close();
        switch (item) {
        case 1: unzipNewFile(screen); break;
        case 2: printNewFilesList(screen); break;
        case 3: viewNewZipFile(screen); break;
        case 4: moveNewFile(screen); break;
        case 5: makeNewDirectory(screen); break;
        case 6: shellToDos(screen); break;
        case 7: browseFileAreas(screen); break;
        default:
            screen.closeList();
            fillScreen(' ', 15, 0);
            return;
        }
    }
}

}  // namespace

int runNewFilesManager() {
    Twindow wait;
    wait.define(20, 8, 50, 13, 0, 4, 0, 0);
    openWaitWindow(wait, "Please wait, working");
    DosPlaceGuard place;
    const std::string download = configText(kDownloadDirField);
    place.keepDrive(driveOfPath(download));
    dosMakeCurrent(download.c_str());
    const FolderScan before = scanCurrentFolder();
    const std::string commDir = configText(kCommDirField);
    place.keepDrive(driveOfPath(commDir));
    dosMakeCurrent(commDir.c_str());
    wait.close();
    runCommunications(configText(kCommProgramField));

    openWaitWindow(wait, "Checking for new files");
    // A download folder the program removed: any other folder's files would be listed as new.
    if (dosMakeCurrent(download.c_str()) != DOS_OK) {
        wait.close();
        showNotice({"The download directory", download, "cannot be entered: nothing is listed"});
        return 0;
    }
    const FolderScan after = scanCurrentFolder();  // the count and the names in one scan
    wait.close();
    if (after.total <= before.total) return 0;

    NewFiles files;
    files.downloadFolder = dosCurrentPath();
    bool moreNew = false;
    for (int index : findNewFiles(before.names, after.names, &moreNew)) files.names.push_back(after.names[index]);
    files.moved.assign(files.names.size(), false);
    tellWhatWasLeftOut(before, after, moreNew);
    if (files.names.empty()) return 0;
    runActions(files);
    return 1;
}
