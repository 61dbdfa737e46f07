/*
 * Drives PrinterStream through FOLDRIX_PRN as a file, a device, a fifo or a "|command", with the
 * critical-error handler replaced by a scripted answerer that records every code it is asked
 * about. SetUp saves the variable and installs the answerer. TearDown removes the answerer and
 * restores the variable, so each test sees only its own printer. print sets the variable before
 * the stream is built, and the stream's destructor at the end of print finishes the job. So a
 * command printer has run, and every error of a case is recorded, before print returns.
 */
#include "dos/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

// Every critical error the printer raises, answered from a script (the last
// answer repeats); `before` runs ahead of answer n (1-based).
struct Answers {
    // Each device error code passed to the handler, in call order.
    std::vector<int> codes;
    // Answer per call; past the end the last entry is reused, so by default every error is
    // ignored.
    std::vector<int> script{DOS_ACTION_IGNORE};
    // Optional hook run with the 1-based call number before the answer is chosen, so a test can
    // mend the printer between a failure and its retry.
    std::function<void(size_t)> before;
};
// Points at the running fixture's answers between SetUp and TearDown; answer dereferences it, so
// the handler must not be left installed without it.
Answers* g_answers = nullptr;

int answer(int code, int) {
    g_answers->codes.push_back(code);
    const size_t n = g_answers->codes.size();
    if (g_answers->before) g_answers->before(n);
    // The index is min(n, size) - 1. With script {RETRY} and a third call, min(3, 1) - 1 = 0, so
    // the retry is given again.
    return g_answers->script[std::min(n, g_answers->script.size()) - 1];
}

class Printer : public ::testing::Test {
protected:
    void SetUp() override {
        const char* saved = std::getenv("FOLDRIX_PRN");
        // The bool tells an unset variable from one set to an empty string, because empty and
        // unset are restored differently in TearDown.
        saved_ = saved ? std::make_pair(true, std::string(saved)) : std::make_pair(false, std::string());
        g_answers = &answers;
        dosSetCriticalErrorHandler(answer);
    }
    void TearDown() override {
        dosSetCriticalErrorHandler(nullptr);
        g_answers = nullptr;
        if (saved_.first) setenv("FOLDRIX_PRN", saved_.second.c_str(), 1);
        else unsetenv("FOLDRIX_PRN");
    }
    // The stream lives only for this call, and its destructor ends the job, so by the return a
    // command has been started and any failure is in answers.
    static void print(const std::string& printer, const std::vector<std::string>& chunks) {
        setenv("FOLDRIX_PRN", printer.c_str(), 1);
        PrinterStream prn;
        for (const std::string& chunk : chunks) prn.write(chunk);
    }
    TempDir tmp;
    Answers answers;

private:
    std::pair<bool, std::string> saved_;
};

// Bytes a text filter would alter: LF before CR, a form feed, Ctrl-Z and an embedded NUL. The next
// line subtracts only the terminator, so the NUL is kept.
constexpr char kRawBytes[] = "line one\n\rline two\f\x1a\0end";
const std::string kRaw(kRawBytes, sizeof kRawBytes - 1);

}  // namespace

TEST_F(Printer, BytesGoOutUnchangedToAFileOrACommand) {
    tmp.write("old", "before\n");
    // Splitting at byte 9 makes the job arrive in two writes, which must come out joined after the
    // existing contents.
    print(tmp.path() + "/old", {kRaw.substr(0, 9), kRaw.substr(9)});
    EXPECT_EQ(tmp.read("old"), "before\n" + kRaw) << "a file is appended to";
    // The words run as they are: a blank-separated argument vector, no shell.
    print("|dd status=none of=" + tmp.path() + "/job", {kRaw});
    EXPECT_EQ(tmp.read("job"), kRaw);
    // No chunk is written, so the job that finish sees is empty.
    print("|dd status=none of=" + tmp.path() + "/never", {});
    EXPECT_FALSE(tmp.exists("never")) << "an empty job starts no command";
    EXPECT_TRUE(answers.codes.empty());
}

