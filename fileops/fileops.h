// File operations of the Move menu. Each takes no arguments; those whose
// result the menu uses return 1 when they used the whole screen (the main
// screen is then drawn again), else 0.
#pragma once

int copyFile();
int copyAllFiles();
int moveFile();
int moveAllFiles();
int deleteFile();
int deleteAllFiles();
int renameFile();
int makeDirectory();
