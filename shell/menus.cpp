/*
 * Builds the four pull-down menus that the main screen opens. Each one shows its list through
 * pickFromList, maps the chosen item to an action, and returns what the main screen must do next:
 * 0 for no full redraw, 1 to redraw everything, and, from the File menu only, 2 to end the
 * program. Each menu first flushes the keyboard, so keys typed before its list appears are
 * dropped.
 */
#include "shell/menus.h"

#include <string>

#include "archive/archive.h"
#include "hosted/launcher.h"
#include "base/home.h"
#include "fileops/fileops.h"
#include "newfiles/newfiles.h"
#include "console/console.h"
#include "dos/dos.h"
#include "dos/dos_place.h"
#include "selector/selector.h"
#include "setup/setup.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace {

constexpr int kMenuRow = 6;

// Shows one pull-down list and closes it again; the chosen item number, 0 on Esc.
int pickFromList(const char* const* items, int count, int column, int width) {
    Tmenu list;
    // Each caller's array holds a null at index 0, and count names only the entries after it, so
    // item number n is items[n].
    list.define(count, items, column, kMenuRow, width, 0, 3, 15, 1, 1, 0);
    const int choice = list.run();
    list.close();
    return choice;
}

// Any nonzero result becomes 1, a full redraw; a result of 0 leaves only the frame and key line to
// be redrawn.
int redrawWhenUsed(int result) { return result != 0 ? 1 : 0; }

int runDosShell() {
    DosPlaceGuard place;
    showCursor();
    fillScreen(' ', 15, 0);
    // Returns 1 below so that the main screen, blanked here for the program, is redrawn in full.
    runProgram("command.com", {});
    setBrightBackgrounds();
    hideCursor();
    return 1;
}

void showAbout() {
    Twindow about;
    about.define(10, 8, 40, 20, 0, 3, 1, 0);
    about.openExploding();
    struct Line {
        int row;
        const char* text;
    };
    static const Line kLines[] = {
        {2, "FOLDRIX 1.0 for Linux"},   {3, "Downloads, zip files and"},
        {4, "file management"},         {5, "on an 80x25 text screen"},
        {7, "F, Z, U or M opens a menu"}, {8, "Press any key"},
    };
    for (const Line& line : kLines) about.printCentered(line.row, 0, 3, line.text);
    // Any key closes the box.
    readKey();
    about.close();
}

}  // namespace

int runFileMenu() {
    static const char* const kItems[] = {nullptr, "DOS",   "Setup", "About",     "Run", "Help",
                                         "Read",  "Clean", "Reset", "Print man", "Exit"};
    flushKeyboard();
    hideCursor();
    // Ten entries at column 4, eleven wide; Esc gives 0 and falls through to default.
    switch (pickFromList(kItems, 10, 4, 11)) {
        case 1: return runDosShell();
        case 2: runSetupScreen(); return 0;
        case 3: showAbout(); return 0;
        // Run and Help always return 1, a full redraw, whatever they did.
        case 4: runNewFilesManager(); return 1;
        case 5: runHelp(); return 1;
        case 6: readTextFile(); return 0;
        case 7: cleanWorkArea(); return 0;
        case 8: dosMakeCurrent(homeDir); return 0;
        case 9: printManual(); return 0;
        // Exit returns the 2 that runButton checks for on the F button.
        case 10: return 2;
        default: return 0;
    }
}

int runZipMenu() {
    static const char* const kItems[] = {nullptr, "All Files", "Single", "Add File", "Browse"};
    flushKeyboard();
    hideCursor();
    switch (pickFromList(kItems, 4, 27, 15)) {
        case 1: return redrawWhenUsed(zipAllFiles());
        case 2: return redrawWhenUsed(zipSingleFile());
        case 3: return redrawWhenUsed(addToZipFile());
        case 4: browseFiles(); return 0;
        default: return 0;
    }
}

int runUnzipMenu() {
    static const char* const kItems[] = {nullptr, "Unzip", "Test", "View"};
    flushKeyboard();
    switch (pickFromList(kItems, 3, 47, 12)) {
        case 1: return redrawWhenUsed(unzipFile());
        case 2: return redrawWhenUsed(testZipFile());
        case 3: return redrawWhenUsed(viewZipFile());
        default: return 0;
    }
}

int runMoveMenu() {
    static const char* const kItems[] = {nullptr,    "Copy",       "Copy all", "Move",    "Move all",
                                         "Delete",   "Delete all", "Rename",   "Make dir"};
    flushKeyboard();
    hideCursor();
    mouseDisable();
    switch (pickFromList(kItems, 8, 66, 12)) {
        case 1: return redrawWhenUsed(copyFile());
        case 2: copyAllFiles(); return 0;
        case 3: return redrawWhenUsed(moveFile());
        case 4: return redrawWhenUsed(moveAllFiles());
        case 5: deleteFile(); return 0;
        case 6: deleteAllFiles(); return 0;
        case 7: return redrawWhenUsed(renameFile());
        case 8: return redrawWhenUsed(makeDirectory());
        default: return 0;
    }
}
