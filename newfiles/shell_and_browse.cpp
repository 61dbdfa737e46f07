// "Shell to DOS" and "Browse file areas": the list makes way for the whole
// screen and comes back on page 1.
#include "archive/archive_screens.h"
#include "hosted/launcher.h"
#include "newfiles/new_files_actions.h"
#include "console/console.h"
#include "selector/selector.h"

void shellToDos(NewFilesScreen& screen) {
    screen.closeList();
    clearScreenForChild(15);
    showCursor();
    setBlinking();
    runProgram("command.com");
    hideCursor();
    setBrightBackgrounds();
    screen.firstDisplay();
}

void browseFileAreas(NewFilesScreen& screen) {
    screen.closeList();
    fillScreen(' ', 15, 0);
    browseFiles();
    screen.firstDisplay();
}
