// What leafout does with the user's terminal: clearing it before a message
// and asking what to do about a printer that cannot be written.
#pragma once

#include <string>

// Writes the terminal's own clear sequence on standard output; nothing when
// standard output is not a terminal or the terminal type is unknown.
void clearScreen();

enum class Answer { Abort, Retry, Ignore };

// Shows `reason`, the DOS-style error line and "Abort, Retry, Ignore? " on
// the terminal of standard input and waits for a, r or i. Without such a
// terminal it explains on standard error and answers Abort.
Answer askAbortRetryIgnore(const std::string& errorLine, const std::string& reason);
