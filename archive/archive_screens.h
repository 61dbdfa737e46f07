// Screen pieces the zip and unzip operations share: the cleared screen a
// child program prints on, the boxes that wait for a key when it is done,
// the hint line on row 25, the name and wildcard fields, and the check that
// a command line fits the buffer it is built in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "toolkit/message.h"

// Buffers the command lines are built in (the terminating zero included).
constexpr size_t kZipCommandBytes = 80;
constexpr size_t kViewCommandBytes = 160;
constexpr size_t kTestCommandBytes = 80;

// Blanks in `foreground` on black over the whole screen; the child's output
// starts at the top left, as after CLS.
void clearScreenForChild(int foreground);

// Opens the box (exploding when asked), writes the lines, waits for one key
// and closes the box.
void waitInBox(Twindow& box, const std::vector<MessageLine>& lines, bool exploding);

// Row 25, 80 characters black on yellow: `blanks` blanks, the text, blanks.
void writeHintLine(int blanks, const char* text);

// True when the command fits a buffer of bufferBytes with its zero; else a
// notice says it is too long and nothing may run.
bool commandFits(const std::string& command, size_t bufferBytes);

// Edits a 12-character upper-case field at (column, row) in yellow on black,
// with the cursor shown meanwhile. False on Esc; else *text is what was typed.
bool editShortName(int column, int row, std::string* text);

// Name entry of Zip All Files and Zip Single: opens `background` over the
// whole width, rows 1 to `bottom`, titled `title` (the caller closes it),
// then the name box over it with the four lines, and the name field. False
// on Esc; an empty entry gives "NONAME.ZIP".
bool enterZipName(Twindow& background, const char* title, int bottom, const char* const lines[4], std::string* name);

// The ending of the Zip operations: a pkzip line that fits its buffer runs
// on a screen cleared to `foreground`, then the done box (rows 2 to 7, from
// column `left` to `right`, yellow on blue) shows its lines until a key.
// Nothing runs when the line is too long. Each word goes to pkzip as one
// argument: a typed name is never read as redirection or split at a blank.
void runZipCommand(const std::vector<std::string>& words, int foreground, int left, int right,
                   const std::vector<MessageLine>& doneLines, bool exploding);

// The file selector for the zip file of View and Test: false on Esc, and the
// keys typed ahead are then dropped too. `zip` holds kPathBufferBytes.
bool chooseZipFile(const char* title, const char* prompt, char* zip);

// The zip file's path in a folder the selector chose: a root ("C:\") loses
// its backslash first, so one backslash stands after the colon.
std::string zipPathIn(const std::string& folder, const std::string& name);
