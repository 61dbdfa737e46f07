// The ERROR window that answers device failures (drive not ready, write
// protect, ...) in place of DOS's own prompt.
#pragma once

constexpr int kCriticalErrorLineBytes = 80;

// Texts for DOS critical-error codes 0-15.
extern const char* const criticalErrorMessages[16];
// Filled on every call of the handler.
extern char criticalErrorLine1[kCriticalErrorLineBytes];  // "Error: %s "
extern char criticalErrorLine2[kCriticalErrorLineBytes];  // "Drive %c (A)bort, (R)etry, (I)gnore"

// Installed with dosSetCriticalErrorHandler. Returns the DOS action code
// (0 ignore, 1 retry, 2 abort) or ends the program (F).
int criticalErrorHandler(int errorCode, int drive);
// Shows both lines in the ERROR window and waits for A, R, I, S or F.
int criticalErrorDialog(const char* line1, const char* line2);

// What DOS does on Abort: ends the program with the terminal put back.
[[noreturn]] void abortProgram();
