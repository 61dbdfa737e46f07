// Child programs on an 80x25 pseudo-terminal whose screen is our grid: what
// the child prints is drawn into the cells (and stays there when it ends), our
// keys are typed into it, and we wait for it to end.
#pragma once

#include <string>
#include <vector>

// What children are told they run on: the emulator understands xterm's
// sequences (colours, cursor keys, the usual screen controls).
constexpr const char* kHostedTerminalType = "xterm";

struct HostedChild {
    std::vector<std::string> argv;  // argv[0] is the host path of the program
    std::string workDir;            // host folder the child starts in
    int stdinFd = -1;               // redirected input, or -1 for the terminal
    int stdoutFd = -1;              // redirected output, or -1 for the terminal
};

// Runs the child and waits for it. The screen it starts on is the grid as it
// stands, with the cursor where ours is; the cursor is left where the child
// left it and shown or hidden again as before. Returns the exit code,
// 128 + the signal number when a signal ended it, or -1 when it could not be
// started (nothing is drawn then).
int runHosted(const HostedChild& child);

// Writes text at the cursor as a program's standard output shows it: "\n"
// starts the next line, the screen scrolls at the bottom, the cursor moves on.
// Characters are code page 437; the cursor is left shown or hidden as it was.
void printOnConsole(const std::string& text);
