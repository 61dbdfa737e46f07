// Operations whose screens land with their own areas; until then each returns
// at once, leaving the screen as it was.
#include <cstdio>

#include "shell/config.h"
#include "shell/operations.h"
#include "shell/program_end.h"

// The first-run introduction lands with the setup screens; until then the
// first run writes the default settings and start-up goes on.
void runFirstTimeSetup() {
    if (writeFirstRunConfig() != 0) endProgram(1, nullptr, "Cannot open output file.\n");
}

void runSetupScreen() {}
int runNewFilesManager() { return 0; }
int runHelp() { return 0; }
void cleanWorkArea() {}
void printManual() {}
int zipAllFiles() { return 0; }
int zipSingleFile() { return 0; }
int addToZipFile() { return 0; }
int unzipFile() { return 0; }
int testZipFile() { return 0; }
int viewZipFile() { return 0; }
int copyFile() { return 0; }
int copyAllFiles() { return 0; }
int moveFile() { return 0; }
int moveAllFiles() { return 0; }
int deleteFile() { return 0; }
int deleteAllFiles() { return 0; }
int renameFile() { return 0; }
int makeDirectory() { return 0; }
