// Zip and unzip operations of the Zip and Unzip menus. Each takes no
// arguments and returns 1 when it used the whole screen (the main screen is
// then drawn again), else 0.
#pragma once

int zipAllFiles();
int zipSingleFile();
int addToZipFile();
int unzipFile();
int testZipFile();
int viewZipFile();
