// Operations still to come: each says so in a small window and leaves the
// screen as it was.
#include "archive/archive.h"
#include "toolkit/message.h"

int zipAllFiles() { return showNotAvailableYet("Zip All Files"); }
int zipSingleFile() { return showNotAvailableYet("Zip Single"); }
int addToZipFile() { return showNotAvailableYet("Zip Add File"); }
int unzipFile() { return showNotAvailableYet("Unzip"); }
int testZipFile() { return showNotAvailableYet("Unzip Test"); }
int viewZipFile() { return showNotAvailableYet("Unzip View"); }
