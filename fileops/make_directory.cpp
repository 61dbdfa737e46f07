// Move > Make dir: a new directory under a chosen place.
#include <string>

#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

namespace {

// Only a name DOS could hold, made right under the place: a path would make
// it elsewhere.
bool makeDirectoryUnder(const char* place, const std::string& name) {
    if (!isDosFileName(name)) return false;
    dosMakeCurrent(place);
    return dosMkDir(name.c_str()) == DOS_OK;
}

}  // namespace

int makeDirectory() {
    DosPlaceGuard place;
    char chosen[kPathBufferBytes];
    if (selectPath(kSelectDirectory, chosen, "Make dir", "Select dirve directoy to make a directory under")) {
        hideCursor();
        return 1;
    }
    Twindow window;
    defineShadowed(window, 25, 8, 60, 12, 0, 4);
    std::string name;
    if (!askName(window, centredLines({{1, "Give the name of dir to make"}}), &name)) return 1;
    place.keepDrive(driveOfPath(chosen));
    if (!makeDirectoryUnder(chosen, name)) showRefusal(window, centredLines({{1, "could not make dir"}, {2, name}}));
    window.close();
    return 1;
}
