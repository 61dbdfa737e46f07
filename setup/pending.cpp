// Operations still to come say so in a small window and leave the screen as
// it was. The first run writes the default settings until its screens come.
#include "base/config.h"
#include "base/program_end.h"
#include "setup/setup.h"
#include "toolkit/message.h"

void runFirstTimeSetup() {
    if (writeFirstRunConfig() != 0) endProgram(1, nullptr, "Cannot open output file.\n");
}

void runSetupScreen() { showNotAvailableYet("Setup"); }
int runHelp() { return showNotAvailableYet("Help"); }
void cleanWorkArea() { showNotAvailableYet("Clean"); }
void printManual() { showNotAvailableYet("Print man"); }
