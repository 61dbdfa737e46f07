// The four pull-down pick lists of the main menu. Each returns 0 (nothing to
// redraw), 1 (the main screen must be drawn again) or, File only, 2 (leave
// the program).
#pragma once

int runFileMenu();
int runZipMenu();
int runUnzipMenu();
int runMoveMenu();
