// A small program for the end-to-end tests of the terminal console: draws a
// double frame and coloured texts, then waits for keys.
//
//   termcheck        draw, then wait for a key (polling like the input
//                    fields); most keys end it with 0, and:
//                      s  crashes (segmentation fault)
//                      b  switches bit 7 to blinking, cursor shown at (10, 20)
//                      g  beeps
//                      r  leaves full-screen mode, reads a line on the normal
//                         screen, then comes back
//                      f  ends as a fatal error does: text on the normal
//                         screen, exit code 1
//   termcheck keys   shows the key codes read, one line per key, until "q"
//   termcheck field  a window "Name" (30,9)-(55,13) with a shadow and, inside,
//                    an upper-case text field at (35,11), 14 long, preset
//                    "preset"; Enter or Esc closes the window and shows
//                    "TEXT [...]" on row 20; the next key ends it
//   termcheck frames every key but "q" paints all 2000 cells anew, each in
//                    other colours than before (the largest frame there
//                    is); row 1 counts the frames: "FRAME n"
//   termcheck busy   redraws a counter about 60 times a second and never
//                    reads a key, as the screen does while a child program
//                    writes; a signal ends it
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/terminal.h"
#include "toolkit/field.h"
#include "toolkit/window.h"

namespace {

void drawFrame(int left, int top, int right, int bottom) {
    const std::string across(static_cast<size_t>(right - left - 1), '\xCD');
    putText(left, top, 15, 1, ("\xC9" + across + "\xBB").c_str());
    for (int row = top + 1; row < bottom; ++row) {
        putText(left, row, 15, 1, "\xBA");
        putText(right, row, 15, 1, "\xBA");
    }
    putText(left, bottom, 15, 1, ("\xC8" + across + "\xBC").c_str());
}

void drawScreen() {
    setBrightBackgrounds();
    hideCursor();
    fillScreen(' ', 7, 0);
    drawFrame(1, 1, 30, 6);
    putText(3, 3, 14, 1, "Yellow on blue");
    putText(3, 4, 0, 12, "Black on bright red");
    putTextFormatted(40, 1, 7, 0, "PID %d", static_cast<int>(getpid()));
    putText(80, 25, 14, 4, "Z");  // the bottom-right cell
}

int showKeys() {
    putText(40, 3, 7, 0, "KEYS (q ends)");
    std::string line;
    int row = 5;
    for (;;) {
        const int code = readKey();
        if (code == 'q') return 0;
        // An extended key's two codes stay on one line.
        line += std::to_string(code) + " ";
        if (code == 0) continue;
        putText(40, row, 7, 0, line.c_str());
        line.clear();
        row = row == 24 ? 5 : row + 1;
        putText(40, row, 7, 0, std::string(40, ' ').c_str());  // the next line starts blank
    }
}

// A real segmentation fault: a store into a page that may not be written.
// (A null store would be stopped first by the undefined-behaviour checks.)
void crash() {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) std::abort();
    *static_cast<volatile int*>(page) = 1;
}

int waitForOneKey() {
    putText(40, 3, 7, 0, "Press a key");
    for (;;) {
        while (!keyPressed()) {
        }
        const int code = readKey();
        if (code == 's') crash();
        if (code == 'r') {
            terminalSuspend();
            std::puts("Suspended: Enter goes back");
            std::fflush(stdout);
            char line[80];
            if (!std::fgets(line, sizeof line, stdin)) return 3;
            terminalResume();
        } else if (code == 'f') {
            terminalSuspend();
            std::puts("Fatal text on the normal screen");
            std::exit(1);
        } else if (code == 'g') {
            beep();
        } else if (code == 'b') {
            setBlinking();
            showCursor();
            moveCursor(10, 20);
        } else {
            return 0;
        }
    }
}

// Every cell changes its glyph and both its colours from one frame to the next.
void paintFrame(int n) {
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenCols; ++column) {
            const int colour = (row + column + n) % 16;
            screenCell(column, row) =
                Cell{static_cast<uint8_t>(0xB0 + (row + column + n) % 3), attributeOf(colour, 15 - colour)};
        }
    }
    putTextFormatted(1, 1, 15, 0, "FRAME %d", n);
}

int paintFrames() {
    for (int n = 1;; ++n) {
        paintFrame(n);
        if (readKey() == 'q') return 0;
    }
}

[[noreturn]] void drawBusily() {
    putText(40, 3, 7, 0, "BUSY");
    for (int n = 0;; ++n) {
        putTextFormatted(45, 3, 7, 0, "%d", n);
        waitRetrace();
        sleepToNextFrame();
    }
}

int editField() {
    Twindow window;
    window.define(30, 9, 55, 13, 15, 4, 1, 0);
    window.setTitle("Name");
    window.open();
    Tstring field;
    field.define(35, 11, 14, 1);
    field.setText("preset");
    field.show();
    showCursor();
    field.edit();
    hideCursor();
    window.close();
    putText(1, 20, 7, 0, ("TEXT [" + std::string(field.text()) + "]").c_str());
    readKey();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!terminalStart(&error)) {
        std::fprintf(stderr, "termcheck: %s\n", error.c_str());
        return 2;
    }
    drawScreen();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "keys") return showKeys();
    if (mode == "field") return editField();
    if (mode == "frames") return paintFrames();
    if (mode == "busy") drawBusily();
    return waitForOneKey();
}
