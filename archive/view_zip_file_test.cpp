/*
 * Tests the View command, which runs unzip -v into FOLDRIX/view.txt and pages the listing in a
 * bordered viewer. Each test builds a small zip and queues picks, keys and screen captures, then
 * calls viewZipFile and checks what was captured. The cases cover how many lines fit on a page.
 * They check that view.txt is gone on every way out, even when something already sits at that
 * path, and that the wait note shows while a slow unzip runs.
 */
#include <sys/stat.h>

#include <filesystem>

#include "archive/archive.h"
#include "archive/archive_test_support.h"

namespace {

// This is the key line on row 25: 27 blanks, the 21-character hint and 32 blanks, 80 columns in
// all.
const std::string kViewingHint = std::string(27, ' ') + "Viewing zip record(s)" + std::string(32, ' ');

// Only trailing blanks are removed, so an empty screen row becomes an empty string for the
// last-page check.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class ViewZipFile : public ArchiveWorld {
protected:
    // A zip of `members` small files alone in C:\DL; unzip -v lists it in
    // members + 5 lines.
    void makeZipOf(int members) {
        std::vector<std::string> names;
        for (int i = 1; i <= members; ++i) {
            // Three-digit numbers give every name the same length, and f101.txt is the first
            // member.
            names.push_back("f" + std::to_string(100 + i) + ".txt");
            root().write("build/" + names.back(), "x\n");
        }
        root().mkdir("DL");
        makeZip("DL/LIST.ZIP", "build", names);
    }

    // The viewer's text rows 3 to 23 (listing rows 2 to 22), from column 2.
    static std::vector<std::string> pageRows() {
        std::vector<std::string> rows;
        // Screen rows 3 to 23, columns 2 to 79: the inside of the viewer's border, 21 rows in all.
        for (int row = 3; row <= 23; ++row) rows.push_back(trimmed(screenText(2, row, 78)));
        return rows;
    }
};

