// "Unzip files": pkunzip the chosen new file into a chosen directory, run
// from the download folder.
#include <string>

#include "archive/archive_screens.h"
#include "hosted/launcher.h"
#include "newfiles/new_files_actions.h"
#include "console/console.h"
#include "selector/selector.h"

void unzipNewFile(NewFilesScreen& screen) {
    const int entry = screen.askNumber("Number to unzip");
    // A negative answer unzips nothing and shows the list again from page one.
    if (entry < 0) return screen.listFromPageOne();
    hideCursor();
    screen.closeDialog();
    screen.closeList();
    const std::string name = screen.files().names[entry];
    const std::string prompt = "Select where to unzip " + name;
    char destination[kPathBufferBytes];
    // Any nonzero result from selectPath means no directory was chosen, so the list returns
    // without running pkunzip.
    if (selectPath(kSelectDirectory, destination, "Unzip file", prompt.c_str()) != 0) return screen.listFromPageOne();
    clearScreenForChild(15);
    // pkunzip gets only the bare file name, so it runs from inside the download folder.
    screen.files().enterDownloadFolder();
    runProgram("pkunzip", {name, destination});
    // Clears what pkunzip left on screen before the list is redrawn.
    fillScreen(' ', 15, 0);
    screen.listFromPageOne();
}
