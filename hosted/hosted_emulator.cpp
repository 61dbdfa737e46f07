#include "hosted/hosted_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"

namespace {

// ---- colours ----------------------------------------------------------------------

int nearestDosColor(int r, int g, int b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = dosColorRgb(i);
        const long dr = r - static_cast<long>(rgb >> 16), dg = g - static_cast<long>((rgb >> 8) & 255),
                   db = b - static_cast<long>(rgb & 255);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// DOS colour of a libvterm colour; the 16 ANSI colours map one to one, the
// rest to the nearest of the 16.
int dosColorOf(const VTermState* state, VTermColor color, int defaultColor, bool isDefault) {
    if (isDefault) return defaultColor;
    if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) return ansiToDosColor(color.indexed.idx);
    vterm_state_convert_color_to_rgb(state, &color);
    return nearestDosColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// A libvterm colour as the child asked for it: an index (the 16 ANSI
// colours, the 256-colour palette) or RGB; the default is the screen's DOS
// colour, as an ANSI index.
uint32_t richColourOf(VTermColor color, int screenColor, bool isDefault) {
    if (isDefault) return static_cast<uint32_t>(dosToAnsiColor(screenColor));
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
    return kRgbColour | (static_cast<uint32_t>(color.rgb.red) << 16) | (static_cast<uint32_t>(color.rgb.green) << 8) |
           color.rgb.blue;
}

// What the child draws with: libvterm's pen as one DOS attribute and as a
// rich cell. The default colours are those of the screen the child was
// given (`screen`).
struct Pen {
    VTermColor foreground{};
    VTermColor background{};
    bool bold = false, blink = false, reverse = false, underline = false, italic = false;

    RichCell richCell(const VTermState* state, uint8_t screen) const {
        RichCell cell;
        cell.foreground = richColourOf(foreground, screen & 15, VTERM_COLOR_IS_DEFAULT_FG(&foreground));
        cell.background = richColourOf(background, (screen >> 4) & 7, VTERM_COLOR_IS_DEFAULT_BG(&background));
        if (reverse) std::swap(cell.foreground, cell.background);
        cell.style = static_cast<uint8_t>((bold ? rich::Bold : 0) | (underline ? rich::Underline : 0) |
                                          (italic ? rich::Italic : 0) | (blink ? rich::Blink : 0) |
                                          (reverse ? rich::Reverse : 0));
        cell.shown = Cell{' ', attribute(state, screen)};
        return cell;
    }

    uint8_t attribute(const VTermState* state, uint8_t screen) const {
        int fg = dosColorOf(state, foreground, screen & 15, VTERM_COLOR_IS_DEFAULT_FG(&foreground));
        int bg = dosColorOf(state, background, screen >> 4, VTERM_COLOR_IS_DEFAULT_BG(&background));
        if (bold && fg < 8) fg += 8;
        if (reverse) std::swap(fg, bg);
        // Bit 7 is a bright background or blinking, whichever the screen is set to.
        const bool bit7 = blink || bg >= 8;
        return static_cast<uint8_t>((fg & 15) | ((bg & 7) << 4) | (bit7 ? 0x80 : 0));
    }
};

// A character code page 437 lacks but has a likeness of, else itself.
char32_t likenessOf(char32_t ch) {
    switch (ch) {
        case 0x25C6: return 0x2666;  // black diamond (line drawing's) as the suit's
        case 0x00A0: return ' ';
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return '-';
        case 0x2018: case 0x2019: case 0x201A: case 0x2032: return '\'';
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: return '"';
        // rounded corners as square ones, heavy lines as double ones
        case 0x256D: return 0x250C;
        case 0x256E: return 0x2510;
        case 0x256F: return 0x2518;
        case 0x2570: return 0x2514;
        case 0x2501: return 0x2550;
        case 0x2503: return 0x2551;
        case 0x250F: return 0x2554;
        case 0x2513: return 0x2557;
        case 0x2517: return 0x255A;
        case 0x251B: return 0x255D;
        case 0x2523: return 0x2560;
        case 0x252B: return 0x2563;
        case 0x2533: return 0x2566;
        case 0x253B: return 0x2569;
        case 0x254B: return 0x256C;
        default: return ch;
    }
}

// libvterm draws "less/greater than or equal" of the DEC line-drawing set
// as the slanted forms (U+2A7D, U+2A7E); xterm and tmux draw the plain ones,
// which code page 437 has too.
char32_t asXtermDrawsIt(char32_t ch) {
    if (ch == 0x2A7D) return 0x2264;
    if (ch == 0x2A7E) return 0x2265;
    return ch;
}

// The DOS cell's glyph: the character, a likeness, or '?'.
uint8_t dosCharOf(uint32_t ch) {
    if (ch >= 0x20 && ch < 0x7f) return static_cast<uint8_t>(ch);
    const int code = unicodeToCp437(likenessOf(ch));
    return code < 0 ? '?' : static_cast<uint8_t>(code);
}


// ---- keys -------------------------------------------------------------------------

struct ExtendedKey {
    int scan;
    VTermKey key;
    VTermModifier mod;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {72, VTERM_KEY_UP, VTERM_MOD_NONE},        {80, VTERM_KEY_DOWN, VTERM_MOD_NONE},
    {75, VTERM_KEY_LEFT, VTERM_MOD_NONE},      {77, VTERM_KEY_RIGHT, VTERM_MOD_NONE},
    {71, VTERM_KEY_HOME, VTERM_MOD_NONE},      {79, VTERM_KEY_END, VTERM_MOD_NONE},
    {73, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},    {81, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
    {82, VTERM_KEY_INS, VTERM_MOD_NONE},       {83, VTERM_KEY_DEL, VTERM_MOD_NONE},
    {15, VTERM_KEY_TAB, VTERM_MOD_SHIFT},      {115, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
    {116, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},    {119, VTERM_KEY_HOME, VTERM_MOD_CTRL},
    {117, VTERM_KEY_END, VTERM_MOD_CTRL},      {133, static_cast<VTermKey>(VTERM_KEY_FUNCTION(11)), VTERM_MOD_NONE},
    {134, static_cast<VTermKey>(VTERM_KEY_FUNCTION(12)), VTERM_MOD_NONE},
};

}  // namespace

// ---- the emulator: libvterm's terminal state drawing DOS cells ------------------

// The child's screen is kept as DOS cells, rows reached through an index so
// that scrolling the full width (the common case, and a flood's only one)
// moves row numbers, not cells.
class HostedEmulator::Screen {
public:
    explicit Screen(bool richCells) : vt_(vterm_new(kScreenRows, kScreenCols)), richCells_(richCells) {
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &Screen::onOutput, this);
        state_ = vterm_obtain_state(vt_);
        static const VTermStateCallbacks callbacks = {
            &Screen::onPutGlyph, &Screen::onMoveCursor, &Screen::onScrollRect, &Screen::onMoveRect,
            &Screen::onErase,    nullptr,                 &Screen::onSetPenAttr, &Screen::onTermProp,
            &Screen::onBell,       nullptr,                 nullptr,
        };
        vterm_state_set_callbacks(state_, &callbacks, this);
        vterm_state_reset(state_, 1);
        for (int row = 0; row < kScreenRows; ++row) rowIndex_[row] = row;
    }
    ~Screen() { vterm_free(vt_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The child starts on the screen as it stands, with the cursor where ours
    // is; what it writes without colours of its own takes those of the cell
    // under the cursor, as text written through DOS keeps the screen's.
    void loadGrid() {
        for (int row = 0; row < kScreenRows; ++row)
            for (int col = 0; col < kScreenCols; ++col) {
                cell(row, col) = RichCell{};
                cell(row, col).shown = screenCell(col + 1, row + 1);
                isProtected(row, col) = false;
            }
        const uint8_t under =
            screenCell(std::clamp(cursorColumn(), 1, kScreenCols), std::clamp(cursorRow(), 1, kScreenRows)).attr;
        if ((under & 15) != ((under >> 4) & 7)) screenAttr_ = under;  // else its text would not show
        takePen();
        const std::string home = "\x1b[" + std::to_string(cursorRow()) + ";" + std::to_string(cursorColumn()) + "H";
        feed(home.data(), home.size());
        changed_ = true;
    }

    void feed(const char* bytes, size_t count) { vterm_input_write(vt_, bytes, count); }

    // What the guard let through, its plain runs drawn here. Of each run,
    // libvterm still reads the last byte (a combining mark may follow it),
    // and whatever reaches the last column, where only libvterm knows
    // whether the cursor waits to wrap.
    void feed(const std::string& text, const std::vector<PlainRun>& plainRuns) {
        size_t from = 0;
        for (const PlainRun& run : plainRuns) {
            feed(text.data() + from, run.begin - from);
            from = run.begin + drawPlainRun(text.data() + run.begin, run.end - run.begin);
        }
        feed(text.data() + from, text.size() - from);
    }

    // One of our key codes (extended keys as 0 then the scan code).
    void typeKey(int code, int scan) {
        if (code == 0) {
            for (const ExtendedKey& k : kExtendedKeys)
                if (k.scan == scan) vterm_keyboard_key(vt_, k.key, k.mod);
            if (scan >= key::F1 && scan <= key::F10)
                vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(scan - key::F1 + 1)), VTERM_MOD_NONE);
        } else if (code == key::Enter) {
            vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
        } else if (code == key::Backspace) {
            vterm_keyboard_key(vt_, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
        } else if (code < 32 || code == 127) {
            output_ += static_cast<char>(code);  // Esc, Tab and the Ctrl keys are the bytes they are
        } else {
            vterm_keyboard_unichar(vt_, cp437ToUnicode(static_cast<uint8_t>(code)), VTERM_MOD_NONE);
        }
    }

    // Bytes for the child: typed keys and the terminal's answers to its queries.
    std::string& output() { return output_; }
    bool hasOutput() const { return !output_.empty(); }

    // Copies the child's screen and cursor into the grid; true when anything changed.
    bool render() {
        if (!changed_) return false;
        for (int row = 0; row < kScreenRows; ++row) {
            const RichCell* from = cells_[rowIndex_[row]];
            Cell* grid = &screenCell(1, row + 1);
            for (int col = 0; col < kScreenCols; ++col) grid[col] = from[col].shown;
            if (richCells_) std::copy(from, from + kScreenCols, richCells() + row * kScreenCols);
        }
        if (richCells_) richCellsChanged();
        moveCursor(cursor_.col + 1, cursor_.row + 1);
        if (cursorVisible_) showCursor(); else hideCursor();
        changed_ = false;
        return true;
    }

private:
    RichCell& cell(int row, int col) { return cells_[rowIndex_[row]][col]; }
    // DECSCA's mark: kept from the selective erases (DECSED, DECSEL).
    bool& isProtected(int row, int col) { return protected_[rowIndex_[row]][col]; }

    // Returns how many bytes of the run were drawn; libvterm reads the rest.
    size_t drawPlainRun(const char* text, size_t count) {
        size_t drawn = 0;
        while (count - drawn > 1) {
            const size_t put = putPlainGlyphs(text + drawn, count - drawn - 1);
            if (put == 0) feed(text + drawn, 1);  // at the end of a line: libvterm wraps
            drawn += std::max<size_t>(put, 1);
        }
        return drawn;
    }

    // Puts glyphs at the cursor up to the column before the last, and moves
    // libvterm's cursor past them; none where the cursor may wait to wrap (a
    // glyph just put in the last column, or a wide one in the two last) or
    // on a line of double width.
    size_t putPlainGlyphs(const char* text, size_t count) {
        VTermPos pos;
        vterm_state_get_cursorpos(state_, &pos);
        const VTermLineInfo* line = vterm_state_get_lineinfo(state_, pos.row);
        if (!onScreen(pos) || pos.col > kScreenCols - 3 || line->doublewidth || line->doubleheight) return 0;
        const int put = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(kScreenCols - 1 - pos.col)));
        for (int i = 0; i < put; ++i) placeGlyph(pos.row, pos.col + i, static_cast<unsigned char>(text[i]));
        char forward[16] = "\x1b[";
        char* end = std::to_chars(forward + 2, forward + sizeof forward - 1, put).ptr;
        *end++ = 'C';
        feed(forward, static_cast<size_t>(end - forward));
        return static_cast<size_t>(put);
    }

    // A glyph in the pen, unprotected; its combining marks, width and
    // protection are the caller's.
    RichCell& placeGlyph(int row, int col, char32_t ch) {
        RichCell& placed = cell(row, col);
        placed = penCell_;
        isProtected(row, col) = false;
        placed.text[0] = asXtermDrawsIt(ch);
        placed.shown.ch = dosCharOf(placed.text[0]);
        changed_ = true;
        return placed;
    }

    // The pen as a rich cell (with its DOS cell) and what erasing leaves: the
    // pen's background under the default foreground, as the reference
    // terminal erases.
    void takePen() {
        penCell_ = pen_.richCell(state_, screenAttr_);
        Pen eraser;
        vterm_state_get_default_colors(state_, &eraser.foreground, &eraser.background);
        eraser.background = pen_.background;
        blankCell_ = eraser.richCell(state_, screenAttr_);
        blankCell_.text[0] = ' ';
    }

    void erase(VTermRect rect, bool selective = false) {
        rect = cutToScreen(rect);
        for (int row = rect.start_row; row < rect.end_row; ++row)
            for (int col = rect.start_col; col < rect.end_col; ++col) {
                if (selective && isProtected(row, col)) continue;
                cell(row, col) = blankCell_;
                isProtected(row, col) = false;
            }
        changed_ = true;
    }

    static Screen& self(void* user) { return *static_cast<Screen*>(user); }

    // libvterm 0.1.4 can hand out places off the screen (a C1 control
    // written as UTF-8 is put at column -1): those are left out, rectangles
    // cut to the screen, the cursor kept on it.
    static bool onScreen(VTermPos pos) {
        return pos.row >= 0 && pos.row < kScreenRows && pos.col >= 0 && pos.col < kScreenCols;
    }
    static bool onScreen(VTermRect rect) {
        return rect.start_row >= 0 && rect.end_row <= kScreenRows && rect.start_col >= 0 && rect.end_col <= kScreenCols;
    }
    static VTermRect cutToScreen(VTermRect rect) {
        return VTermRect{std::clamp(rect.start_row, 0, kScreenRows), std::clamp(rect.end_row, 0, kScreenRows),
                         std::clamp(rect.start_col, 0, kScreenCols), std::clamp(rect.end_col, 0, kScreenCols)};
    }

    static int onPutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
        Screen& e = self(user);
        if (!onScreen(pos)) return 1;
        RichCell& cell = e.placeGlyph(pos.row, pos.col, info->chars[0]);
        for (int i = 1; i < kRichChars && i < VTERM_MAX_CHARS_PER_CELL && info->chars[i]; ++i)
            cell.text[i] = info->chars[i];
        e.isProtected(pos.row, pos.col) = info->protected_cell;
        if (info->width == 2 && pos.col + 1 < kScreenCols) {
            cell.style |= rich::WideLeft;
            RichCell& right = e.cell(pos.row, pos.col + 1);
            right = e.penCell_;
            right.text[0] = ' ';
            right.style |= rich::WideRight;
            e.isProtected(pos.row, pos.col + 1) = info->protected_cell;
        }
        return 1;
    }
    static int onMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
        Screen& e = self(user);
        e.cursor_ = VTermPos{std::clamp(pos.row, 0, kScreenRows - 1), std::clamp(pos.col, 0, kScreenCols - 1)};
        e.cursorVisible_ = visible;
        e.changed_ = true;
        return 1;
    }
    // Full-width scrolls rotate row numbers; anything else is done by
    // libvterm through moverect and erase.
    static int onScrollRect(VTermRect rect, int downward, int rightward, void* user) {
        Screen& e = self(user);
        if (!onScreen(rect)) rect = cutToScreen(rect);
        if (rightward != 0 || rect.start_col != 0 || rect.end_col != kScreenCols) return 0;
        const int height = rect.end_row - rect.start_row;
        int* first = e.rowIndex_ + rect.start_row;
        int* last = e.rowIndex_ + rect.end_row;
        if (std::abs(downward) >= height) {
            e.erase(rect);
        } else if (downward > 0) {
            std::rotate(first, first + downward, last);
            e.erase(VTermRect{rect.end_row - downward, rect.end_row, 0, kScreenCols});
        } else if (downward < 0) {
            std::rotate(first, last + downward, last);
            e.erase(VTermRect{rect.start_row, rect.start_row - downward, 0, kScreenCols});
        }
        return 1;
    }
    static int onMoveRect(VTermRect dest, VTermRect src, void* user) {
        Screen& e = self(user);
        const bool sameSize = dest.end_row - dest.start_row == src.end_row - src.start_row &&
                              dest.end_col - dest.start_col == src.end_col - src.start_col;
        if (!onScreen(dest) || !onScreen(src) || !sameSize) return 1;
        std::vector<std::pair<RichCell, bool>> moved;
        for (int row = src.start_row; row < src.end_row; ++row)
            for (int col = src.start_col; col < src.end_col; ++col)
                moved.emplace_back(e.cell(row, col), e.isProtected(row, col));
        size_t i = 0;
        for (int row = dest.start_row; row < dest.end_row; ++row)
            for (int col = dest.start_col; col < dest.end_col; ++col, ++i)
                std::tie(e.cell(row, col), e.isProtected(row, col)) = moved[i];
        e.changed_ = true;
        return 1;
    }
    static int onErase(VTermRect rect, int selective, void* user) {
        self(user).erase(rect, selective != 0);
        return 1;
    }
    static int onSetPenAttr(VTermAttr attr, VTermValue* value, void* user) {
        Screen& e = self(user);
        switch (attr) {
            case VTERM_ATTR_BOLD: e.pen_.bold = value->boolean; break;
            case VTERM_ATTR_BLINK: e.pen_.blink = value->boolean; break;
            case VTERM_ATTR_REVERSE: e.pen_.reverse = value->boolean; break;
            case VTERM_ATTR_UNDERLINE: e.pen_.underline = value->number != 0; break;
            case VTERM_ATTR_ITALIC: e.pen_.italic = value->boolean; break;
            case VTERM_ATTR_FOREGROUND: e.pen_.foreground = value->color; break;
            case VTERM_ATTR_BACKGROUND: e.pen_.background = value->color; break;
            default: return 1;
        }
        e.takePen();
        return 1;
    }
    static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
        Screen& e = self(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) e.cursorVisible_ = value->boolean;
        if (prop == VTERM_PROP_ALTSCREEN) e.switchScreen(value->boolean);
        e.changed_ = true;
        return 1;
    }
    // The outer terminal rings (or flashes) for the child.
    static int onBell(void*) {
        consoleBackend()->bell();
        return 1;
    }
    static void onOutput(const char* bytes, size_t count, void* user) { self(user).output_.append(bytes, count); }

    // Full-screen programs draw on a second screen; leaving it brings back
    // what was there before.
    void switchScreen(bool alternate) {
        if (alternate == onAlternate_) return;
        onAlternate_ = alternate;
        for (int row = 0; row < kScreenRows; ++row)
            for (int col = 0; col < kScreenCols; ++col) {
                if (alternate) {
                    mainScreen_[row][col] = {cell(row, col), isProtected(row, col)};
                    cell(row, col) = blankCell_;
                    isProtected(row, col) = false;
                } else {
                    std::tie(cell(row, col), isProtected(row, col)) = mainScreen_[row][col];
                }
            }
    }

    VTerm* vt_;
    VTermState* state_ = nullptr;
    const bool richCells_;  // the grid's rich cells are written too
    RichCell cells_[kScreenRows][kScreenCols] = {};
    int rowIndex_[kScreenRows] = {};
    bool protected_[kScreenRows][kScreenCols] = {};
    std::pair<RichCell, bool> mainScreen_[kScreenRows][kScreenCols] = {};
    bool onAlternate_ = false;
    Pen pen_;
    uint8_t screenAttr_ = 0x07;  // light grey on black until loadGrid
    RichCell penCell_;   // what a glyph is put with
    RichCell blankCell_;  // what erasing leaves
    VTermPos cursor_{0, 0};
    bool cursorVisible_ = true;
    bool changed_ = false;
    std::string output_;
};

HostedEmulator::HostedEmulator(bool richCells, bool plainRunsDrawn)
    : screen_(std::make_unique<Screen>(richCells)), plainRunsDrawn_(plainRunsDrawn) {}
HostedEmulator::~HostedEmulator() = default;

void HostedEmulator::loadGrid() { screen_->loadGrid(); }

void HostedEmulator::feed(const char* bytes, size_t count) {
    safe_.clear();
    plainRuns_.clear();
    guard_.filter(bytes, count, safe_, plainRunsDrawn_ ? &plainRuns_ : nullptr);
    screen_->feed(safe_, plainRuns_);
    if (guard_.answers().empty()) return;
    screen_->output() += guard_.answers();
    guard_.answers().clear();
}

void HostedEmulator::typeKey(int code, int scan) { screen_->typeKey(code, scan); }
std::string& HostedEmulator::output() { return screen_->output(); }
bool HostedEmulator::hasOutput() const { return screen_->hasOutput(); }
bool HostedEmulator::render() { return screen_->render(); }
