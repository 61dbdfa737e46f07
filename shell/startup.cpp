/*
 * Runs the program from start to end. It installs the DOS critical-error and abort handlers, sets
 * up the mouse and bright backgrounds, then checks DFT.DBF: a failing checkConfigFile starts the
 * first run, and a bad advanced or swap field ends the program with exit code 1 and
 * corruptConfigText. Only after these checks does it require an attached console, so damaged
 * settings are reported even with no terminal. It then runs the new-files manager when asked, and
 * then the main menu.
 */
#include "shell/startup.h"

#include "hosted/launcher.h"
#include "base/config.h"
#include "base/critical_error.h"
#include "base/home.h"
#include "base/program_end.h"
#include "newfiles/newfiles.h"
#include "console/console.h"
#include "dos/dos.h"
#include "setup/setup.h"
#include "shell/detached_console.h"
#include "shell/main_menu.h"

namespace {

[[noreturn]] void corruptConfigExit() {
    // The screen is put back before the message is printed and the program ends.
    restoreNormalScreen();
    endProgram(1, corruptConfigText().c_str());
}

bool wantsNewFilesManager(int argc, char** argv) {
    // Only the first character of the first argument counts; an empty first argument starts with
    // '\0' and does not match.
    return argc > 1 && (argv[1][0] == 'a' || argv[1][0] == 'A');
}

}  // namespace

std::string corruptConfigText() {
    return std::string("Configuration file \"DFT.DBF\" is corrupt\n") + "Delete the file " + homeDir +
           "\\DFT.DBF\n" + "and restart FOLDRIX\n";
}

int runFoldrix(int argc, char** argv) {
    dosSetCriticalErrorHandler(criticalErrorHandler);
    dosSetAbortHandler(abortProgram);
    mouseInit();
    mouseDisable();
    setBrightBackgrounds();
    if (checkConfigFile() != 0) runFirstTimeSetup();
    if (validateAdvancedField() != 0) corruptConfigExit();
    int swapTypes = 0;
    if (validateSwapField(&swapTypes) != 0) corruptConfigExit();
    initSwapping(homeDir, swapTypes);
    // Everything from here on talks to the user.
    if (consoleIsDetached()) endProgram(kNoTerminalExitCode, nullptr, kNoTerminalMessage);
    if (wantsNewFilesManager(argc, argv)) {
        fillScreen(' ', 15, 0);
        runNewFilesManager();
    }
    runMainMenu();
    restoreNormalScreen();
    return 0;
}
