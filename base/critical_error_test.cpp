/*
 * Tests the critical-error handler and its ERROR window on the headless console. Answers are
 * queued with console.key and read by the dialog, and console.then checks the screen while the
 * window is still waiting. Each case compares the grid with a snapshot taken before, which checks
 * that the window puts back what it covered. The fixture maps drive B to a folder that is never
 * made, so any DOS request on B fails and reaches the handler. The Fail and Abort tests run in
 * death tests, where reportEndState, run at exit, prints the end state for matching.
 */
#include "base/critical_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/base_test_support.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

class CriticalErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        c.mkdir("SUB");
        missing = c.path() + "/UNMOUNTED";
        // B is mapped to `missing`, which does not exist until a test creates it, so B reads as a
        // drive that is not ready.
        mapDrives("A=" + a.path() + ";B=" + missing + ";C=" + c.path());
        dosMakeCurrent("A:\\");
        // The patterned background and text give the window something to cover; sameGrid later
        // proves they come back unchanged.
        fillScreen(176, 7, 1);
        putText(1, 12, 15, 2, "the operation's screen under the window");
    }
    HeadlessConsole console;
    TempDir a;
    TempDir c;
    std::string missing;  // drive B's folder, not there: a drive that is not ready
};

TEST_F(CriticalErrorTest, WindowShowsTheErrorAndTheDrive) {
    struct Case {
        int errorCode;
        int drive;
        std::string line1;
        std::string line2;
    };
    const Case cases[] = {
        {2, 0, "Error: drive not ready ", "Drive A (A)bort, (R)etry, (I)gnore"},
        {0, 1, "Error: write protect ", "Drive B (A)bort, (R)etry, (I)gnore"},
        {9, 0, "Error: printer out of paper ", "Drive A (A)bort, (R)etry, (I)gnore"},
        {15, 3, "Error: invalid disk change ", "Drive D (A)bort, (R)etry, (I)gnore"},
        // Only the low bytes count.
        {0x7F04, 0x0102, "Error: data error (CRC) ", "Drive C (A)bort, (R)etry, (I)gnore"},
        {20, 2, "Error: unknown error ", "Drive C (A)bort, (R)etry, (I)gnore"},
        {255, 25, "Error: unknown error ", "Drive Z (A)bort, (R)etry, (I)gnore"},
    };
    // Each case queues 'r' below, so every dialog returns Retry and the loop never waits.
    for (const Case& t : cases) {
        const Grid before = gridSnapshot();
        console.then([&] {
            // ERROR window (18,8)-(65,18), texts centred between its sides.
            const int line1Column = 18 + 23 - static_cast<int>(t.line1.size()) / 2;
            const int line2Column = 18 + 23 - static_cast<int>(t.line2.size()) / 2;
            EXPECT_EQ(screenText(line1Column, 10, static_cast<int>(t.line1.size())), t.line1);
            EXPECT_EQ(screenText(line2Column, 11, static_cast<int>(t.line2.size())), t.line2);
            // The cell just left of the centred text is blank, so nothing but the window's
            // interior sits beside it.
            EXPECT_EQ(charAt(line1Column - 1, 10), ' ');
            EXPECT_EQ(attrAt(line1Column, 10), attrOf(14, 4));
            EXPECT_EQ(screenText(29, 12, 25), "(F)ail terminates program");
            EXPECT_EQ(screenText(29, 13, 24), "(S)et, Resets disk to C:");
            EXPECT_EQ(attrAt(29, 13), attrOf(14, 4));
            EXPECT_EQ(screenText(23, 8, 5), "ERROR");
            EXPECT_EQ(charAt(18, 8), 218);
            EXPECT_EQ(charAt(65, 18), 217);
            EXPECT_EQ(attrAt(18, 8), attrOf(14, 4));
            // Attribute 0 at (16,12) and (63,19) are the shadow cells left of and below the
            // window.
            EXPECT_EQ(attrAt(16, 12), 0) << "shadow";
            EXPECT_EQ(attrAt(63, 19), 0) << "shadow";
        });
        console.key('r');
        // The case 0x7F04, 0x0102 keeps only 4 and 2: "data error (CRC)" on drive C. Code 20 falls
        // outside the sixteen texts and shows "unknown error", and drive 25 becomes 'A' + 25 = Z.
        EXPECT_EQ(criticalErrorHandler(t.errorCode, t.drive), DOS_ACTION_RETRY);
        EXPECT_EQ(std::string(criticalErrorLine1), t.line1);
        EXPECT_EQ(std::string(criticalErrorLine2), t.line2);
        // After the answer the window is gone and every cell is as it was before.
        EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << screenDump();
    }
}

// Every code's text as the user reads it, written out rather than taken from the table.
TEST_F(CriticalErrorTest, EachCodeNamesItsError) {
    // The texts are spelled out here so that a wrong entry in criticalErrorMessages shows up as a
    // failure.
    const char* const texts[16] = {
        "write protect",    "unknown unit", "drive not ready", "unknown command",
        "data error (CRC)", "bad request",  "seek error",      "unknown media type",
        "sector not found", "printer out of paper", "write fault", "read fault",
        "general failure",  "reserved",     "reserved",        "invalid disk change",
    };
    for (int code = 0; code < 16; ++code) {
        // 'i' answers each dialog at once, so sixteen calls need sixteen keys.
        console.key('i');
        criticalErrorHandler(code, 2);
        EXPECT_EQ(std::string(criticalErrorLine1), std::string("Error: ") + texts[code] + " ") << code;
    }
}

