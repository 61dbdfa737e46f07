// The benchmark's notion of "drawn": the last byte before the output goes
// quiet, on a real pseudo-terminal with real programs.
#include "bench/pty_program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

PtyProgram shell(const std::string& script) { return PtyProgram({"/bin/sh", "-c", script}, {}, ""); }

TEST(PtyProgram, SettlesOnTheLastByteBeforeTheQuiet) {
    struct Case {
        const char* what;
        const char* script;  // each ends by waiting, as a program at its menu does
        int quietMs;
        uint64_t bytes;
        double lastByteAfterMs;  // at least, from the start
    } cases[] = {
        {"two bursts closer than the quiet are one screen", "printf a; sleep 0.1; printf bc; sleep 3", 400, 3, 100},
        {"a gap longer than the quiet ends the screen", "printf a; sleep 0.8; printf bc; sleep 3", 150, 1, 0},
        {"a slow start is waited for, not taken as quiet", "sleep 0.4; printf a; sleep 3", 100, 1, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtyProgram program = shell(c.script);
        ASSERT_TRUE(program.started());
        const Clock::time_point before = Clock::now();
        ASSERT_TRUE(program.settle(c.quietMs, 5000));
        EXPECT_LT(msBetween(before, Clock::now()), 2500) << "settled before the program's own wait ended";
        EXPECT_EQ(program.bytes(), c.bytes) << program.output();
        const double lastByteMs = msBetween(program.startedAt(), program.lastByteAt());
        EXPECT_GE(lastByteMs, c.lastByteAfterMs);
        EXPECT_LE(msBetween(program.lastByteAt(), Clock::now()), c.quietMs + 500) << "the quiet is not part of it";
    }
}

// A text is timed by the read that brought its last byte, however late it
// is looked for: the bench finds unzip's last line only after the box came.
TEST(PtyProgram, TimesATextByWhenItCame) {
    PtyProgram program = shell("printf 'first '; sleep 0.4; printf 'second '; sleep 0.3; printf third; sleep 3");
    const size_t third = program.waitForText("third", 0);
    ASSERT_NE(third, std::string::npos) << program.output();
    const size_t first = program.output().find("first"), second = program.output().find("second");
    const double firstMs = msBetween(program.startedAt(), program.arrivalOf(first + 4));
    const double secondMs = msBetween(program.startedAt(), program.arrivalOf(second + 5));
    const double thirdMs = msBetween(program.startedAt(), program.arrivalOf(third + 4));
    EXPECT_LT(firstMs, 350);
    EXPECT_GE(secondMs, 400);
    EXPECT_LT(secondMs, thirdMs - 250);
    EXPECT_EQ(program.waitForText("never", 0, 200), std::string::npos);
}

TEST(PtyProgram, AProgramThatEndsWithoutDrawingNeverSettles) {
    PtyProgram program = shell("exit 0");
    EXPECT_FALSE(program.settle(100, 5000));
    EXPECT_EQ(program.bytes(), 0u);
}

// A key sent counts only what the program draws for it: the terminal does not
// echo once the program has put it in raw mode.
TEST(PtyProgram, CountsWhatAKeyDraws) {
    PtyProgram program = shell("stty raw -echo; printf R; head -c 1 >/dev/null; printf xyz; sleep 3");
    ASSERT_TRUE(program.settle(300, 5000));
    const uint64_t before = program.bytes();
    program.send("k");
    ASSERT_TRUE(program.settle(300, 5000));
    EXPECT_EQ(program.bytes() - before, 3u) << program.output();
}

TEST(PtyProgram, TheHangUpEndsTheProgramAtOnce) {
    auto program = std::make_unique<PtyProgram>(std::vector<std::string>{"/bin/sh", "-c", "printf a; sleep 30"},
                                                Environment{}, "");
    ASSERT_TRUE(program->settle(100, 5000));
    const Clock::time_point start = Clock::now();
    program.reset();
    EXPECT_LT(msBetween(start, Clock::now()), 1500) << "ended by the hang-up, not the fallback kill";
}

}  // namespace
