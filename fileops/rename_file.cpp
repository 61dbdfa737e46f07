// Move > Rename: a chosen file gets a new name in its own directory.
#include <string>

#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "platform/console.h"
#include "platform/dos_place.h"
#include "selector/selector.h"
#include "toolkit/field.h"

namespace {

// Only a name DOS could hold: a path or a wildcard would move the file
// elsewhere or name several.
bool renameInPlace(const DosPathParts& file, const std::string& newName) {
    if (!isDosFileName(newName)) return false;
    dosMakeCurrent(file.folder.c_str());
    return dosRename(file.name.c_str(), newName.c_str()) == DOS_OK;
}

}  // namespace

int renameFile() {
    DosPlaceGuard place;
    Twindow window;
    defineShadowed(window, 25, 7, 60, 12, 0, 4);
    Tstring field;
    field.define(35, 11, 14, 1);
    field.setColors(14, 0);
    char chosen[kPathBufferBytes];
    if (selectPath(kSelectFile, chosen, "Rename file", "Select dirve and file to rename")) return 0;

    window.open();
    printMessageLines(window, centredLines({{1, "Give the newname for"}, {2, fitInside(window, chosen)}}));
    showCursor();
    field.edit();
    hideCursor();
    if (field.escapePressed()) {
        window.close();
        return 0;
    }
    const DosPathParts file = dosSplitPath(chosen);
    const std::string newName = field.text();
    place.keepDrive(driveOfPath(chosen));
    if (!renameInPlace(file, newName)) {
        window.clearInside();
        printMessageLines(window, centredLines({{1, "can't rename"}, {2, file.name}, {3, newName}}));
        readKey();
    }
    window.close();
    return 0;
}
