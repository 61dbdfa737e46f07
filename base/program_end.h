// Ending the program from anywhere: the screen left as the ending wants it,
// the terminal put back, the texts written on the normal screen, the exit code.
#pragma once

// Runs before the texts are written: puts the terminal back. Start-up installs
// it once the screen is taken; tests leave it empty.
void setTerminalRestorer(void (*restore)());

// Presents the grid as it stands, restores the terminal, writes stdoutText
// (and stderrText) unless null, and exits with exitCode.
[[noreturn]] void endProgram(int exitCode, const char* stdoutText = nullptr,
                             const char* stderrText = nullptr);

// The normal DOS screen state: normal colours, blinking, cursor shown, cleared.
void restoreNormalScreen();
