// Move > Delete: one chosen file, after a confirmation.
#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "console/console.h"
#include "dos/dos_place.h"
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
    // The file as listed and chosen: a name that leads elsewhere by the
    // answer (a file swapped in meanwhile) deletes nothing.
    DosEntry listed;
    const bool found = dosLookUp(chosen, &listed) == DOS_OK;
    window.open();
    printMessageLines(window, centredLines({{2, "Are you sure you want to delete"}, {4, "(Y)es or (N)o"}}));
    printHighlighted(window, 3, fitInside(window, chosen));
    const bool yes = readYesNo();
    window.close();
    if (!yes) {
        flushKeyboard();
        return 0;
    }
    if (found) dosDeleteEntry(listed);  // a file that cannot go is not reported
    return 0;
}
