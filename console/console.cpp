/*
 * Keeps one process-wide console state behind state(): the text grid, the rich cells, the cursor,
 * the text attribute, the key queue, the mouse flags and the installed backend. The functions here
 * for the screen, keyboard, clock and mouse work on that state. Writers change only the grid; the
 * terminal sees it at the next present, which readKey, keyPressed, waitTicks and the pacing
 * functions ask the backend for. Keys enter the queue only through pushKeyCode and leave through
 * readKey. Anything that reaches backend() ends the program when setConsoleBackend has not
 * installed one.
 */
#include "console/console.h"

#include <algorithm>
#include <utility>

#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>

namespace {

// The attribute a DOS prompt leaves on the screen: light grey on black.
constexpr uint8_t kStartupAttribute = 0x07;
// How long keyPressed may wait when no key comes, for a backend that waits
// in steps (the headless console's fake clock); a key ends the wait at once.
constexpr int kPollMs = 500;

struct MouseState {
    int status = 0;
    bool shown = false;
    bool disabled = false;
    int clickCount = 0;
    uint32_t lastClick = 0;
};

// grid spans the whole kBufferCells buffer, but rich covers only the kScreenCells visible cells;
// richVersion grows by one on each change, so a backend can tell that the rich cells need drawing
// again.
struct ConsoleState {
    Cell grid[kBufferCells];
    uint8_t textAttr = kStartupAttribute;
    bool cursorShown = true;
    int cursorCol = 1;
    int cursorRow = 1;
    bool bright = false;
    std::deque<uint8_t> keys;
    MouseState mouse;
    ConsoleBackend* backend = nullptr;
    RichCell rich[kScreenCells];
    uint64_t richVersion = 0;
};

// A function-local static, built on first use, so every caller shares the one state whatever the
// order of static initialisation.
ConsoleState& state() {
    static ConsoleState s;
    return s;
}

// Aborts instead of returning null, so each caller can use the result without a check.
ConsoleBackend& backend() {
    ConsoleBackend* b = state().backend;
    if (!b) {
        std::fputs("foldrix: no console backend installed\n", stderr);
        std::abort();
    }
    return *b;
}

// 1-based on both axes: (81, 1) gives 80, the same cell as (1, 2); (0, 1) gives -1, which cellAt
// rejects.
long cellIndex(int column, int row) {
    return static_cast<long>(row - 1) * kScreenCols + (column - 1);
}

}  // namespace

Cell* screenGrid() { return state().grid; }

bool RichCell::operator==(const RichCell& o) const {
    return std::equal(text, text + kRichChars, o.text) && foreground == o.foreground &&
           background == o.background && style == o.style && shown.ch == o.shown.ch && shown.attr == o.shown.attr;
}

RichCell* richCells() { return state().rich; }
void richCellsChanged() { ++state().richVersion; }
uint64_t richCellsVersion() { return state().richVersion; }

void clearRichCells() {
    for (RichCell& cell : state().rich) cell.text[0] = 0;
    richCellsChanged();
}

// A rich cell with text is drawn only while the grid cell under it still holds the same character
// and attribute it was recorded with.
bool richCellShows(int index) {
    const RichCell& cell = state().rich[index];
    const Cell& below = state().grid[index];
    return cell.text[0] != 0 && cell.shown.ch == below.ch && cell.shown.attr == below.attr;
}

Cell& screenCell(int column, int row) { return state().grid[cellIndex(column, row)]; }

Cell* cellAt(int column, int row) {
    const long index = cellIndex(column, row);
    return index < 0 || index >= kBufferCells ? nullptr : state().grid + index;
}

// Example: foreground 15 on background 7 gives 15 + 112 = 0x7F; background 8 sets bit 7, which
// means blink or a bright background depending on setBrightBackgrounds.
uint8_t attributeOf(int foreground, int background) {
    return static_cast<uint8_t>((foreground + 16 * background) & 0xFF);
}

int screenWidth() { return kScreenCols; }

// Returns the full length of the text even where cellAt dropped cells beyond the buffer.
int putText(int column, int row, int foreground, int background, const char* text) {
    const uint8_t attr = attributeOf(foreground, background);
    const int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < length; ++i) {
        if (Cell* cell = cellAt(column + i, row)) *cell = Cell{static_cast<uint8_t>(text[i]), attr};
    }
    return length;
}

