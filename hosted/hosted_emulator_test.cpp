#include "hosted/hosted_emulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"

namespace {

// Everything the emulator leaves on the grid: cells, rich cells, cursor.
struct Screenful {
    std::vector<Cell> cells;
    std::vector<RichCell> rich;
    int column = 0, row = 0;
    bool cursorShown = false;
};

Screenful screenful() {
    Screenful s;
    for (int row = 1; row <= kScreenRows; ++row)
        for (int col = 1; col <= kScreenCols; ++col) s.cells.push_back(screenCell(col, row));
    s.rich.assign(richCells(), richCells() + kScreenCells);
    s.column = cursorColumn();
    s.row = cursorRow();
    s.cursorShown = cursorShown();
    return s;
}

// The first difference between two screens, or "" when there is none.
std::string differenceBetween(const Screenful& a, const Screenful& b) {
    for (int i = 0; i < kScreenCells; ++i) {
        const std::string where = " at column " + std::to_string(i % kScreenCols + 1) + ", row " +
                                  std::to_string(i / kScreenCols + 1);
        if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attr != b.cells[i].attr) return "cell" + where;
        if (a.rich[i] != b.rich[i]) return "rich cell" + where;
    }
    if (a.column != b.column || a.row != b.row || a.cursorShown != b.cursorShown) return "cursor";
    return "";
}

// The screen a stream leaves, read in the pieces given.
Screenful screenAfter(const std::vector<std::string>& reads) {
    fillScreen(' ', 7, 1);
    moveCursor(1, 1);
    HostedEmulator emulator;
    emulator.loadGrid();
    for (const std::string& read : reads) emulator.feed(read.data(), read.size());
    emulator.render();
    return screenful();
}

// A pasted text comes back from the child in reads cut anywhere.
TEST(HostedEmulator, ACharacterCutBetweenReadsIsDrawnWhole) {
    HeadlessConsole console;
    const std::string text = "paste: h\xc3\xa9llo w\xc3\xb6rld \xe2\x82\xacuro \xe6\x97\xa5\xe6\x9c\xac "
                             "\xc5\x81\xc3\xb3" "d\xc5\xba \xf0\x9f\x98\x80!";
    const Screenful whole = screenAfter({text});
    ASSERT_EQ(whole.rich[24].text[0], U'\u65e5');  // the reads below are measured against the right screen
    for (size_t cut = 1; cut < text.size(); ++cut)
        EXPECT_EQ(differenceBetween(screenAfter({text.substr(0, cut), text.substr(cut)}), whole), "")
            << "cut after " << cut;
    std::vector<std::string> bytes;
    for (char c : text) bytes.emplace_back(1, c);
    EXPECT_EQ(differenceBetween(screenAfter(bytes), whole), "") << "byte by byte";
}

}  // namespace
