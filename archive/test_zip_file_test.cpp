#include <sys/stat.h>

#include <filesystem>

#include "archive/archive.h"
#include "archive/archive_test_support.h"

namespace {

namespace fs = std::filesystem;

const char* const kQuestion = "area. (Y)es or (N)o";

// The row where a text first appears, 0 when it is not on the screen.
int rowOf(const std::string& text) {
    for (int row = 1; row <= 25; ++row)
        if (screenRow(row).find(text) != std::string::npos) return row;
    return 0;
}

// The row that holds the text alone.
int rowHolding(const std::string& text) {
    for (int row = 1; row <= 25; ++row)
        if (screenRow(row) == text + std::string(80 - text.size(), ' ')) return row;
    return 0;
}

// The work area C:\WORKAREA holds a subfolder, a hidden file and a link to
// a file outside it before the test; UTIL.ZIP is alone in C:\DL.
class TestZipFile : public ArchiveWorld {
protected:
    void SetUp() override {
        root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\WORKAREA");
        root().write("build/docs/read.me", "read me\n");
        root().write("build/top.txt", "top\n");
        root().mkdir("DL");
        makeZip("DL/UTIL.ZIP", "build", {"docs/read.me", "top.txt"});
        root().write("WORKAREA/SUB/inner.txt", "inner\n");
        root().write("WORKAREA/.keep", "hidden\n");
        root().write("outside/target.txt", "outside\n");
        ASSERT_EQ(symlink((root().path() + "/outside/target.txt").c_str(),
                          (root().path() + "/WORKAREA/link.txt").c_str()), 0);
        // The user's shell: it moves away, shows where it started and what is there.
        const std::string shell = root().write("bin/usershell", "#!/bin/sh\npwd\nls\ncd /\nexit 0\n");
        chmod(shell.c_str(), 0755);
    }

