/*
 * Tests CommittedFile against a real host folder. Each test maps drive C over an empty temporary
 * folder, drives a CommittedFile through create, write and commit (or drops it), and then reads
 * the host folder directly. The tests check that the target changes only on commit, which creation
 * requests are refused, and what happens with links, mode bits and a full disk. They also check
 * the temporary file's privacy and that leftover temporaries are removed, using names() to prove
 * no stray entry remains.
 */
#include "dos/committed_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "tests/support/test_support.h"

namespace {

class CommittedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.mkdir("c");
        mapDrives("C=" + tmp.path() + "/c");
        dosMakeCurrent("C:\\");
    }
    // Names in the drive's root: no temporary file may be left over.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        if (DIR* dir = opendir((tmp.path() + "/c").c_str())) {
            // Only "." and ".." are skipped; other dot names are kept, so a leftover hidden
            // temporary folder or file shows up and fails the comparison.
            while (const dirent* e = readdir(dir))
                if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
                    out.push_back(e->d_name);
            closedir(dir);
        }
        // Sorted so the result can be compared with a vector literal whatever order readdir gives.
        std::sort(out.begin(), out.end());
        return out;
    }
    TempDir tmp;
};

}  // namespace

TEST_F(CommittedFileTest, TheTargetChangesOnlyOnCommit) {
    tmp.write("c/target.txt", "old");
    {
        // This file goes out of scope at the closing brace without commit, which must leave no
        // trace.
        CommittedFile file;
        ASSERT_EQ(file.create("C:\\TARGET.TXT"), DOS_OK);
        ASSERT_EQ(file.write("new bytes", 9), DOS_OK);
        EXPECT_EQ(tmp.read("c/target.txt"), "old") << "nothing shows before the commit";
    }  // dropped without commit
    EXPECT_EQ(tmp.read("c/target.txt"), "old");
    // Only the target remains, so dropping the file removed its temporary too.
    EXPECT_EQ(names(), std::vector<std::string>{"target.txt"});

    CommittedFile file;
    ASSERT_EQ(file.create("C:\\TARGET.TXT"), DOS_OK);
    ASSERT_EQ(file.write("new bytes", 9), DOS_OK);
    ASSERT_EQ(file.commit(true), DOS_OK);
    EXPECT_EQ(tmp.read("c/target.txt"), "new bytes");
    EXPECT_EQ(names(), std::vector<std::string>{"target.txt"});
}

TEST_F(CommittedFileTest, RefusesWhatDosWouldNotCreateOver) {
    tmp.write("c/ro.txt", "keep");
    // Mode 0444 makes the file read-only to DOS; the folder and the wildcard name are expected to
    // be refused the same way, and a missing parent folder as path not found.
    chmod((tmp.path() + "/c/ro.txt").c_str(), 0444);
    tmp.mkdir("c/folder");
    struct Case {
        const char* path;
        int error;
    };
    for (const Case c : {Case{"C:\\RO.TXT", DOS_ACCESS_DENIED}, Case{"C:\\FOLDER", DOS_ACCESS_DENIED},
                         Case{"C:\\A*B?.TXT", DOS_ACCESS_DENIED}, Case{"C:\\NONE\\X.TXT", DOS_PATH_NOT_FOUND}}) {
        // A fresh CommittedFile for each case, so one refusal cannot affect the next.
        CommittedFile file;
        EXPECT_EQ(file.create(c.path), c.error) << c.path;
    }
    EXPECT_EQ(tmp.read("c/ro.txt"), "keep");
    // The refusals left the read-only file's bytes alone and created nothing; "folder" is the
    // test's own.
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "ro.txt"}));
}

