// Move > Delete: one chosen file, after a confirmation.
#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "platform/console.h"
#include "platform/dos_place.h"
#include "selector/selector.h"

int deleteFile() {
    DosPlaceGuard place;
    Twindow window;
    defineShadowed(window, 10, 10, 70, 17, 0, 4);
    char chosen[kPathBufferBytes];
    if (selectPath(kSelectFile, chosen, "Delete a file", "Select drive and file to delete")) {
        flushKeyboard();
        return 0;
    }
    const DosPathParts file = dosSplitPath(chosen);
    window.open();
    printMessageLines(window, centredLines({{2, "Are you sure you want to delete"}, {4, "(Y)es or (N)o"}}));
    printHighlighted(window, 3, fitInside(window, chosen));
    const bool yes = readYesNo();
    window.close();
    if (!yes) {
        flushKeyboard();
        return 0;
    }
    place.keepDrive(driveOfPath(chosen));
    dosMakeCurrent(file.folder.c_str());
    dosDelete(file.name.c_str());  // a file that cannot go is not reported
    return 0;
}
