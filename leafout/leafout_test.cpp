// Runs the built leafout with the printer pointed at a temp file (or a
// command) and compares the printed stream byte for byte.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;  // nullopt unsets

// execv is given this full path, so the freshly built binary runs rather than one found on PATH.
std::string leafoutPath() { return buildDir() + "/leafout"; }

// In the child: working folder, environment, then the program.
[[noreturn]] void execLeafout(const std::vector<std::string>& args, const std::string& folder, const Env& env) {
    // Exit code 126 for a bad folder and 127 for a failed exec set these apart from leafout's own
    // codes 0 to 2.
    if (chdir(folder.c_str()) != 0) _exit(126);
    // The environment is changed only in the child, so the test process keeps its own; nullopt
    // removes a variable, as the lp test does with FOLDRIX_PRN.
    for (const auto& [name, value] : env) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<std::string> words{leafoutPath()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into `words`, which must stay alive until execv replaces the process.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit rather than exit, so the forked child does not run the test process's atexit handlers
    // or flush its inherited stdio buffers a second time.
    _exit(127);
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal maps to 1000 plus the signal number, so it can never equal a real exit
    // status; a run killed at kRunLimit gives 1009.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// exitCode stays -1 until the child has been waited for.
struct Outcome {
    std::string out;
    std::string err;
    int exitCode = -1;
};

// Standard input is /dev/null: there is no terminal to ask. A run that is
// still going after kRunLimit is killed, so a hanging leafout fails the test.
constexpr auto kRunLimit = std::chrono::seconds(20);

Outcome runLeafout(const std::vector<std::string>& args, const std::string& folder, const Env& env) {
    int out[2], err[2];
    // Two pipes are used, so standard output and standard error are captured and compared
    // separately.
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        execLeafout(args, folder, env);
    }
    // The parent closes its write ends; while it still held one, read would never report end of
    // file.
    close(out[1]);
    close(err[1]);
    Outcome run;
    // Both pipes are polled together, so a child that fills one pipe while the test waits on the
    // other cannot deadlock.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    // `open` counts the pipes that have not yet reached end of file; the loop ends when both have
    // closed.
    for (int open = 2; open > 0;) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Moving the deadline to the maximum sends SIGKILL only once; the killed child's pipes
            // then close and the loop ends.
            deadline = std::chrono::steady_clock::time_point::max();
        }
        // The one-second timeout lets the deadline be checked even when the child writes nothing.
        poll(fds, 2, 1000);
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has fd -1, which poll skips with zero revents.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // The child is reaped only after both pipes have closed, so no output is lost.
    run.exitCode = exitCodeOf(pid);
    return run;
}

// leafout on a real pseudo-terminal, for the screen clearing and the question.
class PtyRun {
public:
    // forkpty makes a pseudo-terminal the child's controlling terminal and its standard streams;
    // master_ is the test's end, where the child's output is read and keys are written.
    PtyRun(const std::vector<std::string>& args, const std::string& folder, const Env& env) {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ < 0) throw std::runtime_error("forkpty");
        if (pid_ == 0) execLeafout(args, folder, env);
    }
    // A run that was not finished, for example after a failed ASSERT, is killed and reaped here so
    // no process is left behind; the master is closed in every case.
    ~PtyRun() {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            exitCodeOf(pid_);
        }
        close(master_);
    }
    // Waits until `text` appears after what was waited for before.
    bool waitFor(const std::string& text) {
        // readSome also gives up after 10 seconds of silence, so a missing prompt fails rather
        // than hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output_.find(text, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !readSome()) return false;
        }
        // Moving seen_ past the match means a prompt shown twice must be waited for twice; the
        // second waitFor(question) matches only the new prompt.
        seen_ = output_.find(text, seen_) + text.size();
        return true;
    }
    // Keys written to the master reach leafout as typed input, and the terminal echoes them into
    // the output.
    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), (ssize_t)keys.size()); }
    int finish() {
        // Reads until EIO, which the master returns once the child has ended, or until 10 seconds
        // of silence.
        while (readSome()) {
        }
        // Set before reaping, so the destructor does not kill an already reaped pid.
        finished_ = true;
        return exitCodeOf(pid_);
    }
    const std::string& output() const { return output_; }

