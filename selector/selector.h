// The file selector: the one dialogue where the user picks a drive, a
// directory and (in file mode) a file; and the two small operations built on
// it, the text reader and browsing.
#pragma once

constexpr int kSelectFile = 0;        // choose a file
constexpr int kSelectDirectory = 1;   // choose a directory
constexpr int kPathBufferBytes = 80;  // a result: 79 characters and the terminating zero

// Shows the drive page, then the chosen drive's directories and files.
// Returns 0 with the chosen path in result ("C:\DL\UTIL.ZIP", "A:\UTIL.ZIP" in
// file mode; "C:\DL\NEW" or "A:\" in directory mode), or 1 with result empty
// when the user pressed Esc. result must hold kPathBufferBytes bytes. The
// current drive and its directory are as they were on return.
int selectPath(int mode, char* result, const char* title, const char* prompt);

// File > Read: choose a text file and page through it. Returns 0.
int readTextFile();

// Zip > Browse: walk drives and directories; the choice is ignored. Returns 1
// (the caller draws its screen anew).
int browseFiles();
