// Keys as the terminal sends them (curses' decoding), turned into the DOS
// key codes the program reads.
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/terminal.h"

#define beep curses_beep_unused
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>
#undef beep

namespace {

// ---- Keys ------------------------------------------------------------------

constexpr int kEsc = 27;

// Scan code of a curses function key that the PC has as an extended key, or -1.
int extendedScanCode(int keyCode) {
    if (keyCode >= KEY_F(1) && keyCode <= KEY_F(10)) return key::F1 + (keyCode - KEY_F(1));
    switch (keyCode) {
        case KEY_UP: return key::Up;
        case KEY_DOWN: return key::Down;
        case KEY_LEFT: return key::Left;
        case KEY_RIGHT: return key::Right;
        case KEY_HOME: case KEY_A1: return key::Home;
        case KEY_END: case KEY_C1: return key::End;
        case KEY_PPAGE: case KEY_A3: return key::PgUp;
        case KEY_NPAGE: case KEY_C3: return key::PgDn;
        case KEY_IC: return key::Ins;
        case KEY_DC: return key::Del;
        case KEY_BTAB: return 15;     // Shift-Tab
        case KEY_F(11): return 133;
        case KEY_F(12): return 134;
        default: return -1;
    }
}

void appendKey(const TerminalInput& in, std::vector<uint8_t>& out) {
    if (in.functionKey) {
        if (in.value == KEY_ENTER) {
            out.push_back(key::Enter);
        } else if (in.value == KEY_BACKSPACE) {
            out.push_back(key::Backspace);
        } else if (const int scan = extendedScanCode(in.value); scan >= 0) {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(scan));
        }
        return;
    }
    const int ch = in.value;
    if (ch == 0) {  // Ctrl-@ is an extended key on the PC
        out.push_back(0);
        out.push_back(3);
    } else if (ch == '\n' || ch == '\r') {
        out.push_back(key::Enter);
    } else if (ch == 127) {
        out.push_back(key::Backspace);
    } else if (ch < 128) {
        out.push_back(static_cast<uint8_t>(ch));
    } else if (const int code = unicodeToCp437(static_cast<char32_t>(ch)); code > 0) {
        out.push_back(static_cast<uint8_t>(code));
    }
}

bool isPlain(const std::vector<TerminalInput>& burst, size_t i) {
    return i < burst.size() && !burst[i].functionKey;
}

// Index just past an escape sequence whose introducer (after Esc) is at i.
size_t skipEscapeSequence(const std::vector<TerminalInput>& burst, size_t i) {
    const bool csi = burst[i].value == '[';
    ++i;
    if (csi) {  // parameter and intermediate bytes, then the final byte
        while (isPlain(burst, i) && burst[i].value >= 0x20 && burst[i].value <= 0x3F) ++i;
    }
    return isPlain(burst, i) ? i + 1 : i;
}

}  // namespace

std::vector<uint8_t> decodeTerminalInput(const std::vector<TerminalInput>& burst) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < burst.size(); ++i) {
        const TerminalInput& in = burst[i];
        if (!in.functionKey && in.value == kEsc && isPlain(burst, i + 1)) {
            const int next = burst[i + 1].value;
            if (next == '[' || next == 'O') {
                i = skipEscapeSequence(burst, i + 1) - 1;
                continue;
            }
        }
        appendKey(in, out);
    }
    return out;
}
