#include "base/critical_error.h"

#include <cstdio>

#include "base/program_end.h"
#include "console/console.h"
#include "dos/dos.h"
#include "toolkit/window.h"

const char* const criticalErrorMessages[16] = {
    "write protect",     "unknown unit", "drive not ready",      "unknown command",
    "data error (CRC)",  "bad request",  "seek error",           "unknown media type",
    "sector not found",  "printer out of paper", "write fault",  "read fault",
    "general failure",   "reserved",     "reserved",             "invalid disk change",
};

char criticalErrorLine1[kCriticalErrorLineBytes] = "";
char criticalErrorLine2[kCriticalErrorLineBytes] = "";

namespace {

constexpr int kDriveC = 2;
// DOS never passes a code above 15; should one come, it is named as what it is.
constexpr const char* kUnknownError = "unknown error";

// The handler has already cut the code to 0..255, so only the upper bound is checked. Code 2 gives
// "drive not ready", and 20 gives the fallback text.
const char* messageFor(int errorCode) {
    return errorCode < 16 ? criticalErrorMessages[errorCode] : kUnknownError;
}

// Drive C is made current before the screen is restored and the program ends with code 0.
[[noreturn]] void failProgram() {
    dosSetDrive(kDriveC);
    restoreNormalScreen();
    endProgram(0);
}

}  // namespace

int criticalErrorHandler(int errorCode, int drive) {
    const int code = errorCode & 0xFF;
    const int driveNumber = drive & 0xFF;
    // Both lines go through snprintf, so a long text is cut to fit the buffer. Drive 0 prints as A
    // and drive 2 as C.
    std::snprintf(criticalErrorLine1, sizeof criticalErrorLine1, "Error: %s ", messageFor(code));
    std::snprintf(criticalErrorLine2, sizeof criticalErrorLine2, "Drive %c (A)bort, (R)etry, (I)gnore",
                  static_cast<char>('A' + driveNumber));
    return criticalErrorDialog(criticalErrorLine1, criticalErrorLine2);
}

int criticalErrorDialog(const char* line1, const char* line2) {
    Twindow window;
    window.define(18, 8, 65, 18, 14, 4, 1, 0);
    window.setTitle("ERROR");
    window.open();
    window.printCentered(2, 14, 4, line1);
    window.printCentered(3, 14, 4, line2);
    window.printCentered(4, 14, 4, "(F)ail terminates program");
    window.printCentered(5, 14, 4, "(S)et, Resets disk to C:");
    int action = -1;
    // The loop ends only when a key sets an action, because F never returns.
    while (action < 0) {
        const int k = readKey();
        // An extended key is one key: its scan code (83 for Del is 'S', 65
        // for F7 is 'A') must not be taken as a letter.
        if (k == 0) {
            readKey();
            continue;
        }
        switch (k) {
            case 'a': case 'A': action = DOS_ACTION_ABORT; break;
            case 'r': case 'R': action = DOS_ACTION_RETRY; break;
            case 'i': case 'I': action = DOS_ACTION_IGNORE; break;
            // S makes drive C current and then answers as Ignore.
            case 's': case 'S':
                dosSetDrive(kDriveC);
                action = DOS_ACTION_IGNORE;
                break;
            // No break follows, since failProgram is declared noreturn.
            case 'f': case 'F': failProgram();
            default: break;
        }
    }
    window.close();
    return action;
}

void abortProgram() {
    restoreNormalScreen();
    endProgram(0);
}
