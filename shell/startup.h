// Start-up and shutdown, once the drives, the home directory and the console
// are in place.
#pragma once

#include <string>

// Installs the device-error handling, checks DFT.DBF (first run when it is
// missing), runs the new-files manager when the first argument begins with
// a or A, then the main menu; returns the exit code. A corrupt DFT.DBF ends
// the program here with exit code 1.
int runFoldrix(int argc, char** argv);

// The three lines of a corrupt DFT.DBF, naming the file under homeDir.
std::string corruptConfigText();
