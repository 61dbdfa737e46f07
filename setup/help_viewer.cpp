// File > Help: five topics on the right, the chosen topic's help file shown
// 20 lines a page.
#include <cstdio>
#include <string>

#include "base/home.h"
#include "console/console.h"
#include "setup/setup.h"
#include "toolkit/text_lines.h"
#include "toolkit/window.h"

namespace {

constexpr int kTopicCount = 5;
constexpr size_t kLineChars = 77;  // the rest of a longer line comes on the next row
constexpr int kFirstTextRow = 3;
constexpr int kLastTextRow = 22;  // 20 lines a page
// The raw bytes the selection moves on: an arrow's scan code, or H and P typed.
constexpr int kUpByte = 72;
constexpr int kDownByte = 80;

struct HelpTopic {
    const char* name;
    const char* file;
    const char* titleFormat;
};
constexpr HelpTopic kTopics[kTopicCount] = {
    {"Intro", "fold1.hlp", "FOLDRIX help - INTRODUCTION                 page %d"},
    {"File menu", "fold2.hlp", "FOLDRIX help - FILE MENU                    page %d"},
    {"Zip menu", "fold3.hlp", "FOLDRIX help - ZIP MEUN                     page %d"},
    {"Unzip menu", "fold4.hlp", "FOLDRIX help - UNZIP MENU                   page %d"},
    {"Move menu", "fold5.hlp", "FOLDRIX help - MOVE MENU                    page %d"},
};

constexpr const char* kInstructions[] = {
    "    Use UP/DOWN arrow keys to select the topic",
    "             and press the ENTER key.",
    "After selecting the topic, press any key to advance",
    "    from one page to the next or press the ESC",
    "              to exit FOLDRIX help.",
};

void drawTopicNames(Twindow& topics, int selected) {
    for (int i = 0; i < kTopicCount; ++i)
        topics.printAt(2, 3 + i, 14, i == selected ? 0 : 3, kTopics[i].name);
}

void openTopicWindow(Twindow& topics) {
    topics.define(66, 1, 80, 25, 14, 3, 0, 0);
    topics.open();
    topics.drawDivider(0, 0, 2);
    topics.printCentered(1, 14, 3, "Topics");
    int row = 9;
    for (const char* line : kInstructions) putText(10, row++, 14, 0, line);
    drawTopicNames(topics, 0);
}

int chooseTopic(Twindow& topics) {
    int selected = 0;
    for (;;) {
        const int byte = readKey();
        if (byte == key::Enter) return selected;
        if (byte == kUpByte && selected > 0) --selected;
        else if (byte == kDownByte && selected < kTopicCount - 1) ++selected;
        else continue;
        drawTopicNames(topics, selected);
    }
}

// A help file that cannot be read is named on its page, with where it was
// looked for, never shown as a blank page.
void showMissingFile(Twindow& text, const char* file) {
    int row = kFirstTextRow;
    for (const std::string& line : shippedFileProblem(file))
        if (row <= kLastTextRow) text.printAt(2, row++, 14, 1, line.substr(0, kLineChars).c_str());
}

// Fills one page; false when the file has nothing more.
bool fillHelpPage(Twindow& text, TextLines& lines) {
    if (!lines.isOpen()) return false;
    for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
        text.printAt(2, row, 14, 1, lines.next().c_str());
        if (lines.atEnd()) return false;
    }
    return true;
}

void showHelpFile(const HelpTopic& topic) {
    Twindow text;
    text.define(1, 1, 79, 25, 14, 1, 0, 0);
    text.open();
    text.drawDivider(0, 0, 2);
    TextLines lines = TextLines::fromHost(shippedFilePath(topic.file), kLineChars);
    if (!lines.isOpen()) showMissingFile(text, topic.file);
    for (int page = 1;; ++page) {
        char title[80];
        std::snprintf(title, sizeof title, topic.titleFormat, page);
        text.printAt(2, 1, 14, 1, title);
        bool more = fillHelpPage(text, lines);
        if (readKeyPress() == key::Esc) more = false;
        if (!more) break;
        text.clearInside();
        text.drawDivider(0, 0, 2);
    }
    text.close();
}

}  // namespace

int runHelp() {
    fillScreen(' ', 15, 0);
    HomeDirVisit home;
    Twindow topics;
    openTopicWindow(topics);
    const int chosen = chooseTopic(topics);
    topics.close();
    showHelpFile(kTopics[chosen]);
    return 1;
}