TEST_F(ViewZipFile, ListingIsPagedTwentyOneLinesAtATimeAndEveryKeyGoesOn) {
    const struct {
        int members;
        int pages;
        int linesOnLastPage;
    } cases[] = {{16, 1, 21}, {17, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        makeZipOf(c.members);
        std::vector<std::vector<std::string>> pages;
        pick("C:\\DL");
        waitFor("Viewing zip record(s)");  // no key reaches unzip while it lists
        for (int page = 1; page <= c.pages; ++page) {
            // Each capture runs while one page waits for its key, before the Down key moves past
            // it, so view.txt must still exist at that point.
            console.then([&] {
                pages.push_back(pageRows());
                EXPECT_EQ(screenRow(25), kViewingHint);
                EXPECT_EQ(attrAt(1, 25), attrOf(0, 14));
                EXPECT_EQ(attrAt(2, 3), attrOf(14, 1));
                EXPECT_EQ(charAt(1, 1), 218);
                EXPECT_EQ(charAt(80, 24), 217);
                EXPECT_TRUE(root().exists("FOLDRIX/view.txt"));
            });
            console.extended(key::Down);  // an arrow is one key press too
        }
        EXPECT_EQ(viewZipFile(), 1);
        EXPECT_EQ(console.keysLeft(), 0u);
        ASSERT_EQ(pages.size(), static_cast<size_t>(c.pages));
        EXPECT_EQ(pages[0][0].rfind("Archive:", 0), 0u) << pages[0][0];
        EXPECT_EQ(pages[0][1].find("Length   Method"), 1u) << pages[0][1];
        EXPECT_NE(pages[0][3].find("f101.txt"), std::string::npos) << pages[0][3];
        const std::vector<std::string>& last = pages.back();
        // The rows from linesOnLastPage onward are blank, and the row just before them holds
        // unzip's totals line, which contains "files".
        for (int i = 0; i < 21; ++i) EXPECT_EQ(last[i].empty(), i >= c.linesOnLastPage) << "row " << i + 3;
        EXPECT_NE(last[c.linesOnLastPage - 1].find("files"), std::string::npos) << last[c.linesOnLastPage - 1];
        EXPECT_FALSE(root().exists("FOLDRIX/view.txt"));
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
        // Both folders are removed so the next case's zip is built from its own members only.
        std::filesystem::remove_all(root().path() + "/DL");
        std::filesystem::remove_all(root().path() + "/build");
    }
}

TEST_F(ViewZipFile, NoListingIsLeftInTheHomeOnAnyWayOut) {
    makeZipOf(2);
    // A file that is not a zip, alone in DL\BAD, gives the case where the listing fails.
    root().write("DL/BAD/NOTZIP.ZIP", "this is not a zip file\n");
    root().write("kept.txt", "the user's own file\n");
    const struct {
        const char* what;
        const char* folder;
        // plant puts something at FOLDRIX/view.txt before the run: old text, a symbolic link to
        // kept.txt, or a named pipe.
        void (*plant)(const TempDir& root);
    } cases[] = {
        {"a listing", "C:\\DL", [](const TempDir&) {}},
        {"a listing that fails", "C:\\DL\\BAD", [](const TempDir&) {}},
        {"an old view.txt", "C:\\DL", [](const TempDir& r) { r.write("FOLDRIX/view.txt", "STALE LISTING\n"); }},
        {"a link where view.txt goes",
         "C:\\DL",
         [](const TempDir& r) {
             ASSERT_EQ(symlink((r.path() + "/kept.txt").c_str(), (r.path() + "/FOLDRIX/view.txt").c_str()), 0);
         }},
        {"a pipe where view.txt goes",
         "C:\\DL",
         [](const TempDir& r) { ASSERT_EQ(mkfifo((r.path() + "/FOLDRIX/view.txt").c_str(), 0644), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant(root());
        std::string firstRow;
        pick(c.folder);
        waitFor("Viewing zip record(s)");
        // One Enter pages past the only page. The first listing row is captured to show that no
        // text from an old view.txt is displayed.
        console.then([&] { firstRow = screenRow(3); }).key(key::Enter);
        EXPECT_EQ(viewZipFile(), 1);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_FALSE(root().exists("FOLDRIX/view.txt"));
        // kept.txt keeps its text, so the link at view.txt was removed and not written through.
        EXPECT_EQ(root().read("kept.txt"), "the user's own file\n");
        EXPECT_EQ(firstRow.find("STALE"), std::string::npos) << firstRow;
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
    // Esc in the selector returns 0 before any command runs, and no listing appears.
    console.key(key::Esc);
    EXPECT_EQ(viewZipFile(), 0);
    EXPECT_FALSE(root().exists("FOLDRIX/view.txt"));
}

TEST_F(ViewZipFile, TheWaitNoteIsOnTheTerminalWhileASlowUnzipLists) {
    makeZipOf(2);
    TempDir bin;
    // slowProgram puts an unzip wrapper in bin. rowShownWhileBlocked waits on the ".started" file
    // next to it before reading the row.
    const std::string unzip = slowProgram(bin, "unzip", "exec /usr/bin/unzip \"$@\"");
    const char* path = std::getenv("PATH");
    // The wrapper's folder comes first and the rest of PATH is kept, with a default when PATH is
    // unset.
    ScopedEnv slowFirst("PATH", (bin.path() + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    pick("C:\\DL");
    waitFor("Viewing zip record(s)");
    console.key(key::Enter);
    int result = 0;
    // Row 23 is the first inside row of the status window at rows 22 to 24, where the wait message
    // goes.
    const std::string shown = rowShownWhileBlocked(console, unzip + ".started", 23, [&] { result = viewZipFile(); });
    EXPECT_EQ(result, 1);
    EXPECT_NE(shown.find("Please wait, getting information"), std::string::npos) << "[" << shown << "]";
}

}  // namespace
