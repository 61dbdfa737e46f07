// The 80x25 text screen, keyboard, clock and speaker the whole program draws
// and reads through. The grid is laid out like the PC colour text buffer:
// cell (x, y) is cell (y - 1) * 80 + (x - 1), two bytes each (character in
// code page 437, then attribute = foreground + 16 * background).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenCols * kScreenRows;
// The PC buffer runs on past the visible page; writes there are kept but never
// shown, and writes past the whole buffer are dropped.
constexpr int kBufferCells = 16384;

struct Cell {
    uint8_t ch;
    uint8_t attr;
};

// A hosted child's screen is a modern terminal's: each cell it wrote keeps
// the child's character (with combining marks; a wide one over two cells),
// colours (256-colour index or RGB) and style. The grid holds the DOS cell
// that stands for it (`shown`: the CP437 glyph or '?', the nearest of the 16
// colours); a rich cell is drawn only while the grid cell below still holds
// exactly that, so whatever the program draws over a child's output (and
// puts back) shows as usual. fillScreen, clearScreen and resetConsole drop
// every rich cell.
constexpr int kRichChars = 4;            // a character and up to three combining marks
constexpr uint32_t kRgbColour = 1u << 24;  // colour = kRgbColour | 0xRRGGBB, else an index 0-255
namespace rich {
constexpr uint8_t Bold = 1, Underline = 2, Italic = 4, Blink = 8, Reverse = 16,
                  WideLeft = 32,   // a wide character; the next cell is its right half
                  WideRight = 64;  // the right half of the wide character before it
}  // namespace rich
struct RichCell {
    char32_t text[kRichChars] = {};  // text[0] == 0: no rich cell here
    uint32_t foreground = 7, background = 0;  // as the child asked, reverse already applied
    uint8_t style = 0;
    Cell shown{' ', 7};
    bool operator==(const RichCell& o) const;
    bool operator!=(const RichCell& o) const { return !(*this == o); }
};
RichCell* richCells();                    // kScreenCells, row by row
// After writing rich cells: the backend draws them at the next present.
void richCellsChanged();
uint64_t richCellsVersion();
void clearRichCells();
// The rich cell at `index` (0-based on the visible screen) stands for the grid cell.
bool richCellShows(int index);

// Screen grid
Cell* screenGrid();                       // kBufferCells cells
Cell& screenCell(int column, int row);    // 1-based; must be on the grid
// The cell at (column, row) counted through the linear buffer, so a column
// outside 1..80 lands on a neighbouring row; null off the whole buffer.
Cell* cellAt(int column, int row);
// foreground + 16 * background, as every writer stores it.
uint8_t attributeOf(int foreground, int background);
int screenWidth();                        // always 80