private:
    bool readSome() {
        pollfd fd{master_, POLLIN, 0};
        // A timeout or a poll error counts as no more output.
        if (poll(&fd, 1, 10000) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;  // EIO once the program has ended
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool finished_ = false;
    std::string output_;
    // Offset in output_ just past the last text found by waitFor.
    size_t seen_ = 0;
};

// The printed form of one page: 54 lines, each ended by LF CR, the optional
// empty line and footer, and the form feed.
std::string page(const std::vector<std::string>& lines, int number) {
    std::string out;
    // Mirrors composePage: exactly 54 lines, padded with empty ones; page({"only"}, 0) is
    // "only\n\r", then 53 "\n\r", then "\f".
    for (size_t i = 0; i < 54; ++i) out += (i < lines.size() ? lines[i] : "") + "\n\r";
    // A number of 0 means no footer.
    if (number > 0) out += "\n\r" + std::string(67, ' ') + "Page " + std::to_string(number) + "\r";
    return out + "\f";
}

std::string pages(const std::vector<std::string>& lines, bool numbered) {
    std::string out;
    for (size_t first = 0, number = 1; first < lines.size(); first += 54, ++number) {
        const size_t last = std::min(lines.size(), first + 54);
        out += page({lines.begin() + first, lines.begin() + last}, numbered ? static_cast<int>(number) : 0);
    }
    return out;
}

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

std::string asFile(const std::vector<std::string>& lines) {
    std::string text;
    // Every line, including the last, ends with LF.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final LF adds no empty element, so asFile followed by splitLines returns the same lines;
    // "a\n\nb" gives "a", "", "b".
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A text shorter than `start` does not match.
bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

std::string readFile(const std::string& path) {
    // Binary mode returns the bytes unchanged; a missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How the closing screen starts when standard output is a pipe; the startsWith checks expect it
// straight after the printing message, with no clearing bytes between them.
const std::string kAfterPrintingHead =
    "\n\n\n\n\n\n\nLeafout manual printing utility, for printing shareware docks.\n";

// After the fixed head: the terms line, two empty lines, four closing lines.
void expectClosingShape(const std::string& tail) {
    // splitLines drops the empty piece after the final LF, so the terms line, two empty lines and
    // four closing lines make exactly 7.
    const std::vector<std::string> lines = splitLines(tail);
    ASSERT_EQ(lines.size(), 7u) << tail;
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
    for (size_t i = 3; i < 7; ++i) EXPECT_FALSE(lines[i].empty()) << i;
    // Checked separately, because splitLines cannot show whether the last line ended with LF.
    EXPECT_EQ(tail.back(), '\n');
}

// Each test gets its own TempDir, and the file printer `prn` lives inside it.
class Leafout : public ::testing::Test {
protected:
    std::string prn() const { return dir.path() + "/prn"; }
    bool printed() const { return dir.exists("prn"); }
    std::string printout() const { return dir.read("prn"); }
    // A run whose file was not printed whole ends with 1.
    Outcome print(const std::string& notes, const std::vector<std::string>& args, Env env = {}, int exitCode = 0) {
        dir.write("notes.txt", notes);
        // emplace does not overwrite, so a case that sets FOLDRIX_PRN itself, even to nullopt,
        // keeps its own printer.
        env.emplace("FOLDRIX_PRN", prn());
        Outcome run = runLeafout(args, dir.path(), env);
        // On a wrong exit code the message shows standard error.
        EXPECT_EQ(run.exitCode, exitCode) << run.err;
        return run;
    }
    TempDir dir;
};

TEST_F(Leafout, PrintedStreamFollowsThePageLayout) {
    // The widths straddle the line limit: 79 fits, 80 wraps into 79 plus "b", and 158 fills two
    // lines with no empty third line.
    const std::string a79(79, 'a'), b80(80, 'b'), c158(158, 'c');
    const std::vector<std::string> fiftyFive = numberedLines(55);
    struct Case {
        const char* what;
        std::string notes;
        std::vector<std::string> args;
        std::string expected;
    };
    // In the NUL case the string length is given as 21 so the embedded NUL and the "y\n" after it
    // are kept.
    const Case cases[] = {
        {"54 lines are one page", asFile(numberedLines(54)), {"notes.txt"}, page(numberedLines(54), 0)},
        {"55 lines: the second page holds one line",
         asFile(fiftyFive),
         {"notes.txt"},
         page({fiftyFive.begin(), fiftyFive.begin() + 54}, 0) + page({"line 55"}, 0)},
        {"page numbers", asFile(fiftyFive), {"notes.txt", "/p"}, pages(fiftyFive, true)},
        {"last line without line feed", "only", {"notes.txt"}, page({"only"}, 0)},
        {"one empty line is a page", "\n", {"notes.txt"}, page({}, 0)},
        {"long lines go on in the next line",
         a79 + "\n" + b80 + "\n" + c158 + "\nend\n",
         {"notes.txt"},
         page({a79, std::string(79, 'b'), "b", std::string(79, 'c'), std::string(79, 'c'), "end"}, 0)},
        {"DOS line ends after full and long lines",
         a79 + "\r\n" + b80 + "\r\nend\r\n",
         {"notes.txt"},
         page({a79, std::string(79, 'b'), "b", "end"}, 0)},
        {"CR before LF dropped, a lone CR kept", "one\r\ntwo\rthree\r\n", {"notes.txt"}, page({"one", "two\rthree"}, 0)},
        {"percent signs and NUL bytes as they are",
         std::string("100% %d %s %n %%\nx\0y\n", 21),
         {"notes.txt"},
         page({"100% %d %s %n %%", std::string("x\0y", 3)}, 0)},
        {"form feeds kept without /f", "x\f\fy\n", {"notes.txt", "/p"}, page({"x\f\fy"}, 1)},
        {"/f removes the first form feed of every line",
         "x\f\fy\n\fhead\nnone\n",
         {"notes.txt", "/f"},
         page({"x\fy", "head", "none"}, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file printer appends, so the previous case's printout is removed first.
        std::remove(prn().c_str());
        print(c.notes, c.args);
        EXPECT_EQ(printout(), c.expected);
    }
}

TEST_F(Leafout, OptionsCountOnlyInSecondAndThirdPlaceByTwoCharacters) {
    const std::string notes = "x\f\fy\n";
    struct Case {
        std::vector<std::string> options;
        bool numbered;
        bool formFeedRemoved;
    };
    // Only the second and third arguments count, so "/p" in fourth place is ignored, while
    // "/pages" and "/Form" count by their first two characters.
    const Case cases[] = {
        {{"/p", "/f"}, true, true},   {{"/f", "/p"}, true, true},        {{"/P", "/F"}, true, true},
        {{"/F", "/p"}, true, true},   {{"/pages", "/Form"}, true, true}, {{"/x", "/P"}, true, false},
        {{"/p", "/x"}, true, false},  {{"/f"}, false, true},             {{"/x", "/y", "/p"}, false, false},
        {{"p", "-f"}, false, false},  {{"/", "/"}, false, false},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& option : c.options) label += option + " ";
        SCOPED_TRACE(label);
        std::remove(prn().c_str());
        std::vector<std::string> args{"notes.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        print(notes, args);
        EXPECT_EQ(printout(), page({c.formFeedRemoved ? "x\fy" : "x\f\fy"}, c.numbered ? 1 : 0));
    }
}

TEST_F(Leafout, FooterOfPageThree) {
    // 120 lines make pages of 54, 54 and 12.
    print(asFile(numberedLines(120)), {"notes.txt", "/p"});
    const std::string out = printout();
    std::string lastPageEnd = "line 120\n\r";
    for (int emptyLine = 0; emptyLine < 54 - 12; ++emptyLine) lastPageEnd += "\n\r";
    lastPageEnd += "\n\r                                                                   Page 3\r\f";
    ASSERT_GE(out.size(), lastPageEnd.size());
    EXPECT_EQ(out.substr(out.size() - lastPageEnd.size()), lastPageEnd);
    EXPECT_EQ(out, pages(numberedLines(120), true));
}

TEST_F(Leafout, EmptyFilePrintsNothingAtAll) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"notes.txt"}, {"notes.txt", "/p", "/f"}}) {
        // An empty file sends no page, so nothing is created at prn and the run still exits 0.
        const Outcome run = print("", args);
        EXPECT_FALSE(printed());
        EXPECT_EQ(run.err, "");
    }
    // Not even a printer command is started.
    const Outcome run = print("", {"notes.txt"}, {{"FOLDRIX_PRN", "|false"}});
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(startsWith(run.out, "\n\n\n\n\n\nPrinting notes.txt please wait\n" + kAfterPrintingHead)) << run.out;
}

TEST_F(Leafout, MessagesOnStandardOutput) {
    const Outcome run = print("text\n", {"notes.txt", "/p"});
    const std::string head = "\n\n\n\n\n\nPrinting notes.txt please wait\n" + kAfterPrintingHead;
    // The printing message and the closing screen both go to standard output, in that order.
    ASSERT_EQ(run.out.substr(0, head.size()), head);
    expectClosingShape(run.out.substr(head.size()));
    EXPECT_EQ(run.err, "");
}

TEST_F(Leafout, FileThatCannotBeReadPrintsNothingAndSaysWhy) {
    dir.mkdir("folder");
    ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string reason;
        Env env;
    } cases[] = {
        {{"/p", "notes.txt"}, "cannot open /p: No such file or directory", {}},  // an option first is the file name
        {{"folder", "/p"}, "cannot print folder: it is a folder, not a regular file", {}},
        // Nobody writes to the pipe: opening it must not wait for a writer.
        {{"fifo"}, "cannot print fifo: it is a pipe, not a regular file", {}},
        // A device that never ends; pages would go nowhere rather than fill a file.
        {{"/dev/zero"}, "cannot print /dev/zero: it is a device, not a regular file", {{"FOLDRIX_PRN", "/dev/null"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome run = print("text\n", c.args, c.env, 1);
        EXPECT_FALSE(printed());
        EXPECT_TRUE(startsWith(run.out, "\n\n\n\n\n\nPrinting " + c.args[0] + " please wait\n" + kAfterPrintingHead))
            << run.out;
        EXPECT_EQ(run.err, "leafout: " + c.reason + "\n");
    }
}

TEST_F(Leafout, UsageWhenThereIsNoManual) {
    const std::string usage =
        "\n\n\n\n\nUsage leafout <filename> optional </p> </f> \n"
        "Where the /p option enables page numbering\n"
        "and the /f option extracts any form feed characters.\n"
        "Leafout automatically inserts a form feed character every\n"
        "55 lines of printing.\n\n\n";
    // The same four closing lines as after printing.
    const std::string after = print("x\n", {"notes.txt"}).out;
    // `closing` is what follows the three LFs after the terms line: the four closing lines that
    // the usage text must also end with.
    const size_t terms = after.find(kAfterPrintingHead) + kAfterPrintingHead.size();
    const std::string closing = after.substr(after.find("\n\n\n", terms) + 3);
    std::remove(prn().c_str());
    dir.mkdir("empty");
    // manualPresent accepts only a regular file, so this folder leads to the usage text.
    dir.mkdir("folder/folduser.man");  // a folder is not the manual
    for (const char* where : {"empty", "folder"}) {
        SCOPED_TRACE(where);
        const Outcome run = runLeafout({}, dir.path() + "/" + where, {{"FOLDRIX_PRN", prn()}});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, usage + closing);
        EXPECT_FALSE(printed());
    }
}

TEST_F(Leafout, DefaultRunPrintsTheManualWithPageNumbers) {
    dir.write("manual/folduser.man", "Title\n\fSecond\n");
    Outcome run = runLeafout({}, dir.path() + "/manual", {{"FOLDRIX_PRN", prn()}});
    EXPECT_EQ(run.exitCode, 0);
    // Without an argument pages are numbered and /f is off, so "\fSecond" keeps its form feed.
    EXPECT_EQ(printout(), page({"Title", "\fSecond"}, 1));
    EXPECT_TRUE(startsWith(run.out, "\n\n\n\n\n\nPrinting FOLDRIX user manual please wait\n" + kAfterPrintingHead))
        << run.out;

    // The manual shipped beside the program, run from the build folder.
    const std::string manual = readFile(buildDir() + "/folduser.man");
    // The size check makes sure a real manual was copied to the build folder, not an empty file.
    ASSERT_GT(manual.size(), 1000u);
    EXPECT_EQ(manual, readFile(sourceDir() + "/data/folduser.man"));
    std::remove(prn().c_str());
    run = runLeafout({}, buildDir(), {{"FOLDRIX_PRN", prn()}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // Every manual line fits a printed line, so the pages hold the file's lines.
    EXPECT_EQ(printout(), pages(splitLines(manual), true));
}

TEST_F(Leafout, FilePrinterIsAppendedTo) {
    dir.write("prn", "earlier job");
    print("new\n", {"notes.txt"});
    // The earlier content stays in front of the new page.
    EXPECT_EQ(printout(), "earlier job" + page({"new"}, 0));
}

TEST_F(Leafout, PipedPrinterGetsTheWholeJob) {
    const std::string job = dir.path() + "/job";
    // dd writes everything it reads to `job`, so both numbered pages must reach the command.
    print(asFile(numberedLines(60)), {"notes.txt", "/p"}, {{"FOLDRIX_PRN", "|dd of=" + job + " status=none"}});
    EXPECT_EQ(dir.read("job"), pages(numberedLines(60), true));
}

TEST_F(Leafout, WithoutFoldrixPrnPagesGoToLpRaw) {
    const std::string bin = dir.mkdir("bin");
    // The fake lp records its arguments in `args` and the job from its standard input in `job`.
    dir.write("bin/lp", "#!/bin/sh\necho \"$@\" > " + dir.path() + "/args\n/bin/cat > " + dir.path() + "/job\n");
    chmod((bin + "/lp").c_str(), 0755);
    print("hello\n", {"notes.txt"}, {{"FOLDRIX_PRN", std::nullopt}, {"PATH", bin}});
    EXPECT_EQ(dir.read("args"), "-o raw\n");
    EXPECT_EQ(dir.read("job"), page({"hello"}, 0));
}

TEST_F(Leafout, UnwritablePrinterWithoutTerminalAbortsWithAMessage) {
    struct Case {
        std::string what;
        Env env;
        std::string errorLine;
        std::string reason;
    };
    // Standard input is /dev/null, so no question is asked; each failure aborts with exit code 1.
    const Case cases[] = {
        {"pipe command fails", {{"FOLDRIX_PRN", "|false"}}, "Write fault error writing device PRN", "exit status 1"},
        {"pipe command missing",
         {{"FOLDRIX_PRN", "|/nonexistent/printer -x"}},
         "Not ready error writing device PRN",
         "/nonexistent/printer -x"},
        {"no command after |", {{"FOLDRIX_PRN", "| "}}, "Not ready error writing device PRN", "no command"},
        {"folder missing", {{"FOLDRIX_PRN", dir.path() + "/missing/prn"}}, "Not ready error writing device PRN",
         "No such file or directory"},
        {"device full", {{"FOLDRIX_PRN", "/dev/full"}}, "Printer out of paper error writing device PRN",
         "No space left on device"},
        {"no lp", {{"FOLDRIX_PRN", std::nullopt}, {"PATH", dir.path()}}, "Not ready error writing device PRN",
         "lp is not on PATH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = print(asFile(numberedLines(60)), {"notes.txt"}, c.env, 1);
        EXPECT_NE(run.err.find(c.errorLine + "\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("printing aborted"), std::string::npos) << run.err;
        // Nothing follows the printing message: an aborted run shows no closing screen.
        EXPECT_EQ(run.out, "\n\n\n\n\n\nPrinting notes.txt please wait\n");
    }
}

TEST_F(Leafout, TerminalAnswersIgnoreRetryAndAbort) {
    dir.write("notes.txt", asFile(numberedLines(60)));
    const std::string later = dir.path() + "/later";
    // The printer file lies in a folder that does not exist yet, so every write fails as "Not
    // ready" until the test creates it.
    const Env env{{"FOLDRIX_PRN", later + "/prn"}, {"TERM", "dumb"}};
    const std::string question = "Not ready error writing device PRN\r\nAbort, Retry, Ignore? ";
    {
        PtyRun run({"notes.txt"}, dir.path(), env);
        ASSERT_TRUE(run.waitFor(question)) << run.output();
        run.type("x");  // not an answer
        run.type("i");  // the first page is given up
        ASSERT_TRUE(run.waitFor(question)) << run.output();
        dir.mkdir("later");
        run.type("R");
        EXPECT_EQ(run.finish(), 1) << "a page was given up";
        EXPECT_NE(run.output().find("not all of notes.txt was printed"), std::string::npos) << run.output();
        EXPECT_EQ(dir.read("later/prn"), page({"line 55", "line 56", "line 57", "line 58", "line 59", "line 60"}, 0));
        // The pseudo-terminal turns the echoed LF into CR LF.
        EXPECT_NE(run.output().find("Ignore? i\r\n"), std::string::npos) << run.output();
        EXPECT_NE(run.output().find("Leafout manual printing utility"), std::string::npos) << run.output();
    }
    // A, Ctrl-C and Ctrl-D abort, each echoed as the terminal shows it.
    const struct {
        std::string key;
        std::string echo;
    } aborts[] = {{"a", "a"}, {"\x03", "^C"}, {"\x04", "^D"}};
    for (const auto& abort : aborts) {
        SCOPED_TRACE(abort.echo);
        // The folder is removed each round, so the first write fails again.
        std::remove((later + "/prn").c_str());
        rmdir(later.c_str());
        PtyRun run({"notes.txt"}, dir.path(), env);
        ASSERT_TRUE(run.waitFor(question)) << run.output();
        dir.mkdir("later");  // too late: the user aborts
        run.type(abort.key);
        EXPECT_EQ(run.finish(), 1);
        EXPECT_FALSE(dir.exists("later/prn"));
        EXPECT_NE(run.output().find("Ignore? " + abort.echo + "\r\n"), std::string::npos) << run.output();
        EXPECT_NE(run.output().find("printing aborted"), std::string::npos) << run.output();
        EXPECT_EQ(run.output().find("Leafout manual printing utility"), std::string::npos) << run.output();
    }
}

TEST_F(Leafout, RetryGivesAFailedPrinterCommandTheWholeJobAgain) {
    dir.write("notes.txt", asFile(numberedLines(60)));
    // The first dd cannot open its output, since later/ is missing, so the command fails with a
    // write fault.
    const Env env{{"FOLDRIX_PRN", "|dd status=none of=" + dir.path() + "/later/job"}, {"TERM", "dumb"}};
    PtyRun run({"notes.txt", "/p"}, dir.path(), env);
    ASSERT_TRUE(run.waitFor("Write fault error writing device PRN\r\nAbort, Retry, Ignore? ")) << run.output();
    dir.mkdir("later");
    run.type("r");
    EXPECT_EQ(run.finish(), 0);
    // After the retry the file holds both numbered pages, not only the page that failed.
    EXPECT_EQ(dir.read("later/job"), pages(numberedLines(60), true));
}

TEST_F(Leafout, OptionsAnswerWithoutPrinting) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "Usage: leafout [FILE [/p] [/f]]", ""},
        {{"--version"}, 0, "leafout 1.0\n", ""},
        {{"--frobnicate"}, 2, "", "leafout: unknown option --frobnicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Each case must answer without touching the printer.
        const Outcome run = runLeafout(c.args, dir.path(), {{"FOLDRIX_PRN", prn()}});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_FALSE(printed());
    }
}

TEST_F(Leafout, ScreenIsClearedWithTheTerminalsOwnSequence) {
    dir.mkdir("empty");
    // The pseudo-terminal shows the usage text's LFs as CR LF.
    const std::string usageStart = "\r\n\r\n\r\n\r\n\r\nUsage leafout";
    const struct {
        const char* term;
        std::string expectedStart;
    } cases[] = {{"xterm", "\x1b[H\x1b[2J" + usageStart}, {"dumb", usageStart}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        PtyRun run({}, dir.path() + "/empty", {{"TERM", c.term}});
        EXPECT_EQ(run.finish(), 0);
        EXPECT_EQ(run.output().substr(0, c.expectedStart.size()), c.expectedStart);
    }
    // A file that cannot be opened is told after the last clearing.
    PtyRun run({"missing.txt"}, dir.path(), {{"TERM", "xterm"}, {"FOLDRIX_PRN", prn()}});
    EXPECT_EQ(run.finish(), 1);
    // rfind finds the last clearing, so the message must come after the closing screen has been
    // drawn.
    const size_t lastClear = run.output().rfind("\x1b[H\x1b[2J");
    ASSERT_NE(lastClear, std::string::npos);
    EXPECT_NE(run.output().find("leafout: cannot open missing.txt", lastClear), std::string::npos) << run.output();
}

}  // namespace
