#include "hosted/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/support/scoped_env.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "hosted/hosted_console.h"
#include "tests/support/test_support.h"
#include "hosted/pkware.h"

namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Drive C: is a fresh temp folder with a few programs in C:\BIN (host names in
// lower case, as Linux programs are) and C:\BIN current.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        mapDrives("C=" + root.path());
        script("bin/args", "for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done");
        script("bin/exit7", "exit 7");
        script("bin/where", "pwd");
        script("bin/upcase", "tr a-z A-Z");
        root.mkdir("out");
        dosMakeCurrent("C:\\BIN");
        fillScreen(' ', 7, 0);
        moveCursor(1, 1);
    }

    std::string script(const std::string& relative, const std::string& body) const {
        const std::string path = root.write(relative, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // What a real program prints on standard output, for checking archives.
    std::string capture(std::vector<std::string> argv) const {
        const std::string file = root.path() + "/captured.txt";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        HostedChild child{argv, root.path()};
        child.stdoutFd = fd;
        EXPECT_EQ(runHosted(child), 0) << argv[0];
        close(fd);
        return root.read("captured.txt");
    }

    // Runs a line that is expected to stop at a message window, answered with
    // Enter; returns the screen as it stood while the window waited.
    std::string screenOfMessage(const std::string& line) {
        fillScreen(' ', 7, 0);
        std::string shown;
        console.then([&] {
            for (int row = 1; row <= 25; ++row) shown += screenRow(row) + "\n";
        }).key(key::Enter);
        EXPECT_EQ(runCommand(line.c_str()), -1) << line;
        EXPECT_NE(shown.find("Press any key"), std::string::npos) << line;
        EXPECT_EQ(console.keysLeft(), 0u) << line;
        EXPECT_EQ(screenRow(12), std::string(80, ' ')) << line;  // the window is gone again
        return shown;
    }

    std::vector<std::string> zipMembers(const std::string& relative) const {
        std::istringstream lines(capture({"/usr/bin/unzip", "-Z1", root.path() + "/" + relative}));
        std::vector<std::string> names;
        for (std::string line; std::getline(lines, line);) names.push_back(line);
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir root;
    HeadlessConsole console;
};

TEST_F(Launcher, ProgramsAreFoundAsDosFindsThem) {
    TempDir pathDir;
    const std::string onPath = pathDir.write("pathtool", "#!/bin/sh\nexit 5\n");
    chmod(onPath.c_str(), 0755);
    const std::string shadowed = pathDir.write("exit7", "#!/bin/sh\nexit 1\n");
    chmod(shadowed.c_str(), 0755);
    pathDir.write("notexec", "#!/bin/sh\nexit 4\n");
    ScopedEnv path("PATH", (pathDir.path() + ":/usr/bin:/bin").c_str());
    root.write("bin/data.exe", "not a program");

    struct Case {
        const char* program;
        int expected;
    };
    const Case cases[] = {
        {"C:\\BIN\\EXIT7.EXE", 7},  // DOS path, host name without the ending
        {"..\\BIN\\exit7", 7},
        {"EXIT7.COM", 7},           // the current directory before PATH
        {"PATHTOOL.EXE", 5},        // along PATH, in any case
        {"pathtool", 5},
        {"NOTEXEC", -1},            // not executable
        {"DATA.EXE", -1},
        {"C:\\NOWHERE\\EXIT7", -1},  // a DOS path is not looked for elsewhere
        {"NOSUCH.EXE", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(runProgram(c.program), c.expected) << c.program;
    EXPECT_EQ(screenRow(1), std::string(80, ' '));  // no message from us
}

TEST_F(Launcher, CommandComIsTheInteractiveShell) {
    const std::string comspec = script("bin/myshell", "exit 9");
    const std::string shell = script("bin/othershell", "exit 8");
    {
        ScopedEnv c("COMSPEC", comspec.c_str()), s("SHELL", shell.c_str());
        EXPECT_EQ(runProgram("command.com"), 9);
        EXPECT_EQ(runCommand("COMMAND"), 9);
    }
    {
        ScopedEnv c("COMSPEC", nullptr), s("SHELL", shell.c_str());
        EXPECT_EQ(runProgram("C:\\COMMAND.COM"), 8);
    }
    {
        ScopedEnv c("COMSPEC", nullptr), s("SHELL", nullptr);
        console.type("exit 6").key(key::Enter);
        EXPECT_EQ(runProgram("command.com"), 6);  // /bin/sh, reading our keys
    }
}

TEST_F(Launcher, ChildRunsInTheCurrentDirectoryWithDosPathsTranslated) {
    root.write("data/notes.txt", "x");
    root.write("bin/readme.txt", "x");
    root.mkdir("work");
    dosMakeCurrent("C:\\WORK");
    ASSERT_EQ(runProgram("C:\\BIN\\WHERE"), 0);
    EXPECT_EQ(trimmed(screenRow(1)), root.path() + "/work");

    dosMakeCurrent("C:\\BIN");
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    ASSERT_EQ(runProgram("ARGS", {"C:\\DATA\\NOTES.TXT", "README.TXT", "-v", "plain", "C:\\OUT\\NEW.TXT",
                                  "two words>X"}),
              0);
    EXPECT_EQ(trimmed(screenRow(1)), "<" + root.path() + "/data/notes.txt>");
    EXPECT_EQ(trimmed(screenRow(2)), "<" + root.path() + "/bin/readme.txt>");
    EXPECT_EQ(trimmed(screenRow(3)), "<-v>");
    EXPECT_EQ(trimmed(screenRow(4)), "<plain>");  // not a file: stays a word
    EXPECT_EQ(trimmed(screenRow(5)), "<" + root.path() + "/out/NEW.TXT>");
    EXPECT_EQ(trimmed(screenRow(6)), "<two words>X>") << "one argument, never split nor redirected";
}

TEST_F(Launcher, RedirectionIsOurs) {
    root.write("in.txt", "from a file\n");
    // A link counts as what it points to, as everywhere in the DOS world.
    root.write("target.txt", "old\n");
    ASSERT_EQ(symlink((root.path() + "/target.txt").c_str(), (root.path() + "/out/LINK.TXT").c_str()), 0);
    struct Case {
        const char* line;
        const char* file;
        const char* content;
    };
    const Case cases[] = {
        {"ARGS one >C:\\OUT\\R.TXT", "out/R.TXT", "<one>\n"},
        {"ARGS two >> C:\\OUT\\R.TXT", "out/R.TXT", "<one>\n<two>\n"},
        {"ARGS three > C:\\OUT\\R.TXT", "out/R.TXT", "<three>\n"},
        {"ARGS four >>C:\\OUT\\NEW.TXT", "out/NEW.TXT", "<four>\n"},  // >> makes a missing file
        {"UPCASE <C:\\IN.TXT >C:\\OUT\\U.TXT", "out/U.TXT", "FROM A FILE\n"},
        {"ARGS five >C:\\OUT\\LINK.TXT", "target.txt", "<five>\n"},
        {"ARGS six >>C:\\OUT\\LINK.TXT", "target.txt", "<five>\n<six>\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runCommand(c.line), 0) << c.line;
        EXPECT_EQ(root.read(c.file), c.content) << c.line;
    }
    EXPECT_EQ(trimmed(screenRow(1)), "");  // all of it went to the files
}

TEST_F(Launcher, WhatStopsACommandIsShownAndNothingRuns) {
    script("bin/mark", "touch " + root.path() + "/ran");
    // The longest tail DOS takes is 126 characters, whatever the code calls it.
    const std::string tooLong = "MARK " + std::string(127 - 5, 'x');
    struct Case {
        std::string line;
        const char* shown;
    };
    const Case cases[] = {
        {"MARK >", "Missing file name after redirection"},
        {tooLong, "Command line too long:"},
        {"NOSUCH arg", "Bad command or file name: NOSUCH"},
        {"PKUNZIP X.ZIP -x", "PKUNZIP option -X is not available"},
        {"pkzip C:\\OUT\\A* C:\\BIN\\MARK", "PKZIP takes no wildcards in a zip file name"},
    };
    for (const Case& c : cases) {
        const std::string shown = screenOfMessage(c.line);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.line << "\n" << shown;
        EXPECT_FALSE(root.exists("ran")) << c.line;
        EXPECT_TRUE(fs::is_empty(root.path() + "/out")) << c.line;
    }
    // Exactly as long as a command tail may be: it runs.
    EXPECT_EQ(runCommand(("MARK " + std::string(126 - 5, 'x')).c_str()), 0);
    EXPECT_TRUE(root.exists("ran"));
}

// Opens FIFOs from another thread after a while, so that code which blocks
// on one fails its test instead of hanging it.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<std::string> fifos) : fifos_(std::move(fifos)), thread_([this] { watch(); }) {}
    ~FifoWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        thread_.join();
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(5), [this] { return finished_; })) return;
        for (const std::string& fifo : fifos_) fds_.push_back(open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    }

    std::vector<std::string> fifos_;
    std::vector<int> fds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::thread thread_;
};

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Redirection opens and creates files as every DOS program does: read-only
// files stay as they are, pipes and devices are refused without waiting, no
// name with wildcards is made, and a link leading nowhere makes nothing.
// The errors read as the DOS command interpreter's, and nothing runs.
TEST_F(Launcher, RedirectionKeepsTheDosFileRules) {
    script("bin/mark", "touch " + root.path() + "/ran");
    root.mkdir("elsewhere");
    const std::string rd = root.path() + "/rd";
    const std::string readOnly = root.write("rd/RO.TXT", "keep\n");
    chmod(readOnly.c_str(), 0444);
    ASSERT_EQ(mkfifo((rd + "/FIFO").c_str(), 0600), 0);
    ASSERT_EQ(symlink((rd + "/FIFO").c_str(), (rd + "/TOFIFO.TXT").c_str()), 0);
    ASSERT_EQ(symlink((root.path() + "/elsewhere/made.txt").c_str(), (rd + "/DANGLE.TXT").c_str()), 0);
    const std::vector<std::string> before = folderEntries(rd);
    FifoWatchdog watchdog({rd + "/FIFO"});

    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"MARK >C:\\RD\\FIFO", "Access denied"},
        {"MARK >>C:\\RD\\FIFO", "Access denied"},
        {"MARK <C:\\RD\\FIFO", "Access denied"},
        {"MARK >C:\\RD\\TOFIFO.TXT", "Access denied"},
        {"MARK >C:\\RD\\RO.TXT", "Access denied"},
        {"MARK >>C:\\RD\\RO.TXT", "Access denied"},
        {"MARK >C:\\RD\\DANGLE.TXT", "Access denied"},
        {"MARK >>C:\\RD\\DANGLE.TXT", "Access denied"},
        {"MARK >C:\\RD\\A*B?.TXT", "File creation error"},
        {"MARK >>C:\\RD\\A*B?.TXT", "File creation error"},
        {"MARK >C:\\NODIR\\OUT.TXT", "File creation error"},
        {"MARK <C:\\RD\\MISSING.TXT", "File not found"},
        {"MARK <C:\\NODIR\\IN.TXT", "File not found"},
    };
    for (const Case& c : cases) {
        const std::string shown = screenOfMessage(c.line);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.line << "\n" << shown;
        EXPECT_FALSE(root.exists("ran")) << c.line;
        EXPECT_EQ(folderEntries(rd), before) << c.line;
        EXPECT_EQ(root.read("rd/RO.TXT"), "keep\n") << c.line;
        EXPECT_TRUE(fs::is_empty(root.path() + "/elsewhere")) << c.line;
    }
}

