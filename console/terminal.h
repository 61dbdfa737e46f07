// The console on a real terminal, through curses: the grid drawn with code
// page 437 glyphs in the 16 PC colours, keys turned into PC key codes.
//
//   std::string error;
//   if (!terminalStart(&error)) { fprintf(stderr, "%s\n", error.c_str()); return 1; }
//   ... draw with the console primitives ...
//   terminalSuspend(); puts("text on the normal screen"); exit(1);
//
// Each frame reaches the terminal in one write. A shown cursor is an
// underline where terminfo can ask for one (Ss); the terminal's own shape
// (Se) comes back with the terminal.
//
// Once started, the terminal is put back as it was on every way out: normal
// exit (atexit), every signal that would end the program (which then ends it
// as that signal would) and a crash. SIGPIPE is ignored. When the terminal
// goes away (a hang-up, the end of input, output that fails) the program runs
// runTerminalLostHandler() and ends with kTerminalLostExit (console.h).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Sets the terminal up and installs the terminal console backend. False (with
// a reason) when standard input or output is not a terminal or curses fails.
bool terminalStart(std::string* error);
// Puts the terminal back as it was; safe to call more than once.
void terminalShutdown();
// Leaves full-screen mode for a while (normal screen, cooked input) and comes
// back to it with the whole grid drawn again.
void terminalSuspend();
void terminalResume();

// What curses reports: a character, or a function key code (KEY_UP, ...).
struct TerminalInput {
    bool functionKey;
    int value;
};

// Turns one burst of input into PC key codes: bytes as they are, extended keys
// as 0 then the scan code. Escape sequences the terminal description did not
// know are dropped rather than read as Esc and letters.
std::vector<uint8_t> decodeTerminalInput(const std::vector<TerminalInput>& burst);

// How one attribute byte shows on a terminal of `colours` colours: curses
// colour numbers (ANSI order) plus the attributes that stand in for what the
// terminal lacks.
struct TerminalStyle {
    int foreground;
    int background;
    bool bold;   // bright foreground on an 8-colour terminal
    bool blink;  // attribute bit 7 while blinking is selected
    bool underline = false;
    bool italic = false;
    bool operator==(const TerminalStyle& o) const {
        return foreground == o.foreground && background == o.background && bold == o.bold &&
               blink == o.blink && underline == o.underline && italic == o.italic;
    }
};
TerminalStyle terminalStyle(uint8_t attribute, bool brightBackgrounds, int colours);

// The colours a terminal type can be asked for: `palette` indexed colours
// (0: none), and with `direct` (a direct-colour type, terminfo's RGB, such
// as xterm-direct) any 0xRRGGBB besides, as the colour number itself. There
// the numbers below the palette's size still name palette entries.
struct TerminalColours {
    int palette = 0;
    bool direct = false;
};
// The colour number that shows 0xRRGGBB on a direct-colour terminal: the
// RGB itself, or, for the few (black, and on a 256-entry palette the dark
// blues) that would name a palette entry, one step of green more.
int directColour(uint32_t rgb, int palette);
// The size of the palette of a direct-colour type, from its setaf: the
// first of 8, 16 and 256 that it sends as RGB.
int directColourPalette(const char* setaf);
// The terminal type to draw with instead of TERM, or "" to keep TERM: where
// the terminal announces true colour (COLORTERM truecolor or 24bit), the
// direct-colour type of TERM's family ("xterm-256color" -> "xterm-direct"),
// unless TERM is one already or FOLDRIX_COLORS=terminal keeps the
// terminal's own palette. The caller falls back to TERM when the type is
// not installed.
std::string directColourType(const char* term, const char* colorterm, const char* foldrixColors);

// How a hosted child's rich cell shows: its own colours where the terminal
// has them (palette colours as they are; on a direct-colour terminal RGB
// exactly, and palette numbers beyond its palette as their RGB; on a
// 256-colour terminal RGB as the nearest of xterm's 256), else those of the
// DOS cell that stands for it; a bright background is never shown as
// blinking; bold, underline, italic and blink as asked.
struct RichCell;
TerminalStyle richTerminalStyle(const RichCell& cell, const TerminalColours& colours);
// On a terminal of 256 colours or more the DOS screens show the VGA palette,
// whatever the terminal's own theme: exactly on a direct-colour terminal,
// else as the index of xterm's 256 nearest to the VGA colour of ANSI colour
// 0-15. FOLDRIX_COLORS=terminal keeps the terminal's own 16 colours;
// terminals of fewer colours always do.
int vgaColourIndex(int ansi);
bool vgaPaletteWanted(int colours, const char* foldrixColors);
TerminalStyle withVgaPalette(TerminalStyle style, const TerminalColours& colours);
// 0xRRGGBB of xterm's colour 16-255 (the 6x6x6 cube and the grey ramp); of
// 0-15, the VGA colour of that ANSI number.
uint32_t xterm256Rgb(int index);
// The xterm 256-colour index nearest to 0xRRGGBB (from the 6x6x6 cube and the grey ramp).
int nearestXterm256(uint32_t rgb);

// Colour pairs handed out as they are first needed. Pair 0 is the terminal's
// own default, so pairs run from 1 to capacity - 1. When they run out, a pair
// with the same background stands in, so at least the cell's background is right.
class ColourPairs {
public:
    explicit ColourPairs(int capacity) : capacity_(capacity) {}
    // Colours are curses colour numbers: up to 0xFFFFFF on a direct-colour terminal.
    struct Lookup {
        int pair;
        bool isNew;  // the caller must define it (init_pair)
    };
    Lookup find(int foreground, int background);

private:
    struct Entry {
        int foreground, background;
    };
    int capacity_;
    std::vector<Entry> pairs_;  // pair n is pairs_[n - 1]
    std::unordered_map<uint64_t, int> numbers_;  // (foreground, background) -> pair
};
