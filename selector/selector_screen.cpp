#include "selector/selector_screen.h"

#include "platform/console.h"
#include "toolkit/window.h"

void showMessageBox(const char* const lines[4]) {
    static const int kRows[4] = {1, 3, 4, 5};
    Twindow box;
    box.define(27, 10, 57, 18, 14, 4, 1, 0);
    box.open();
    for (int i = 0; i < 4; ++i) box.printAt(2, kRows[i], 14, 4, lines[i]);
    box.printAt(2, 7, 1, 4, "Press any key to continue.");
    readKey();
    box.close();
}

void printClipped(Twindow& window, int column, int row, int foreground, int background, const std::string& text,
                  int lastColumn) {
    const uint8_t attr = attributeOf(foreground, background);
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= lastColumn; ++i) {
        Cell* cell = cellAt(window.left() + column + static_cast<int>(i), window.top() + row);
        if (cell) *cell = Cell{static_cast<uint8_t>(text[i]), attr};
    }
}

int lastInsideColumn(const Twindow& window) { return window.right() - window.left() - 1; }