TEST_F(Launcher, ArgumentsTooLongForACommandTailAreRefused) {
    script("bin/mark", "touch " + root.path() + "/ran");
    console.key(key::Enter);
    // 63 + a blank + 63 = 127 characters: one more than a command tail holds.
    EXPECT_EQ(runProgram("MARK", {std::string(63, 'a'), std::string(63, 'b')}), -1);
    EXPECT_EQ(console.keysLeft(), 0u);  // the message waited for the key
    EXPECT_FALSE(root.exists("ran"));
}

TEST_F(Launcher, HostileHostNamesAreOnlyData) {
    const std::string hostile = "a;b $(touch PWNED) 'q\" `touch PWNED2` x.txt";
    root.write("data/" + hostile, "payload");
    root.write("data/plain.txt", "plain");
    dosMakeCurrent("C:\\DATA");
    const std::string alias = dosAliasFor(hostile);
    ASSERT_EQ(runCommand(("C:\\BIN\\ARGS " + alias + " >C:\\OUT\\ARGS.TXT").c_str()), 0);
    EXPECT_EQ(root.read("out/ARGS.TXT"), "<" + root.path() + "/data/" + hostile + ">\n");

    ASSERT_EQ(runCommand("pkzip C:\\OUT\\ALL *.*"), 0);
    EXPECT_EQ(zipMembers("out/ALL.ZIP"), (std::vector<std::string>{hostile, "plain.txt"}));
    ASSERT_EQ(runCommand("pkunzip C:\\OUT\\ALL.ZIP C:\\OUT"), 0);
    EXPECT_EQ(root.read("out/" + hostile), "payload");
    for (const char* planted : {"PWNED", "PWNED2"}) {
        EXPECT_FALSE(root.exists(std::string("data/") + planted));
        EXPECT_FALSE(root.exists(std::string("bin/") + planted));
        EXPECT_FALSE(root.exists(std::string("out/") + planted));
    }
}

