/*
 * endProgram presents the grid when a console backend is there, runs the restorer set through
 * setTerminalRestorer, writes the texts and flushes stdout before exiting; restoreNormalScreen
 * sets the grid to the normal DOS state before such an ending.
 */
#include "base/program_end.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"

namespace {
void (*gRestoreTerminal)() = nullptr;
}

void setTerminalRestorer(void (*restore)()) { gRestoreTerminal = restore; }

void restoreNormalScreen() {
    normalVideo();
    setBlinking();
    showCursor();
    clearScreen();
}

void endProgram(int exitCode, const char* stdoutText, const char* stderrText) {
    if (consoleBackend()) presentScreen();
    if (gRestoreTerminal) gRestoreTerminal();
    if (stdoutText) std::fputs(stdoutText, stdout);
    if (stderrText) std::fputs(stderrText, stderr);
    std::fflush(stdout);
    std::exit(exitCode);
}
