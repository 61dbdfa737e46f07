/*
 * Tests the home-folder code. They cover the cut made by homeDirFromProgramPath, and
 * setHomeDirFromHost's limits of a 79-character DOS path and a 66-character current directory.
 * They also cover the drive of its own given to an uncovered folder, and chooseHomeFolder without
 * HOME, run in a forked child under another user id. Settings read back with readConfigField show
 * that the home really became current.
 */
#include "base/home.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/config.h"
#include "dos/dos.h"
#include "tests/support/test_support.h"

namespace {

TEST(HomeDir, CutAtTheLastBackslashAfterTheFirstCharacter) {
    struct Case {
        std::string programPath;
        std::string home;
    };
    const Case cases[] = {
        {"C:\\FOLDRIX\\FOLDRIX.EXE", "C:\\FOLDRIX"},
        {"C:\\FOLDRIX.EXE", "C:"},
        {"D:\\A\\B\\C\\FOLDRIX.EXE", "D:\\A\\B\\C"},
        {"FOLDRIX.EXE", ""},
        {"\\FOLDRIX.EXE", ""},
        {"", ""},
        {"C:\\" + std::string(200, 'D') + "\\FOLDRIX.EXE", "C:\\" + std::string(76, 'D')},
    };
    for (const Case& c : cases) {
        char out[kHomeDirBytes + 10];
        // The 'Z' fill shows any write past kHomeDirBytes: the ten bytes after it must stay 'Z'.
        std::memset(out, 'Z', sizeof out);
        homeDirFromProgramPath(c.programPath.c_str(), out);
        EXPECT_EQ(std::string(out), c.home) << c.programPath;
        EXPECT_EQ(std::string(out + kHomeDirBytes, 10), std::string(10, 'Z')) << c.programPath;
    }
}

TEST(HomeDir, FromTheHostFolderThroughTheDriveMap) {
    TempDir root;
    TempDir outside;
    root.mkdir("FOLDRIX");
    root.mkdir("Long Folder Name");
    mapDrives("C=" + root.path());
    std::string error;

    ASSERT_TRUE(setHomeDirFromHost(root.path() + "/FOLDRIX/", &error)) << error;
    EXPECT_STREQ(homeDir, "C:\\FOLDRIX");
    ASSERT_TRUE(setHomeDirFromHost(root.path(), &error)) << error;
    EXPECT_STREQ(homeDir, "C:");
    ASSERT_TRUE(setHomeDirFromHost(root.path() + "/Long Folder Name", &error)) << error;
    // A long host name appears in homeDir only as its DOS alias.
    EXPECT_EQ(std::string(homeDir), "C:\\" + dosAliasFor("Long Folder Name"));

    // C:\ and nine folders of eight letters: 83 characters, more than DOS holds.
    std::string deep;
    for (int i = 0; i < 9; ++i) deep += "/FOLDER0" + std::to_string(i);
    root.mkdir(deep.substr(1));
    EXPECT_FALSE(setHomeDirFromHost(root.path() + deep, &error));
    EXPECT_NE(error.find("longer than 79"), std::string::npos) << error;
    EXPECT_FALSE(setHomeDirFromHost(root.path() + "/MISSING", &error));
    EXPECT_NE(error.find("MISSING"), std::string::npos) << error;
}

TEST(HomeDir, OnlyAHomeThatCanBeMadeCurrentIsTaken) {
    // DFT.DBF is reached by making the home directory current, and a current
    // directory holds at most 66 characters. A deeper home would send every
    // settings access to wherever the failed change of directory left off.
    TempDir root;
    // Six folders of eight letters give "C:" plus 6 × 9 = 56 characters. "\GGGGGGG.H" brings this
    // to 66, the most a current directory holds, and "\GGGGGGG.HI" would make 67.
    const std::string base = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/";
    root.write(base + "GGGGGGG.H/DFT.DBF", "ON SWAP_DISK");
    root.mkdir(base + "GGGGGGG.HI");
    // The root holds SWAP_EMS and the home holds SWAP_DISK, so reading SWAP_DISK proves that the
    // home was made current.
    root.write("DFT.DBF", "OFF SWAP_EMS");
    mapDrives("C=" + root.path());
    std::string error;

    ASSERT_TRUE(setHomeDirFromHost(root.path() + "/" + base + "GGGGGGG.H", &error)) << error;
    EXPECT_EQ(std::strlen(homeDir), 66u) << homeDir;
    char field[kConfigTextBytes];
    readConfigField(kSwapModeField, field);
    EXPECT_STREQ(field, "SWAP_DISK");

    EXPECT_FALSE(setHomeDirFromHost(root.path() + "/" + base + "GGGGGGG.HI", &error));
    EXPECT_NE(error.find("GGGGGGG.HI"), std::string::npos) << error;
    EXPECT_NE(error.find("66 characters"), std::string::npos) << error;
}

TEST(HomeDir, AFolderNoDriveCoversGetsADriveOfItsOwn) {
    // H: when it is free, else the first free letter from Z down.
    TempDir root, other, outside;
    outside.write("DFT.DBF", "ON SWAP_DISK");
    struct Case {
        std::string drives;
        const char* home;
    };
    // H is taken first when free. When H is mapped, Z is used. A lower-case "h" still takes H, and
    // with Z also taken the home gets Y.
    const Case cases[] = {
        {"C=" + root.path(), "H:"},
        {"C=" + root.path() + ";H=" + other.path(), "Z:"},
        {"C=" + root.path() + ";h=" + other.path() + ";Z=" + other.path(), "Y:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drives);
        mapDrives(c.drives);
        std::string error;
        ASSERT_TRUE(setHomeDirFromHost(outside.path() + "/", &error)) << error;
        EXPECT_STREQ(homeDir, c.home);
        const int drive = c.home[0] - 'A';
        // The new drive's root is the outside folder, and the logical drive count grows to include
        // it.
        EXPECT_EQ(dosDriveHostRoot(drive), outside.path());
        EXPECT_GE(dosLogicalDrives(), drive + 1);
        char field[kConfigTextBytes];
        readConfigField(kSwapModeField, field);
        EXPECT_STREQ(field, "SWAP_DISK") << "settings are read through the new drive";
    }
    std::string all;
    // All 26 letters are mapped, leaving none free for the outside folder.
    for (char letter = 'A'; letter <= 'Z'; ++letter) all += std::string(1, letter) + "=" + root.path() + ";";
    mapDrives(all.substr(0, all.size() - 1));
    std::string error;
    EXPECT_FALSE(setHomeDirFromHost(outside.path(), &error));
    EXPECT_NE(error.find("no drive letter is free"), std::string::npos) << error;
    EXPECT_NE(error.find(outside.path()), std::string::npos) << error;
}

// Runs `check` in a child process under another user id without HOME; true
// when it passed. Skips the test when we may not change user.
bool passesAs(uid_t uid, const std::function<bool()>& check) {
    // The child exits with 0 when `check` passes, 1 when it fails and 2 when setuid is refused;
    // the parent returns true only for exit code 0.
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("FOLDRIX_HOME");
        if (setuid(uid) != 0) _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HomeDir, WithoutHomeThePasswordDatabaseGivesTheFolderOrASayingRefusal) {
    if (geteuid() != 0) GTEST_SKIP() << "needs to run as root to take other user ids";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The expected folder comes from the password database, since HOME is unset in the child.
    const std::string expected = std::string(nobody->pw_dir) + "/.config/foldrix";
    // nobody's home (/nonexistent) cannot be made: the message names it,
    // never a .config under whatever folder we stood in.
    EXPECT_TRUE(passesAs(nobody->pw_uid, [&] {
        std::string folder, error;
        return !chooseHomeFolder(&folder, &error) && folder == expected &&
               error.find(expected) != std::string::npos;
    }));
    constexpr uid_t kNoSuchUser = 54321;
    // The made-up user id must have no password entry, so the refusal for a missing home is the
    // one tested.
    ASSERT_EQ(getpwuid(kNoSuchUser), nullptr);
    EXPECT_TRUE(passesAs(kNoSuchUser, [] {
        std::string folder, error;
        return !chooseHomeFolder(&folder, &error) &&
               error.find("HOME is not set and the password database has no home folder") != std::string::npos;
    }));
}

}  // namespace
