// A test run leaves nothing behind: temp folders go even when a test ends its
// process through exit(), and a tmux session takes its server's socket with it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"
#include "tests/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// Runs `body` in a forked child that ends through exit(0), as a death test's
// child does; what the child wrote to the pipe before.
template <class Body>
std::string inChildThatExits(Body body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        body(pipeEnds[1]);
        std::exit(0);
    }
    close(pipeEnds[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return said;
}

void tell(int fd, const std::string& text) { EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size())); }

TEST(TestCleanup, TempFoldersGoWhenTheProcessLeavesThroughExit) {
    const std::string made = inChildThatExits([](int fd) {
        static TempDir* never = new TempDir;  // never destroyed, as on exit() from a test body
        never->write("SUB/file.txt", "x");
        tell(fd, never->path());
    });
    ASSERT_FALSE(made.empty());
    EXPECT_FALSE(fs::exists(made)) << made;
}

TEST(TestCleanup, AForkedChildLeavesItsParentsTempFoldersAlone) {
    TempDir mine;
    mine.write("file.txt", "x");
    inChildThatExits([](int) {});
    EXPECT_TRUE(fs::exists(mine.path() + "/file.txt"));
}

TEST(TestCleanup, ATmuxSessionTakesItsSocketAlong) {
    std::string socket;
    {
        TmuxSession s({"sleep", "30"});
        ASSERT_TRUE(s.started()) << s.error();
        socket = s.socket();
    }
    // A socket by name (-L) lives in tmux's own folder; one by path (-S) where it says.
    const std::string byName = "/tmp/tmux-" + std::to_string(getuid()) + "/" + socket;
    EXPECT_FALSE(fs::exists(fs::symlink_status(byName))) << byName;
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket))) << socket;
    EXPECT_FALSE(fs::exists(fs::path(socket).parent_path())) << "the session's folder";
}

}  // namespace