// ---- pkzip and pkunzip on Info-ZIP ---------------------------------------------------

class Pkware : public Launcher {
protected:
    void SetUp() override {
        Launcher::SetUp();
        // UTIL.ZIP holds stored folders, as downloads often do.
        root.write("build/docs/read.me", "read me\n");
        root.write("build/src/tool.c", "int main;\n");
        root.write("build/top.txt", "top\n");
        root.mkdir("dl");
        HostedChild zip{{"/usr/bin/zip", "-r", "-q", root.path() + "/dl/util.zip", "docs", "src", "top.txt"},
                        root.path() + "/build"};
        ASSERT_EQ(runHosted(zip), 0);
        fillScreen(' ', 7, 0);
        moveCursor(1, 1);
    }
};

TEST_F(Pkware, ViewListingGoesIntoTheFile) {
    root.mkdir("foldrix");
    putText(1, 1, 14, 1, "Please wait, getting information");
    ASSERT_EQ(runCommand("pkunzip C:\\DL\\UTIL.ZIP -v >C:\\FOLDRIX\\view.txt"), 0);
    const std::string listing = root.read("foldrix/view.txt");
    for (const char* expected : {"Archive:", "Length   Method", "docs/read.me", "src/tool.c", "top.txt"})
        EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\n" << listing;
    EXPECT_EQ(trimmed(screenRow(1)), "Please wait, getting information");  // the screen is not disturbed
    EXPECT_EQ(trimmed(screenRow(2)), "");
}

