/*
 * Checks Twindow on a headless console: the save size, frame, title and shadow cells, exact
 * restoration on close, behaviour when the save allocator fails, text placement, clearing,
 * dividers and the pacing of draws. Screens are filled with a position-dependent pattern or a fill
 * character first, and cells are compared against snapshots of the whole grid. The exploding
 * window is traced step by step through a console that records the grid at each present.
 */
#include "toolkit/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "console/headless.h"
#include "tests/support/test_support.h"
#include "toolkit/button.h"
#include "toolkit/field.h"

namespace {

// Copies the whole grid, so later drawing cannot change the snapshot.
std::vector<Cell> snapshot() { return std::vector<Cell>(screenGrid(), screenGrid() + kScreenCells); }

// Every cell different from its neighbours, so a misplaced restore shows.
void fillWithPattern() {
    for (int row = 1; row <= kScreenRows; ++row)
        for (int column = 1; column <= kScreenCols; ++column)
            screenCell(column, row) =
                Cell{static_cast<uint8_t>('A' + (column + row) % 26), static_cast<uint8_t>(column * 3 + row)};
}

// First cell that differs, as "(column,row)", or "" when the grids match.
std::string firstDifference(const std::vector<Cell>& before) {
    // The index maps back to 1-based column i % 80 + 1 and row i / 80 + 1, which assumes an
    // 80-column grid.
    for (int i = 0; i < kScreenCells; ++i) {
        const Cell now = screenGrid()[i];
        if (now.ch != before[i].ch || now.attr != before[i].attr)
            return "(" + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ")";
    }
    return "";
}

}  // namespace

TEST(WindowGeometry, SaveSizeCoversShadow) {
    struct Case {
        int shadow;
        unsigned saveSize;
    };
    // Window 30,10 to 50,20 is 21 by 11 cells at two bytes each, 462; a shadow adds two columns on
    // the left and one row below, 23 by 12, so 552.
    for (const Case c : {Case{0, 462}, Case{1, 552}}) {
        Twindow w;
        w.define(30, 10, 50, 20, 15, 1, c.shadow, 0);
        EXPECT_EQ(w.saveSize(), c.saveSize) << "shadow " << c.shadow;
    }
}

TEST(WindowFrame, SingleAndDoubleFramesWithTitle) {
    struct Case {
        int style;
        std::string corners;  // top-left, top-right, bottom-left, bottom-right
        uint8_t horizontal, vertical, titleLeft, titleRight;
    };
    // The title ERROR on a frame whose left side is column 10 puts titleLeft at 14, the text at 15
    // to 19 and titleRight at 20.
    const Case cases[] = {
        {0, "\xDA\xBF\xC0\xD9", 196, 179, 180, 195},
        {1, "\xC9\xBB\xC8\xBC", 205, 186, 181, 198},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        fillScreen('.', 7, 0);
        Twindow w;
        w.define(10, 5, 40, 12, 14, 4, 0, 0);
        w.setFrameStyle(c.style);
        w.setTitle("ERROR");
        w.open();
        SCOPED_TRACE("style " + std::to_string(c.style) + "\n" + screenDump());
        const std::string corners{static_cast<char>(charAt(10, 5)), static_cast<char>(charAt(40, 5)),
                                  static_cast<char>(charAt(10, 12)), static_cast<char>(charAt(40, 12))};
        EXPECT_EQ(corners, c.corners);
        for (int column : {11, 12, 13, 21, 39}) EXPECT_EQ(charAt(column, 5), c.horizontal) << column;
        EXPECT_EQ(charAt(14, 5), c.titleLeft);
        EXPECT_EQ(screenText(15, 5, 5), "ERROR");
        EXPECT_EQ(charAt(20, 5), c.titleRight);
        for (int row = 6; row <= 11; ++row) {
            EXPECT_EQ(charAt(10, row), c.vertical) << row;
            EXPECT_EQ(charAt(40, row), c.vertical) << row;
        }
        EXPECT_EQ(screenText(11, 12, 29), std::string(29, static_cast<char>(c.horizontal)));
        for (int column = 10; column <= 40; ++column) {
            EXPECT_EQ(attrAt(column, 5), attrOf(14, 4)) << column;
            EXPECT_EQ(attrAt(column, 12), attrOf(14, 4)) << column;
        }
        // The inside row just below the top line is cleared to blanks across its 29 cells, 11
        // through 39.
        EXPECT_EQ(screenText(11, 6, 29), std::string(29, ' '));
        EXPECT_EQ(charAt(9, 6), '.');  // no shadow asked for
        EXPECT_EQ(charAt(10, 13), '.');
        EXPECT_TRUE(w.isOpen());
    }
}

