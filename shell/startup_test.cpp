// Start-up and its endings, through the real binary with standard input and
// output that are not a terminal.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

// The child's environment is copied from this process's environ.
extern char** environ;

namespace {

struct FoldrixRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs build/foldrix with these variables (FOLDRIX_* of our own environment
// removed), stdin from /dev/null, stdout and stderr into files.
FoldrixRun runFoldrix(const std::map<std::string, std::string>& vars, const std::vector<std::string>& args = {}) {
    TempDir io;
    const std::string outPath = io.path() + "/out", errPath = io.path() + "/err";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "FOLDRIX_", 8) != 0) env.push_back(*e);
    for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    // envp and argv point into the strings of env and argStrings, which must outlive posix_spawn.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string program = buildDir() + "/foldrix";
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin from /dev/null and output into files, the program never has a terminal, so every
    // run ends before the menus.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    FoldrixRun run;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal is reported as 128 plus the signal number; exitCode stays -1 when
    // the spawn fails.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = io.read("out");
    run.err = io.read("err");
    return run;
}

// The settings the tests treat as valid: ON or OFF, a swap keyword, then further fields.
const std::string kFirstRunLine = "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\FOLDRIX\\WORK";

// Must match startup's corruptConfigText for the DOS path of the home: for C:\FOLDRIX the second
// line is "Delete the file C:\FOLDRIX\DFT.DBF".
std::string corruptText(const std::string& home) {
    return "Configuration file \"DFT.DBF\" is corrupt\nDelete the file " + home +
           "\\DFT.DBF\nand restart FOLDRIX\n";
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { root.mkdir("FOLDRIX"); }
    FoldrixRun start(const std::vector<std::string>& args = {}) {
        // C maps to the temporary root and the home is its FOLDRIX folder, so the home's DOS path
        // is C:\FOLDRIX.
        return runFoldrix({{"FOLDRIX_DRIVES", "C=" + root.path()}, {"FOLDRIX_HOME", root.path() + "/FOLDRIX"}},
                          args);
    }
    TempDir root;
};

TEST_F(StartupTest, SettingsDecideBetweenTheCorruptEndAndGoingOn) {
    const std::string longWord(500, 'W');
    struct Case {
        const char* name;
        std::string content;
        bool corrupt;
    };
    // Only the first two words are checked, field 0 against ON/OFF and field 1 against the swap
    // keywords, and any whitespace, newlines included, separates them. So a 500-character word
    // fails in the checked fields but passes after them.
    const Case cases[] = {
        {"first-run line", kFirstRunLine, false},
        {"ON and SWAP_ANY, one per line", "ON\nSWAP_ANY\nC:\\\nC:\\\nC:\\\nC:\\W\n", false},
        {"only the two checked fields", "ON SWAP_EXT", false},
        {"empty file", "", true},
        {"lower-case on", "on SWAP_DISK C:\\ C:\\ C:\\ C:\\W", true},
        {"OFFX", "OFFX SWAP_DISK", true},
        {"bad swap keyword", "OFF SWAP_FAST C:\\", true},
        {"field 1 missing", "OFF", true},
        {"empty field 0 shifts the rest", " SWAP_DISK C:\\", true},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0ON SWAP_DISK", 22), true},
        {"500-character words", longWord + " " + longWord, true},
        {"500-character word after valid fields", "ON SWAP_DISK " + longWord, false},
    };
    for (const Case& c : cases) {
        root.write("FOLDRIX/DFT.DBF", c.content);
        const FoldrixRun run = start();
        // A corrupt file ends with code 1 and the three lines on stdout, before the terminal is
        // needed.
        if (c.corrupt) {
            EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.err;
            EXPECT_EQ(run.out, corruptText("C:\\FOLDRIX")) << c.name;
        } else {
            // Valid settings go on to the menus, which need a terminal.
            EXPECT_EQ(run.exitCode, 2) << c.name << "\n" << run.err;
            EXPECT_EQ(run.out, "") << c.name;
            EXPECT_NE(run.err.find("must be a terminal"), std::string::npos) << c.name << ": " << run.err;
        }
        // Neither ending may change the settings, damaged or not.
        EXPECT_EQ(root.read("FOLDRIX/DFT.DBF"), c.content) << c.name << ": never rewritten";
    }
}

TEST_F(StartupTest, HomeInARootNamesTheFileInThatRoot) {
    root.write("DFT.DBF", "ON SWAP_NONE");
    // With the home at a drive root its DOS path is "C:" with no backslash, so the message names
    // C:\DFT.DBF.
    const FoldrixRun run = runFoldrix({{"FOLDRIX_DRIVES", "C=" + root.path()}, {"FOLDRIX_HOME", root.path()}});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, corruptText("C:"));
}

// The first run asks its questions on the screen: without a terminal the
// program ends at its first wait, and writes nothing.
TEST_F(StartupTest, MissingSettingsWithoutATerminalEndBeforeAnythingIsWritten) {
    root.mkdir("ELSEWHERE");
    const FoldrixRun run = start();
    EXPECT_FALSE(root.exists("FOLDRIX/DFT.DBF"));
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("must be a terminal"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(StartupTest, SettingsThatCannotBeReadAreNotReplaced) {
    // DFT.DBF is there but is no file: no first run, it reads as empty.
    root.mkdir("FOLDRIX/DFT.DBF");
    const FoldrixRun run = start();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, corruptText("C:\\FOLDRIX"));
}

TEST(StartupErrors, BadDriveMapOrHomeEndBeforeTheScreenIsTaken) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    struct Case {
        const char* name;
        std::map<std::string, std::string> vars;
        const char* inMessage;
    };
    // Bad drive maps and a home that does not exist end with code 2 before anything reaches
    // stdout.
    const Case cases[] = {
        {"no letter", {{"FOLDRIX_DRIVES", "=" + root.path()}}, "FOLDRIX_DRIVES"},
        {"not a letter", {{"FOLDRIX_DRIVES", "1=" + root.path()}}, "FOLDRIX_DRIVES"},
        {"no equals sign", {{"FOLDRIX_DRIVES", "C" + root.path()}}, "FOLDRIX_DRIVES"},
        {"home missing",
         {{"FOLDRIX_DRIVES", "C=" + root.path()}, {"FOLDRIX_HOME", root.path() + "/NOPE"}},
         "NOPE"},
    };
    for (const Case& c : cases) {
        const FoldrixRun run = runFoldrix(c.vars);
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        // rfind from position 0 tests that stderr begins with "foldrix: ".
        EXPECT_EQ(run.err.rfind("foldrix: ", 0), 0u) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.inMessage), std::string::npos) << c.name << ": " << run.err;
    }
}

// The home lies in no mapped drive, so it is reached through H:, and messages name it by that
// letter.
TEST(StartupErrors, AHomeOutsideEveryDriveIsReachedThroughADriveOfItsOwn) {
    TempDir root, outside;
    const std::map<std::string, std::string> vars = {{"FOLDRIX_DRIVES", "C=" + root.path()},
                                                     {"FOLDRIX_HOME", outside.path()}};
    // Damaged settings are named by their DOS path: the home is H:.
    outside.write("DFT.DBF", "damaged");
    FoldrixRun run = runFoldrix(vars);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, corruptText("H:"));
    // Good settings go on to the screen, which needs a terminal.
    outside.write("DFT.DBF", kFirstRunLine);
    run = runFoldrix(vars);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("must be a terminal"), std::string::npos) << run.err;
}

}  // namespace