// Settings files are written through a link (a DOS program sees what it
// points to); copies replace a link instead (createEntry).
TEST_F(CommittedFileTest, KeepsTheTargetsModeAndWritesThroughALink) {
    tmp.write("c/real.txt", "old");
    chmod((tmp.path() + "/c/real.txt").c_str(), 0640);
    // A relative link target, resolved inside tmp/c.
    ASSERT_EQ(symlink("real.txt", (tmp.path() + "/c/link.txt").c_str()), 0);
    CommittedFile file;
    ASSERT_EQ(file.create("C:\\LINK.TXT"), DOS_OK);
    ASSERT_EQ(file.write("through", 7), DOS_OK);
    ASSERT_EQ(file.commit(false), DOS_OK);
    EXPECT_EQ(tmp.read("c/real.txt"), "through");
    struct stat info {};
    // lstat looks at the link itself, which must not have been replaced by a plain file.
    ASSERT_EQ(lstat((tmp.path() + "/c/link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    // stat follows the link; real.txt must still have the 0640 it was given.
    ASSERT_EQ(stat((tmp.path() + "/c/real.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(CommittedFileTest, AFullDiskLeavesTheOldFileAndNoTemporary) {
    tmp.write("c/big.txt", "old");
    CommittedFile file;
    ASSERT_EQ(file.create("C:\\BIG.TXT"), DOS_OK);
    ASSERT_EQ(ftruncate(file.descriptor(), 0), 0);
    const int full = open("/dev/full", O_WRONLY);
    // After dup2 the descriptor number refers to /dev/full, where every write fails with ENOSPC;
    // the test expects that reported as DOS_DISK_FULL.
    ASSERT_EQ(dup2(full, file.descriptor()), file.descriptor()) << "the descriptor now writes to /dev/full";
    close(full);
    EXPECT_EQ(file.write("x", 1), DOS_DISK_FULL);
    // A commit after a failed write must fail and keep the old bytes.
    EXPECT_NE(file.commit(true), DOS_OK);
    EXPECT_EQ(tmp.read("c/big.txt"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"big.txt"});
}

// Another user never reads a copy while it is made, whichever kind of
// temporary file the folder allows; none outlives the commit.
TEST_F(CommittedFileTest, TheTemporaryFileIsTheOwnersOnlyUntilItIsInPlace) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // useUnnamedFiles returns the setting it replaces, restored once the commit is done.
        const bool previous = CommittedFile::useUnnamedFiles(unnamed);
        tmp.write("c/open.txt", "old");
        // 0644 differs from the temporary's 0600, so the final check shows the target's own mode
        // came back.
        chmod((tmp.path() + "/c/open.txt").c_str(), 0644);
        CommittedFile file;
        ASSERT_EQ(file.create("C:\\OPEN.TXT"), DOS_OK);
        ASSERT_EQ(file.write("secret", 6), DOS_OK);
        struct stat info {};
        ASSERT_EQ(fstat(file.descriptor(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        // A link count of 0 means no directory entry names the unnamed file; a named one has
        // exactly one.
        EXPECT_EQ(info.st_nlink, unnamed ? 0u : 1u) << "an unnamed file has no name to find";
        ASSERT_EQ(file.commit(false), DOS_OK);
        CommittedFile::useUnnamedFiles(previous);
        ASSERT_EQ(stat((tmp.path() + "/c/open.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u) << "the file's own mode at the end";
        EXPECT_EQ(tmp.read("c/open.txt"), "secret");
        EXPECT_EQ(names(), std::vector<std::string>{"open.txt"});
    }
}

// A run killed mid-copy left a named temporary file: the next file written
// to that folder takes it away; one of a live run stays.
TEST_F(CommittedFileTest, LeftoversOfADeadRunGoWhenTheFolderIsWrittenTo) {
    // The temporaries folder is per effective user.
    const std::string temps = ".foldrix-temp-" + std::to_string(geteuid());
    const std::string dead = "c/" + temps + "/4194305-1";  // above any pid_max
    // The parent process is alive, so a leftover carrying its number counts as a live run's and
    // must be kept.
    const std::string live = "c/" + temps + "/" + std::to_string(getppid()) + "-1";
    tmp.write(dead, "half a copy");
    tmp.write(live, "another run's copy in progress");
    CommittedFile file;
    // Creating a file in the folder is what triggers the cleanup.
    ASSERT_EQ(file.create("C:\\NEW.TXT"), DOS_OK);
    EXPECT_FALSE(tmp.exists(dead));
    EXPECT_TRUE(tmp.exists(live));
    // The test removes the live leftover itself so the folder is empty by commit time.
    ASSERT_EQ(unlink((tmp.path() + "/" + live).c_str()), 0);
    ASSERT_EQ(file.commit(false), DOS_OK);
    EXPECT_EQ(names(), std::vector<std::string>{"NEW.TXT"}) << "the emptied folder goes too";
}
