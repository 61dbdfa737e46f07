// File > Clean: empties the work directory of setting 5.
#include <cctype>
#include <string>

#include "base/config.h"
#include "base/work_area.h"
#include "dos/dos.h"
#include "dos/dos_place.h"
#include "setup/setup.h"
#include "toolkit/message.h"
#include "toolkit/window.h"

namespace {

constexpr int kInsideWidth = 29;  // columns 21-49 of the window

int driveOf(const char* path) { return std::toupper(static_cast<unsigned char>(path[0])) - 'A'; }

// A path wider than the window keeps its start and says it was cut.
std::string fitInside(const std::string& text) {
    if (text.size() <= kInsideWidth) return text;
    return text.substr(0, kInsideWidth - 3) + "...";
}

// An empty setting names no folder: without this the drive's root would be
// emptied in its place.
bool enterWorkDir(const char* workDir) { return workDir[0] != '\0' && dosChDir(workDir) == DOS_OK; }

// A drive's root, the home or the download folder (or one above them).
constexpr const char* kHoldsOtherFiles = "Holds other files.";

void showWorkDirRefusal(Twindow& window, const char* workDir, const char* why) {
    printMessageLines(window, {{4, "Default work area"}, {5, fitInside(workDir)}, {6, why}, {7, "Press any key."}});
    readKeyPress();
}

}  // namespace

void cleanWorkArea() {
    DosPlaceGuard place;
    char workDir[kConfigTextBytes];
    readConfigField(kWorkDirField, workDir);
    const int drive = driveOf(workDir);
    if (drive >= 0 && drive != dosGetDrive() && dosDriveExists(drive)) place.keepDrive(drive);
    dosSetDrive(drive);
    dosChDir("\\");
    Twindow window;
    window.define(20, 7, 50, 16, 0, 4, 1, 0);
    window.open();
    if (!enterWorkDir(workDir)) {
        showWorkDirRefusal(window, workDir, "Does not exist.");
    } else if (!mayCleanWorkArea(dosCurrentPath())) {
        showWorkDirRefusal(window, workDir, kHoldsOtherFiles);
    } else {
        showWaitMessage(window, {{4, "Cleaning up default"}, {5, "work area"}});
        dosDeleteOrdinaryFiles("");
    }
    window.close();
}
