// The console when standard input or output is not a terminal: start-up can
// still check the settings (and report a corrupt DFT.DBF on standard output),
// but nothing is shown and the first wait for a key ends the program.
#pragma once

// Installs the detached backend. Its clock only moves when the program waits,
// since nobody watches the pauses.
void startDetachedConsole();
bool consoleIsDetached();

constexpr int kNoTerminalExitCode = 2;
constexpr const char* kNoTerminalMessage =
    "foldrix: standard input and output must be a terminal of at least 80x25\n";
