/*
 * Drives Copy all and Move all end to end. Scripted keys pick the wildcard, source and destination
 * in a headless console, and host temporary folders are mapped as DOS drives. The tests check the
 * files left on each side, the ending's lines, the return code, and that the current path comes
 * back to C:\WORK. Several tests first read the search order with dosFiles, because which file
 * meets a clash, a skip or a failure depends on it. Others count folder reads and screen presents
 * to bound the work done per file.
 */
#include <string>
#include <vector>

#include "fileops/fileops.h"
#include "fileops/fileops_test_support.h"

namespace {

using WildcardBatchTest = FileOpsTest;
// Where expectLines looks for the ending each operation shows.
const WindowBox kCopyMessage{5, 5, 58};
const WindowBox kMoveMessage{10, 6, 60};

// From D:\SRC (D's only subdirectory) to E:\ (a root without subdirectories).
void fromSrcToE(HeadlessConsole& console) { console.keys(firstSubdir('d')).keys(bareRootDir('e')); }

// Only ordinary files are taken: the .hidden file and the subdirectory in src stay behind, and a
// copy keeps its sources.
TEST_F(WildcardBatchTest, CopyAllWithAdvancedOptionsOffCopiesEveryOrdinaryFileWithoutAskingForAWildcard) {
    d.write("src/ONE.TXT", "1");
    d.write("src/TWO.DOC", patternBytes(70000));
    d.write("src/.hidden", "h");
    d.mkdir("src/inner");
    fromSrcToE(console);
    int rc = -1;
    EXPECT_FALSE(run(copyAllFiles, &rc)) << screenDump();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(hostEntries(e.path()), (std::vector<std::string>{"ONE.TXT", "TWO.DOC"}));
    EXPECT_TRUE(e.read("TWO.DOC") == patternBytes(70000));
    EXPECT_TRUE(d.exists("src/ONE.TXT"));
    // The drive and directory that were current before the operation are put back after it.
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(WildcardBatchTest, TheWildcardIsTypedOrStarDotStarAndEscEndsIt) {
    // With advanced options on, a wildcard list comes first: Enter takes *.*, and Down then Enter
    // opens the typed field.
    advancedOptions = 1;
    const struct {
        const char* what;
        std::vector<int> keys;
        std::vector<std::string> copied;
    } cases[] = {
        {"*.* from the list", {key::Enter}, {"A.TXT", "B.DOC"}},
        {"a typed wildcard", {ext(key::Down), key::Enter, '*', '.', 't', 'x', 't', key::Enter}, {"A.TXT"}},
        {"Select with an empty field", {ext(key::Down), key::Enter, key::Enter}, {"A.TXT", "B.DOC"}},
        {"Esc in the field", {ext(key::Down), key::Enter, 'a', key::Esc}, {}},
        {"Esc in the list", {key::Esc}, {}},
    };
    d.write("src/A.TXT", "a");
    d.write("src/B.DOC", "b");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir target;
        // Each case gets a fresh target, so its copies are counted alone.
        mapDrives("C=" + c.path() + ";D=" + d.path() + ";E=" + target.path());
        dosMakeCurrent("C:\\WORK");
        console.keys(k.keys);
        // After an Esc no selector opens, so no selector keys are scripted; keysLeft then shows
        // that every scripted key was used.
        if (!k.copied.empty()) fromSrcToE(console);
        EXPECT_FALSE(run(copyAllFiles)) << screenDump();
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(hostEntries(target.path()), k.copied);
    }
}

TEST_F(WildcardBatchTest, MoveAllCountsMovedAndSkippedFilesAndTheirBytes) {
    d.write("src/A.DAT", std::string(1000, 'a'));
    d.write("src/B.DAT", std::string(2000, 'b'));
    d.write("src/C.DAT", std::string(4000, 'c'));
    // The search order decides which file comes second, and so which one meets the clash.
    const std::vector<std::string> order = dosFiles("D:\\SRC\\*.*");
    ASSERT_EQ(order.size(), 3u);
    const std::string second = order[1];
    e.write(second, "kept");
    // For example, if B.DAT is second, 1000 + 4000 = 5000 bytes are moved.
    const uint64_t movedBytes = 7000 - (second == "A.DAT" ? 1000 : second == "B.DAT" ? 2000 : 4000);
    fromSrcToE(console);
    bool asked = false, reported = false;
    console
        .then([&] {
            asked = true;
            // The clash question appears in the progress window, whose box is the one the batch
            // defines.
            expectOverwriteQuestion(WindowBox{5, 10, 75}, second, "(Y)es or (N)o");
        })
        .key('n')
        .then([&] {
            reported = true;
            expectLines(kMoveMessage, {{3, "All file(s) were moved successfully"},
                                       {4, "Total number of files moved 2"},
                                       {5, "Total number of bytes moved " + std::to_string(movedBytes)},
                                       {6, "1 files skipped"},
                                       {7, "Press any key"}});
        })
        .key('x');
    int rc = -1;
    EXPECT_FALSE(run(moveAllFiles, &rc));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(reported);
    EXPECT_EQ(rc, 1);
    // Answering n leaves the clashing source in place and the existing file in E untouched.
    EXPECT_EQ(hostEntries(d.path() + "/src"), std::vector<std::string>{second});
    EXPECT_EQ(e.read(second), "kept");
    // The two moved files plus the kept one.
    EXPECT_EQ(hostEntries(e.path()).size(), 3u);
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(WildcardBatchTest, WhenTheFirstFileDoesNotFitMoveAllReportsNothingMoved) {
    MovesAsAcrossFileSystems copying;  // a rename needs no room and writes nothing
    // One byte short for the 101-byte file, so the free-space test stops the batch before anything
    // is written.
    setFreeSpaceForTest(100);
    d.write("src/BIG.DAT", std::string(101, 'x'));
    fromSrcToE(console);
    bool reported = false;
    console
        .then([&] {
            reported = true;
            expectLines(kMoveMessage, {{2, "Destination disk out of room"},
                                       {3, "File size is 101"},
                                       {4, "Disk space avaliable 100"},
                                       {5, "Total number of files moved 0"},
                                       {6, "Total number of bytes moved 0"},
                                       {7, "Press any key to continue"}});
        })
        .key('x');
    EXPECT_FALSE(run(moveAllFiles));
    EXPECT_TRUE(reported);
    EXPECT_TRUE(d.exists("src/BIG.DAT"));
    EXPECT_TRUE(hostEntries(e.path()).empty());
}

// An empty src ends the walk with no files found for both operations, and each operation words
// that ending differently.
TEST_F(WildcardBatchTest, NoMatchingFileIsNoFilesFoundForMoveAndADiskErrorForCopy) {
    d.mkdir("src");
    const struct {
        const char* what;
        int (*operation)();
        WindowBox box;
        std::vector<std::pair<int, std::string>> lines;
    } cases[] = {
        {"Move all", moveAllFiles, kMoveMessage, {{4, "No files found"}, {5, "Press any to exit"}}},
        {"Copy all", copyAllFiles, kCopyMessage, {{4, "Disk error. Copy aborted"}, {5, "Press any key to continue"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        bool reported = false;
        fromSrcToE(console);
        console.then([&] { reported = true; expectLines(k.box, k.lines); }).key('x');
        EXPECT_FALSE(run(k.operation));
        EXPECT_TRUE(reported);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

TEST_F(WildcardBatchTest, ABatchIntoItsOwnFolderIsRefused) {
    d.write("src/A.TXT", "precious");
    d.mkdir("src/inner");  // Enter on SRC then takes SRC, as on any folder with subdirectories
    for (int (*operation)() : {copyAllFiles, moveAllFiles}) {
        bool refused = false;
        // The second selector opens D: where the first left it, in SRC: Enter takes it.
        console.keys(firstSubdir('d')).keys({'d', key::Enter}).then([&] {
            refused = screenDump().find("Source and destination are the same directory") != std::string::npos;
        });
        console.key('x');
        EXPECT_FALSE(run(operation));
        EXPECT_TRUE(refused);
        // The refusal comes before any file is touched, so src must be exactly as it was.
        EXPECT_EQ(d.read("src/A.TXT"), "precious");
        EXPECT_EQ(hostEntries(d.path() + "/src"), (std::vector<std::string>{"A.TXT", "inner"}));
    }
}

TEST_F(WildcardBatchTest, MoveAllStopsAtAWriteErrorWithTheLaterFileMessageAndKeepsThatSource) {
    MovesAsAcrossFileSystems copying;  // a rename needs no room and writes nothing
    d.write("src/A.DAT", patternBytes(50000));
    d.write("src/B.DAT", patternBytes(150000));
    const std::vector<std::string> order = dosFiles("D:\\SRC\\*.*");
    ASSERT_EQ(order.size(), 2u);
    // The order decides what moves: if A.DAT leads, it is moved before B.DAT fails; if B.DAT
    // leads, nothing moves.
    const bool smallFirst = order[0] == "A.DAT";
    fromSrcToE(console);
    bool reported = false;
    console
        .then([&] {
            reported = true;
            // The expected wording differs with whether the failing file was the first one found.
            if (smallFirst)
                expectLines(kMoveMessage, {{3, "Error in creating file"}, {4, "on destination drive."}, {5, "Press any key to exit"}});
            else
                expectLines(kMoveMessage, {{4, "Error in creating"}, {5, "desination file."}, {6, "Press any key to exit"}});
        })
        .key('x');
    {
        // The limit lets A.DAT's 50000 bytes through but not B.DAT's 150000.
        FileSizeLimit limit(100000);
        EXPECT_FALSE(run(moveAllFiles));
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(d.read("src/B.DAT").size(), 150000u) << "the file that failed stays";
    EXPECT_FALSE(e.exists("B.DAT"));
    EXPECT_EQ(e.exists("A.DAT"), smallFirst);
    EXPECT_EQ(d.exists("src/A.DAT"), !smallFirst);
    EXPECT_EQ(hostEntries(e.path()).size(), smallFirst ? 1u : 0u) << "no temporary file is left";
}

}  // namespace

namespace {

// Names in three styles; 1000 + i keeps every number four digits long for the counts used here.
std::string styledName(const std::string& style, int i) {
    const std::string n = std::to_string(1000 + i);
    if (style == "upper") return "F" + n + ".TXT";
    if (style == "lower") return "f" + n + ".txt";
    return "a long file name " + n + ".text";
}

}  // namespace

// Copy all and Move all read each folder a bounded number of times, however
// many files they take: twice the files, not one reading more.
TEST_F(WildcardBatchTest, CopyAllAndMoveAllReadTheFoldersABoundedNumberOfTimes) {
    // Each operation and name style runs with 20 and then 40 files; equal read counts show that
    // the reading does not grow with the number of files.
    for (int (*operation)() : {copyAllFiles, moveAllFiles})
        for (const std::string style : {"upper", "lower", "long"}) {
            SCOPED_TRACE(style);
            std::vector<uint64_t> reads;
            for (int files : {20, 40}) {
                TempDir source, target;
                for (int i = 0; i < files; ++i) source.write("src/" + styledName(style, i), "x");
                mapDrives("C=" + c.path() + ";D=" + source.path() + ";E=" + target.path());
                dosMakeCurrent("C:\\WORK");
                fromSrcToE(console);
                if (operation == moveAllFiles) console.key('x');  // the totals
                const uint64_t before = dosFolderReads();
                EXPECT_FALSE(run(operation)) << screenDump();
                reads.push_back(dosFolderReads() - before);
                EXPECT_EQ(hostEntries(target.path()).size(), static_cast<size_t>(files));
            }
            EXPECT_EQ(reads[1], reads[0]);
            // The count must also stay small outright: at most 8 folder reads.
            EXPECT_LE(reads[1], 8u);
        }
}

// Copy all again over the files it made, each overwrite agreed: a copy that
// replaces a file costs no reading either.
TEST_F(WildcardBatchTest, CopyAllOverItsOwnCopiesReadsTheFoldersABoundedNumberOfTimes) {
    std::vector<uint64_t> reads;
    for (int files : {20, 40}) {
        TempDir source, target;
        for (int i = 0; i < files; ++i) source.write("src/" + styledName("lower", i), "new");
        for (int i = 0; i < files; ++i) target.write(styledName("lower", i), "old");
        mapDrives("C=" + c.path() + ";D=" + source.path() + ";E=" + target.path());
        dosMakeCurrent("C:\\WORK");
        console.keys(firstSubdir('d')).keys(rootDir('e'));
        // One y per file agrees to every overwrite question.
        for (int i = 0; i < files; ++i) console.key('y');
        const uint64_t before = dosFolderReads();
        EXPECT_FALSE(run(copyAllFiles)) << screenDump();
        reads.push_back(dosFolderReads() - before);
        // The last file's new contents show that the old copy was replaced.
        EXPECT_EQ(target.read(styledName("lower", files - 1)), "new");
    }
    EXPECT_EQ(reads[1], reads[0]);
    EXPECT_LE(reads[1], 8u);
}

namespace {

// A batch names thousands of files a second; the terminal gets the frames an
// eye can see, not one or two per file (the test clock stands still: one).
TEST_F(WildcardBatchTest, ABatchOfManyFilesSendsFramesAtTheEyesPaceNotPerFile) {
    // 600 files are copied once and moved once. Fewer than 30 presents between choosing the
    // destination and the end means frames are paced rather than sent per file.
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "Move all" : "Copy all");
        TempDir source, target;
        for (int i = 0; i < 600; ++i) source.write("src/F" + std::to_string(i) + ".TXT", "x");
        mapDrives("C=" + c.path() + ";D=" + source.path() + ";E=" + target.path());
        dosMakeCurrent("C:\\WORK");
        fromSrcToE(console);
        uint64_t before = 0, after = 0;
        // Counting starts once the destination selector has had its keys.
        console.then([&] { before = console.presents(); });  // the destination chosen
        if (move) console.then([&] { after = console.presents(); }).key('x');  // its report
        EXPECT_FALSE(run(move ? moveAllFiles : copyAllFiles)) << screenDump();
        // A copy that ends well waits for no key, so its count is taken after run returns.
        if (!move) after = console.presents();
        EXPECT_EQ(hostEntries(target.path()).size(), 600u);
        EXPECT_LT(after - before, 30u);
    }
}

}  // namespace