// Writers (no clipping: a long text wraps to the next row)
int putText(int column, int row, int foreground, int background, const char* text);
int putTextCentered(int row, int foreground, int background, const char* text);
int putTextFormatted(int column, int row, int foreground, int background, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void paintAttributes(int column, int row, int count, int foreground, int background);
void fillScreen(int character, int foreground, int background);

// Cursor
void hideCursor();
void showCursor();
void moveCursor(int column, int row);
bool cursorShown();
int cursorColumn();
int cursorRow();

// Current text attribute, used by clearScreen
void clearScreen();
void normalVideo();
uint8_t textAttribute();
void setTextAttribute(uint8_t attribute);

// Attribute bit 7
void setBrightBackgrounds();
void setBlinking();
bool brightBackgrounds();

// Display pacing: waitRetrace shows the frame and returns at once; an
// animation a user should see step by step sleeps to the next 1/60 s itself.
void waitRetrace();
void presentScreen();
void sleepToNextFrame();
// Held while a screen changes faster than an eye follows (a batch naming
// each file it copies): waitRetrace and presentScreen show at most one frame
// a 1/60 s; a frame they skip is shown by the next one due or by the next
// wait for a key, which always presents.
class PacedFrames {
public:
    PacedFrames();
    ~PacedFrames();
    PacedFrames(const PacedFrames&) = delete;
    PacedFrames& operator=(const PacedFrames&) = delete;
};

// Keyboard: one byte per read; extended keys arrive as 0 then the scan code
int readKey();
// One key press, both bytes of an extended key together: the code, or
// kExtendedKey + the scan code. For screens where any key goes on, so an
// arrow is one step, not two.
constexpr int kExtendedKey = 0x100;
int readKeyPress();
int keyPressed();
// A key code waits in the queue; never presents or polls.
bool keyQueued();
void flushKeyboard();
int isAltDown();

// Mouse clicks, where the terminal reports them. The screen on show says
// what a click means by turning it into the keys it reads anyway (through
// pushKeyCode), so no screen's key handling changes. Scopes nest: a pull-down
// list's clicks while it is open, the main menu's again after it.
class ClickScope {
public:
    explicit ClickScope(std::function<void(int column, int row)> toKeys);
    ~ClickScope();
    ClickScope(const ClickScope&) = delete;
    ClickScope& operator=(const ClickScope&) = delete;

private:
    std::function<void(int, int)> previous_;
};
// The backend reports a click at a 1-based cell; nothing happens where no
// screen takes clicks.
void clickAt(int column, int row);

// Clock: BIOS ticks, 18.2 a second
uint32_t tickCount();
void waitTicks(int16_t ticks);

// Speaker
void beep();

// Mouse: there is never a pointer; the flags behave as the driver's would
int mouseInit();
void mouseDisable();
void mouseHide();
void mouseShow();

// Key codes
namespace key {
constexpr int Enter = 13, Esc = 27, Tab = 9, Backspace = 8, Space = 32;
// scan codes, after a 0 byte
constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
              PgDn = 81, Ins = 82, Del = 83, F1 = 59, F10 = 68;
}  // namespace key

// What presents the grid and supplies keys and time: the real terminal or the
// headless test console.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // Draw the grid (only what changed) and the cursor.
    virtual void present() = 0;
    // Wait up to timeoutMs for input; append any key codes (bytes, extended
    // keys as 0 + scan code) to the console's queue through pushKeyCode().
    virtual void pollInput(int timeoutMs) = 0;
    // The wait of keyPressed when no key is queued: by default a bounded
    // pollInput; a backend that needs no periodic wake-up waits for input.
    virtual void waitForKey();
    // Monotonic milliseconds.
    virtual uint64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
    virtual void bell() = 0;
    // File descriptor that becomes readable when input arrives, or -1.
    virtual int inputFd() { return -1; }
    // Called when the attribute bit 7 setting changes, or the whole screen
    // must be sent again.
    virtual void invalidate() {}
    // A hosted child on a real terminal types with the terminal's own bytes,
    // which a terminal of its own would have sent it. While passing is on,
    // keys do not reach the queue and pollInput is not called:
    // readPassedInput appends what arrived, without waiting (a resize or a
    // terminal that went away is handled as pollInput would). passInput
    // returns false where there is no terminal (keys come from the queue);
    // turning it off puts back the input modes the program itself uses.
    virtual bool passInput(bool on) {
        (void)on;
        return false;
    }
    virtual void readPassedInput(std::string& bytes) { (void)bytes; }
    // Controls that set the terminal's input modes, sent as they are.
    virtual void setPassedInputModes(const std::string& controls) { (void)controls; }
};

void setConsoleBackend(ConsoleBackend* backend);

// The terminal went away (end of input, a hang-up). Whoever holds something
// that must not outlive the program (a hosted child) sets a handler while it
// does, and clears it (nullptr) after. The backend that sees the loss runs it
// once through runTerminalLostHandler(), puts the terminal back and ends the
// program with kTerminalLostExit.
constexpr int kTerminalLostExit = 129;
void setTerminalLostHandler(void (*handler)());
void runTerminalLostHandler();
ConsoleBackend* consoleBackend();
void pushKeyCode(uint8_t code);
// Drops every queued key code and resets the screen state; tests start clean.
void resetConsole();