    std::vector<std::string> workEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root().path() + "/WORKAREA"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TestZipFile, ExtractsIntoTheWorkAreaOpensAShellThereAndCleansOnlyItsFilesAfterYes) {
    ScopedEnv comspec("COMSPEC", (root().path() + "/bin/usershell").c_str());
    // The second time unzip asks before it replaces the files of the first:
    // its question reaches the user, who answers None.
    const struct {
        const char* unzipAnswer;
        const char* lastUnzipLine;
        const char* answer;
        std::vector<std::string> left;
    } cases[] = {
        {"", "/WORKAREA/top.txt", "xN", {".keep", "SUB", "link.txt", "read.me", "top.txt"}},
        {"N\r", "r]ename: N", "qY", {".keep", "SUB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string shown;
        pick("C:\\DL");
        if (*c.unzipAnswer) {
            waitFor("replace");
            console.type(c.unzipAnswer);
        }
        waitFor(kQuestion);
        console.then([&] {
            shown = screenDump();
            const int question = rowOf(kQuestion);
            EXPECT_EQ(question, 10);
            EXPECT_EQ(screenText(53, 8, 14), "Do you wish to") << shown;
            EXPECT_EQ(attrAt(60, 9), attrOf(14, 4));
            EXPECT_EQ(attrAt(73, 9), attrOf(15, 0));  // no shadow
            EXPECT_FALSE(cursorShown());
            EXPECT_TRUE(brightBackgrounds());
        });
        console.type(c.answer);
        EXPECT_EQ(testZipFile(), 1);
        EXPECT_EQ(console.keysLeft(), 0u);
        // pkunzip's output, the line below it, then the shell in the work area.
        const int extracted = rowOf(c.lastUnzipLine);
        const int typeExit = rowHolding("Type EXIT To Return to Foldrix");
        const int where = rowHolding(root().path() + "/WORKAREA");
        EXPECT_GT(extracted, 0) << shown;
        EXPECT_EQ(typeExit, extracted + 1) << shown;
        EXPECT_EQ(where, typeExit + 1) << shown;
        EXPECT_EQ(workEntries(), c.left);
        EXPECT_EQ(root().read("WORKAREA/SUB/inner.txt"), "inner\n");
        EXPECT_EQ(root().read("outside/target.txt"), "outside\n");  // the link went, not its file
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

TEST_F(TestZipFile, TheCleanUpNoteIsOnTheTerminalWhileTheFilesAreDeleted) {
    ScopedEnv comspec("COMSPEC", (root().path() + "/bin/usershell").c_str());
    for (int i = 0; i < 3000; ++i) root().write("WORKAREA/F" + std::to_string(i) + ".TXT", "x");
    pick("C:\\DL");
    waitFor(kQuestion);
    console.type("xY");
    int result = 0;
    // The box (48,4)-(72,9): its second row is screen row 6.
    const std::string shown =
        rowShownWhen(console, deletionSeenIn(root().path() + "/WORKAREA"), 6, [&] { result = testZipFile(); });
    EXPECT_EQ(result, 1);
    EXPECT_NE(shown.find("Cleaning up foldrix"), std::string::npos) << "[" << shown << "]";
    EXPECT_FALSE(root().exists("WORKAREA/F0.TXT"));
}

TEST_F(TestZipFile, AWorkAreaOnAnotherDriveIsLeftAsItsDriveHadIt) {
    TempDir d;
    mapDrives("C=" + root().path() + ";D=" + d.path());
    root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\ C:\\ D:\\AREA");
    d.write("AREA/old.txt", "old\n");
    d.mkdir("ELSE");
    dosChDir("D:\\ELSE");
    dosMakeCurrent("C:\\WORK");
    ScopedEnv comspec("COMSPEC", (root().path() + "/bin/usershell").c_str());
    pick("C:\\DL");
    waitFor(kQuestion);
    console.key('y');
    EXPECT_EQ(testZipFile(), 1);
    EXPECT_FALSE(d.exists("AREA/old.txt"));
    EXPECT_FALSE(d.exists("AREA/top.txt"));
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    std::string dDir;
    dosGetCurDir(4, &dDir);
    EXPECT_EQ(dDir, "ELSE");
}

// The clean-up after the test deletes without a further question: a work
// setting that names the home folder is not emptied.
TEST_F(TestZipFile, TheCleanUpRefusesAWorkAreaHoldingTheUsersOtherFiles) {
    root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\FOLDRIX");
    root().write("FOLDRIX/FOLD1.HLP", "help\n");
    ScopedEnv comspec("COMSPEC", (root().path() + "/bin/usershell").c_str());
    bool refused = false;
    pick("C:\\DL");
    waitFor(kQuestion);
    console.key('y').then([&] {
        refused = screenText(49, 10, 23).find("holds other files.") != std::string::npos;
    });
    console.key(key::Enter);
    EXPECT_EQ(testZipFile(), 1);
    EXPECT_TRUE(refused) << screenDump();
    EXPECT_EQ(root().read("FOLDRIX/FOLD1.HLP"), "help\n");
    EXPECT_TRUE(root().exists("FOLDRIX/DFT.DBF"));
}

TEST_F(TestZipFile, AMissingWorkAreaIsNamedAndNothingIsExtracted) {
    root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\NOWHERE");
    bool shown = false;
    pick("C:\\DL");
    console.then([&] {
        shown = true;
        const struct {
            int row;
            const char* text;
        } lines[] = {{8, "Default work area"}, {9, "C:\\NOWHERE"}, {10, "does not exist."}, {11, "Press any key"}};
        for (const auto& line : lines) EXPECT_NE(screenText(49, line.row, 23).find(line.text), std::string::npos) << screenDump();
        EXPECT_EQ(attrAt(60, 8), attrOf(14, 4));
    });
    console.key(key::Enter);
    EXPECT_EQ(testZipFile(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_FALSE(root().exists("NOWHERE"));
    EXPECT_EQ(rowOf("top.txt"), 0);
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");

    // A long path is cut inside the box.
    root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\NOWHERE\\LONGER\\THAN\\THE\\BOX");
    pick("C:\\DL");
    console.then([&] {
        EXPECT_EQ(screenText(49, 9, 23), "C:\\NOWHERE\\LONGER\\TH...") << screenDump();
        EXPECT_EQ(charAt(72, 9), 179);
    }).key(key::Enter);
    EXPECT_EQ(testZipFile(), 1);

    console.key(key::Esc);
    EXPECT_EQ(testZipFile(), 0);
    EXPECT_EQ(console.keysLeft(), 0u);
}

}  // namespace
