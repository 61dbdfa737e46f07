// Settings, first run, help and housekeeping of the File menu.
#pragma once

// First run: the settings written for the first time; ends the program with
// exit code 1 when DFT.DBF cannot be written.
void runFirstTimeSetup();
void runSetupScreen();
// Returns 1 when it used the whole screen.
int runHelp();
void cleanWorkArea();
void printManual();
