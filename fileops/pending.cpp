// Operations still to come: each says so in a small window and leaves the
// screen as it was.
#include "fileops/fileops.h"
#include "toolkit/message.h"

int copyFile() { return showNotAvailableYet("Copy"); }
int copyAllFiles() { return showNotAvailableYet("Copy all"); }
int moveFile() { return showNotAvailableYet("Move"); }
int moveAllFiles() { return showNotAvailableYet("Move all"); }
int deleteFile() { return showNotAvailableYet("Delete"); }
int deleteAllFiles() { return showNotAvailableYet("Delete all"); }
int renameFile() { return showNotAvailableYet("Rename"); }
int makeDirectory() { return showNotAvailableYet("Make dir"); }
