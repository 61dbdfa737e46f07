// Move > Rename: a chosen file gets a new name in its own directory.
#include <string>

#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

namespace {

// Only a name DOS could hold: a path or a wildcard would move the file
// elsewhere or name several. DOS names ignore case, so a name that is there
// already (the file's own in another case too) is taken.
bool renameInPlace(const DosPathParts& file, const std::string& newName) {
    if (!isDosFileName(newName)) return false;
    dosMakeCurrent(file.folder.c_str());
    uint8_t attributes = 0;
    if (dosGetAttributes(newName.c_str(), &attributes) == DOS_OK) return false;
    return dosRename(file.name.c_str(), newName.c_str()) == DOS_OK;
}

}  // namespace

int renameFile() {
    DosPlaceGuard place;
    char chosen[kPathBufferBytes];
    if (selectPath(kSelectFile, chosen, "Rename file", "Select dirve and file to rename")) return 0;
    Twindow window;
    defineShadowed(window, 25, 7, 60, 12, 0, 4);
    std::string newName;
    if (!askName(window, centredLines({{1, "Give the newname for"}, {2, fitInside(window, chosen)}}), &newName))
        return 0;
    const DosPathParts file = dosSplitPath(chosen);
    place.keepDrive(driveOfPath(chosen));
    if (!renameInPlace(file, newName))
        showRefusal(window, centredLines({{1, "can't rename"}, {2, file.name}, {3, newName}}));
    window.close();
    return 0;
}
