// "Make a directory": a name, then the place to make it in.
#include <string>

#include "fileops/fileops_common.h"
#include "newfiles/new_files_actions.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"
#include "toolkit/field.h"

namespace {

// The name typed in the window's field; false on Esc.
bool askDirectoryName(Twindow& window, std::string* name) {
    Tstring field;
    field.define(24, 11, 13, 1);
    field.setColors(14, 0);
    window.open();
    window.printCentered(1, 14, 4, "Enter the name for");
    window.printCentered(2, 14, 4, "the new directory");
    field.show();
    showCursor();
    field.edit();
    hideCursor();
    *name = field.text();
    return !field.escapePressed();
}

void makeDirectoryIn(const std::string& place, const std::string& name) {
    DosPlaceGuard saved;
    saved.keepDrive(driveOfPath(place));
    dosMakeCurrent(place.c_str());
    // Only a name DOS could hold: a typed path would make it somewhere else.
    if (!isDosFileName(name) || dosMkDir(name.c_str()) != DOS_OK) showNotice({"could not make dir", name});
}

}  // namespace

void makeNewDirectory(NewFilesScreen&) {
    Twindow window;
    defineShadowed(window, 20, 8, 45, 12, 0, 4);
    std::string name;
    if (askDirectoryName(window, &name)) {
        const std::string prompt = "Select where to create " + name;
        char place[kPathBufferBytes];
        if (selectPath(kSelectDirectory, place, "Make dir", prompt.c_str()) == 0) makeDirectoryIn(place, name);
    }
    if (window.isOpen()) window.close();
}
