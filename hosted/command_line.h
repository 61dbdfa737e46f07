// Command lines as our own small interpreter reads them: words separated by
// blanks, and <, > and >> redirections. Nothing else is special, so no file
// name can change what a command does.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    std::vector<std::string> words;  // the program first
    std::string input;               // file after <, empty when none
    std::string output;              // file after > or >>, empty when none
    bool append = false;             // >> rather than >
};

// False, with the reason in *error, when a redirection names no file.
bool parseCommandLine(const std::string& line, CommandLine* parsed, std::string* error);

// The blank-separated words of a text.
std::vector<std::string> splitWords(const std::string& text);

// The program a command word names, as DOS knows it: the last name, upper
// case, without a .EXE or .COM ending ("c:\pk\pkzip.exe" -> "PKZIP").
std::string dosProgramName(const std::string& word);