TEST_F(Pkware, UnzipIgnoresStoredFolders) {
    struct Case {
        const char* currentDir;
        const char* line;
        const char* target;
    };
    const Case cases[] = {
        {"C:\\BIN", "pkunzip C:\\DL\\UTIL.ZIP C:\\OUT", "out"},
        {"C:\\DL", "PKUNZIP.EXE UTIL C:\\OUT\\B", "out/B"},  // relative name, ".ZIP" added
        {"C:\\OUT\\C", "pkunzip ..\\..\\DL\\UTIL.ZIP", "out/C"},  // into the current directory
    };
    root.mkdir("out/B");
    root.mkdir("out/C");
    for (const Case& c : cases) {
        dosMakeCurrent(c.currentDir);
        EXPECT_EQ(runCommand(c.line), 0) << c.line << "\n" << screenDump();
        const std::string t = c.target;
        EXPECT_EQ(root.read(t + "/read.me"), "read me\n") << c.line;
        EXPECT_EQ(root.read(t + "/tool.c"), "int main;\n") << c.line;
        EXPECT_EQ(root.read(t + "/top.txt"), "top\n") << c.line;
        EXPECT_FALSE(root.exists(t + "/docs")) << c.line;
    }
    // The unzip menu starts the program itself, with the two paths as its tail.
    root.mkdir("out/D");
    EXPECT_EQ(runProgram("pkunzip.exe", {"C:\\DL\\UTIL.ZIP", "C:\\OUT\\D"}), 0);
    EXPECT_EQ(root.read("out/D/top.txt"), "top\n");
}

TEST_F(Pkware, OverwriteQuestionsReachTheUser) {
    ASSERT_EQ(runCommand("pkunzip C:\\DL\\UTIL.ZIP C:\\OUT"), 0);
    root.write("out/top.txt", "changed\n");
    root.write("out/read.me", "changed\n");

    console.type("N").key(key::Enter);
    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    runCommand("pkunzip C:\\DL\\UTIL.ZIP C:\\OUT");
    EXPECT_NE(screenDump().find("replace"), std::string::npos) << screenDump();
    EXPECT_EQ(root.read("out/top.txt"), "changed\n");  // None: nothing replaced
    EXPECT_EQ(root.read("out/read.me"), "changed\n");

    console.type("A").key(key::Enter);
    runCommand("pkunzip C:\\DL\\UTIL.ZIP C:\\OUT");
    EXPECT_EQ(root.read("out/top.txt"), "top\n");  // All: every one replaced
    EXPECT_EQ(root.read("out/read.me"), "read me\n");
}

