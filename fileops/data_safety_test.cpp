// Nothing lost: the entry chosen is the one copied, moved or deleted, a link
// in the target's place is replaced, long names arrive as they are, and the
// races a user or another program can make during a question or a long copy
// are made here at exactly that moment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fileops/file_transfer.h"
#include "fileops/fileops.h"
#include "fileops/fileops_test_support.h"

namespace {

using DataSafetyTest = FileOpsTest;
// Screen box of the message window of the single-file Move.
const WindowBox kMoveMessage{5, 5, 58};
// Screen box of the Copy progress window, where the overwrite question is drawn.
const WindowBox kCopyProgress{20, 8, 70};

// Runs `pause` once, the first time a delivery reaches its commit (or its rename).
class PauseBeforeCommit {
public:
    // The installed hook captures this, and the destructor clears it, so the object must outlive
    // the run it watches.
    explicit PauseBeforeCommit(std::function<void()> pause) {
        setDeliveryPauseForTest([this, pause] {
            // ran_ lets the pause act only once, so later commits in the same run, such as the
            // other files of a batch, pass straight through.
            if (!ran_) pause();
            ran_ = true;
        });
    }
    ~PauseBeforeCommit() { setDeliveryPauseForTest(nullptr); }
    bool ran() const { return ran_; }

private:
    bool ran_ = false;
};

uint64_t inodeOf(const std::string& host) {
    struct stat st {};
    // lstat gives a link's own inode rather than its target's, and 0 when nothing is at the path.
    return lstat(host.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool isLink(const std::string& host) {
    struct stat st {};
    return lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// How a move is carried out: a rename on one file system, else copy and delete.
struct MoveKind {
    const char* what;
    bool rename;
};
// Every move test that loops over these sets the kind through useRenameForMoves and restores it
// after the run.
constexpr MoveKind kMoveKinds[] = {{"within one file system", true}, {"across file systems", false}};

TEST_F(DataSafetyTest, AMoveDeletesItsSourceOnlyWhileTheNameStillHoldsTheFileCopied) {
    for (const MoveKind kind : kMoveKinds) {
        for (const bool wildcard : {false, true}) {
            SCOPED_TRACE(std::string(kind.what) + (wildcard ? ", Move all" : ", Move"));
            TempDir source, target;
            // Fresh folders for each pass, so one pass's leftovers cannot meet the next.
            mapDrives("C=" + c.path() + ";D=" + source.path() + ";E=" + target.path());
            const std::string folder = wildcard ? "src/" : "";
            const std::string chosen = source.write(folder + "A.DAT", "the chosen file");
            const std::string other = source.write("other/NEW.DAT", "renamed into place meanwhile");
            const bool previous = useRenameForMoves(kind.rename);
            // At the commit, another file is renamed onto the chosen source name. The name then no
            // longer holds the bytes copied, and the move must keep that file rather than delete
            // it.
            PauseBeforeCommit pause([&] { ASSERT_EQ(rename(other.c_str(), chosen.c_str()), 0); });
            bool told = false;
            if (wildcard) {
                // Move all takes the first subdirectory of D: into E:'s root, and 'x' dismisses
                // the closing totals.
                console.keys(firstSubdir('d')).keys(bareRootDir('e')).key('x');
            } else {
                console.keys({'d', key::Tab, key::Tab, key::Enter}).keys(bareRootDir('e'));
                // The single-file Move must say that its source could not be deleted, and 'x'
                // dismisses that message.
                console.then([&] { told = kMoveMessage.at(4, "can't be deleted here") == "can't be deleted here"; })
                    .key('x');
            }
            EXPECT_FALSE(run(wildcard ? moveAllFiles : moveFile)) << screenDump();
            useRenameForMoves(previous);
            EXPECT_TRUE(pause.ran());
            EXPECT_EQ(target.read("A.DAT"), "the chosen file");
            EXPECT_EQ(source.read(folder + "A.DAT"), "renamed into place meanwhile") << "the other file stays";
            if (!wildcard) {
                EXPECT_TRUE(told) << "the move says the source stayed";
            }
        }
    }
}

TEST_F(DataSafetyTest, DeleteRemovesOnlyTheFileListedAndConfirmed) {
    const std::string listed = d.write("OLD.TXT", "listed");
    const std::string swapped = d.write("sub/NEW.TXT", "swapped in while the question was up");
    // The swap happens while the delete question is up, before the 'y'. The file now named OLD.TXT
    // is not the one listed, so it must stay.
    console.keys({'d', key::Tab, key::Tab, key::Enter})
        .then([&] { ASSERT_EQ(rename(swapped.c_str(), listed.c_str()), 0); })
        .key('y');
    EXPECT_FALSE(run(deleteFile)) << screenDump();
    EXPECT_EQ(d.read("OLD.TXT"), "swapped in while the question was up");

    // Second half: the same keys with nothing swapped do delete the file.
    d.write("OLD.TXT", "listed");
    console.keys({'d', key::Tab, key::Tab, key::Enter}).key('y');
    EXPECT_FALSE(run(deleteFile)) << screenDump();
    EXPECT_FALSE(d.exists("OLD.TXT")) << "unchanged, it goes";
}

// The alias a long name was listed under moves on when a file of that very
// 8.3 name appears during the question: the file confirmed goes, the newcomer stays.
TEST_F(DataSafetyTest, DeleteFollowsTheFileWhenItsAliasMovesOn) {
    const std::string name = "a long listed name.txt";
    d.write(name, "listed");
    // The 8.3 name D: lists the long name under. A new file by exactly that name is written during
    // the question.
    const std::string alias = dosAliasFor(name);
    console.keys(rootFile('d')).then([&] { d.write(alias, "arrived under the alias meanwhile"); }).key('y');
    EXPECT_FALSE(run(deleteFile)) << screenDump();
    EXPECT_FALSE(d.exists(name));
    EXPECT_EQ(d.read(alias), "arrived under the alias meanwhile");
}

// The question is up; the target becomes a link to the source; Y.
TEST_F(DataSafetyTest, ATargetTurnedIntoALinkToTheSourceDuringTheQuestionLeavesTheSourceWhole) {
    // Copy, Move by copying, and Move by renaming. In each, the old target is replaced by a
    // symlink to the source between the question and the Y.
    const struct {
        const char* what;
        int (*operation)();
        bool rename;
    } cases[] = {{"Copy", copyFile, false}, {"Move, copying", moveFile, false}, {"Move, renaming", moveFile, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir source, target;
        mapDrives("C=" + c.path() + ";D=" + source.path() + ";E=" + target.path());
        const std::string chosen = source.write("A.DAT", "precious");
        const std::string old = target.write("A.DAT", "old");
        const bool previous = useRenameForMoves(k.rename);
        console.keys(rootFile('d')).keys(bareRootDir('e'))
            .then([&] {
                ASSERT_EQ(unlink(old.c_str()), 0);
                ASSERT_EQ(symlink(chosen.c_str(), old.c_str()), 0);
            })
            .key('y')
            .key('x');
        // The return value is not checked; only the files count.
        run(k.operation);
        useRenameForMoves(previous);
        EXPECT_EQ(source.read("A.DAT"), "precious") << screenDump();
        // Both names must read "precious", so writing through the link did not truncate or
        // overwrite the source.
        EXPECT_EQ(target.read("A.DAT"), "precious");
    }
}

TEST_F(DataSafetyTest, ALinkInTheTargetsPlaceIsReplacedAndWhatItLedToStaysUntouched) {
    const std::string outside = c.write("outside.txt", "lies outside the copy");
    d.write("X.TXT", "new");
    // E:\X.TXT is a link to a file on C:, outside both the source and the destination.
    ASSERT_EQ(symlink(outside.c_str(), (e.path() + "/X.TXT").c_str()), 0);
    bool asked = false;
    chooseRootFileOfDIntoE(console);
    console
        .then([&] {
            asked = true;
            const std::string question = "Link X.TXT already exists overwrite ?";
            EXPECT_EQ(kCopyProgress.at(2, question), question);
        })
        .key('y');
    EXPECT_FALSE(run(copyFile)) << screenDump();
    EXPECT_TRUE(asked);
    // The link itself is replaced by a plain file, and the file it pointed to keeps its contents.
    EXPECT_FALSE(isLink(e.path() + "/X.TXT"));
    EXPECT_EQ(e.read("X.TXT"), "new");
    EXPECT_EQ(c.read("outside.txt"), "lies outside the copy");
}

// A link of the target folder leads to another file of the same batch,
// which is moved on after it: written through, its content was lost.
TEST_F(DataSafetyTest, MoveAllOverALinkToALaterFileOfTheBatchKeepsBothFiles) {
    MovesAsAcrossFileSystems copying;
    d.write("src/A.TXT", "first");
    const std::string later = d.write("src/B.TXT", "second");
    // E:\A.TXT leads to D:\src\B.TXT, which the same batch moves after A.TXT. Writing A through
    // the link would overwrite B before B is moved.
    ASSERT_EQ(symlink(later.c_str(), (e.path() + "/A.TXT").c_str()), 0);
    console.keys(firstSubdir('d')).keys(bareRootDir('e'));
    // Four 'y' keys are queued for the questions the batch asks.
    for (int i = 0; i < 4; ++i) console.key('y');
    run(moveAllFiles);
    EXPECT_EQ(e.read("A.TXT"), "first") << screenDump();
    EXPECT_EQ(e.read("B.TXT"), "second");
    EXPECT_FALSE(isLink(e.path() + "/A.TXT"));
}

TEST_F(DataSafetyTest, CopiesAndMovesKeepTheLongHostName) {
    // A host name with spaces, mixed case and more than 8.3 characters, which must arrive
    // unchanged.
    const std::string name = "My Report 2024.docx";
    const struct {
        const char* what;
        int (*operation)();
        bool wildcard, move;
    } cases[] = {{"Copy", copyFile, false, false},
                 {"Move", moveFile, false, true},
                 {"Copy all", copyAllFiles, true, false},
                 {"Move all", moveAllFiles, true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir source, target;
        mapDrives("C=" + c.path() + ";D=" + source.path() + ";E=" + target.path());
        const std::string folder = k.wildcard ? "src/" : "";
        source.write(folder + name, "report");
        // Wildcard operations pick the first subdirectory of D:; single ones pick the root file.
        if (k.wildcard) console.keys(firstSubdir('d')).keys(bareRootDir('e'));
        else console.keys(rootFile('d')).keys(bareRootDir('e'));
        if (k.wildcard && k.move) console.key('x');  // the totals
        EXPECT_FALSE(run(k.operation));
        EXPECT_EQ(hostEntries(target.path()), std::vector<std::string>{name}) << screenDump();
        EXPECT_EQ(target.read(name), "report");
        // Moves leave no source, and copies keep it.
        EXPECT_EQ(source.exists(folder + name), !k.move);
    }
}

// A file at the target that a DOS user sees under the arriving file's name
// is asked about, and on Y replaced: nothing merged silently.
TEST_F(DataSafetyTest, ACaseTwinOrAFileShowingUnderTheSameShortNameIsAskedAbout) {
    // Two ways a file at E: can show under the arriving name in DOS: it differs only in case, or
    // its real short name equals the long name's alias.
    const struct {
        const char* what;
        std::string arriving, present;
    } cases[] = {
        {"a case twin", "readme.txt", "README.TXT"},
        {"a real 8.3 name equal to the alias", "My Report 2024.docx", dosAliasFor("My Report 2024.docx")},
    };
    for (const auto& k : cases) {
        for (const int answer : {'n', 'y'}) {
            SCOPED_TRACE(std::string(k.what) + " " + static_cast<char>(answer));
            TempDir source, target;
            mapDrives("C=" + c.path() + ";D=" + source.path() + ";E=" + target.path());
            source.write(k.arriving, "arriving");
            target.write(k.present, "present");
            bool asked = false;
            console.keys(rootFile('d')).keys(bareRootDir('e'));
            // The question is searched for anywhere on screen, so the check does not depend on
            // where the window is drawn.
            console.then([&] { asked = screenDump().find("already exists overwrite ?") != std::string::npos; })
                .key(answer);
            run(copyFile);
            EXPECT_TRUE(asked) << screenDump();
            if (answer == 'n') {
                // On 'n', only the present file remains, untouched. On 'y', only the arriving name
                // remains, so the old file was removed rather than kept beside it.
                EXPECT_EQ(hostEntries(target.path()), std::vector<std::string>{k.present});
                EXPECT_EQ(target.read(k.present), "present");
            } else {
                EXPECT_EQ(hostEntries(target.path()), std::vector<std::string>{k.arriving});
                EXPECT_EQ(target.read(k.arriving), "arriving");
            }
        }
    }
}

TEST_F(DataSafetyTest, AMoveWithinOneFileSystemIsARenameThatNeedsNoRoom) {
    // Ten bytes free is far below 100000, yet the move must succeed, because a rename needs no
    // room.
    setFreeSpaceForTest(10);
    const std::string source = d.write("BIG.DAT", patternBytes(100000));
    const uint64_t inode = inodeOf(source);
    chooseRootFileOfDIntoE(console);
    EXPECT_FALSE(run(moveFile)) << screenDump();
    EXPECT_FALSE(d.exists("BIG.DAT"));
    // The same inode shows the file was renamed, not copied.
    EXPECT_EQ(inodeOf(e.path() + "/BIG.DAT"), inode) << "the same file, renamed";
    EXPECT_TRUE(e.read("BIG.DAT") == patternBytes(100000));
}

TEST_F(DataSafetyTest, AMoveAcrossFileSystemsCopiesAndDeletes) {
    struct stat tmp {}, shm {};
    // The test is skipped unless /dev/shm is on a different device from the test folders.
    if (stat("/dev/shm", &shm) != 0 || stat(d.path().c_str(), &tmp) != 0 || tmp.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // A temporary folder on the second file system, mapped as E: and removed before the checks.
    char pattern[] = "/dev/shm/foldrix-across-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string other = pattern;
    mapDrives("C=" + c.path() + ";D=" + d.path() + ";E=" + other);
    const std::string source = d.write("BIG.DAT", patternBytes(100000));
    chooseRootFileOfDIntoE(console);
    EXPECT_FALSE(run(moveFile)) << screenDump();
    std::string moved;
    {
        // E: lies outside the TempDir helpers here, so the result is read with plain POSIX calls.
        const int fd = open((other + "/BIG.DAT").c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) moved.append(buffer, n);
        if (fd >= 0) close(fd);
    }
    unlink((other + "/BIG.DAT").c_str());
    rmdir(other.c_str());
    EXPECT_FALSE(d.exists("BIG.DAT"));
    EXPECT_TRUE(moved == patternBytes(100000));
}

// A size cut to 32 bits would call this file 100 bytes and copy it.
TEST_F(DataSafetyTest, AFileOfMoreThanFourGigabytesIsMeasuredWhole) {
    // 2^32 + 100 = 4294967396, the number both messages must show.
    const uint64_t size = (uint64_t{1} << 32) + 100;
    const std::string source = d.write("HUGE.DAT", "");
    // truncate extends the empty file to the full size without writing its bytes.
    ASSERT_EQ(truncate(source.c_str(), static_cast<off_t>(size)), 0);
    // Free space of exactly 2^32 bytes leaves the file 100 bytes short of room.
    setFreeSpaceForTest(uint64_t{1} << 32);
    const struct {
        const char* what;
        int (*operation)();
        std::string line;
    } cases[] = {{"Copy", copyFile, "File size is 4294967396"}, {"Move", moveFile, "file HUGE.DAT is 4294967396 in size"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Moves copy in this pass, so Move must also check for room and refuse.
        MovesAsAcrossFileSystems copying;
        bool shown = false;
        chooseRootFileOfDIntoE(console);
        console.then([&] { shown = screenDump().find(k.line) != std::string::npos; }).key('x');
        run(k.operation);
        EXPECT_TRUE(shown) << screenDump();
        // Refused: nothing arrives at E:, and the source stays in D:.
        EXPECT_TRUE(hostEntries(e.path()).empty());
        EXPECT_TRUE(d.exists("HUGE.DAT"));
    }
}

}  // namespace
