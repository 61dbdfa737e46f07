/*
 * Draws the screens the zip operations share: the cleared screen a child program prints on, boxes
 * that wait for a key, the row-25 hint, a 12-character name field, and the length check of a
 * command line. runZipCommand joins its words into a pkzip line only to measure it against
 * kZipCommandBytes. It then clears the screen, runs pkzip with the words as separate arguments,
 * and keeps the done box open until a key. enterZipName opens the background and a name box, edits
 * the name, and fills in a default when the entry is empty.
 */
#include "archive/archive_screens.h"

#include <cstring>

#include "hosted/launcher.h"
#include "console/console.h"
#include "selector/selector.h"
#include "toolkit/field.h"

namespace {
constexpr int kShortNameChars = 12;
constexpr const char* kDefaultZipName = "NONAME.ZIP";
}  // namespace

void clearScreenForChild(int foreground) {
    fillScreen(' ', foreground, 0);
    moveCursor(1, 1);
}

void waitInBox(Twindow& box, const std::vector<MessageLine>& lines, bool exploding) {
    if (exploding) box.openExploding();
    else box.open();
    printMessageLines(box, lines);
    readKey();
    box.close();
}

void writeHintLine(int blanks, const char* text) {
    std::string line = std::string(static_cast<size_t>(blanks), ' ') + text;
    // Pads with blanks, or cuts, to exactly kScreenCols, so the whole row is overwritten.
    line.resize(kScreenCols, ' ');
    putText(1, 25, 0, 14, line.c_str());
}

bool commandFits(const std::string& command, size_t bufferBytes) {
    // Strictly less, because the terminating zero needs a byte. An 80-byte buffer takes at most 79
    // characters, so an 80-character line gets "80 characters, at most 79".
    if (command.size() < bufferBytes) return true;
    showNotice({"Command line too long:", std::to_string(command.size()) + " characters, at most " +
                                               std::to_string(bufferBytes - 1)});
    return false;
}

bool editShortName(int column, int row, std::string* text) {
    Tstring field;
    field.define(column, row, kShortNameChars, 1);
    field.setColors(14, 0);
    showCursor();
    field.show();
    field.edit();
    hideCursor();
    *text = field.text();
    return !field.escapePressed();
}

bool enterZipName(Twindow& background, const char* title, int bottom, const char* const lines[4], std::string* name) {
    background.define(1, 1, 80, bottom, 14, 1, 0, 0);
    background.setTitle(title);
    background.open();
    Twindow box;
    box.define(5, 8, 75, 14, 0, 4, 1, 0);
    box.open();
    writeHintLine(25, "Enter file name to create");
    for (int row = 1; row <= 4; ++row) box.printCentered(row, 14, 4, lines[row - 1]);
    const bool entered = editShortName(33, 13, name);
    box.close();
    // Only an accepted empty entry becomes the default. After Esc the name stays as typed and
    // false is returned.
    if (entered && name->empty()) *name = kDefaultZipName;
    return entered;
}

void runZipCommand(const std::vector<std::string>& words, int foreground, int left, int right,
                   const std::vector<MessageLine>& doneLines, bool exploding) {
    // This string is built only to check its length. runProgram gets the words themselves.
    std::string command = "pkzip";
    for (const std::string& word : words) command += " " + word;
    if (!commandFits(command, kZipCommandBytes)) return;
    clearScreenForChild(foreground);
    runProgram("pkzip", words);
    Twindow done;
    done.define(left, 2, right, 7, 14, 1, 0, 0);
    waitInBox(done, doneLines, exploding);
}

bool chooseZipFile(const char* title, const char* prompt, char* zip) {
    if (selectPath(kSelectFile, zip, title, prompt) == 0) return true;
    // Keys typed ahead of the Esc would otherwise reach the next screen.
    flushKeyboard();
    return false;
}

std::string zipPathIn(const std::string& folder, const std::string& name) {
    // A folder of at most 3 characters keeps only its drive, so "C:\" and "NAME.ZIP" give
    // "C:\NAME.ZIP". "C:\DL" stays whole and gives "C:\DL\NAME.ZIP".
    const std::string directory = folder.size() <= 3 ? folder.substr(0, 2) : folder;
    return directory + "\\" + name;
}
