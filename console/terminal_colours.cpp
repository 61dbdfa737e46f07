// The colours a cell is drawn in: DOS attributes as ANSI colours (16, 8 or
// the VGA palette on 256-colour and direct-colour terminals), a child's rich
// cells, and the colour pairs curses is given.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "console/terminal.h"

namespace {

// ---- Colours ---------------------------------------------------------------

// Terminals with this many colours show the bright ones as colours 8-15.
constexpr int kBrightPalette = 16;
constexpr int kXtermPalette = 256;
// One step of green: moves a colour number out of a palette's range.
constexpr uint32_t kGreenStep = 0x000100;
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16, kGreyStart = 232;

// The family of a terminal type: its name up to the first '-'.
std::string typeFamily(const std::string& term) { return term.substr(0, term.find('-')); }

bool announcesTrueColour(const char* colorterm) {
    return colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

// ANSI colour 0-15 as the VGA shows it.
uint32_t vgaRgb(int ansi) { return dosColorRgb(ansiToDosColor(ansi & 15)); }

// The grey ramp of xterm's table runs 8, 18, ... 238.
int greyLevel(int step) { return 8 + 10 * step; }

bool keepsTerminalPalette(const char* foldrixColors) {
    return foldrixColors && std::strcmp(foldrixColors, "terminal") == 0;
}

}  // namespace

TerminalStyle terminalStyle(uint8_t attribute, bool brightBackgrounds, int colours) {
    int background = attribute >> 4;
    const bool blink = !brightBackgrounds && (background & 8);
    if (blink) background &= 7;
    TerminalStyle style{dosToAnsiColor(attribute & 15), dosToAnsiColor(background), false, blink};
    if (colours < kBrightPalette) {
        style.bold = style.foreground >= 8;
        style.foreground &= 7;
        style.background &= 7;
    }
    return style;
}

int nearestXterm256(uint32_t rgb) {
    const int channel[3] = {static_cast<int>((rgb >> 16) & 255), static_cast<int>((rgb >> 8) & 255),
                            static_cast<int>(rgb & 255)};
    int cube[3], distance = 0;
    for (int c = 0; c < 3; ++c) {
        cube[c] = 0;
        for (int level = 1; level < 6; ++level)
            if (std::abs(kCubeLevels[level] - channel[c]) < std::abs(kCubeLevels[cube[c]] - channel[c])) cube[c] = level;
        distance += (kCubeLevels[cube[c]] - channel[c]) * (kCubeLevels[cube[c]] - channel[c]);
    }
    const int average = (channel[0] + channel[1] + channel[2]) / 3;
    const int grey = std::clamp((average - greyLevel(0) + 5) / 10, 0, 23);
    int greyDistance = 0;
    for (int c = 0; c < 3; ++c) greyDistance += (greyLevel(grey) - channel[c]) * (greyLevel(grey) - channel[c]);
    if (greyDistance < distance) return kGreyStart + grey;
    return kCubeStart + 36 * cube[0] + 6 * cube[1] + cube[2];
}

int vgaColourIndex(int ansi) { return nearestXterm256(vgaRgb(ansi)); }

uint32_t xterm256Rgb(int index) {
    if (index < kCubeStart) return vgaRgb(index);
    if (index >= kGreyStart) {
        const uint32_t level = static_cast<uint32_t>(greyLevel(index - kGreyStart));
        return level << 16 | level << 8 | level;
    }
    const int cube = index - kCubeStart;
    return static_cast<uint32_t>(kCubeLevels[cube / 36]) << 16 | static_cast<uint32_t>(kCubeLevels[cube / 6 % 6]) << 8 |
           static_cast<uint32_t>(kCubeLevels[cube % 6]);
}

int directColour(uint32_t rgb, int palette) {
    return static_cast<int>(rgb < static_cast<uint32_t>(palette) ? rgb | kGreenStep : rgb);
}

std::string directColourType(const char* term, const char* colorterm, const char* foldrixColors) {
    if (!term || !*term || keepsTerminalPalette(foldrixColors) || !announcesTrueColour(colorterm)) return "";
    if (std::strstr(term, "-direct")) return "";
    return typeFamily(term) + "-direct";
}

bool vgaPaletteWanted(int colours, const char* foldrixColors) {
    return colours >= kXtermPalette && !keepsTerminalPalette(foldrixColors);
}

namespace {

// ANSI colour 0-15 in the VGA palette, as the terminal can be asked for it.
int vgaColour(int ansi, const TerminalColours& colours) {
    if (!colours.direct) return vgaColourIndex(ansi);
    return directColour(vgaRgb(ansi), colours.palette);
}

}  // namespace

TerminalStyle withVgaPalette(TerminalStyle style, const TerminalColours& colours) {
    style.foreground = vgaColour(style.foreground, colours);
    style.background = vgaColour(style.background, colours);
    return style;
}

namespace {

// A rich colour the terminal can show as itself, or -1.
int shownColour(uint32_t colour, const TerminalColours& colours) {
    if (colours.direct) {
        if (colour >= kRgbColour) return directColour(colour & 0xFFFFFF, colours.palette);
        if (static_cast<int>(colour) < colours.palette) return static_cast<int>(colour);
        return directColour(xterm256Rgb(static_cast<int>(colour)), colours.palette);
    }
    if (colour >= kRgbColour) return colours.palette >= kXtermPalette ? nearestXterm256(colour & 0xFFFFFF) : -1;
    return static_cast<int>(colour) < colours.palette ? static_cast<int>(colour) : -1;
}

}  // namespace

TerminalStyle richTerminalStyle(const RichCell& cell, const TerminalColours& colours) {
    // The DOS cell's colours, bit 7 as a bright background.
    TerminalStyle style = terminalStyle(cell.shown.attr, true, colours.direct ? kXtermPalette : colours.palette);
    if (colours.direct || colours.palette >= kBrightPalette) {
        if (const int fg = shownColour(cell.foreground, colours); fg >= 0) style.foreground = fg;
        if (const int bg = shownColour(cell.background, colours); bg >= 0) style.background = bg;
    }
    style.bold = style.bold || (cell.style & rich::Bold);
    style.blink = cell.style & rich::Blink;
    style.underline = cell.style & rich::Underline;
    style.italic = cell.style & rich::Italic;
    return style;
}

ColourPairs::Lookup ColourPairs::find(int foreground, int background) {
    const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(foreground)) << 32 | static_cast<uint32_t>(background);
    if (const auto found = numbers_.find(key); found != numbers_.end()) return {found->second, false};
    if (static_cast<int>(pairs_.size()) + 1 < capacity_) {
        pairs_.push_back({foreground, background});
        numbers_[key] = static_cast<int>(pairs_.size());
        return {static_cast<int>(pairs_.size()), true};
    }
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].background == background) return {static_cast<int>(i) + 1, false};
    }
    return {0, false};
}
