// Screen pieces the selector and the text reader share: the message box that
// tells the user why something did not happen, and text that stays inside its
// window however long it is.
#pragma once

#include <string>

class Twindow;

// The message box (27,10)-(57,18), yellow on red with a shadow: four lines at
// window rows 1, 3, 4 and 5, then "Press any key to continue."; waits for a
// key and puts the screen back.
void showMessageBox(const char* const lines[4]);

// Writes text into the window from (column, row), as Twindow::printAt counts
// them, and cuts it after lastColumn: the toolkit's writers run on over the
// frame. Every byte is one cell, a NUL too (the toolkit's writers stop there).
void printClipped(Twindow& window, int column, int row, int foreground, int background, const std::string& text,
                  int lastColumn);

// The last column inside a window, as Twindow::printAt counts it.
int lastInsideColumn(const Twindow& window);