TEST(WindowFrame, ShadowDarkensCellsLeftAndBelowKeepingCharacters) {
    HeadlessConsole console;
    fillWithPattern();
    const std::vector<Cell> before = snapshot();
    Twindow w;
    w.define(30, 10, 50, 20, 15, 1, 1, 0);
    w.open();
    auto beforeAt = [&](int column, int row) { return before[(row - 1) * 80 + column - 1]; };
    // Side shadow: columns 28 and 29, two left of the frame at 30, from row 11 down to the bottom
    // row 20; the characters stay as they were.
    for (int row = 11; row <= 20; ++row) {
        for (int column : {28, 29}) {
            EXPECT_EQ(attrAt(column, row), 0) << column << "," << row;
            EXPECT_EQ(charAt(column, row), beforeAt(column, row).ch) << column << "," << row;
        }
    }
    // Bottom shadow: row 21 from 28 to 48, that is x1 - 2 to x2 - 2.
    for (int column = 28; column <= 48; ++column) {
        EXPECT_EQ(attrAt(column, 21), 0) << column;
        EXPECT_EQ(charAt(column, 21), beforeAt(column, 21).ch) << column;
    }
    // Just outside the shadow nothing changed.
    for (auto [column, row] : {std::pair{27, 15}, std::pair{28, 10}, std::pair{29, 10}, std::pair{49, 21},
                               std::pair{28, 22}}) {
        // The cells checked lie left of the side shadow, on the top row where the side shadow has
        // not yet begun, one past the bottom shadow's right end, and on the row below it.
        EXPECT_EQ(attrAt(column, row), beforeAt(column, row).attr) << column << "," << row;
    }
}

TEST(WindowClose, RestoresEveryCoveredCellIncludingShadow) {
    // Runs once without and once with a shadow, each on a fresh console.
    for (int shadow : {0, 1}) {
        HeadlessConsole console;
        fillWithPattern();
        const std::vector<Cell> before = snapshot();
        Twindow w;
        w.define(30, 10, 50, 20, 15, 1, shadow, 0);
        w.setTitle("Copy");
        w.open();
        w.printAt(1, 1, 14, 1, "inside");
        w.drawDivider(0, 1, 3);
        // Makes sure the window changed something, so the check after close cannot pass without a
        // restore.
        ASSERT_NE(firstDifference(before), "");
        w.close();
        EXPECT_EQ(firstDifference(before), "") << "shadow " << shadow << "\n" << screenDump();
        EXPECT_FALSE(w.isOpen());

        // Open again after a close: the buffer serves again.
        w.openExploding();
        // Reopening reuses the buffer kept from the first open, since it still fits, and must
        // restore just as exactly.
        w.close();
        EXPECT_EQ(firstDifference(before), "") << "reopened, shadow " << shadow;
    }
}

TEST(WindowClose, SecondOpenSavesWhatTheFirstDrew) {
    HeadlessConsole console;
    fillWithPattern();
    Twindow w;
    w.define(10, 5, 30, 10, 15, 1, 1, 0);
    w.open();
    w.printAt(2, 2, 14, 1, "first");
    const std::vector<Cell> afterFirst = snapshot();
    // The second open saves the screen with the first window and its text already on it, so
    // closing returns to that state, not to the original pattern.
    w.open();
    w.close();
    EXPECT_EQ(firstDifference(afterFirst), "");
}

TEST(WindowClose, NeverOpenedWindowLeavesScreenAlone) {
    HeadlessConsole console;
    fillWithPattern();
    const std::vector<Cell> before = snapshot();
    Twindow w;
    w.close();  // not even defined
    w.define(10, 5, 30, 10, 15, 1, 1, 0);
    // Defining alone saves nothing, so this close writes no cell and waits for no retrace.
    w.close();
    EXPECT_EQ(firstDifference(before), "");
    EXPECT_EQ(console.presents(), 0u);  // not even a retrace wait
    EXPECT_FALSE(w.isOpen());
}

TEST(WindowClose, RedefinedWindowPutsBackOnlyWhatItSaved) {
    HeadlessConsole console;
    fillWithPattern();
    const std::vector<Cell> before = snapshot();
    Twindow w;
    w.define(10, 5, 20, 8, 15, 1, 0, 0);
    w.open();
    w.close();
    w.define(2, 2, 70, 20, 15, 1, 1, 0);  // larger than the buffer it holds
    // Close puts back the small rectangle saved by the first open, whose cells already match the
    // pattern, and not the larger area now defined.
    w.close();
    EXPECT_EQ(firstDifference(before), "");
}

