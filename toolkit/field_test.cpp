/*
 * Tests the input fields against a headless console that replays a queued key list. Each case
 * builds a field, queues keys and runs edit or editNavigate. It then checks the text, the painted
 * cells and their attributes, the cursor, the bells, and that every key was read. Tables cover the
 * editing keys, the keys that end an edit, and the number conversions with their messages. A last
 * test installs a console backed by a pipe and the wall clock to show that a field waiting for a
 * key uses little CPU yet answers at once.
 */
#include "toolkit/field.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

constexpr int Left = ext(key::Left), Right = ext(key::Right), Home = ext(key::Home), End = ext(key::End),
              Del = ext(key::Del), Up = ext(key::Up), Down = ext(key::Down);
constexpr int BS = key::Backspace;

// One key code per character of the text.
std::vector<int> typed(const std::string& text) { return std::vector<int>(text.begin(), text.end()); }

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The expected cells of a field: the text, then the fill's blanks up to width; the text must not
// be longer than width.
std::string padded(const std::string& text, int width) { return text + std::string(width - text.size(), ' '); }

// The text field of the examples: column 35, row 11, 14 characters.
constexpr int kCol = 35, kRow = 11, kLen = 14;

}  // namespace

TEST(TextField, EditingKeys) {
    struct Case {
        const char* name;
        int upperCase;
        const char* preset;
        std::vector<int> keys;  // Enter follows
        std::string text;
        int cursor;
        uint64_t bells;
    };
    // Cursor columns count from kCol 35: a 7-letter preset leaves the cursor at 42, each typed
    // character moves it one on, and a full 14-letter field keeps it on the last cell, 48. Space,
    // Backspace and the extended keys do not trigger the first-key replacement, so those cases
    // keep the preset. "arrows keep the first-key rule" shows that Left and Home leave the rule
    // armed for Q.
    const Case cases[] = {
        {"shown as preset", 0, "ABCDEFG", {}, "ABCDEFG", 42, 0},
        {"a letter first replaces", 0, "ABCDEFG", {'D'}, "D", 36, 0},
        {"a space first appends", 0, "ABCDEFG", {' '}, "ABCDEFG ", 43, 0},
        {"upper case for typed letters only", 1, "abcdefg", {' ', 'a'}, "abcdefg A", 44, 0},
        {"upper case replacing", 1, "abcdefg", {'q'}, "Q", 36, 0},
        {"lower case kept otherwise", 0, "", typed("ab"), "ab", 37, 0},
        {"full field: cursor stays on the last cell, more beeps", 0, "",
         typed("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMN", 48, 1},
        {"full field: End stays on the last cell", 0, "ABCDEFGHIJKLMN", {Home, End}, "ABCDEFGHIJKLMN", 48, 0},
        {"Left at column is silent", 0, "ABCDEFG", {Home, Left}, "ABCDEFG", 35, 0},
        {"Backspace at column beeps", 0, "ABCDEFG", {Home, BS}, "ABCDEFG", 35, 1},
        {"Del past the end beeps", 0, "ABCDEFG", {Del}, "ABCDEFG", 42, 1},
        {"Right stops after the last character", 0, "ABCDEFG",
         {Home, Right, Right, Right, Right, Right, Right, Right, Right, Right}, "ABCDEFG", 42, 0},
        {"End goes after the last character", 0, "ABCDEFG", {Home, End}, "ABCDEFG", 42, 0},
        {"a character inside is inserted", 0, "ABCDEFG", {' ', BS, Home, Right, Right, 'X'}, "ABXCDEFG", 38, 0},
        {"Backspace at the end", 0, "ABCDEFG", {BS}, "ABCDEF", 41, 0},
        {"Backspace on a full field removes the character left of the last cell", 0, "",
         typed("ABCDEFGHIJKLMN") + std::vector<int>{BS}, "ABCDEFGHIJKLN", 47, 0},
        {"Backspace inside removes left of the cursor", 0, "ABCDEFG", {Home, Right, Right, BS}, "ACDEFG", 36, 0},
        {"Del removes under the cursor", 0, "ABCDEFG", {Home, Right, Del}, "ACDEFG", 36, 0},
        {"after Del a letter no longer replaces", 0, "ABCDEFG", {Home, Del, 'Z'}, "ZBCDEFG", 36, 0},
        {"arrows keep the first-key rule", 0, "ABCDEFG", {Left, Home, 'Q'}, "Q", 36, 0},
        {"control codes are characters", 0, "AB", {1, ' ', 2}, "\x01 \x02", 38, 0},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        // Dots around the field reveal any drawing that leaks past its 14 cells.
        fillScreen('.', 7, 0);
        Tstring field;
        field.define(kCol, kRow, kLen, c.upperCase);
        field.setText(c.preset);
        // A closing Enter ends every case, so edit returns even when the keys alone would not end
        // it.
        console.keys(c.keys + std::vector<int>{key::Enter});
        EXPECT_EQ(field.edit(), 1);
        SCOPED_TRACE(std::string(c.name) + "\n" + screenDump());
        EXPECT_EQ(std::string(field.text()), c.text);
        // The whole field is compared padded, so leftovers of the preset after a replacing key
        // would show up as a mismatch.
        EXPECT_EQ(screenText(kCol, kRow, kLen), padded(c.text, kLen));
        for (int column = kCol; column < kCol + kLen; ++column) EXPECT_EQ(attrAt(column, kRow), attrOf(14, 1)) << column;
        EXPECT_EQ(charAt(kCol + kLen, kRow), '.');
        EXPECT_EQ(charAt(kCol - 1, kRow), '.');
        EXPECT_EQ(field.cursorPosition(), c.cursor);
        // The field's own cursor and the console cursor it placed must agree.
        EXPECT_EQ(cursorColumn(), c.cursor);
        EXPECT_EQ(cursorRow(), kRow);
        EXPECT_EQ(console.bells(), c.bells);
        EXPECT_TRUE(field.enterPressed());
        // Nothing may stay queued: every key before the Enter was read and handled.
        EXPECT_EQ(console.keysLeft(), 0u);
    }
}

TEST(TextField, ShowKeepsTheFillUntilAskedToRedrawIt) {
    HeadlessConsole console;
    fillScreen('.', 7, 0);
    Tstring field;
    field.define(10, 5, 10, 0);
    field.setColors(15, 4);
    field.setText("LONGTEXT");
    field.show();
    // LONGTEXT plus the fill's two blanks, with column 20 keeping its dot: the fill is exactly 10
    // wide.
    EXPECT_EQ(screenText(10, 5, 11), "LONGTEXT  .");
    EXPECT_EQ(attrAt(19, 5), attrOf(15, 4));
    field.setText("XY");
    field.show();
    EXPECT_EQ(screenText(10, 5, 10), "XYNGTEXT  ");  // the old tail stays
    field.setFillDrawn(0);
    field.show();
    // With the fill marked undrawn, show paints the blanks again before the shorter text.
    EXPECT_EQ(screenText(10, 5, 10), "XY        ");
    // The cursor goes behind "XY": 10 + 2 = 12.
    EXPECT_EQ(field.cursorPosition(), 12);
}

TEST(TextField, TypingAfterTheTextWasShortenedKeepsTheCursorBehindIt) {
    HeadlessConsole console;
    fillScreen('.', 7, 0);
    Tstring field;
    field.define(kCol, kRow, kLen, 0);
    field.setText("ABCDEFG");
    field.show();  // cursor after G, at 42
    field.setText("AB");
    // Backspace takes the last character, typing goes on right behind the text.
    console.keys({Del, BS, 'x', 'y', BS, key::Enter});
    // Del beeps because 42 lies past "AB", and it turns the first-key rule off. The first
    // Backspace, with the cursor at 42 behind the text, drops B and moves the cursor to 36. x and
    // y land at columns 36 and 37, and the last Backspace removes y, leaving the cursor at 37.
    field.edit();
    EXPECT_EQ(std::string(field.text()), "Ax");
    EXPECT_EQ(field.cursorPosition(), kCol + 2);
    EXPECT_EQ(screenText(kCol, kRow, 2), "Ax");
}

TEST(TextField, WhichKeysEndAnEdit) {
    struct Case {
        const char* name;
        bool navigate;
        const char* preset;
        std::vector<int> keys;
        int esc, enter, tab, up, down;
        size_t keysLeft;
        std::string text;
    };
    // In the edit case, 'C' replaces the preset, Up, Tab and Down only set their flags, Esc ends
    // the edit and 'z' stays queued; with editNavigate, any ending key leaves the rest queued. Tab
    // on an untouched preset empties the field before ending, while after a Backspace it keeps
    // "A".
    const Case cases[] = {
        {"edit runs through arrows and Tab to Esc", false, "AB", {'C', Up, key::Tab, Down, key::Esc, 'z'},
         1, 0, 1, 1, 1, 1, "C"},
        {"navigate ends on Up", true, "AB", {Up, 'z'}, 0, 0, 0, 1, 0, 1, "AB"},
        {"navigate ends on Down", true, "AB", {Down, 'z'}, 0, 0, 0, 0, 1, 1, "AB"},
        {"navigate ends on Enter", true, "AB", {key::Enter, 'z'}, 0, 1, 0, 0, 0, 1, "AB"},
        {"Tab first empties the field and ends", true, "AB", {key::Tab, 'z'}, 0, 0, 1, 0, 0, 1, ""},
        {"Tab after editing keeps the text", true, "AB", {BS, key::Tab}, 0, 0, 1, 0, 0, 0, "A"},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        Tstring field;
        field.define(kCol, kRow, kLen, 0);
        field.setText(c.preset);
        console.keys(c.keys);
        if (c.navigate) field.editNavigate();
        else field.edit();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(field.escapePressed(), c.esc);
        EXPECT_EQ(field.enterPressed(), c.enter);
        EXPECT_EQ(field.tabPressed(), c.tab);
        EXPECT_EQ(field.upPressed(), c.up);
        EXPECT_EQ(field.downPressed(), c.down);
        EXPECT_EQ(console.keysLeft(), c.keysLeft);
        EXPECT_EQ(std::string(field.text()), c.text);
        EXPECT_EQ(screenText(kCol, kRow, kLen), padded(c.text, kLen));
    }
    // A navigating edit clears what the last one left.
    HeadlessConsole console;
    Tstring field;
    field.define(kCol, kRow, kLen, 0);
    console.keys({Up, Down});
    field.editNavigate();
    field.editNavigate();
    // The second editNavigate started with clearAllFlags, so Up from the first call is gone.
    EXPECT_EQ(field.upPressed(), 0);
    EXPECT_EQ(field.downPressed(), 1);
}

namespace {
constexpr int kNumCol = 25, kNumRow = 9;
}

TEST(NumberField, EditingKeys) {
    struct Case {
        const char* name;
        int maxLength, allowDecimal;
        const char* preset;
        std::vector<int> keys;  // Enter follows
        std::string shown;      // the field's cells
        uint64_t bells;
    };
    // shown is right-aligned in the maxLength cells. In "7x" the x is ignored because typing 7
    // turned the first-key rule off. Tab on "42" empties the field, and 5 empties it again before
    // being appended. Del arrives as an exempt extended key, so it only removes the 2 of "42",
    // leaving "  4".
    const Case cases[] = {
        {"a digit ends at the right edge", 2, 0, "", typed("7"), " 7", 0},
        {"two digits", 2, 0, "", typed("72"), "72", 0},
        {"a third digit beeps", 2, 0, "", typed("723"), "72", 1},
        {"a point without decimals beeps", 2, 0, "", typed("7."), " 7", 1},
        {"a letter changes nothing", 2, 0, "", typed("7x"), " 7", 0},
        {"a letter first empties a preset", 2, 0, "42", typed("x"), "  ", 0},
        {"Backspace takes the last digit", 2, 0, "", typed("72") + std::vector<int>{BS}, " 7", 0},
        {"Left takes the last digit", 2, 0, "", typed("72") + std::vector<int>{Left}, " 7", 0},
        {"Del takes the last digit", 2, 0, "", typed("72") + std::vector<int>{Del}, " 7", 0},
        {"Backspace on nothing beeps", 2, 0, "", {BS}, "  ", 1},
        {"Backspace first empties a preset, then beeps", 2, 0, "42", {BS}, "  ", 1},
        {"Tab first empties and does not end", 2, 0, "42", std::vector<int>{key::Tab} + typed("5"), " 5", 0},
        {"Del first keeps a preset", 3, 0, "42", {Del}, "  4", 0},
        {"decimal number", 5, 1, "", typed("-3.5"), " -3.5", 0},
        {"signs and points are not checked", 5, 1, "", typed("7-.-"), " 7-.-", 0},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        fillScreen('.', 7, 0);
        Tnumeral field;
        field.define(kNumCol, kNumRow, c.maxLength, c.allowDecimal);
        field.setColors(14, 0);
        field.setText(c.preset);
        console.keys(c.keys + std::vector<int>{key::Enter});
        EXPECT_EQ(field.editNavigate(), 1);
        SCOPED_TRACE(std::string(c.name) + "\n" + screenDump());
        const int rightEdge = kNumCol + c.maxLength - 1;
        EXPECT_EQ(screenText(kNumCol, kNumRow, c.maxLength), c.shown);
        EXPECT_EQ(attrAt(kNumCol, kNumRow), attrOf(14, 0));
        EXPECT_EQ(attrAt(rightEdge, kNumRow), attrOf(14, 0));
        EXPECT_EQ(charAt(rightEdge + 1, kNumRow), '.');
        // The number cursor always rests on the right edge.
        EXPECT_EQ(cursorColumn(), rightEdge);
        EXPECT_EQ(console.bells(), c.bells);
        EXPECT_TRUE(field.enterPressed());
        EXPECT_EQ(console.keysLeft(), 0u);
    }
}

TEST(NumberField, NavigationEndsOnUpDownEnterEscButNotTab) {
    struct Case {
        int ending;
        int esc, enter, up, down;
    };
    for (const Case c : {Case{Up, 0, 0, 1, 0}, Case{Down, 0, 0, 0, 1}, Case{key::Enter, 0, 1, 0, 0},
                         Case{key::Esc, 1, 0, 0, 0}}) {
        HeadlessConsole console;
        Tnumeral field;
        field.define(kNumCol, kNumRow, 2, 0);
        // Typing 4 turns the first-key rule off, so Tab keeps "4", only sets its flag and does not
        // end the loop; the ending key does, and 9 stays queued.
        console.keys({'4', key::Tab, c.ending, '9'});
        field.editNavigate();
        SCOPED_TRACE(c.ending);
        EXPECT_EQ(field.escapePressed(), c.esc);
        EXPECT_EQ(field.enterPressed(), c.enter);
        EXPECT_EQ(field.upPressed(), c.up);
        EXPECT_EQ(field.downPressed(), c.down);
        EXPECT_EQ(field.tabPressed(), 1);
        EXPECT_EQ(console.keysLeft(), 1u);
        EXPECT_EQ(std::string(field.text()), "4");
    }
}

TEST(NumberField, ConversionsAndTheirMessages) {
    enum Kind { Int, Long, Float };
    struct Case {
        int allowDecimal;
        const char* text;
        Kind kind;
        double value;
        std::string message;
    };
    // Without allowDecimal the prefix has no fraction: "-7-3" reads -7, "  +12x" reads 12, and
    // "99999999999999999999" overflows strtol and is clamped to INT_MAX. A mismatching kind still
    // returns a value, 3 for "3.5", besides showing the message.
    const Case cases[] = {
        {0, "72", Int, 72, ""},
        {0, "", Int, 0, ""},
        {0, "-7-3", Int, -7, ""},
        {0, "  +12x", Long, 12, ""},
        {0, "99999999999999999999", Int, INT_MAX, ""},
        {1, "3.5", Int, 3, "Cannot return int to float variable!"},
        {1, "3.5", Long, 3, "Cannot return long to float variable!"},
        {1, "-2.25", Float, -2.25, ""},
        {1, "1.5e2x", Float, 150, ""},
        {0, "12", Float, 12, "Cannot return float to int variable!"},
    };
    for (const Case& c : cases) {
        HeadlessConsole console;
        fillScreen('.', 7, 0);
        Tnumeral field;
        field.define(kNumCol, kNumRow, 20, c.allowDecimal);
        field.setText(c.text);
        double value = 0;
        switch (c.kind) {
        case Int: value = field.asInt(); break;
        case Long: value = static_cast<double>(field.asLong()); break;
        case Float: value = field.asFloat(); break;
        }
        SCOPED_TRACE(std::string(c.text) + " kind " + std::to_string(c.kind));
        EXPECT_DOUBLE_EQ(value, c.value);
        if (c.message.empty()) {
            // Without a message, row 1 keeps all 80 dots and no bell rings.
            EXPECT_EQ(screenRow(1), std::string(80, '.'));
            EXPECT_EQ(console.bells(), 0u);
        } else {
            // Centred start: (80 - 36) / 2 + 1 = 23 for the 36-character int message.
            const int column = (80 - static_cast<int>(c.message.size())) / 2 + 1;
            EXPECT_EQ(screenText(column, 1, static_cast<int>(c.message.size())), c.message);
            EXPECT_EQ(charAt(column - 1, 1), '.');
            EXPECT_EQ(attrAt(column, 1), attrOf(15, 0));
            EXPECT_EQ(console.bells(), 1u);
        }
    }
}

namespace {
// A console that really waits: keys arrive through a pipe, time is the wall clock.
class PipeConsole : public ConsoleBackend {
public:
    // Calls resetConsole and installs itself as the backend; the destructor uninstalls it before
    // closing the pipe.
    PipeConsole() {
        if (pipe(fds_) != 0) std::perror("pipe");
        resetConsole();
        setConsoleBackend(this);
    }
    ~PipeConsole() override {
        setConsoleBackend(nullptr);
        close(fds_[0]);
        close(fds_[1]);
    }
    void send(char byte) { (void)!write(fds_[1], &byte, 1); }
    void present() override {}
    // Blocks up to timeoutMs for bytes on the pipe and queues each byte as a key code; polls
    // counts the calls so the test can bound how often a waiting field wakes.
    void pollInput(int timeoutMs) override {
        ++polls;
        pollfd p{fds_[0], POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return;
        char buffer[16];
        const ssize_t n = read(fds_[0], buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) pushKeyCode(static_cast<uint8_t>(buffer[i]));
    }
    // Steady clock, so the time never jumps back during the wait.
    uint64_t nowMs() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void bell() override {}
    int polls = 0;

private:
    int fds_[2] = {-1, -1};
};

// CPU time of the whole process, all threads included.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
}  // namespace

// Waiting wakes at most twice a second, and a key still ends the wait at once.
TEST(FieldIdle, WaitingForAKeyUsesNoMeasurableCpu) {
    // Runs once with a text field's edit and once with a number field's editNavigate.
    for (bool number : {false, true}) {
        PipeConsole console;
        Tstring text;
        Tnumeral digits;
        text.define(10, 5, 20, 0);
        digits.define(10, 6, 5, 0);
        std::chrono::steady_clock::time_point sent;
        // The key is written one second in; sent marks the moment just before the write.
        std::thread typist([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            sent = std::chrono::steady_clock::now();
            console.send(key::Enter);
        });
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        if (number) digits.editNavigate();
        else text.edit();
        const auto done = std::chrono::steady_clock::now();
        const double cpu = processCpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(done - wallStart).count();
        typist.join();
        // At most two wakeups per elapsed whole second, plus two: over about 1 s that allows 4
        // polls, so the field must wait in pollInput instead of spinning.
        EXPECT_LE(console.polls, 2 * static_cast<int>(wall) + 2) << (number ? "number" : "text");
        // The Enter must end the wait within 100 ms of being written.
        EXPECT_LT(done - sent, std::chrono::milliseconds(100)) << "key latency";
        const double share = cpu / wall;
        std::printf("%s field idle: %.4f s CPU over %.3f s (%.2f%%)\n", number ? "number" : "text", cpu, wall,
                    share * 100);
        // At least about a second passed, so the edit really waited for the key.
        EXPECT_GE(wall, 0.99);
        // The field may use under 2% of one CPU while it waits.
        EXPECT_LT(share, 0.02) << (number ? "number" : "text");
    }
}
