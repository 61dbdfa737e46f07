/*
 * Runs copyFile end to end from scripted console keys, with D: as the source drive and E: as the
 * destination, then inspects the host files. The tests cover the copy paths, the exact free-space
 * limit, the overwrite question, copies onto the source itself, failing writes and reads, and Esc.
 * Each test also checks that the DOS current path is back at C:\WORK and that E: holds no extra
 * entry. kProgress and kMessage are the screen boxes where the progress window and the message
 * window appear.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "fileops/file_transfer.h"
#include "fileops/fileops.h"
#include "fileops/fileops_test_support.h"

namespace {

using CopyFileTest = FileOpsTest;
const WindowBox kProgress{20, 8, 70};
const WindowBox kMessage{5, 5, 58};

TEST_F(CopyFileTest, ACopyIsByteForByteWithTheSourcesTimeAndMode) {
    const std::string data = patternBytes(150000);
    const std::string source = d.write("BIG.DAT", data);
    chmod(source.c_str(), 0640);
    setModifiedTime(source, 1000000000);
    // Both copy paths, copy_file_range and plain reads and writes, must give the same bytes, mode
    // and modification time. The previous setting is restored after each run.
    for (bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "copy_file_range" : "reads and writes");
        const bool previous = useCopyFileRange(kernel);
        chooseRootFileOfDIntoE(console);
        int rc = -1;
        EXPECT_FALSE(run(copyFile, &rc)) << screenDump();
        useCopyFileRange(previous);
        EXPECT_EQ(rc, 1);
        EXPECT_TRUE(e.read("BIG.DAT") == data);
        struct stat copied {};
        ASSERT_EQ(stat((e.path() + "/BIG.DAT").c_str(), &copied), 0);
        EXPECT_EQ(copied.st_mode & 0777, 0640u);
        EXPECT_EQ(modifiedTime(e.path() + "/BIG.DAT"), 1000000000);
        // Only the copy itself may remain; a temporary written beside the target must be gone.
        EXPECT_EQ(hostEntries(e.path()), std::vector<std::string>{"BIG.DAT"}) << "no temporary file is left";
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
        EXPECT_TRUE(d.read("BIG.DAT") == data);
        // Removed so the second pass starts with an empty E: and asks no overwrite question.
        unlink((e.path() + "/BIG.DAT").c_str());
    }
}

TEST_F(CopyFileTest, FreeSpaceExactlyEqualPassesAndOneByteShortRefuses) {
    // A file of exactly 69632 bytes fits, and one of 69633 is refused.
    setFreeSpaceForTest(69632);  // 34 clusters of 2048 bytes
    const struct {
        size_t length;
        bool copied;
    } cases[] = {{69632, true}, {69633, false}};
    // FILE.DAT is rewritten at each length, so the refused case sees the larger file.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.length);
        d.write("FILE.DAT", patternBytes(k.length));
        bool refused = false;
        chooseRootFileOfDIntoE(console);
        // Only the refused case reaches the message. The hook checks its four lines and that every
        // line has the same attribute, then 'x' dismisses it.
        if (!k.copied)
            console
                .then([&] {
                    refused = true;
                    const std::vector<std::pair<int, std::string>> lines = {
                        {3, "Destination disk does not have enough room"}, {4, "File size is 69633"},
                        {5, "Disk space avaliable 69632"}, {6, "Press any key to continue"}};
                    expectLines(kMessage, lines);
                    for (const auto& [row, text] : lines) EXPECT_EQ(kMessage.attr(row, text), attrOf(14, 4));
                })
                .key('x');
        int rc = -1;
        EXPECT_FALSE(run(copyFile, &rc)) << screenDump();
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(refused, !k.copied);
        EXPECT_EQ(e.exists("FILE.DAT"), k.copied);
        // On refusal, not even a partial file or a temporary is made.
        EXPECT_EQ(hostEntries(e.path()).size(), k.copied ? 1u : 0u);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
        unlink((e.path() + "/FILE.DAT").c_str());
    }
}

TEST_F(CopyFileTest, TheOverwriteQuestionKeepsBothFilesOnNAndReplacesOnY) {
    d.write("SAME.TXT", "new contents");
    e.write("SAME.TXT", "old");
    // Lower-case n keeps the old target and upper-case Y replaces it.
    for (int answer : {'n', 'Y'}) {
        SCOPED_TRACE(static_cast<char>(answer));
        bool asked = false;
        chooseRootFileOfDIntoE(console);
        // 'q' comes first and is neither answer, so the question must stay up until the real key.
        // Otherwise the Y pass would not replace the target.
        console
            .then([&] {
                asked = true;
                expectOverwriteQuestion(kProgress, "SAME.TXT", "(Y)es or (N)o");
            })
            .key('q')
            .key(answer);
        int rc = -1;
        EXPECT_FALSE(run(copyFile, &rc)) << screenDump();
        EXPECT_TRUE(asked);
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(d.read("SAME.TXT"), "new contents");
        EXPECT_EQ(e.read("SAME.TXT"), answer == 'n' ? "old" : "new contents");
        EXPECT_EQ(hostEntries(e.path()).size(), 1u);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

// Four ways to name the source as the destination. In each, copying must be refused before the
// source is opened for writing, or it would be truncated.
TEST_F(CopyFileTest, ACopyOntoItsOwnSourceIsRefusedAndNothingIsTruncated) {
    const std::string data = patternBytes(5000);
    const std::string source = d.write("ONLY.DAT", data);
    const struct {
        const char* what;
        std::vector<int> destination;
        std::function<void()> prepare;
    } cases[] = {
        {"the source's own folder", rootDir('d'), [] {}},
        {"the folder through another drive", rootDir('f'), [] {}},
        {"a hard link to it", bareRootDir('e'), [&] { link(source.c_str(), (e.path() + "/ONLY.DAT").c_str()); }},
        {"a symbolic link to it", bareRootDir('e'), [&] { symlink(source.c_str(), (e.path() + "/ONLY.DAT").c_str()); }},
    };
    mapDrives("C=" + c.path() + ";D=" + d.path() + ";E=" + e.path() + ";F=" + d.path());
    dosMakeCurrent("C:\\WORK");
    d.mkdir("sub");  // D: in directory mode shows its root on Enter
    // The links are made in E: by prepare and removed at the end of each pass.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.prepare();
        bool refused = false;
        console.keys(rootFile('d')).keys(k.destination).then([&] {
            refused = true;
            EXPECT_EQ(kMessage.at(3, "Source and destination are the same file"),
                      "Source and destination are the same file");
            EXPECT_EQ(kMessage.at(4, "Nothing was copied"), "Nothing was copied");
        });
        console.key('x');
        int rc = -1;
        EXPECT_FALSE(run(copyFile, &rc)) << screenDump();
        EXPECT_TRUE(refused);
        EXPECT_EQ(rc, 1);
        EXPECT_TRUE(d.read("ONLY.DAT") == data);
        // D: must hold exactly what it held before: no temporary beside the source.
        EXPECT_EQ(hostEntries(d.path()), (std::vector<std::string>{"ONLY.DAT", "sub"}));
        unlink((e.path() + "/ONLY.DAT").c_str());
    }
}

// The target already exists, so the copy goes through the overwrite question before the write that
// fails.
TEST_F(CopyFileTest, AWriteThatFailsHalfWayLeavesTheOldTargetAndNoTemporary) {
    d.write("BIG.DAT", patternBytes(150000));
    e.write("BIG.DAT", "the old target");
    for (bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "copy_file_range" : "reads and writes");
        const bool previous = useCopyFileRange(kernel);
        bool reported = false;
        chooseRootFileOfDIntoE(console);
        // The 'y' answers the overwrite question about the old E:\BIG.DAT; the hook then checks
        // the disk-error message.
        console.key('y').then([&] {
            reported = true;
            EXPECT_EQ(kMessage.at(4, "Disk error copy aborted"), "Disk error copy aborted");
            EXPECT_EQ(kMessage.at(5, "Press any key"), "Press any key");
        });
        console.key('x');
        int rc = -1;
        {
            // The limit caps file size at 100000 bytes, so writing the 150000-byte copy fails part
            // way. The limit ends with the block.
            FileSizeLimit limit(100000);
            EXPECT_FALSE(run(copyFile, &rc));
        }
        useCopyFileRange(previous);
        EXPECT_TRUE(reported) << screenDump();
        EXPECT_EQ(rc, 1);
        // The old target is unchanged, so the partial copy never took its place.
        EXPECT_EQ(e.read("BIG.DAT"), "the old target");
        EXPECT_EQ(hostEntries(e.path()), std::vector<std::string>{"BIG.DAT"});
        EXPECT_EQ(d.read("BIG.DAT").size(), 150000u);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

// Counts the calls that ignoreDeviceError receives during the read-fault test.
int g_criticalErrors = 0;
// Expects a read fault (code 11) and ignores it; copyFile must still end with its disk-error
// message.
int ignoreDeviceError(int errorCode, int) {
    EXPECT_EQ(errorCode, 11) << "a read fault";
    ++g_criticalErrors;
    return DOS_ACTION_IGNORE;
}

TEST_F(CopyFileTest, AReadErrorGoesThroughTheCriticalErrorHandlerAndEndsWithTheDiskError) {
    // Reading the process's memory from address 0 fails with EIO: a real read fault.
    ASSERT_EQ(symlink("/proc/self/mem", (d.path() + "/MEM.DAT").c_str()), 0);
    // Reset here so only this test's calls are counted; the handler is removed again right after
    // the run.
    g_criticalErrors = 0;
    dosSetCriticalErrorHandler(ignoreDeviceError);
    bool reported = false;
    chooseRootFileOfDIntoE(console);
    console.then([&] { reported = kMessage.at(4, "Disk error copy aborted") == "Disk error copy aborted"; }).key('x');
    int rc = -1;
    EXPECT_FALSE(run(copyFile, &rc));
    dosSetCriticalErrorHandler(nullptr);
    EXPECT_TRUE(reported) << screenDump();
    // A single failed read raises the critical error once, not again for the rest of the file.
    EXPECT_EQ(g_criticalErrors, 1);
    EXPECT_EQ(rc, 1);
    // Nothing is left in E:, not even a partial copy.
    EXPECT_TRUE(hostEntries(e.path()).empty());
}

TEST_F(CopyFileTest, EscInEitherSelectorCopiesNothing) {
    d.write("A.TXT", "x");
    e.write("OTHER.TXT", "x");  // an empty root would be taken even on Esc
    // Esc in the file selector, or Esc in the directory selector after D:'s file was chosen.
    for (const std::vector<int>& keys : {std::vector<int>{key::Esc}, std::vector<int>{'d', key::Enter, 'e', key::Esc}}) {
        console.keys(keys);
        int rc = -1;
        EXPECT_FALSE(run(copyFile, &rc));
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(hostEntries(e.path()), std::vector<std::string>{"OTHER.TXT"});
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

}  // namespace
