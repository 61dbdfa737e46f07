/*
 * Checks the cells Tbutton paints on a headless console. It covers the released look with its
 * face, hot key, half block and shadow, and the pressed look shifted one column right without a
 * shadow. It also checks that a released redraw restores the earlier cells exactly and that a long
 * label is cut to 40 characters. The screen is filled blue first, so cells the button should not
 * touch stay recognisable.
 */
#include "toolkit/button.h"

#include <gtest/gtest.h>

#include <string>

#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kBlack = 0, kBlue = 1, kRed = 4, kYellow = 14;

// The main menu's colours: blue surroundings, red face, black text, yellow hot key.
void drawFile(Tbutton& button) { button.draw(kBlue, kRed, kBlack, kYellow); }

// Rows 3 and 4, columns 5 to 13, as (character, attribute) text for comparing looks.
std::string looks() {
    std::string out;
    for (int row = 3; row <= 4; ++row)
        for (int column = 5; column <= 13; ++column) {
            // Character and attribute bytes of each cell in turn, so two results match only when
            // both glyphs and colours do.
            out += static_cast<char>(charAt(column, row));
            out += static_cast<char>(attrAt(column, row));
        }
    return out;
}

}  // namespace

TEST(Button, ReleasedLook) {
    HeadlessConsole console;
    fillScreen(' ', kBlue, kBlue);
    Tbutton button;
    // At column 6, "File" makes the face 6–11 with the label on 7–10, the half block at 12 and the
    // shadow on 7–12 of row 4.
    button.define(6, 3, "File", 1);
    drawFile(button);
    SCOPED_TRACE(screenDump());
    EXPECT_EQ(charAt(5, 3), ' ');
    for (int column : {6, 11}) {
        EXPECT_EQ(charAt(column, 3), 219) << column;
        EXPECT_EQ(attrAt(column, 3), attrOf(kRed, kBlue)) << column;
    }
    EXPECT_EQ(screenText(7, 3, 4), "File");
    EXPECT_EQ(attrAt(7, 3), attrOf(kYellow, kRed));  // hot key
    for (int column = 8; column <= 10; ++column) EXPECT_EQ(attrAt(column, 3), attrOf(kBlack, kRed)) << column;
    EXPECT_EQ(charAt(12, 3), 220);
    EXPECT_EQ(attrAt(12, 3), attrOf(kBlack, kBlue));
    EXPECT_EQ(charAt(13, 3), ' ');
    EXPECT_EQ(charAt(6, 4), ' ');
    for (int column = 7; column <= 12; ++column) {
        EXPECT_EQ(charAt(column, 4), 223) << column;
        EXPECT_EQ(attrAt(column, 4), attrOf(kBlack, kBlue)) << column;
    }
    EXPECT_EQ(charAt(13, 4), ' ');
    EXPECT_FALSE(button.isPressed());
}

TEST(Button, PressedLookAndBack) {
    HeadlessConsole console;
    fillScreen(' ', kBlue, kBlue);
    Tbutton button;
    button.define(6, 3, "File", 1);
    drawFile(button);
    const std::string released = looks();

    button.drawPressed(kBlue);
    SCOPED_TRACE(screenDump());
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(attrAt(6, 3), attrOf(kBlue, kBlue));  // the released face is gone
    for (int column = 7; column <= 12; ++column) {
        EXPECT_EQ(attrAt(column, 3), column >= 8 && column <= 11 ? attrOf(kBlack, kYellow) : attrOf(kYellow, kBlue))
            << column;
        EXPECT_EQ(attrAt(column, 4), attrOf(kBlue, kBlue)) << column;  // no shadow
    }
    EXPECT_EQ(charAt(7, 3), 219);
    EXPECT_EQ(charAt(12, 3), 219);
    EXPECT_EQ(screenText(8, 3, 4), "File");
    EXPECT_EQ(attrAt(13, 3), attrOf(kBlue, kBlue));

    drawFile(button);
    // The released draw first wipes from column + 1, which covers the shifted face, then repaints
    // the shadow that the pressed look erased.
    EXPECT_EQ(looks(), released);
    EXPECT_FALSE(button.isPressed());
}

TEST(Button, LongLabelIsCutToFortyCharacters) {
    HeadlessConsole console;
    fillScreen(' ', kBlue, kBlue);
    Tbutton button;
    button.define(2, 10, std::string(60, 'x').c_str(), 1);
    drawFile(button);
    EXPECT_EQ(screenText(3, 10, 40), std::string(40, 'x'));
    // Width 42 from column 2 ends at 43, and the half block follows at column + width, 44.
    EXPECT_EQ(charAt(43, 10), 219);  // face is label + 2 wide
    EXPECT_EQ(charAt(44, 10), 220);
}
