// Still to come: says so in a small window and leaves the screen as it was.
#include "newfiles/newfiles.h"
#include "toolkit/message.h"

int runNewFilesManager() { return showNotAvailableYet("Run"); }
