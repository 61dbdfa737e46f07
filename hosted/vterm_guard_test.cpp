/*
 * Runs every case in a table through VtermGuard::filter three ways (in one read, split into two
 * reads at each position, and one byte per read) and expects the same output from each. Equal
 * outputs show that the guard's state carries across reads: a sequence half read, a held C2 lead
 * byte and the bytes of a UTF-8 character cut by a read. A last test checks that answers() gathers
 * the replies to several requests in the order they came.
 */
#include "hosted/vterm_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Macros rather than "\x1b" written inline, because a hex escape takes every hex digit after it:
// "\x1bc" would be one escape, while ESC "c" stays two bytes once the adjacent literals are
// joined.
#define ESC "\x1b"
#define CAN "\x18"
#define BEL "\x07"

// A new guard for each call, so no state from an earlier case leaks in; the answers it gathers are
// ignored here.
std::string filtered(const std::string& bytes) {
    VtermGuard guard;
    std::string out;
    guard.filter(bytes.data(), bytes.size(), out);
    return out;
}

// The same bytes in two reads, split after `first` bytes.
std::string filteredSplit(const std::string& bytes, size_t first) {
    // `first` may be 0 or the whole size, so one of the two reads can be empty; the second read
    // must still give back any bytes the first held.
    VtermGuard guard;
    std::string out;
    guard.filter(bytes.data(), first, out);
    guard.filter(bytes.data() + first, bytes.size() - first, out);
    return out;
}

// With one byte a read, every UTF-8 character passes through the held bytes and every 0xC2 through
// the held lead before it reaches `out`.
std::string filteredByteByByte(const std::string& bytes) {
    VtermGuard guard;
    std::string out;
    for (char c : bytes) guard.filter(&c, 1, out);
    return out;
}

// `what` names the case in a failure message; `out` is the exact output expected.
struct Case {
    const char* what;
    std::string in;
    std::string out;
};

// separators(15) makes 16 parameters, the most the guard keeps. With separators(200), the 16th
// semicolon would give csiSeparators_ + 1 = 16, so dropping starts: the rest and "5;6" vanish,
// leaving 15 semicolons and H.
std::string separators(int count) { return std::string(static_cast<size_t>(count), ';'); }

