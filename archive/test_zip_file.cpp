// Unzip > Test: the zip file is extracted into the work directory (setting
// 5), a command interpreter is opened there, and then the work directory's
// ordinary files may be deleted.
#include <cctype>
#include <string>

#include "archive/archive.h"
#include "archive/archive_screens.h"
#include "hosted/launcher.h"
#include "base/config.h"
#include "base/work_area.h"
#include "console/console.h"
#include "dos/dos.h"
#include "dos/dos_place.h"
#include "hosted/launcher.h"
#include "selector/selector.h"

namespace {

bool startsWithDrive(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}
int driveOf(const std::string& path) { return std::toupper(static_cast<unsigned char>(path[0])) - 'A'; }

// Selects the directory's drive, then "\" and the directory: false when
// it cannot be entered.
bool enterWorkDirectory(const std::string& work) {
    if (!startsWithDrive(work)) return false;
    dosSetDrive(driveOf(work));
    dosChDir("\\");
    return dosChDir(work.c_str()) == DOS_OK;
}

// A path wider than the box keeps its start and says it was cut.
std::string fitInBox(const std::string& text) {
    constexpr size_t kInsideWidth = 23;
    return text.size() <= kInsideWidth ? text : text.substr(0, kInsideWidth - 3) + "...";
}

void showWorkAreaRefusal(const std::string& work, const char* why) {
    Twindow box;
    box.define(48, 7, 72, 12, 14, 4, 0, 0);
    showMessage(box, {{1, "Default work area"}, {2, fitInBox(work)}, {3, why}, {4, "Press any key"}});
}

// pkunzip into the work directory, then the user's shell there. False
// when the command line is too long to run.
bool extractAndOpenShell(const char* zip, const std::string& work) {
    const std::string command = "pkunzip " + std::string(zip) + " " + work;
    if (!commandFits(command, kTestCommandBytes)) return false;
    clearScreenForChild(15);
    runProgram("pkunzip", {zip, work});  // the work setting is one argument, whatever it holds
    setBlinking();
    showCursor();
    printOnConsole("Type EXIT To Return to Foldrix\n");
    runProgram("command.com", {});
    hideCursor();
    setBrightBackgrounds();
    return true;
}

bool userWantsCleaning() {
    Twindow box;
    box.define(48, 7, 72, 12, 14, 4, 0, 0);
    return askYesNo(box, {{1, "Do you wish to"}, {2, "clean the work"}, {3, "area. (Y)es or (N)o"}});
}

// Deletes the ordinary files of the work directory by their full paths, so
// nothing outside it and no subdirectory, hidden or system file is touched
// (a link goes, not what it points to).
void cleanWorkDirectory(const std::string& work) {
    enterWorkDirectory(work);
    // A drive's root, the home or the download folder (or one above them).
    if (!mayCleanWorkArea(dosCurrentPath())) return showWorkAreaRefusal(work, "holds other files.");
    Twindow box;
    box.define(48, 4, 72, 9, 14, 1, 0, 0);
    box.openExploding();
    showWaitMessage(box, {{2, "Cleaning up foldrix"}, {3, "work area, please wait"}});
    dosDeleteOrdinaryFiles(work);
    box.close();
}

}  // namespace

int testZipFile() {
    DosPlaceGuard place;
    char zip[kPathBufferBytes];
    if (!chooseZipFile(" Zip Test ", "Select dirive and file to unzip and test", zip)) return 0;
    char workText[kConfigTextBytes];
    readConfigField(kWorkDirField, workText);
    const std::string work = workText;
    if (startsWithDrive(work)) place.keepDrive(driveOf(work));
    if (!enterWorkDirectory(work)) showWorkAreaRefusal(work, "does not exist.");
    else if (extractAndOpenShell(zip, work) && userWantsCleaning()) cleanWorkDirectory(work);
    flushKeyboard();
    return 1;
}