TEST_F(Pkware, ZipFromADosWildcard) {
    root.write("src/alpha.txt", "a");
    root.write("src/ANOTHER.DOC", "b");
    root.write("src/beta.txt", "c");
    root.write("src/.hidden", "h");
    root.write("src/NODOT", "n");
    root.write("src/sub/deep.txt", "d");
    struct Case {
        const char* line;
        const char* zip;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {"pkzip C:\\DL\\BACKUP C:\\SRC\\*.*", "dl/BACKUP.ZIP", {"ANOTHER.DOC", "NODOT", "alpha.txt", "beta.txt"}},
        {"pkzip C:\\DL\\TEXTS.ZIP C:\\SRC\\*.TXT", "dl/TEXTS.ZIP", {"alpha.txt", "beta.txt"}},
        {"pkzip C:\\DL\\A C:\\SRC\\A*.*", "dl/A.ZIP", {"ANOTHER.DOC", "alpha.txt"}},
        // The zip file sits among the files it is made from: it is not put into itself.
        {"pkzip C:\\SRC\\SELF C:\\SRC\\*.*", "src/SELF.ZIP", {"ANOTHER.DOC", "NODOT", "alpha.txt", "beta.txt"}},
        {"pkzip C:\\SRC\\SELF C:\\SRC\\*.*", "src/SELF.ZIP", {"ANOTHER.DOC", "NODOT", "alpha.txt", "beta.txt"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runCommand(c.line), 0) << c.line << "\n" << screenDump();
        EXPECT_EQ(zipMembers(c.zip), c.members) << c.line;
    }
}

// The wildcard becomes the host names the search met, with a bounded number
// of folder readings whatever the number of files.
TEST_F(Pkware, AWildcardIsExpandedWithoutAReadingPerFile) {
    std::vector<uint64_t> reads;
    for (int files : {30, 60}) {
        const std::string folder = "many" + std::to_string(files);
        for (int i = 0; i < files; ++i) root.write(folder + "/a long name " + std::to_string(i) + ".text", "x");
        std::vector<std::string> argv;
        std::string error;
        const uint64_t before = dosFolderReads();
        ASSERT_TRUE(translatePkware({"pkzip", "C:\\DL\\MANY", "C:\\" + folder + "\\*.*"}, &argv, &error)) << error;
        reads.push_back(dosFolderReads() - before);
        ASSERT_EQ(argv.size(), 4u + static_cast<size_t>(files));
        std::sort(argv.begin() + 4, argv.end());
        EXPECT_EQ(argv[4], root.path() + "/" + folder + "/a long name 0.text");
    }
    EXPECT_LE(reads[1], reads[0]);  // the drive's root index, read for the first only, is kept
    EXPECT_LE(reads[0], 2u);
}

TEST_F(Pkware, AddAFileToAnExistingZip) {
    root.write("doc/notes.txt", "notes\n");
    ASSERT_EQ(runCommand("pkzip C:\\DL\\UTIL.ZIP C:\\DOC\\NOTES.TXT -a"), 0);
    EXPECT_EQ(zipMembers("dl/util.zip"),
              (std::vector<std::string>{"docs/", "docs/read.me", "notes.txt", "src/", "src/tool.c", "top.txt"}));
    dosMakeCurrent("C:\\DOC");
    ASSERT_EQ(runCommand("pkzip NEW NOTES.TXT"), 0);  // relative names, in the current directory
    EXPECT_EQ(zipMembers("doc/NEW.ZIP"), (std::vector<std::string>{"notes.txt"}));
    // A zip directory at a root: C:\ with a backslash and the name after it.
    ASSERT_EQ(runCommand("pkzip C:\\\\ATROOT C:\\DOC\\NOTES.TXT"), 0);
    EXPECT_EQ(zipMembers("ATROOT.ZIP"), (std::vector<std::string>{"notes.txt"}));
}

// unzip would open NAME.zip for a zip name that is missing or a folder, and
// zip would make FOLDER.zip: only a zip name that is a file goes to them.
TEST_F(Pkware, ZipNameThatIsNoFileIsRefused) {
    const std::string util = root.read("dl/util.zip");
    root.write("dl/GONE.ZIP.zip", util);
    root.mkdir("dl/SUB");
    root.write("dl/SUB.zip", util);
    root.write("dl/DANGLE.ZIP.zip", util);
    ASSERT_EQ(symlink((root.path() + "/nowhere").c_str(), (root.path() + "/dl/DANGLE.ZIP").c_str()), 0);
    root.write("doc/notes.txt", "notes\n");
    struct Case {
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"pkunzip C:\\DL\\GONE.ZIP C:\\OUT", "PKUNZIP cannot find zip file C:\\DL\\GONE.ZIP"},
        {"pkunzip C:\\DL\\SUB\\. C:\\OUT", "PKUNZIP cannot use as a zip file: C:\\DL\\SUB\\."},
        {"pkunzip C:\\DL\\DANGLE.ZIP -v", "PKUNZIP cannot use as a zip file: C:\\DL\\DANGLE.ZIP"},
        {"pkzip C:\\DL\\SUB\\. C:\\DOC\\NOTES.TXT", "PKZIP cannot use as a zip file: C:\\DL\\SUB\\."},
    };
    for (const Case& c : cases) {
        const std::string shown = screenOfMessage(c.line);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.line << "\n" << shown;
        EXPECT_TRUE(fs::is_empty(root.path() + "/out")) << c.line;
        EXPECT_EQ(root.read("dl/SUB.zip"), util) << c.line;
    }
}