// Example: 10 characters start at (80 - 10) / 2 + 1 = 36; a text longer than 80 starts at a column
// below 1 and so lands on the row before.
int putTextCentered(int row, int foreground, int background, const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    return putText((screenWidth() - length) / 2 + 1, row, foreground, background, text);
}

// vsnprintf cuts the output to 81 characters, so a longer result is written shortened.
int putTextFormatted(int column, int row, int foreground, int background, const char* format, ...) {
    char buffer[82];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return putText(column, row, foreground, background, buffer);
}

void paintAttributes(int column, int row, int count, int foreground, int background) {
    const uint8_t attr = attributeOf(foreground, background);
    for (int i = 0; i < count; ++i) {
        if (Cell* cell = cellAt(column + i, row)) cell->attr = attr;
    }
}

// Fills only the visible page; the buffer cells beyond it keep their contents.
void fillScreen(int character, int foreground, int background) {
    const uint8_t attr = attributeOf(foreground, background);
    for (int i = 0; i < kScreenCells; ++i) state().grid[i] = Cell{static_cast<uint8_t>(character), attr};
    clearRichCells();
}

void hideCursor() { state().cursorShown = false; }
void showCursor() { state().cursorShown = true; }
void moveCursor(int column, int row) {
    state().cursorCol = column;
    state().cursorRow = row;
}
bool cursorShown() { return state().cursorShown; }
int cursorColumn() { return state().cursorCol; }
int cursorRow() { return state().cursorRow; }

void clearScreen() {
    for (int i = 0; i < kScreenCells; ++i) state().grid[i] = Cell{' ', state().textAttr};
    clearRichCells();
    moveCursor(1, 1);
}

void normalVideo() { state().textAttr = kStartupAttribute; }
uint8_t textAttribute() { return state().textAttr; }
void setTextAttribute(uint8_t attribute) { state().textAttr = attribute; }

void setBrightBackgrounds() {
    state().bright = true;
    if (state().backend) state().backend->invalidate();
}

void setBlinking() {
    state().bright = false;
    if (state().backend) state().backend->invalidate();
}

bool brightBackgrounds() { return state().bright; }

namespace {

// The number of live PacedFrames objects, so they can nest; pacing applies while it is above zero.
int g_pacedDepth = 0;

void presentPaced() {
    static uint64_t shownAt = 0;
    ConsoleBackend& b = backend();
    const uint64_t now = b.nowMs();
    // Uses integer 1000 / 60 = 16: shown at 1000 and called at 1010 gives 10 < 16, so the frame is
    // skipped; a clock reading earlier than shownAt always presents.
    if (g_pacedDepth > 0 && now >= shownAt && now - shownAt < 1000 / 60) return;
    shownAt = now;
    b.present();
}

}  // namespace

PacedFrames::PacedFrames() { ++g_pacedDepth; }
PacedFrames::~PacedFrames() { --g_pacedDepth; }

void presentScreen() { presentPaced(); }

void waitRetrace() { presentPaced(); }

void sleepToNextFrame() {
    ConsoleBackend& b = backend();
    const uint64_t now = b.nowMs();
    // Frame k begins at ceil(k * 1000 / 60) ms. Example: now = 20 is in frame 1, so next is (2 *
    // 1000 + 59) / 60 = 34 and the sleep is 14 ms; it sleeps at least 1 ms.
    const uint64_t nextFrame = ((now * 60 / 1000 + 1) * 1000 + 59) / 60;
    b.sleepMs(static_cast<int>(nextFrame > now ? nextFrame - now : 1));
}

// Presents, then waits once through waitForKey; 0 means nothing arrived within that wait.
int keyPressed() {
    if (!state().keys.empty()) return 1;
    ConsoleBackend& b = backend();
    b.present();
    b.waitForKey();
    return state().keys.empty() ? 0 : 1;
}

bool keyQueued() { return !state().keys.empty(); }

void ConsoleBackend::waitForKey() { pollInput(kPollMs); }

