#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// The whole code page as the PC draws it, 32 glyphs a line, written out by
// hand from the code page chart: one wrong glyph in the table shows here.
const char32_t* const kChart[8] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    U" !\"#$%&'()*+,-./0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};
}  // namespace

TEST(CodePage, EveryGlyphMatchesTheChartAndMapsBack) {
    for (int line = 0; line < 8; ++line) {
        const std::u32string glyphs = kChart[line];
        ASSERT_EQ(glyphs.size(), 32u) << "chart line " << line;
        for (int i = 0; i < 32; ++i) {
            const int code = line * 32 + i;
            EXPECT_EQ(cp437ToUnicode(static_cast<uint8_t>(code)), glyphs[i]) << "code " << code;
            // 0 and 32 both show as a blank; the blank is 32.
            if (code != 0) {
                EXPECT_EQ(unicodeToCp437(glyphs[i]), code) << "code " << code;
            }
        }
    }
}
