/*
 * Checks printManual's output byte for byte: FOLDRIX_PRN points at a file in the test world, and
 * the tests read that file back. page, printedLines and kPageEnd rebuild what a printed page must
 * hold: each line ending in line feed then carriage return, padding to 54 lines, then the footer.
 * PrintWorld saves and restores FOLDRIX_PRN and clears the critical-error handler, so a test that
 * redirects the printer or installs a handler does not affect later ones. Other tests cover the
 * screen and current directory afterwards, a missing manual, a failing or slow printer, and one
 * that never finishes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/base_test_support.h"
#include "base/critical_error.h"
#include "base/home.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "setup/setup.h"

namespace {

// The footer's start: one empty printed line, then 67 blanks before "Page N", matching the %67s of
// an empty string in the printing code.
const std::string kPageEnd = "\n\r" + std::string(67, ' ');

// Source lines "text1\n" to "textN\n", written out as the manual file.
std::string lines(int count, const std::string& text) {
    std::string all;
    for (int i = 1; i <= count; ++i) all += text + std::to_string(i) + "\n";
    return all;
}

// What one printed page holds: its lines, as many empty ones as make 54,
// the empty line, the footer and the form feed.
std::string page(const std::string& text, int linesOnPage, int number) {
    std::string printed = text;
    for (int i = linesOnPage; i < 54; ++i) printed += "\n\r";
    return printed + kPageEnd + "Page " + std::to_string(number) + "\r\f";
}

std::string printedLines(int from, int to, const std::string& text) {
    std::string all;
    // Each line ends in "\n\r", the reverse of a DOS line end.
    for (int i = from; i <= to; ++i) all += text + std::to_string(i) + "\n\r";
    return all;
}

struct PrintWorld : ::testing::Test {
    void SetUp() override {
        const char* saved = std::getenv("FOLDRIX_PRN");
        // The value from getenv is copied into savedPrinter before setenv can replace it, and
        // hadPrinter separates an unset variable from an empty one for TearDown.
        hadPrinter = saved != nullptr;
        if (saved) savedPrinter = saved;
        setenv("FOLDRIX_PRN", (world.root.path() + "/printed").c_str(), 1);
    }
    void TearDown() override {
        // A handler installed by one test would otherwise still answer critical errors in the
        // next.
        dosSetCriticalErrorHandler(nullptr);
        if (hadPrinter) setenv("FOLDRIX_PRN", savedPrinter.c_str(), 1);
        else unsetenv("FOLDRIX_PRN");
    }
    // A missing printer file reads as empty, which the empty-manual and missing-manual cases
    // compare against.
    std::string printed() const { return world.root.exists("printed") ? world.root.read("printed") : ""; }

    HeadlessConsole console;
    ShellWorld world;
    bool hadPrinter = false;
    std::string savedPrinter;
};

TEST_F(PrintWorld, PagesOf54LinesWithTheFooterByteForByte) {
    const std::string longLine(80, 'x');
    struct Case {
        const char* name;
        std::string manual;
        std::string expected;
    };
    const Case cases[] = {
        {"54 lines, one page", lines(54, "line "), page(printedLines(1, 54, "line "), 54, 1)},
        {"55 lines, two pages", lines(55, "line "),
         page(printedLines(1, 54, "line "), 54, 1) + page("line 55\n\r", 1, 2)},
        {"no line end at the end", "only", page("only\n\r", 1, 1)},
        {"80 characters are 79 and 1", longLine + "\n", page(longLine.substr(0, 79) + "\n\rx\n\r", 2, 1)},
        {"percent signs as written", "100% %d %s\n", page("100% %d %s\n\r", 1, 1)},
        {"carriage returns of DOS text dropped", "a\r\nb\r\n", page("a\n\rb\n\r", 2, 1)},
        {"empty manual prints nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.root.write("FOLDRIX/folduser.man", c.manual);
        // Emptied before each case, so each comparison sees only that case's output.
        world.root.write("printed", "");
        printManual();
        EXPECT_EQ(printed(), c.expected);
    }
}

TEST_F(PrintWorld, PageTwelveHasItsNumberAfter67Blanks) {
    // 54 × 12 = 648 lines fill exactly twelve pages, so the output must end with page 12's footer
    // and no thirteenth page; the two-digit number still follows 67 blanks.
    world.root.write("FOLDRIX/folduser.man", lines(54 * 12, "l"));
    printManual();
    const std::string all = printed();
    const std::string footer = "\n\r" + std::string(67, ' ') + "Page 12\r\f";
    ASSERT_GE(all.size(), footer.size());
    EXPECT_EQ(all.substr(all.size() - footer.size()), footer);
}

TEST_F(PrintWorld, LeavesTheHomeDirectoryCurrentAndTheScreenAsItWas) {
    world.root.write("FOLDRIX/folduser.man", "one line\n");
    fillScreen('.', 7, 0);
    const Grid before = gridSnapshot();
    printManual();
    // The home directory stays current after printing, and the wait window is closed, so the grid
    // matches the snapshot taken before.
    EXPECT_EQ(dosCurrentPath(), "C:\\FOLDRIX");
    EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << firstDifference(gridSnapshot(), before);
}

TEST_F(PrintWorld, AFailingPrinterIsAskedAboutInTheErrorWindow) {
    world.root.write("FOLDRIX/folduser.man", "one line\n");
    // The printer path points into folders that do not exist, so the write goes through
    // criticalErrorHandler; 'I' answers ignore and printManual returns without another key.
    setenv("FOLDRIX_PRN", (world.root.path() + "/NO/SUCH/printer").c_str(), 1);
    dosSetCriticalErrorHandler(criticalErrorHandler);
    std::string shown;
    console.then([&] { shown = screenDump(); }).key('I');
    EXPECT_FALSE(runUntilKeysRunOut([] { printManual(); })) << "ignore goes on";
    EXPECT_NE(shown.find("Error: drive not ready"), std::string::npos) << shown;
}

TEST_F(PrintWorld, AMissingManualIsNamedWithWhereItWasLookedForAndNothingPrints) {
    TempDir shipped;
    // The shipped folder is empty and no manual is written to the drive, so the notice waits for
    // 'x' and nothing reaches the printer.
    setShippedFilesFolder(shipped.path());
    std::string shown;
    console.then([&] { shown = screenDump(); }).key('x');
    EXPECT_FALSE(runUntilKeysRunOut([] { printManual(); }));
    setShippedFilesFolder("");
    EXPECT_EQ(printed(), "");
    EXPECT_NE(shown.find("Cannot read folduser.man, looked for it as:"), std::string::npos) << shown;
    EXPECT_NE(shown.find(shipped.path() + "/folduser.man"), std::string::npos) << shown;
}

TEST_F(PrintWorld, AShippedManualOutsideEveryDriveIsPrinted) {
    TempDir shipped;
    shipped.write("folduser.man", "shipped manual\n");
    setShippedFilesFolder(shipped.path());
    printManual();
    setShippedFilesFolder("");
    EXPECT_EQ(printed(), page("shipped manual\n\r", 1, 1));
}

TEST_F(PrintWorld, TheWaitWindowIsOnTheTerminalWhileASlowPrinterPrints) {
    world.root.write("FOLDRIX/folduser.man", "one line\n");
    const std::string printer = slowProgram(world.root, "slowprn", "cat > \"$0.job\"");
    // A leading "|" makes FOLDRIX_PRN a program to pipe the pages into; this one copies its input
    // to the ".job" file next to itself.
    setenv("FOLDRIX_PRN", ("|" + printer).c_str(), 1);
    // Row 13 is read while printManual is still blocked on the slow program, which shows the wait
    // window is up during printing.
    const std::string shown = rowShownWhileBlocked(console, printer + ".started", 13, [] { printManual(); });
    EXPECT_NE(shown.find("Please wait, printing"), std::string::npos) << "[" << shown << "]";
    EXPECT_EQ(world.root.read("slowprn.job").substr(0, 10), "one line\n\r");
}

TEST_F(PrintWorld, APrinterThatNeverEndsIsCutOffByCtrlBracketAndReportedAsAFault) {
    world.root.write("FOLDRIX/folduser.man", "one line\n");
    setenv("FOLDRIX_PRN", "|/bin/sleep 1000", 1);
    dosSetCriticalErrorHandler(criticalErrorHandler);
    std::string shown;
    // These key codes are typed while sleep never reads its input; the test expects them to cut
    // the printer off and open the error window, which 'I' then answers.
    console.keys({key::Esc, 3, 29, 29, 29}).then([&] { shown = screenDump(); }).key('I');
    EXPECT_FALSE(runUntilKeysRunOut([] { printManual(); })) << "ignore goes on";
    EXPECT_NE(shown.find("Error: write fault"), std::string::npos) << shown;
}

}  // namespace
