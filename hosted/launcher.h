// Starting child programs. Every child runs in the hosted console (an 80x25
// pseudo-terminal drawn into the grid) in the host folder of the current DOS
// directory, and is waited for.
#pragma once

#include <string>
#include <vector>

#include "hosted/archive_format.h"
#include "hosted/hosted_console.h"

// Swap settings: kept for what asks about them; a child needs no swapping here.
void initSwapping(const char* swapDirectory, int swapTypes);
const std::string& swapDirectory();
int swapTypes();

// Runs a program: a DOS path, a host path, or a bare name looked up in the
// current directory and then along PATH (".EXE"/".COM" may be left off on the
// host). "command.com" is the interactive shell: $COMSPEC, else $SHELL, else
// /bin/sh. pkzip and pkunzip run Info-ZIP's zip and unzip. The arguments form
// the command tail; each is one argument as it stands (never split at blanks
// or read for redirection, so a typed name cannot become a command); those
// that are DOS paths are given as host paths.
// Returns the exit code, or -1 when the program could not be started.
int runProgram(const char* program, const std::vector<std::string>& arguments = {});

// Runs a command line through our own interpreter: blank-separated words, the
// first run as by runProgram, with <, > and >> redirection. What goes wrong
// before the program starts is shown in a message window.
int runCommand(const char* commandLine);

// The longest command tail (arguments, or a whole command line) a child takes.
constexpr size_t kMaxCommandTail = 126;
