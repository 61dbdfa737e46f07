/*
 * Checks the folder scan against a temporary C: drive holding a DL folder, and checks findNewFiles
 * on fixed name lists.
 */
#include "newfiles/download_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "dos/dos.h"
#include "tests/support/test_support.h"

namespace {

class DownloadScan : public ::testing::Test {
protected:
    // Each test gets its own temporary root mapped as drive C, with C:\DL as the current
    // directory.
    DownloadScan() {
        mapDrives("C=" + root.path());
        root.mkdir("DL");
        dosMakeCurrent("C:\\DL");
    }
    void put(const std::string& name) { root.write("DL/" + name, "x"); }
    static std::vector<std::string> sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir root;
};

TEST_F(DownloadScan, OrdinaryFilesAloneAreCountedAndKept) {
    put("A.TXT");
    put("RO.TXT");
    // A read-only file must still be counted and named.
    chmod((root.path() + "/DL/RO.TXT").c_str(), 0444);
    // The dot file and the subdirectory are expected to be neither named nor counted.
    put(".HIDDEN");
    root.mkdir("DL/SUB");
    root.write("DL/SUB/INNER.TXT", "x");
    const FolderScan scan = scanCurrentFolder();
    // Sorted first, because the search order is not fixed.
    EXPECT_EQ(sorted(scan.names), (std::vector<std::string>{"A.TXT", "RO.TXT"}));
    EXPECT_EQ(scan.total, 2);
    EXPECT_EQ(countCurrentFolder(), 2);
    EXPECT_FALSE(scan.overflowed());
}

TEST_F(DownloadScan, TheNameTableStopsAtTwoHundredAndCountsTheRest) {
    // 205 files: five beyond the name table.
    for (int i = 0; i < 205; ++i) put("F" + std::to_string(i) + ".TXT");
    const FolderScan scan = scanCurrentFolder();
    EXPECT_EQ(scan.names.size(), 200u);
    EXPECT_EQ(scan.total, 205);
    EXPECT_TRUE(scan.overflowed());
    EXPECT_EQ(countCurrentFolder(), 205);
}

TEST(FindNewFiles, NamesMissingBeforeInAfterOrder) {
    const struct {
        std::vector<std::string> before, after, expected;
    } cases[] = {
        {{"A", "B"}, {"A", "X", "B", "Y"}, {"X", "Y"}},
        {{"A", "B"}, {"Y", "A", "B", "X"}, {"Y", "X"}},
        {{}, {"X"}, {"X"}},
        {{"A"}, {"A", "B"}, {"B"}},
        {{"A", "B"}, {"A", "X"}, {"X"}},       // the count decides before this is asked
        {{"a.txt"}, {"A.TXT"}, {"A.TXT"}},     // exact, case-sensitive
        {{"AB"}, {"A"}, {"A"}},                // whole names, not prefixes
    };
    for (const auto& c : cases) {
        // Starts true so the test shows findNewFiles clears it.
        bool more = true;
        std::vector<std::string> found;
        for (int index : findNewFiles(c.before, c.after, &more)) found.push_back(c.after[index]);
        EXPECT_EQ(found, c.expected);
        EXPECT_FALSE(more);
    }
}

TEST(FindNewFiles, TheListStopsAtOneHundredFiftyAndSaysMoreWereLeftOut) {
    std::vector<std::string> after;
    // 160 new names against an empty before table.
    for (int i = 0; i < 160; ++i) after.push_back("N" + std::to_string(i));
    bool more = false;
    const std::vector<int> list = findNewFiles({}, after, &more);
    ASSERT_EQ(list.size(), 150u);
    // The last kept index is 149, the 150th name.
    EXPECT_EQ(list.back(), 149);
    EXPECT_TRUE(more);
    // Exactly 150 new names fill the list without setting more.
    after.resize(150);
    EXPECT_EQ(findNewFiles({}, after, &more).size(), 150u);
    EXPECT_FALSE(more);
}

}  // namespace