// The name the DOS world lists a host file of the current directory as.
std::string listedName(const std::string& hostPath) {
    DosFindData found;
    for (int rc = dosFindFirst("*.*", dosattr::Archive, &found); rc == DOS_OK; rc = dosFindNext(&found)) {
        std::string host;
        if (dosHostPath(found.name, &host) == DOS_OK && host == hostPath) return found.name;
    }
    return "";
}

// unzip reads its zip argument as a pattern; the zip it opens is the one
// chosen, never a neighbour the pattern would also match.
TEST_F(Pkware, ZipNameWithPatternCharactersMeansOnlyItself) {
    struct Case {
        const char* folder;  // under dl/
        const char* name;
        const char* neighbour;
    };
    const Case cases[] = {
        {"a", "x[1].zip", "x1.zip"},
        {"b", "x\\?.zip", "x[Q].zip"},
        {"c", "a*b.zip", "aXb.zip"},
        {"d", "q?.zip", "qQ.zip"},
        {"e", "[ab].zip", "a.zip"},
        {"f", "w\\].zip", "w].zip"},
        {"g", "y\\.zip", "y.zip"},
        // A folder holding a pattern character: the name is matched as a
        // pattern even without any of its own.
        {"h[1]", "s]x.zip", "S]X.ZIP"},
        {"i[1]", "plain.zip", "PLAIN.ZIP"},
    };
    for (const Case& c : cases) {
        const std::string folder = std::string("dl/") + c.folder;
        root.mkdir(folder);
        const std::string zip = root.path() + "/" + folder + "/" + c.name;
        fs::copy_file(root.path() + "/dl/util.zip", zip);
        root.write(folder + "/" + c.neighbour, "not a zip at all");
        dosMakeCurrent(("C:\\DL\\" + dosAliasFor(c.folder)).c_str());
        const std::string name = listedName(zip);
        ASSERT_FALSE(name.empty()) << c.name;
        EXPECT_EQ(runCommand(("pkunzip " + name + " -v >C:\\OUT\\V.TXT").c_str()), 0) << c.name;
        const std::string listing = root.read("out/V.TXT");
        EXPECT_NE(listing.find("top.txt"), std::string::npos) << c.name << "\n" << listing;
        const size_t archive = listing.find("Archive:");
        EXPECT_NE(archive, std::string::npos) << c.name << "\n" << listing;
        EXPECT_EQ(listing.find("Archive:", archive + 1), std::string::npos) << c.name << "\n" << listing;
        EXPECT_EQ(listing.find(c.neighbour), std::string::npos) << c.name << "\n" << listing;
    }
}

}  // namespace
