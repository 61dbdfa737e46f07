#include "hosted/hosted_input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The modes after the child wrote `text`, one byte at a time and whole.
std::string controlsAfter(const std::string& text) {
    ChildInputModes whole, bytewise;
    whole.follow(text.data(), text.size());
    for (char c : text) bytewise.follow(&c, 1);
    EXPECT_EQ(whole.controls(), bytewise.controls()) << text;
    return whole.controls();
}

constexpr const char* kAllOff = "\x1b[?1;9;1000;1002;1003;1004;1005;1006;1015;2004l\x1b>";

TEST(ChildInputModes, FollowsWhatTheChildSetsAndResets) {
    struct Case {
        const char* written;
        const char* controls;
    };
    const Case cases[] = {
        {"plain text, no modes", kAllOff},
        {"\x1b[?1h\x1b=", "\x1b[?9;1000;1002;1003;1004;1005;1006;1015;2004l\x1b[?1h\x1b="},
        // several modes in one sequence, with another control in between
        {"\x1b[?1000;\n1006h", "\x1b[?1;9;1002;1003;1004;1005;1015;2004l\x1b[?1000;1006h\x1b>"},
        {"\x1b[?1000h\x1b[?1000l", kAllOff},
        {"\x1b[?2004h\x1b[?66h", "\x1b[?1;9;1000;1002;1003;1004;1005;1006;1015l\x1b[?2004h\x1b="},
        // a soft reset puts cursor keys and keypad back; a full reset everything
        {"\x1b[?1h\x1b=\x1b[?1004h\x1b[!p", "\x1b[?1;9;1000;1002;1003;1005;1006;1015;2004l\x1b[?1004h\x1b>"},
        {"\x1b[?1h\x1b[?1002h\x1b" "c", kAllOff},
        // not private modes: insert mode, a line feed mode; a cancelled sequence
        {"\x1b[4h\x1b[20h\x1b[?10\x18" "00h", kAllOff},
        // a parameter too large for any mode
        {"\x1b[?99999999999h", kAllOff},
    };
    for (const Case& c : cases) EXPECT_EQ(controlsAfter(c.written), c.controls) << c.written;
}

TEST(ChildInputModes, ReportsAChangeOnceAndMouseReportsWhileAnyIsOn) {
    ChildInputModes modes;
    EXPECT_FALSE(modes.takeChange());
    const std::string on = "\x1b[?1002h";
    modes.follow(on.data(), on.size());
    EXPECT_TRUE(modes.takeChange());
    EXPECT_FALSE(modes.takeChange());
    EXPECT_TRUE(modes.mouseReports());
    modes.follow(on.data(), on.size());  // already on
    EXPECT_FALSE(modes.takeChange());
    const std::string off = "\x1b[?1002l";
    modes.follow(off.data(), off.size());
    EXPECT_TRUE(modes.takeChange());
    EXPECT_FALSE(modes.mouseReports());
}

// What passes while the child wrote `modes` to its terminal.
std::string passedIn(PassedInput& input, const std::string& bytes, const std::string& modes) {
    ChildInputModes childModes;
    childModes.follow(modes.data(), modes.size());
    std::string out;
    input.pass(bytes.data(), bytes.size(), childModes, out);
    return out;
}

std::string passed(PassedInput& input, const std::string& bytes, bool mouseWanted) {
    return passedIn(input, bytes, mouseWanted ? "\x1b[?1000h" : "");
}

TEST(PassedInput, KeysPassMouseReportsOnlyWhenWantedAndOnTheScreen) {
    struct Case {
        std::string bytes;
        bool mouseWanted;
        std::string expected;
    };
    const std::string sgrClick = "\x1b[<0;5;3M";
    const std::string x10Click = std::string("\x1b[M ") + char(32 + 5) + char(32 + 3);
    const Case cases[] = {
        {"h\xc3\xa9llo \xe2\x82\xac \xe6\x97\xa5", false, "h\xc3\xa9llo \xe2\x82\xac \xe6\x97\xa5"},
        {"\x1b[1;5D\x1bOP\x1b[\x1bO\x08\n" + std::string(1, '\0'), false,
         "\x1b[1;5D\x1bOP\x1b[\x1bO\x08\n" + std::string(1, '\0')},
        {"a" + sgrClick + "b", false, "ab"},
        {"a" + sgrClick + "b", true, "a" + sgrClick + "b"},
        {"a" + x10Click + "b", false, "ab"},
        {x10Click, true, x10Click},
        // off the child's 80x25 screen on a larger terminal
        {"\x1b[<0;81;3M\x1b[<0;5;26m", true, ""},
        {std::string("\x1b[M ") + char(32 + 120) + char(32 + 3), true, ""},
        // looks like a report's start, is not one
        {"\x1b[<5x", true, "\x1b[<5x"},
    };
    for (const Case& c : cases) {
        PassedInput input;
        EXPECT_EQ(passed(input, c.bytes, c.mouseWanted), c.expected) << c.bytes;
    }
}

TEST(PassedInput, AReportSplitBetweenReadsIsHeldUntilWhole) {
    PassedInput input;
    EXPECT_EQ(passed(input, "x\x1b[<0;5", true), "x");
    EXPECT_EQ(passed(input, ";3Mz", true), "\x1b[<0;5;3Mz");
    EXPECT_EQ(passed(input, "\x1b[M", false), "");
    EXPECT_EQ(passed(input, "  !y", false), "y");
    // Alt-[ at the end of a read is a key, not a report's start
    EXPECT_EQ(passed(input, "\x1b[", true), "\x1b[");
}

// Newline mode (LNM): Return sends CR LF; set and reset with other modes.
TEST(PassedInput, ReturnIsCrLfInNewlineMode) {
    struct Case {
        const char* modes;
        const char* keys;
        const char* expected;
    };
    const Case cases[] = {
        {"", "a\rb", "a\rb"},
        {"\x1b[20h", "a\rb\r", "a\r\nb\r\n"},
        {"\x1b[4;20h", "\r\x1b[<0;5;3M\r", "\r\n\r\n"},
        {"\x1b[20h\x1b[20l", "\r", "\r"},
        {"\x1b[20h\x1b" "c", "\r", "\r"},
        {"\x1b[?20h", "\r", "\r"},  // a private mode of the same number is another
    };
    for (const Case& c : cases) {
        PassedInput input;
        EXPECT_EQ(passedIn(input, c.keys, c.modes), c.expected) << c.modes;
    }
}

}  // namespace
