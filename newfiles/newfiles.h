// The new-files manager: the download snapshot, the communications program
// and the list of what arrived. Returns 1 when it used the whole screen.
#pragma once

int runNewFilesManager();
