// Unzip > Unzip: a zip file, a target directory, pkunzip between them.
#include <string>

#include "archive/archive.h"
#include "archive/archive_screens.h"
#include "hosted/launcher.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

// Returns 0 when either selector gives no path, and 1 once pkunzip has run and a key has closed
// the done box. The zip and the target reach runProgram as two separate arguments.
int unzipFile() {
    DosPlaceGuard place;
    char zip[kPathBufferBytes];
    if (selectPath(kSelectFile, zip, " Unzip file ", "Select drive and file to unzip") != 0) return 0;
    const std::string prompt = std::string("Select drive and directory to unzip ") + zip;
    char target[kPathBufferBytes];
    if (selectPath(kSelectDirectory, target, " Unzip file ", prompt.c_str()) != 0) return 0;

    clearScreenForChild(15);
    runProgram("pkunzip.exe", {zip, target});
    // The box is drawn over the child's output, which the tests still find on the screen
    // underneath it.
    setBrightBackgrounds();
    Twindow done;
    done.define(30, 9, 60, 16, 14, 1, 0, 0);
    waitInBox(done, {{3, "DONE UNZIPING"}, {4, "PRESS ANY KEY TO CONTINUE"}}, true);
    return 1;
}
