// Zip > Single: one chosen file into a new zip file.
#include <string>

#include "archive/archive.h"
#include "archive/archive_screens.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

namespace {

// Shows the four help lines over a fresh background window, which is closed whether or not a name
// was entered. The result is true only when a name was given.
bool enterSingleZipName(std::string* name) {
    static const char* const kNameLines[4] = {
        "Give the name of the file you want to make",
        "If no extension name is given .ZIP is assumed",
        "and if no file name is given the default is NONAME.ZIP",
        "Press ESC to abort",
    };
    Twindow background;
    const bool entered = enterZipName(background, "Zip Single", 25, kNameLines, name);
    background.close();
    return entered;
}

}  // namespace

// Returns 0 as soon as the name entry or either of the two selections is cancelled. It returns 1
// once the zip command has run.
int zipSingleFile() {
    DosPlaceGuard place;
    std::string name;
    if (!enterSingleZipName(&name)) return 0;
    const std::string where = "Select where to create " + name;
    char zipFolder[kPathBufferBytes], file[kPathBufferBytes];
    if (selectPath(kSelectDirectory, zipFolder, "Zip Single", where.c_str()) != 0) return 0;
    if (selectPath(kSelectFile, file, "Zip Single", "Select Drive and file to zip") != 0) return 0;

    // The archive's path is the chosen folder joined with the entered name. The selected file is
    // its only member, and the three numbered lines are the closing message.
    runZipCommand({zipPathIn(zipFolder, name), file}, 15, 64, 78, {{1, "DONE ZIPPING"}, {2, "SINGLE FILE"}, {3, "PRESS A KEY"}}, false);
    return 1;
}