// Presents only when it must wait, then blocks with pollInput(-1) until a code is queued.
int readKey() {
    ConsoleBackend& b = backend();
    if (state().keys.empty()) b.present();
    while (state().keys.empty()) b.pollInput(-1);
    const uint8_t code = state().keys.front();
    state().keys.pop_front();
    return code;
}

int readKeyPress() {
    const int code = readKey();
    // Example: the bytes 0 and 72 (Up) give 0x100 + 72 = 328.
    return code == 0 ? kExtendedKey + readKey() : code;
}

void flushKeyboard() {
    // Both bytes of an extended key are queued together, so this drops them both.
    state().keys.clear();
    // Picks up input the backend already has, so the second clear drops keys typed before the
    // flush that had not yet reached the queue.
    backend().pollInput(0);
    state().keys.clear();
}

int isAltDown() { return 0; }

namespace {
std::function<void(int, int)>& clickHandler() {
    static std::function<void(int, int)> handler;
    return handler;
}
}  // namespace

// Takes the current handler into previous_ and the destructor puts it back, so scopes must end in
// the reverse order of their creation.
ClickScope::ClickScope(std::function<void(int column, int row)> toKeys) : previous_(std::move(clickHandler())) {
    clickHandler() = std::move(toKeys);
}

ClickScope::~ClickScope() { clickHandler() = std::move(previous_); }

void clickAt(int column, int row) {
    if (clickHandler()) clickHandler()(column, row);
}

// ms * 182 / 10000 gives 18.2 ticks a second: 1000 ms gives tick 18.
uint32_t tickCount() { return static_cast<uint32_t>(backend().nowMs() * 182 / 10000); }

void waitTicks(int16_t ticks) {
    if (ticks <= 0) return;
    ConsoleBackend& b = backend();
    b.present();
    const uint64_t until = static_cast<uint64_t>(tickCount()) + static_cast<uint64_t>(ticks);
    // First millisecond at which the tick count reaches the target.
    const uint64_t untilMs = (until * 10000 + 181) / 182;
    const uint64_t now = b.nowMs();
    if (untilMs > now) b.sleepMs(static_cast<int>(untilMs - now));
}

void beep() {
    ConsoleBackend& b = backend();
    b.bell();
    b.sleepMs(200);  // the two 100 ms tones
}

int mouseInit() {
    MouseState& m = state().mouse;
    m.status = 0;  // no pointer device on a text terminal
    m.shown = false;
    m.clickCount = 0;
    // tickCount needs a backend and would abort without one.
    m.lastClick = state().backend ? tickCount() : 0;
    m.disabled = false;
    // Leaves the mouse disabled, so mouseShow changes nothing until resetConsole clears the flags.
    mouseDisable();
    return m.status;
}

void mouseHide() { state().mouse.shown = false; }

void mouseShow() {
    MouseState& m = state().mouse;
    if (!m.shown && !m.disabled) m.shown = true;
}

void mouseDisable() {
    mouseHide();
    state().mouse.disabled = true;
}

namespace {
void (*g_terminalLostHandler)() = nullptr;
}  // namespace

void setTerminalLostHandler(void (*handler)()) { g_terminalLostHandler = handler; }

void runTerminalLostHandler() {
    void (*handler)() = g_terminalLostHandler;
    g_terminalLostHandler = nullptr;  // once, also if it ends up here again
    if (handler) handler();
}

// Invalidates so the new backend sends the whole screen at its next present.
void setConsoleBackend(ConsoleBackend* b) {
    state().backend = b;
    if (b) b->invalidate();
}

ConsoleBackend* consoleBackend() { return state().backend; }

void pushKeyCode(uint8_t code) { state().keys.push_back(code); }

// Zeroes the whole buffer (character 0, attribute 0), unlike clearScreen; the backend, the click
// and terminal-lost handlers and the pacing depth are left as they are.
void resetConsole() {
    ConsoleState& s = state();
    std::memset(s.grid, 0, sizeof s.grid);
    s.textAttr = kStartupAttribute;
    s.cursorShown = true;
    s.cursorCol = s.cursorRow = 1;
    s.bright = false;
    s.keys.clear();
    s.mouse = MouseState{};
    clearRichCells();
}