namespace {
void* failingAllocator(std::size_t) { return nullptr; }

struct FailingAllocations {
    // Installs the failing allocator for the object's lifetime and puts the previous one back on
    // destruction, so later code allocates normally.
    SaveBufferAllocator previous = setSaveBufferAllocator(&failingAllocator);
    ~FailingAllocations() { setSaveBufferAllocator(previous); }
};
}  // namespace

TEST(WindowClose, WithoutMemoryTheWindowStillShowsAndCloseKeepsTheScreen) {
    HeadlessConsole console;
    fillWithPattern();
    Twindow w;
    w.define(10, 5, 30, 10, 15, 1, 1, 0);
    {
        FailingAllocations noMemory;
        // The open still draws the frame; only the saving is skipped.
        w.open();
    }
    EXPECT_TRUE(w.isOpen());
    EXPECT_EQ(charAt(10, 5), 218);
    const std::vector<Cell> shown = snapshot();
    w.close();
    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(firstDifference(shown), "");  // nothing stale written back
}

TEST(WindowClose, FailedReopenDoesNotPutBackStaleCells) {
    HeadlessConsole console;
    fillWithPattern();
    Twindow w;
    w.define(10, 5, 30, 10, 15, 1, 0, 0);
    w.open();
    w.close();
    w.define(5, 3, 60, 20, 15, 1, 0, 0);  // needs a larger buffer
    {
        FailingAllocations noMemory;
        // The old 21 by 6 buffer is too small for 56 by 18 cells; it is released, which drops the
        // saved cells, and the new allocation fails.
        w.open();
    }
    const std::vector<Cell> shown = snapshot();
    w.close();
    EXPECT_EQ(firstDifference(shown), "");
}

TEST(WindowText, RelativeAndCentredPositions) {
    struct Case {
        int x1, x2, expectedColumn;
    };
    // The centre column is x1 + (x2 - x1) / 2 - 13 / 2: 30 + 10 - 6 = 34 and 20 + 12 - 6 = 26.
    for (const Case c : {Case{30, 50, 34}, Case{20, 45, 26}}) {
        HeadlessConsole console;
        fillScreen(' ', 7, 0);
        Twindow w;
        w.define(c.x1, 8, c.x2, 14, 15, 4, 0, 0);
        w.open();
        w.printCentered(2, 14, 4, "Press any key");
        EXPECT_EQ(charAt(c.expectedColumn - 1, 10), ' ') << c.x1;
        EXPECT_EQ(screenText(c.expectedColumn, 10, 13), "Press any key") << c.x1;
        EXPECT_EQ(attrAt(c.expectedColumn, 10), attrOf(14, 4));
    }
    HeadlessConsole console;
    Twindow w;
    w.define(10, 5, 40, 12, 15, 1, 0, 0);
    // printAt draws even on a window never opened, at the frame corner plus the offset: column 10
    // + 1, row 5 + 1.
    w.printAt(1, 1, 14, 1, "first inside cell");
    EXPECT_EQ(screenText(11, 6, 17), "first inside cell");
}

TEST(WindowClear, InsideTakesWindowBackgroundIntoCurrentAttribute) {
    struct Case {
        uint8_t before;
        int background;
        uint8_t after;  // foreground and bit 7 kept, background modulo 8
    };
    // 0x9E with background 12 keeps 0x8E and adds 4 << 4, giving 0xCE; 0x1E gives 0x4E; 0x07 with
    // background 3 gives 0x37.
    for (const Case c : {Case{0x9E, 12, 0xCE}, Case{0x1E, 12, 0x4E}, Case{0x07, 3, 0x37}}) {
        HeadlessConsole console;
        fillScreen('x', 7, 0);
        setTextAttribute(c.before);
        // Moved away first, so the later check that clearInside leaves the cursor at 1,1 means
        // something.
        moveCursor(40, 12);
        Twindow w;
        w.define(10, 5, 20, 9, 15, c.background, 0, 0);
        w.clearInside();
        SCOPED_TRACE(static_cast<int>(c.before));
        EXPECT_EQ(textAttribute(), c.after);
        for (int row = 6; row <= 8; ++row) {
            EXPECT_EQ(screenText(11, row, 9), std::string(9, ' '));
            EXPECT_EQ(attrAt(11, row), c.after);
            EXPECT_EQ(attrAt(19, row), c.after);
        }
        EXPECT_EQ(charAt(10, 6), 'x');  // frame cells untouched
        EXPECT_EQ(charAt(20, 6), 'x');
        EXPECT_EQ(charAt(11, 5), 'x');
        EXPECT_EQ(cursorColumn(), 1);
        EXPECT_EQ(cursorRow(), 1);
    }
}

