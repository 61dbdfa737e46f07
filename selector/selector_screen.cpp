/*
 * Builds the message box from one window and five lines, and writes clipped text straight into
 * screen cells, where a NUL is an ordinary byte.
 */
#include "selector/selector_screen.h"

#include "console/console.h"
#include "toolkit/message.h"
#include "toolkit/window.h"

void showMessageBox(const char* const lines[4]) {
    Twindow box;
    box.define(27, 10, 57, 18, 14, 4, 1, 0);
    showMessage(box, {{1, lines[0], 14, 2},
                      {3, lines[1], 14, 2},
                      {4, lines[2], 14, 2},
                      {5, lines[3], 14, 2},
                      {7, "Press any key to continue.", 1, 2}});
}

void printClipped(Twindow& window, int column, int row, int foreground, int background, const std::string& text,
                  int lastColumn) {
    const uint8_t attr = attributeOf(foreground, background);
    // Column 3, lastColumn 5 and "abcd" write a, b and c; a null cell is skipped.
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= lastColumn; ++i) {
        Cell* cell = cellAt(window.left() + column + static_cast<int>(i), window.top() + row);
        if (cell) *cell = Cell{static_cast<uint8_t>(text[i]), attr};
    }
}

// A window from screen column 1 to 80 gives 78.
int lastInsideColumn(const Twindow& window) { return window.right() - window.left() - 1; }