// Cases whose output equals their input show what passes untouched. The rest show each change:
// "long parameter" keeps 4 significant digits (1234), and leading zeros count for none, so
// "0000000000012" passes whole.
const Case kCases[] = {
    {"text and controls", "plain text\r\n\t\x08" "\xc3\xa9", "plain text\r\n\t\x08" "\xc3\xa9"},
    {"colours", ESC "[1;31mX" ESC "[0m", ESC "[1;31mX" ESC "[0m"},
    {"private modes", ESC "[?1049h" ESC "[?25l", ESC "[?1049h" ESC "[?25l"},
    {"escapes with intermediates", ESC "(0q" ESC "(B" ESC "#8" ESC "7" ESC "8",
     ESC "(0q" ESC "(B" ESC "#8" ESC "7" ESC "8" ESC "(B" ESC ")B\x0f"},
    {"16 parameters pass", ESC "[" + separators(15) + "m", ESC "[" + separators(15) + "m"},
    {"colons and semicolons past the 16th", ESC "[;;;;:::::;;:::::3J", ESC "[;;;;:::::;;::::J"},
    {"17 colour parameters",
     ESC "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;305419896mX",
     ESC "[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16mX"},
    {"many separators", ESC "[" + separators(200) + "5;6H", ESC "[" + separators(15) + "H"},
    {"each sequence counts anew", ESC "[" + separators(15) + "m" ESC "[" + separators(15) + "1m",
     ESC "[" + separators(15) + "m" ESC "[" + separators(15) + "1m"},
    {"long parameter", ESC "[1234567890123456789012H", ESC "[1234H"},
    {"mode numbers keep their digits", ESC "[?1049h" ESC "[?2004;1006h", ESC "[?1049h" ESC "[?2004;1006h"},
    {"leading zeros are no digits", ESC "[0000000000012;000003H", ESC "[0000000000012;000003H"},
    {"controls inside a sequence", ESC "[1\n;2\x7fH", ESC "[1\n;2\x7fH"},
    {"ESC restarts, CAN cancels", ESC "[1;2" ESC "[3m" ESC "[4" CAN "5m", ESC "[1;2" ESC "[3m" ESC "[4" CAN "5m"},
    {"invalid sequence ends at the bad byte", ESC "[1?h" ESC "[" + separators(15) + "m",
     ESC "[1?h" ESC "[" + separators(15) + "m"},
    {"status request", "a" ESC "P$qp" ESC "\\b", "a" ESC CAN "b"},
    {"DCS after intermediates", ESC "(P$qm" ESC "\\c", ESC "(" CAN "c"},
    {"window title", ESC "]0;title" BEL "x", ESC CAN "x"},
    {"title ended by the next sequence", ESC "]2;t" ESC "[1mX", ESC CAN ESC "[1mX"},
    {"ESC ESC inside a string", ESC "]0;a" ESC ESC "[m", ESC CAN ESC "[m"},
    {"controls inside a string are its own", ESC "]0;a\nb\rc" BEL "d", ESC CAN "d"},
    {"CAN ends a string", ESC "P1" CAN "x", ESC CAN "x"},
    {"SOS, PM, APC", ESC "X1" ESC "\\" ESC "^2" ESC "\\" ESC "_Gf=24;" ESC "\\ok", ESC CAN ESC CAN ESC CAN "ok"},
    {"ESC ( X designates", ESC "(X" "ok", ESC "(X" "ok"},
    {"long string", ESC "]0;" + std::string(100000, 'x') + BEL "done", ESC CAN "done"},
    {"8-bit CSI and DCS are text in UTF-8 (no characters: dropped)", "\x9b" + separators(20) + "m\x90$qp\x9c",
     separators(20) + "m$qp"},
    {"bytes that make no UTF-8 character", "a\xe6" "b\x97" "c\xff" "d\xe6\x97" ESC "[m\xe6\x97\xa5" "e",
     "abcd" ESC "[m\xe6\x97\xa5" "e"},
    {"bytes after ESC that libvterm skips", ESC "\x9b" "7", ESC "\x9b" "7"},
    {"REP repeats the last character", "ab" ESC "[3b", "ab" ESC "[3" CAN "bbb"},
    {"REP counts 0 and none as 1", "a" ESC "[0ba" ESC "[b", "a" ESC "[0" CAN "aa" ESC "[" CAN "a"},
    {"REP with nothing written before", ESC "[5bx", ESC "[5" CAN "x"},
    {"REP of a UTF-8 character after controls", "\xc3\xa9\r\n" ESC "[1m" ESC "[2b",
     "\xc3\xa9\r\n" ESC "[1m" ESC "[2" CAN "\xc3\xa9\xc3\xa9"},
    {"REP of a combining mark", "\xcc\x81" ESC "[2b", "\xcc\x81" ESC "[2" CAN "\xcc\x81\xcc\x81"},
    {"a second REP has nothing to repeat", "x" ESC "[2b" ESC "[3by" ESC "[b", "x" ESC "[2" CAN "xx" ESC "[3" CAN "y" ESC "[" CAN "y"},
    {"REP is at most a screenful", "x" ESC "[9999b", "x" ESC "[9999" CAN + std::string(2000, 'x')},
    {"b with a leader or an intermediate is no REP", "x" ESC "[?2b" ESC "[2 b", "x" ESC "[?2b" ESC "[2 b"},
    {"C1 controls written as UTF-8", "a\xc2\x8a" "b\xc2\x9b" "c\xc2\xa9\xc2", "abc\xc2\xa9"},
    {"a lead byte before an escape", "\xc2" ESC "[m", ESC "[m"},
    {"REP after a dropped C1 control", "x\xc2\x85" ESC "[2b", "x" ESC "[2" CAN "xx"},
    {"a sequence ended by a byte of 0x80 and up, then lead bytes", "[" ESC "[\xd2\xd2\xd2\xd2\xff", "[" ESC "[\xd2"},
    {"REP after a lead cut short and a stray byte: the last whole character", "x\xc2\x01\x81" ESC "[3b",
     "x\x01" ESC "[3" CAN "xxx"},
    {"REP after a character cut by bytes that make none", "K\xa6\xe4\x90\x90\x90\xaf" ESC "[2b",
     "K\xe4\x90\x90" ESC "[2" CAN "\xe4\x90\x90\xe4\x90\x90"},
    {"requests answered by the guard", ESC "[>c" ESC "[>0c" ESC "[18t", ESC "[>" CAN ESC "[>0" CAN ESC "[18" CAN},
    {"DECRC designates the sets DECSC saved", ESC "(0" ESC ")A\x0e" ESC "7" ESC "(B\x0f" ESC "8q",
     ESC "(0" ESC ")A\x0e" ESC "7" ESC "(B\x0f" ESC "8" ESC "(0" ESC ")A\x0eq"},
    {"nothing saved: the sets of a reset", ESC "(0" ESC "8" ESC "c" ESC "7" ESC "8",
     ESC "(0" ESC "8" ESC "(B" ESC ")B\x0f" ESC "c" ESC "7" ESC "8" ESC "(B" ESC ")B\x0f"},
    {"DECCOLM set or reset clears the screen", ESC "[?3h" "a" ESC "[?3l",
     ESC "[?3h" ESC "[r" ESC "[H" ESC "[2J" "a" ESC "[?3l" ESC "[r" ESC "[H" ESC "[2J"},
    {"DECCOLM among other modes", ESC "[?6;5;3l" ESC "[?7;3;1h", ESC "[?6;5;3l" ESC "[r" ESC "[H" ESC "[2J" ESC "[?7;3;1h" ESC "[r" ESC "[H" ESC "[2J"},
    {"mode 47 followed by 1047", ESC "[?47h" "a" ESC "[?1;47l", ESC "[?47h" ESC "[?1047h" "a" ESC "[?1;47l" ESC "[?1047l"},
    {"DECSTR followed by DECSCA 0", ESC "[!p" ESC "[1\"q" ESC "[?!p", ESC "[!p" ESC "[0\"q" ESC "[1\"q" ESC "[?!p"},
    {"modes 1047 and 1049 alone", ESC "[?1047h" ESC "[?1049l", ESC "[?1047h" ESC "[?1049l"},
    {"other modes and mode 3 of ANSI", ESC "[?33h" ESC "[?13;30h" ESC "[3h" ESC "[?3$p", ESC "[?33h" ESC "[?13;30h" ESC "[3h" ESC "[?3$p"},
    {"requests left to libvterm", ESC "[c" ESC "[>1c" ESC "[14t" ESC "[18;1t", ESC "[c" ESC "[>1c" ESC "[14t" ESC "[18;1t"},
};

