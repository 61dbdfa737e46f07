#include "base/home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/config.h"
#include "platform/dos.h"
#include "platform/testing/test_support.h"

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
    EXPECT_EQ(std::string(homeDir), "C:\\" + dosAliasFor("Long Folder Name"));

    EXPECT_FALSE(setHomeDirFromHost(outside.path(), &error));
    EXPECT_NE(error.find("outside every drive"), std::string::npos) << error;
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
    const std::string base = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/";
    root.write(base + "GGGGGGG.H/DFT.DBF", "ON SWAP_DISK");
    root.mkdir(base + "GGGGGGG.HI");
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

}  // namespace
