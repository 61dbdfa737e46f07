// What foldrix's own options ask for, before anything touches the screen.
// The DOS argument "a" (new-files manager first) is start-up's business and
// passes here untouched.
#pragma once

enum class CommandLineAnswer { Run, Help, Version, Unknown };

CommandLineAnswer readCommandLine(int argc, char** argv);
// Prints the usage or version on stdout, or the usage on stderr for an
// unknown option; returns the exit code (0, or 2 for an unknown option).
int answerCommandLine(CommandLineAnswer answer, const char* unknownOption);
// The first word that is an unknown option, or null.
const char* unknownOption(int argc, char** argv);