TEST_F(CriticalErrorTest, LettersAnswerAndEverythingElseIsIgnored) {
    struct Case {
        char key;
        int action;
        int driveAfter;
    };
    const Case cases[] = {
        {'a', DOS_ACTION_ABORT, 0},  {'A', DOS_ACTION_ABORT, 0},  {'r', DOS_ACTION_RETRY, 0},
        {'R', DOS_ACTION_RETRY, 0},  {'i', DOS_ACTION_IGNORE, 0}, {'I', DOS_ACTION_IGNORE, 0},
        {'s', DOS_ACTION_IGNORE, 2}, {'S', DOS_ACTION_IGNORE, 2},
    };
    for (const Case& t : cases) {
        // S leaves drive C current, so every case starts again from A.
        dosMakeCurrent("A:\\");
        const Grid before = gridSnapshot();
        // Esc, Enter, other letters and extended keys (Del ends in 83 'S',
        // F7 in 65 'A', Home in 71 'G') leave the window waiting.
        console.key(27).key(13).key('x').key('G').extended(83).extended(65).extended(71);
        console.then([&] { EXPECT_EQ(screenText(23, 8, 5), "ERROR") << "still waiting"; });
        console.key(t.key);
        EXPECT_EQ(criticalErrorDialog("Error: drive not ready ", "Drive A (A)bort, (R)etry, (I)gnore"), t.action)
            << t.key;
        // Only S changes the drive: it makes C (2) current and then answers Ignore.
        EXPECT_EQ(dosGetDrive(), t.driveAfter) << t.key;
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << t.key;
    }
}

// Written by the ending program, after exit, for the death test to match.
void reportEndState() {
    // The screen counts as cleared only when every cell is a space in attribute 0x07.
    bool cleared = true;
    for (int i = 0; i < kScreenCells; ++i)
        if (screenGrid()[i].ch != ' ' || screenGrid()[i].attr != 0x07) cleared = false;
    // blink is printed as 1 when bright backgrounds are off, so "blink=1" means blinking was
    // restored.
    std::fprintf(stderr, "drive=%c cursor=%d blink=%d cleared=%d\n", 'A' + dosGetDrive(), cursorShown() ? 1 : 0,
                 brightBackgrounds() ? 0 : 1, cleared ? 1 : 0);
}

TEST_F(CriticalErrorTest, FailEndsTheProgramOnACleanScreenFromDriveC) {
    // The threadsafe style runs the death test in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (char key : {'f', 'F'}) {
        // The bright backgrounds, hidden cursor and yellow on blue set first must all be undone.
        // 'x' is ignored, the F key ends the process with code 0 on drive C, and "returned" is
        // reached only if the handler came back.
        EXPECT_EXIT(
            {
                std::atexit(reportEndState);
                setBrightBackgrounds();
                hideCursor();
                setTextAttribute(attrOf(14, 1));
                console.key('x').key(key);
                criticalErrorHandler(2, 0);
                std::fprintf(stderr, "returned\n");
            },
            ::testing::ExitedWithCode(0), "drive=C cursor=1 blink=1 cleared=1")
            << key;
    }
}

TEST_F(CriticalErrorTest, InstalledHandlerAnswersTheDosWorld) {
    // From here on, a failing DOS request on B consults the dialog.
    dosSetCriticalErrorHandler(criticalErrorHandler);
    // Retry once the medium is back: the request succeeds.
    console.key('r').then([&] { std::filesystem::create_directory(missing); }).key('R');
    EXPECT_EQ(dosChDir("B:\\"), DOS_OK);
    EXPECT_EQ(console.keysLeft(), 0u);
    // Removing the folder makes B not ready again for the Ignore case.
    std::filesystem::remove(missing);
    // Ignore: the request fails and the program goes on.
    console.key('i');
    EXPECT_NE(dosChDir("B:\\"), DOS_OK);
    EXPECT_EQ(console.keysLeft(), 0u);
    // The handler is uninstalled so that later tests see DOS failures without a dialog.
    dosSetCriticalErrorHandler(nullptr);
}

TEST_F(CriticalErrorTest, AbortEndsTheProgramOnACleanScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Abort goes through the abort handler abortProgram instead of Fail's path, and unlike Fail it
    // leaves drive A current, as the expected "drive=A" shows.
    EXPECT_EXIT(
        {
            std::atexit(reportEndState);
            dosSetCriticalErrorHandler(criticalErrorHandler);
            dosSetAbortHandler(abortProgram);
            setBrightBackgrounds();
            hideCursor();
            console.key('a');
            dosChDir("B:\\");
            std::fprintf(stderr, "returned\n");
        },
        ::testing::ExitedWithCode(0), "drive=A cursor=1 blink=1 cleared=1");
}

}  // namespace
