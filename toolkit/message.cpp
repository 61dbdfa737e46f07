/*
 * Writes message lines into a caller's window, each either centred or starting at a window column,
 * in the line's colour on the window's background. When a reporter is installed, each line is
 * first measured against the frame and any overrun is passed to it. showMessage and askYesNo open
 * the window, print, wait for input and close it again; showWaitMessage only prints and pushes the
 * screen out at once. showNotice builds its own box sized to its lines.
 */
#include "toolkit/message.h"

#include <algorithm>
#include <cctype>

#include "console/console.h"

namespace {

// Null means no fit check is made.
MessageOverrunReporter g_overrunReporter = nullptr;

// The columns a line takes, against the columns between the frame's sides.
void checkFits(const Twindow& window, const MessageLine& line) {
    const int inside = window.right() - window.left() - 1;
    const int length = static_cast<int>(line.text.size());
    // Centred text starts half its length before the window's middle column: window 20 to 60 and a
    // 12-character line give 20 + 20 − 6 = 34.
    const int first = line.column > 0 ? window.left() + line.column
                                      : window.left() + (window.right() - window.left()) / 2 - length / 2;
    // A line fits only if its first column is right of the left side and its last is left of the
    // right side.
    if (first <= window.left() || first + length - 1 >= window.right()) g_overrunReporter(line.text, inside);
}

}  // namespace

MessageOverrunReporter setMessageOverrunReporter(MessageOverrunReporter reporter) {
    const MessageOverrunReporter previous = g_overrunReporter;
    g_overrunReporter = reporter;
    return previous;
}

void printMessageLines(Twindow& window, const std::vector<MessageLine>& lines) {
    for (const MessageLine& line : lines) {
        if (g_overrunReporter) checkFits(window, line);
        if (line.column > 0) window.printAt(line.column, line.row, line.foreground, window.background(), line.text.c_str());
        else window.printCentered(line.row, line.foreground, window.background(), line.text.c_str());
    }
}

void showWaitMessage(Twindow& window, const std::vector<MessageLine>& lines) {
    printMessageLines(window, lines);
    presentScreen();
}

int showMessage(Twindow& window, const std::vector<MessageLine>& lines) {
    window.open();
    printMessageLines(window, lines);
    // Exactly one key is read; any following key stays queued.
    const int key = readKey();
    window.close();
    return key;
}

bool readYesNo() {
    for (;;) {
        // toupper lets y and n count in either case.
        const int key = std::toupper(readKey());
        if (key == 'Y' || key == 'N') return key == 'Y';
    }
}

bool askYesNo(Twindow& window, const std::vector<MessageLine>& lines) {
    window.open();
    printMessageLines(window, lines);
    const bool yes = readYesNo();
    window.close();
    return yes;
}

void showNotice(std::vector<std::string> lines) {
    constexpr size_t kMaxLine = 72;
    constexpr int kTop = 9;
    lines.push_back("Press any key");
    size_t width = 0;
    for (std::string& line : lines) {
        // Cut to 69 characters plus "...", so the line is exactly 72.
        if (line.size() > kMaxLine) line = line.substr(0, kMaxLine - 3) + "...";
        width = std::max(width, line.size());
    }
    // The box is width + 6 columns wide, from left to left + width + 5; with a 72-character line
    // the test finds the left side at column 2.
    const int left = static_cast<int>((kScreenCols - (width + 6)) / 2) + 1;
    Twindow box;
    // The bottom side is one row past the last line, so the lines fill window rows 1 to
    // lines.size().
    box.define(left, kTop, left + static_cast<int>(width) + 5, kTop + static_cast<int>(lines.size()) + 1, 14, 4, 1, 0);
    std::vector<MessageLine> rows;
    // Each entry keeps the default colour 14 and column 0, so every line is centred.
    for (size_t i = 0; i < lines.size(); ++i) rows.push_back({static_cast<int>(i) + 1, lines[i]});
    flushKeyboard();
    showMessage(box, rows);
}

int showNotAvailableYet(const char* what) {
    showNotice({what, "is not available yet"});
    return 0;
}
