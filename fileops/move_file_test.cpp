/*
 * Drives Move > Move through scripted keys on real folders and checks the screen and the host
 * files. The cases are a move that arrives whole with its time kept, a refusal for lack of room, N
 * at the overwrite question, a write cut short by a file-size limit, a target that is a hard link
 * to the source, and a source deleted after it was chosen.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fileops/fileops.h"
#include "fileops/fileops_test_support.h"

namespace {

using MoveFileTest = FileOpsTest;
// These boxes match moveFile's progress window (5, 10, 75) and the shared message window (5, 5,
// 58).
const WindowBox kProgress{5, 10, 75};
const WindowBox kMessage{5, 5, 58};

TEST_F(MoveFileTest, AMovedFileIsGoneFromItsPlaceAndIdenticalInTheNewOne) {
    const std::string data = patternBytes(150000);
    const std::string source = d.write("BIG.DAT", data);
    // The arrival must keep this modification time.
    setModifiedTime(source, 1000000000);
    chooseRootFileOfDIntoE(console);
    int rc = -1;
    EXPECT_FALSE(run(moveFile, &rc)) << screenDump();
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(d.exists("BIG.DAT"));
    EXPECT_TRUE(e.read("BIG.DAT") == data);
    EXPECT_EQ(modifiedTime(e.path() + "/BIG.DAT"), 1000000000);
    // Only the moved file is left in E, with no work file behind it.
    EXPECT_EQ(hostEntries(e.path()), std::vector<std::string>{"BIG.DAT"});
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(MoveFileTest, NotEnoughRoomNamesTheFileAndBothFigures) {
    // All three drives lie on one file system. Without this the move would be a rename, which
    // needs no room.
    MovesAsAcrossFileSystems copying;  // a rename needs no room and writes nothing
    // One byte short: the file has 69633 bytes and only 69632 are free.
    setFreeSpaceForTest(69632);
    d.write("BIG.DAT", patternBytes(69633));
    bool refused = false;
    chooseRootFileOfDIntoE(console);
    console
        .then([&] {
            refused = true;
            expectLines(kMessage, {{3, "Not enough disk space"}, {4, "file BIG.DAT is 69633 in size"},
                                   {5, "Disk space avaliable 69632"}, {6, "Press any key"}});
        })
        .key('x');
    int rc = -1;
    EXPECT_FALSE(run(moveFile, &rc)) << screenDump();
    EXPECT_TRUE(refused);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(d.exists("BIG.DAT"));
    // A refusal writes nothing at the destination.
    EXPECT_TRUE(hostEntries(e.path()).empty());
}

TEST_F(MoveFileTest, NAtTheOverwriteQuestionLeavesBothFiles) {
    d.write("SAME.TXT", "moving");
    e.write("SAME.TXT", "staying");
    bool asked = false;
    chooseRootFileOfDIntoE(console);
    console
        .then([&] {
            asked = true;
            expectOverwriteQuestion(kProgress, "SAME.TXT", "(Y)es or(N)o");
        })
        .key('N');
    int rc = -1;
    EXPECT_FALSE(run(moveFile, &rc)) << screenDump();
    EXPECT_TRUE(asked);
    EXPECT_EQ(d.read("SAME.TXT"), "moving");
    EXPECT_EQ(e.read("SAME.TXT"), "staying");
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(MoveFileTest, AFailedCopyKeepsTheSourceAndTheOldTarget) {
    MovesAsAcrossFileSystems copying;  // a rename needs no room and writes nothing
    d.write("BIG.DAT", patternBytes(150000));
    e.write("BIG.DAT", "old target");
    bool reported = false;
    chooseRootFileOfDIntoE(console);
    // y answers the overwrite question. The message checked next is the one for the failed write.
    console.key('y').then([&] {
        reported = true;
        EXPECT_EQ(kMessage.at(2, "Disk error,"), "Disk error,");
        EXPECT_EQ(kMessage.at(3, "can't create file"), "can't create file");
        EXPECT_EQ(kMessage.at(4, "E:\\ BIG.DAT"), "E:\\ BIG.DAT");
    });
    console.key('x');
    {
        // Writes stop at 100000 of the 150000 bytes, so the copy fails partway.
        FileSizeLimit limit(100000);
        EXPECT_FALSE(run(moveFile));
    }
    EXPECT_TRUE(reported) << screenDump();
    EXPECT_EQ(d.read("BIG.DAT").size(), 150000u);
    // The old target survives a failed replacement, and no partial file is left beside it.
    EXPECT_EQ(e.read("BIG.DAT"), "old target");
    EXPECT_EQ(hostEntries(e.path()), std::vector<std::string>{"BIG.DAT"});
}

TEST_F(MoveFileTest, AMoveOntoItsOwnSourceIsRefusedAndTheSourceStays) {
    const std::string source = d.write("ONLY.DAT", "precious");
    // A hard link makes D:\ONLY.DAT and E:\ONLY.DAT one host file, so the move would arrive on its
    // own source.
    ASSERT_EQ(link(source.c_str(), (e.path() + "/ONLY.DAT").c_str()), 0);
    bool refused = false;
    chooseRootFileOfDIntoE(console);
    console.then([&] { refused = kMessage.at(4, "Nothing was moved") == "Nothing was moved"; }).key('x');
    EXPECT_FALSE(run(moveFile));
    EXPECT_TRUE(refused) << screenDump();
    EXPECT_EQ(d.read("ONLY.DAT"), "precious");
    EXPECT_EQ(e.read("ONLY.DAT"), "precious");
}

TEST_F(MoveFileTest, ASourceGoneBeforeItIsOpenedIsNamed) {
    const std::string source = d.write("GONE.TXT", "x");
    bool reported = false;
    // The file is deleted after it is chosen and before the destination is, so only the open
    // inside checkSingleFile fails.
    console.keys(rootFile('d')).then([&] { unlink(source.c_str()); }).keys(bareRootDir('e'));
    console
        .then([&] {
            reported = true;
            EXPECT_EQ(kMessage.at(2, "Disk error,"), "Disk error,");
            EXPECT_EQ(kMessage.at(3, "can't open file"), "can't open file");
            EXPECT_EQ(kMessage.at(4, "GONE.TXT"), "GONE.TXT");
            EXPECT_EQ(kMessage.at(5, "Press any key"), "Press any key");
        })
        .key('x');
    int rc = -1;
    EXPECT_FALSE(run(moveFile, &rc)) << screenDump();
    EXPECT_TRUE(reported);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

}  // namespace