TEST_F(Printer, FailuresAreDeviceErrorsAndRetryGoesOn) {
    struct Case {
        const char* name;
        std::string printer;
        int code;
    };
    const std::vector<Case> cases = {
        {"missing folder", tmp.path() + "/no/such/prn", 2},
        {"full disk", "/dev/full", 9},
        {"failing command", "|false", 10},
        {"command not found", "|no-such-printer-program-xyz", 2},
    };
    for (const Case& c : cases) {
        // Reset for each case, so codes holds only this case's errors and the script is back to
        // ignore.
        answers = Answers{};
        print(c.printer, {"page"});
        ASSERT_FALSE(answers.codes.empty()) << c.name;
        EXPECT_EQ(answers.codes[0], c.code) << c.name;
        // Under the default ignore answer, a failure is reported once and then dropped rather than
        // raised again.
        EXPECT_EQ(answers.codes.size(), 1u) << c.name << ": ignore goes on";
    }
    // Retry after the user mended the printer: nothing is lost.
    answers = Answers{};
    answers.script = {DOS_ACTION_RETRY};
    // The folder is created before the first answer is returned, so the retry can open later/prn.
    // The single not-ready code shows the retry succeeded at once.
    answers.before = [&](size_t) { tmp.mkdir("later"); };
    print(tmp.path() + "/later/prn", {"page one"});
    EXPECT_EQ(answers.codes, std::vector<int>{2});
    EXPECT_EQ(tmp.read("later/prn"), "page one");
}

TEST_F(Printer, AFifoThatNobodyReadsIsNotReadyInsteadOfAHang) {
    const std::string fifo = tmp.path() + "/fifo";
    // No process opens the fifo for reading, so an open for writing that waited for a reader would
    // never return.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    print(fifo, {"page"});
    EXPECT_EQ(answers.codes, std::vector<int>{2});
}

TEST_F(Printer, AStuckCommandEndsOnCtrlBracketThreeTimesAsAWriteFault) {
    // The command waits on the keyboard's side: the job cut off is reported,
    // a job that ends by itself is not, whatever was typed meanwhile.
    struct Case {
        const char* name;
        std::string printer;
        std::vector<int> keys;
        std::vector<int> codes;
        std::vector<int> keptKeys;  // typed ahead for the screen after
    };
    // The script sleeps 0.3 s, then copies its standard input to the file named by its first
    // argument.
    tmp.write("slowprn", "#!/bin/sh\nsleep 0.3\ncat > \"$1\"\n");
    chmod((tmp.path() + "/slowprn").c_str(), 0755);
    const std::string sink = "|" + tmp.path() + "/slowprn " + tmp.path() + "/job";
    // In the first case, sleep never reads and never ends; the three 29s cut it off as a write
    // fault, and 27 and 3, typed before them, stay queued. In the second case, two 29s are not
    // three, so the script ends by itself, nothing is reported, and 'a' stays queued.
    const std::vector<Case> cases = {
        {"stuck, escaped", "|/bin/sleep 1000", {27, 3, 29, 29, 29}, {10}, {27, 3}},
        {"slow, two presses", sink, {29, 29, 'a'}, {}, {'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers = Answers{};
        HeadlessConsole console;
        // Keys are queued before print, so they are waiting while the command runs.
        console.keys(c.keys);
        const auto start = std::chrono::steady_clock::now();
        print(c.printer, {"page"});
        // The ten-second bound fails the test if the printer would wait out the 1000-second sleep.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(answers.codes, c.codes);
        std::vector<int> kept;
        while (keyQueued()) kept.push_back(readKey());
        EXPECT_EQ(kept, c.keptKeys);
    }
    // Only the second case writes job, through slowprn, and it must hold the whole page.
    EXPECT_EQ(tmp.read("job"), "page");
}