namespace {
// Keeps the grid as it stood at each retrace wait.
class RecordingConsole : public HeadlessConsole {
public:
    // Calls the base first, then keeps a copy of the grid as it was presented.
    void present() override {
        HeadlessConsole::present();
        frames.push_back(snapshot());
    }
    std::vector<std::vector<Cell>> frames;
};

// Returns the first column on that row holding character 218, or 0 when there is none; the grid is
// taken as 80 columns wide.
int topLeftCornerColumn(const std::vector<Cell>& grid, int row) {
    for (int column = 1; column <= 80; ++column)
        if (grid[(row - 1) * 80 + column - 1].ch == 218) return column;
    return 0;
}
}  // namespace

TEST(WindowExploding, GrowsSidewaysOneColumnPerRetrace) {
    struct Case {
        int x1, x2, steps;
    };
    // Steps are max((x2 - x1) / 2 - 2, 0) + 1: a width of 40 gives 19, widths of 3 and 2 give 1,
    // and 6 gives 2.
    for (const Case c : {Case{20, 60, 19}, Case{20, 23, 1}, Case{20, 22, 1}, Case{20, 26, 2}}) {
        RecordingConsole console;
        fillScreen('.', 7, 0);
        Twindow w;
        w.define(c.x1, 5, c.x2, 10, 15, 1, 1, 0);
        const uint64_t start = console.nowMs();
        w.openExploding();
        // Each wait shows the step before it; the last step is on screen now.
        console.frames.push_back(snapshot());
        std::vector<int> seen;
        for (const auto& grid : console.frames) seen.push_back(topLeftCornerColumn(grid, 5));
        std::vector<int> expected{0};  // nothing drawn before the first wait
        // Corners move one column outward per step, from x1 + steps - 1 down to x1.
        for (int n = c.steps - 1; n >= 0; --n) expected.push_back(c.x1 + n);
        EXPECT_EQ(seen, expected) << c.x1 << ".." << c.x2;
        // Paced by the display: one 1/60 s frame per step.
        EXPECT_GE(console.nowMs() - start, static_cast<uint64_t>(c.steps) * 16);
        EXPECT_LE(console.nowMs() - start, static_cast<uint64_t>(c.steps) * 17 + 1);
        EXPECT_TRUE(w.isOpen());
    }
}

TEST(WindowExploding, EachStepHasFrameTitleAndShadowOfItsOwnWidth) {
    RecordingConsole console;
    fillScreen('.', 7, 0);
    const std::vector<Cell> before = snapshot();
    Twindow w;
    w.define(20, 5, 60, 10, 15, 1, 1, 0);
    w.setTitle("Go");
    w.openExploding();
    // Nineteen recorded waits for 20..60, the first taken before anything is drawn.
    ASSERT_EQ(console.frames.size(), 19u);
    // The first step, seen at the second wait: sides at 38 and 42.
    const std::vector<Cell>& step = console.frames[1];
    auto at = [&](int column, int row) { return step[(row - 1) * 80 + column - 1]; };
    EXPECT_EQ(at(37, 5).ch, '.');
    EXPECT_EQ(at(38, 5).ch, 218);
    EXPECT_EQ(at(42, 5).ch, 191);  // drawn after the title, over its first cell
    EXPECT_EQ(at(38, 7).ch, 179);
    EXPECT_EQ(at(42, 7).ch, 179);
    EXPECT_EQ(at(39, 7).ch, ' ');
    EXPECT_EQ(at(41, 7).ch, ' ');
    EXPECT_EQ(at(43, 7).ch, '.');
    EXPECT_EQ(at(38, 10).ch, 192);
    EXPECT_EQ(at(42, 10).ch, 217);
    EXPECT_EQ(at(36, 7).attr, 0);  // shadow two columns left of the narrow side
    EXPECT_EQ(at(37, 10).attr, 0);
    // Column 35 is three left of the side, and this step's bottom shadow ends at 40, its x2 - 2,
    // so 35,7 and 41,11 keep the fill attribute.
    EXPECT_EQ(at(35, 7).attr, attrOf(7, 0));
    EXPECT_EQ(at(36, 11).attr, 0);
    EXPECT_EQ(at(40, 11).attr, 0);
    EXPECT_EQ(at(41, 11).attr, attrOf(7, 0));
    // The finished window.
    EXPECT_EQ(charAt(20, 5), 218);
    // The finished title: titleLeft at x1 + 4 = 24, the text at 25 and 26, titleRight at 27.
    EXPECT_EQ(screenText(24, 5, 4), "\xB4Go\xC3");
    EXPECT_EQ(charAt(60, 5), 191);
    EXPECT_EQ(screenText(21, 7, 39), std::string(39, ' '));
    w.close();
    EXPECT_EQ(firstDifference(before), "");
}

