// Zip > Add File: one chosen file added to an existing zip file.
#include <string>

#include "archive/archive.h"
#include "archive/archive_screens.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

int addToZipFile() {
    // DosPlaceGuard place;
    DosPlaceGuard place;
    char zip[kPathBufferBytes], file[kPathBufferBytes];
    // A nonzero result from the selector ends the operation with 1, so the main screen is drawn
    // again.
    if (selectPath(kSelectFile, zip, "Add zipfile", "Select drive and destination zipfile") != 0) return 1;
    const std::string prompt = std::string("Select drive and file to add to ") + zip;
    if (selectPath(kSelectFile, file, "Add zipflie", prompt.c_str()) != 0) return 1;

    // Zip file, added file and "-a" go to pkzip as three separate arguments. The joined line must
    // stay under kZipCommandBytes or nothing runs.
    runZipCommand({zip, file, "-a"}, 14, 64, 78, {{1, "DONE ADDING"}, {2, "FILE TO ZIP"}, {3, "Press A KEY"}}, false);
    // 1 even when the line was too long and nothing ran.
    return 1;
}
