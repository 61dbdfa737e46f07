// The operations the menus and start-up call, each with no arguments. Those
// whose result is used return 1 when they used the whole screen (the main
// screen is then drawn again), else 0. Their bodies live in the folders of
// their areas.
#pragma once

// First run and settings
void runFirstTimeSetup();
void runSetupScreen();

// Downloads
int runNewFilesManager();

// Help and housekeeping
int runHelp();
void cleanWorkArea();
void printManual();

// Zip files
int zipAllFiles();
int zipSingleFile();
int addToZipFile();
int unzipFile();
int testZipFile();
int viewZipFile();

// Files
int copyFile();
int copyAllFiles();
int moveFile();
int moveAllFiles();
int deleteFile();
int deleteAllFiles();
int renameFile();
int makeDirectory();
