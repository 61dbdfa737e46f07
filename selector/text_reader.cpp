#include <cstdio>
#include <string>

#include "console/console.h"
#include "dos/dos.h"
#include "dos/dos_place.h"
#include "selector/selector.h"
#include "selector/selector_screen.h"
#include "toolkit/text_lines.h"
#include "toolkit/window.h"

namespace {

constexpr size_t kLineChars = 78;  // the rest of a longer line comes on the next row
constexpr int kFirstTextRow = 3;
constexpr int kLastTextRow = 23;  // 21 lines a page
constexpr int kTitlePathColumn = 10;
constexpr int kTitlePathLast = 66;  // a blank before "Page" at 68
constexpr int kPageNumberColumn = 75;

// A long path or page number is cut inside the window rather than run over its frame.
void drawReaderPage(Twindow& window, const char* path, int page) {
    window.drawDivider(0, 0, 2);
    window.printAt(2, 1, 14, 1, "Reading");
    printClipped(window, kTitlePathColumn, 1, 14, 1, path, kTitlePathLast);
    window.printAt(68, 1, 14, 1, "Page");
    char number[12];
    std::snprintf(number, sizeof number, "%d", page);
    printClipped(window, kPageNumberColumn, 1, 14, 1, number, lastInsideColumn(window));
}

// Fills one page; false when the file has nothing more.
bool fillReaderPage(Twindow& window, TextLines& lines) {
    for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
        printClipped(window, 1, row, 14, 1, lines.next(), lastInsideColumn(window));
        if (lines.atEnd()) return false;
    }
    return true;
}

// The file that cannot be read is named; with no name (an empty drive), its path.
void showCannotOpen(const std::string& name, const char* path) {
    const std::string first = " Cannot open " + (name.empty() ? std::string(path) : name);
    const char* const lines[4] = {first.c_str(), " The file is gone, or it", " is not a plain file that",
                                  " can be read."};
    showMessageBox(lines);
}

// Goes to the file's drive and directory and pages through the file.
void showTextFile(const char* path) {
    const DosPathParts chosen = dosSplitPath(path);
    const std::string& name = chosen.name;
    dosMakeCurrent(chosen.folder.c_str());
    TextLines lines(name.c_str(), kLineChars);
    if (!lines.isOpen()) {
        showCannotOpen(name, path);
        return;
    }
    Twindow reader;
    reader.define(1, 1, 80, 25, 14, 1, 0, 0);
    reader.open();
    for (int page = 1;; ++page) {
        drawReaderPage(reader, path, page);
        bool more = fillReaderPage(reader, lines);
        if (readKeyPress() == key::Esc) more = false;
        reader.clearInside();
        if (!more) break;
    }
    lines.close();
    reader.close();
}

}  // namespace

int readTextFile() {
    char path[kPathBufferBytes];
    if (selectPath(kSelectFile, path, "Read Text File", "Select a Drive and text file to read") == 0) {
        {
            DosPlaceGuard place;
            showTextFile(path);
        }
        flushKeyboard();
    }
    return 0;
}

int browseFiles() {
    char path[kPathBufferBytes];
    selectPath(kSelectFile, path, "Browsing files", "Select drive and directory to browse");
    return 1;
}
