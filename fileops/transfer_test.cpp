/*
 * Tests the byte-level transfer and the progress row: the running counts a transfer passes to its
 * step, a failed plan reported as CreateFailed, the exact text progressText lays out, and the
 * timing of TransferProgress driven by a clock the test sets by hand.
 */
#include <string>
#include <vector>

#include "fileops/file_transfer.h"
#include "fileops/fileops_common.h"
#include "fileops/fileops_test_support.h"
#include "fileops/transfer_progress.h"

namespace {

using TransferTest = FileOpsTest;

// The file open as `source`, listed as `name`, copied or moved into a DOS folder as planned.
TransferResult deliverInto(const SourceFile& source, const std::string& name, const std::string& destination,
                           bool move, size_t chunk = kTransferChunk, const TransferStep& step = nullptr,
                           bool* stayed = nullptr) {
    Delivery delivery;
    // A plan that fails never reaches deliverFile, so any planning failure comes back as
    // CreateFailed.
    if (planDelivery(source.entry(), name, destination, &delivery) != DOS_OK) return TransferResult::CreateFailed;
    return deliverFile(source.handle(), delivery, move, chunk, step, stayed);
}

TEST_F(TransferTest, A150000ByteFileMovesInThreeStepsOf61440BytesAtMost) {
    const std::string data = patternBytes(150000);
    d.write("BIG.DAT", data);
    for (bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "copy_file_range" : "reads and writes");
        const bool previous = useCopyFileRange(kernel);
        dosMakeCurrent("D:\\");
        SourceFile source("BIG.DAT");
        ASSERT_TRUE(source.isOpen());
        std::vector<uint64_t> steps;
        const TransferResult result =
            deliverInto(source, "BIG.DAT", "E:\\", false, 61440, [&](uint64_t done) { steps.push_back(done); });
        useCopyFileRange(previous);
        EXPECT_EQ(result, TransferResult::Done);
        // The step gets running totals: two full 61440-byte chunks, then the remaining 27120
        // bytes.
        EXPECT_EQ(steps, (std::vector<uint64_t>{61440, 122880, 150000}));
        EXPECT_TRUE(e.read("BIG.DAT") == data);
    }
}

TEST_F(TransferTest, ATargetThatCannotBeCreatedIsReportedAsSuch) {
    d.write("A.TXT", "x");
    e.mkdir("A.TXT");  // a folder in the way
    dosMakeCurrent("D:\\");
    SourceFile source("A.TXT");
    EXPECT_EQ(deliverInto(source, "A.TXT", "E:\\", false), TransferResult::CreateFailed);
}

TEST(ProgressTextTest, ShowsBarPercentSpeedAndTimeLeftInExactlyTheWidth) {
    const struct {
        ProgressFigures figures;
        int width;
        std::string text;
    } cases[] = {
        {{0, 100, 0, 0, 0}, 40, "[...............]   0% 0 KB/s --:-- left"},
        {{50 << 20, 100 << 20, 5000, 0, 0}, 46, "[#########..........]  50% 10.0 MB/s 0:05 left"},
        {{100 << 20, 100 << 20, 10000, 0, 0}, 46, "[###################] 100% 10.0 MB/s 0:00 left"},
        {{1 << 20, 4000ull << 20, 1000, 2, 5}, 60,
         "File 2 of 5 [...................]   0% 1.0 MB/s 1:06:39 left"},
        {{10, 100, 1000, 0, 0}, 20, "  10% 0 KB/s 0:09 le"},  // too narrow for a bar
    };
    // Fields are done, total, elapsedMs, fileNumber and fileCount. In the 4000 MiB case, 1 MiB in
    // 1000 ms is 1.0 MB/s and 3999 s remain. The head and tail take 39 of the 60 columns, which
    // leaves a 19-column bar plus its brackets.
    for (const auto& k : cases) {
        const std::string text = progressText(k.figures, k.width);
        EXPECT_EQ(text, k.text);
    }
}

uint64_t g_now = 0;
uint64_t testClock() { return g_now; }

TEST_F(TransferTest, ProgressShowsAfterHalfASecondAndThenAFewTimesASecond) {
    const ProgressClock previous = setProgressClock(testClock);
    Twindow window;
    // The window's row 4, printed from its column 2, lands on screen row 14 from column 7, and the
    // window's inside leaves a 67-column progress text.
    window.define(5, 10, 75, 15, 0, 4, 1, 0);
    window.open();
    TransferProgress progress(window, 4);
    progress.setBatch(2, 2000);
    const std::string blank(67, ' ');
    auto rowText = [] { return screenText(7, 14, 67); };

    g_now = 1000;
    progress.startFile(1, 1000);
    // 400 ms after the start, still under kFirstShowMs.
    g_now = 1400;
    progress.update(500);
    EXPECT_EQ(rowText(), blank) << "nothing in the first half second";
    // Exactly 500 ms after the start: the row is drawn, with 1000 of the batch's 2000 bytes done.
    g_now = 1500;
    progress.update(1000);
    EXPECT_EQ(rowText().substr(0, 12), "File 1 of 2 ");
    EXPECT_NE(rowText().find(" 50% "), std::string::npos) << rowText();
    EXPECT_EQ(attrAt(7, 14), attrOf(14, 4));
    // The first file's 1000 bytes become the batch's finished bytes.
    progress.startFile(2, 1000);
    // Only 100 ms after the last draw, so the row keeps the old figures.
    g_now = 1600;
    progress.update(500);
    EXPECT_NE(rowText().find(" 50% "), std::string::npos) << "not redrawn within a quarter second";
    // 250 ms after the last draw, the row is redrawn with 1000 + 500 of 2000 bytes, which is 75%.
    g_now = 1750;
    progress.update(500);
    EXPECT_EQ(rowText().substr(0, 12), "File 2 of 2 ");
    EXPECT_NE(rowText().find(" 75% "), std::string::npos) << "counted over the batch: " << rowText();
    // Restores whichever clock was in place before the test.
    setProgressClock(previous);
}

}  // namespace