TEST(WindowDivider, JunctionsFollowLineAndFrameStyles) {
    struct Case {
        int orientation, doubleLine, frameStyle;
        uint8_t start, line, end;
    };
    // One case for each combination of orientation, line style and frame style, with the junction
    // codes of the divider table.
    const Case cases[] = {
        {0, 0, 0, 195, 196, 180}, {0, 0, 1, 199, 196, 182}, {0, 1, 0, 198, 205, 181},
        {0, 1, 1, 204, 205, 185}, {1, 0, 0, 194, 179, 193}, {1, 0, 1, 209, 179, 207},
        {1, 1, 0, 210, 186, 208}, {1, 1, 1, 203, 186, 202},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        fillScreen('.', 7, 0);
        Twindow w;
        w.define(10, 5, 40, 15, 14, 1, 0, 0);
        w.setFrameStyle(c.frameStyle);
        w.open();
        // Offset 4 puts a horizontal divider on row 5 + 4 = 9 and a vertical one on column 10 + 4
        // = 14.
        w.drawDivider(c.orientation, c.doubleLine, 4);
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " double " << c.doubleLine
                                        << " frame " << c.frameStyle);
        if (c.orientation == 0) {
            EXPECT_EQ(charAt(10, 9), c.start);
            EXPECT_EQ(screenText(11, 9, 29), std::string(29, static_cast<char>(c.line)));
            EXPECT_EQ(charAt(40, 9), c.end);
            // The inside cell next to the divider stays blank, so the divider draws only on its
            // own row or column.
            EXPECT_EQ(charAt(11, 8), ' ');
        } else {
            EXPECT_EQ(charAt(14, 5), c.start);
            for (int row = 6; row <= 14; ++row) EXPECT_EQ(charAt(14, row), c.line) << row;
            EXPECT_EQ(charAt(14, 15), c.end);
            EXPECT_EQ(charAt(15, 6), ' ');
        }
        EXPECT_EQ(attrAt(c.orientation == 0 ? 25 : 14, c.orientation == 0 ? 9 : 10), attrOf(14, 1));
    }
}

TEST(WindowDivider, RedrawnFrameCoversTheDividerEnds) {
    HeadlessConsole console;
    fillScreen('.', 7, 0);
    Twindow w;
    w.define(10, 5, 40, 15, 14, 1, 0, 0);
    w.open();
    w.drawDivider(0, 1, 4);
    EXPECT_EQ(charAt(10, 9), 198);
    EXPECT_EQ(charAt(40, 9), 181);
    w.setFrameStyle(1);
    w.drawFrame();
    // drawFrame rewrites the side columns, so the divider ends become plain verticals of the new
    // double frame.
    EXPECT_EQ(charAt(10, 9), 186);
    EXPECT_EQ(charAt(40, 9), 186);
    EXPECT_EQ(charAt(25, 9), 205);  // the line itself stays

    const std::vector<Cell> before = snapshot();
    w.drawDivider(2, 0, 4);  // no such orientation
    EXPECT_EQ(firstDifference(before), "");
}

// Only the exploding window is an animation; every other draw shows its frame
// and goes on, so menus open as fast as the terminal takes them.
TEST(WindowPacing, NothingButTheExplodingWindowWaitsForAFrame) {
    const std::vector<std::pair<const char*, std::function<void()>>> draws = {
        {"open and close", [] {
             Twindow w;
             w.define(10, 5, 40, 12, 15, 1, 1, 0);
             w.open();
             w.clearInside();
             w.close();
         }},
        {"button", [] {
             Tbutton b;
             b.define(5, 5, "OK", 0);
             b.draw(1, 7, 0, 4);
             b.drawPressed(1);
         }},
        {"field", [] {
             Tstring field;
             field.define(5, 5, 20, 1);
             field.setText("ABC");
             field.show();
         }},
    };
    for (const auto& [name, draw] : draws) {
        HeadlessConsole console;
        const uint64_t start = console.nowMs();
        // The console's clock must read the same after the draw, so none of these draws sleeps to
        // the next frame.
        draw();
        EXPECT_EQ(console.nowMs(), start) << name;
    }
}
