// Code page 437 glyphs and DOS colour numbers against their terminal forms.
#pragma once

#include <cstdint>

// Cell character 0 shows as a blank, as on the PC.
char32_t cp437ToUnicode(uint8_t ch);
// The CP437 code of a Unicode character, or -1 when the code page has none.
int unicodeToCp437(char32_t codepoint);
// Colour numbers 0-15: DOS order (1 blue, 4 red) against ANSI order (1 red, 4 blue).
int dosToAnsiColor(int dos);
int ansiToDosColor(int ansi);
// The VGA palette: 0xRRGGBB of DOS colour 0-15 (blue 0x0000AA, brown 0xAA5500, ...).
uint32_t dosColorRgb(int dos);