// Each input is a single read.
TEST(VtermGuard, PassesWhatLibvtermHandlesAndDropsTheRest) {
    for (const Case& c : kCases) EXPECT_EQ(filtered(c.in), c.out) << c.what;
}

TEST(VtermGuard, ASequenceSplitOverTwoReadsIsReadAsWhole) {
    for (const Case& c : kCases) {
        // Splitting a string of over 100,000 bytes at every position would take quadratic time;
        // the byte-by-byte test still covers it.
        if (c.in.size() > 1000) continue;  // the long string is covered byte by byte
        // The bound is inclusive, so both an empty first read and an empty second read are tried.
        for (size_t first = 0; first <= c.in.size(); ++first)
            EXPECT_EQ(filteredSplit(c.in, first), c.out) << c.what << ", split after " << first;
    }
}

// Every case must give the same output when each byte arrives in its own read.
TEST(VtermGuard, OneByteAtATimeGivesTheSame) {
    for (const Case& c : kCases) EXPECT_EQ(filteredByteByByte(c.in), c.out) << c.what;
}

TEST(VtermGuard, AnswersAsTheReferenceTerminal) {
    VtermGuard guard;
    std::string out;
    // The "x" between the requests must not affect the answers, which depend only on each
    // sequence's leader, parameter and final byte.
    const std::string requests = ESC "[>c" "x" ESC "[18t" ESC "[>0c";
    guard.filter(requests.data(), requests.size(), out);
    // Each answered request adds its reply in order, and the earlier replies stay, since nothing
    // here clears the string; the size reply gives rows, then columns: 25 and 80.
    EXPECT_EQ(guard.answers(), ESC "[>84;0;0c" ESC "[8;25;80t" ESC "[>84;0;0c");
}

}  // namespace

