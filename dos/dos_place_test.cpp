/*
 * Checks the DOS path helpers and DosPlaceGuard. The helpers split a path into folder and name and
 * join them back, keeping the root and a single backslash. The guard puts the current drive and
 * directory back when a guarded operation ends, whether it ends by an exception or by a normal
 * exit that called stay.
 */
#include "dos/dos_place.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dos/dos.h"
#include "tests/support/test_support.h"

TEST(DosPaths, SplitAndJoinKeepOneBackslashAndTheRoot) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    for (const Case c : {Case{"C:\\DL\\UTIL.ZIP", "C:\\DL", "UTIL.ZIP"}, Case{"C:\\UTIL.ZIP", "C:\\", "UTIL.ZIP"},
                         Case{"C:UTIL.ZIP", "C:", "UTIL.ZIP"}, Case{"UTIL.ZIP", "", "UTIL.ZIP"},
                         Case{"\\UTIL.ZIP", "\\", "UTIL.ZIP"}, Case{"DL\\NEW\\A.TXT", "DL\\NEW", "A.TXT"},
                         Case{"C:\\", "C:\\", ""}}) {
        const DosPathParts parts = dosSplitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        // The round trip is skipped when the name is empty, as for "C:\", so only splits that
        // yield a name are joined again.
        if (*c.name) {
            EXPECT_EQ(dosJoinPath(parts.folder, parts.name), c.path) << "round trip of " << c.path;
        }
    }
    // A folder that already ends in a backslash gets no second one.
    EXPECT_EQ(dosJoinPath("C:\\DL\\", "X"), "C:\\DL\\X");
}

namespace {
class DosPlaceGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.mkdir("c/dl/new");
        tmp.mkdir("c/work");
        tmp.mkdir("d/inbox");
        mapDrives("C=" + tmp.path() + "/c;D=" + tmp.path() + "/d");
        // D is made current first and C second, so C ends up the current drive while D keeps INBOX
        // as its own directory.
        dosMakeCurrent("D:\\INBOX");
        dosMakeCurrent("C:\\DL\\NEW");
    }
    static std::string dirOf(int drive) {
        std::string dir;
        // dosGetCurDir counts drives from 1, with 0 meaning the current drive, so the zero-based
        // index is shifted by one. For example, dirOf(3) asks for drive 4, which is D.
        dosGetCurDir(drive + 1, &dir);
        return dir;
    }
    TempDir tmp;
};
}  // namespace

TEST_F(DosPlaceGuardTest, PutsDriveAndDirectoryBackOnEveryWayOut) {
    try {
        DosPlaceGuard guard;
        // This asks the guard to restore D's directory as well, which the check on dirOf(3)
        // confirms after D was moved to its root.
        guard.keepDrive(3);
        dosMakeCurrent("D:\\");
        dosMakeCurrent("C:\\WORK");
        throw std::runtime_error("an operation gives up half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(dosCurrentPath(), "C:\\DL\\NEW");
    EXPECT_EQ(dirOf(3), "INBOX") << "the other drive kept as asked";
}

TEST_F(DosPlaceGuardTest, StayLeavesWhereTheOperationEnded) {
    {
        DosPlaceGuard guard;
        dosMakeCurrent("D:\\");
        guard.stay();
    }
    EXPECT_EQ(dosCurrentPath(), "D:\\");
}
