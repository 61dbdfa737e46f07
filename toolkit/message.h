// Message windows and yes/no questions, one way for the whole program: lines
// written on given rows of a window (centred, or from a window column), then
// one key, or keys until Y or N. Callers keep their own Twindow (each screen
// has its own geometry and colours); showNotice sizes one to its lines.
#pragma once

#include <string>
#include <vector>

#include "toolkit/window.h"

struct MessageLine {
    int row;             // window row
    std::string text;
    int foreground = 14; // on the window's background
    int column = 0;      // window column, 0 = centred
};

// Writes the lines into the open window.
void printMessageLines(Twindow& window, const std::vector<MessageLine>& lines);

// A message line that does not fit inside its window's frame is told to the
// reporter (tests install one, so every message a scenario shows is checked
// against its window); nullptr removes it. Returns the one it replaces.
using MessageOverrunReporter = void (*)(const std::string& text, int insideWidth);
MessageOverrunReporter setMessageOverrunReporter(MessageOverrunReporter reporter);

// Writes the lines into the open window and puts the screen on the terminal
// at once: the caller blocks next (a child program, the printer, a long
// walk over files) and nothing is drawn while it does.
void showWaitMessage(Twindow& window, const std::vector<MessageLine>& lines);

// Opens the window, writes the lines, waits for one key and closes the
// window. Returns the key (the first byte of an extended key; its second
// stays queued, as the callers read it).
int showMessage(Twindow& window, const std::vector<MessageLine>& lines);

// Reads keys until Y or N in either case (others are ignored): true for Y.
bool readYesNo();

// Opens the window, writes the lines, reads Y or N, closes it: true for Y.
bool askYesNo(Twindow& window, const std::vector<MessageLine>& lines);

// A small yellow-on-red window with a shadow, as wide as its longest line,
// the lines centred and "Press any key" last; empties the keyboard first, so
// a key typed ahead does not dismiss it unseen. Lines over 72 characters are
// cut with "...".
void showNotice(std::vector<std::string> lines);

// What a menu item shows until its operation exists: "WHAT" and "is not
// available yet" in a notice. Returns 0: the screen is as it was.
int showNotAvailableYet(const char* what);
