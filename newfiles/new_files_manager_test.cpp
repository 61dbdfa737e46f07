// The manager with a communications program of our own: a script named in
// DFT.DBF that makes, replaces or deletes files in the download folder.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "archive/archive_test_support.h"
#include "fileops/fileops_common.h"
#include "fileops/moves_across_for_test.h"
#include "newfiles/newfiles.h"

namespace {

// Screen rows come back padded with blanks; only trailing blanks are removed.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool onScreen(const std::string& text) { return screenDump().find(text) != std::string::npos; }

// List window (50,3)-(70,23): the heading on screen row 4, entry rows from 6, "+" on row 22.
std::string listRow(int row) { return trimmed(screenText(52, 6 + row, 18)); }
// The list heading sits on screen row 4, inside the list window.
std::string heading() { return trimmed(screenText(52, 4, 18)); }
// The "+" at column 52 of row 22 marks more entries than the page shows.
bool plusShown() { return charAt(52, 22) == '+'; }

// The download folder's files in the order the directory search gives them,
// which is the list's order.
std::vector<std::string> downloadNames() {
    // Asks for the Archive attribute only, the same search order the list is expected to follow.
    std::vector<std::string> names;
    dosMakeCurrent("C:\\DL");
    DosFindData found;
    for (int rc = dosFindFirst("*.*", dosattr::Archive, &found); rc == DOS_OK; rc = dosFindNext(&found))
        names.push_back(found.name);
    return names;
}

class NewFilesManager : public ArchiveWorld {
protected:
    NewFilesManager() {
        root().mkdir("DL");
        root().mkdir("COMM");
        root().mkdir("OUT");
        // Names C:\COMM\GET.SH as the communications program and C:\DL as the download folder for
        // every test of this fixture.
        root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\COMM C:\\COMM\\GET.SH C:\\DL C:\\FOLDRIX\\WORK");
    }

    // The communications program: shell lines run in C:\COMM.
    void comm(const std::string& lines) {
        // Made executable so the manager can run it as a program.
        chmod(root().write("COMM/GET.SH", "#!/bin/sh\n" + lines + "\n").c_str(), 0755);
    }
    // Lines that make `count` files F0.TXT ... in the download folder.
    static std::string makeFiles(int count) {
        // count 3 gives "seq 0 2", making F0.TXT, F1.TXT and F2.TXT that hold 0, 1 and 2; the
        // script runs in C:\COMM, hence ../DL.
        return "for i in $(seq 0 " + std::to_string(count - 1) + "); do echo $i > ../DL/F$i.TXT; done";
    }

    // Keys wait until the list is on show (none reach the child).
    void atList() {
        // Queued keys wait for the list heading, so none are read before the communications
        // program ends.
        console.waitUntil([] { return onScreen("New files page"); });
    }
    // Moves the pick list's bar to `item` and picks it; the bar stays there.
    void choose(int item) {
        // The bar goes round items 1 to 8: from 3 to 1 takes five Downs (3 to 8, then 8 wraps to
        // 1). bar_ must follow the real bar and is reset to 1 whenever a new run starts.
        for (; bar_ != item; bar_ = bar_ % 8 + 1) console.extended(key::Down);
        console.key(key::Enter);
    }
    // Item 8 is Return to Foldrix.
    void returnToFoldrix() { choose(8); }

    // Unzip files' destination C:\OUT, back to the list, Return to Foldrix;
    // the archive held a.txt and b.txt.
    void unzipIntoOutAndLeave() {
        pick("C:\\OUT");
        console.waitUntil([] { return onScreen("New files page"); });
        returnToFoldrix();
        // 1 comes back when a list was shown, 0 when nothing was listed.
        EXPECT_EQ(runNewFilesManager(), 1);
        EXPECT_EQ(root().read("OUT/a.txt"), "alpha\n");
        EXPECT_EQ(root().read("OUT/b.txt"), "beta\n");
        // The manager must leave the current path as it was before the run.
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }

    // The names of the list on page 1 (at most 16).
    static std::vector<std::string> pageOneNames() {
        std::vector<std::string> names;
        // substr(4) skips the four-character number column, e.g. "0   " before the name.
        for (int i = 0; i < 16 && !listRow(i).empty(); ++i) names.push_back(listRow(i).substr(4));
        return names;
    }

    // The pick list starts with its bar on item 1.
    int bar_ = 1;
};

// New files are listed only when the count grew: in the second case one file goes and one arrives,
// the count stays the same and nothing is listed, although X.ZIP is new.
TEST_F(NewFilesManager, ListsTheFilesThatArrivedWhenTheCountGrew) {
    const struct {
        std::vector<std::string> before;
        std::string run;
        std::set<std::string> listed;  // empty: nothing is listed and 0 comes back
    } cases[] = {
        {{"A.TXT", "B.TXT"}, "echo x > ../DL/X.ZIP; echo y > ../DL/Y.ZIP", {"X.ZIP", "Y.ZIP"}},
        {{"A.TXT", "B.TXT"}, "rm ../DL/B.TXT; echo x > ../DL/X.ZIP", {}},
        {{}, "echo x > ../DL/X.ZIP", {"X.ZIP"}},
        {{"A.TXT"}, "echo b > ../DL/B.TXT; mkdir ../DL/SUB; echo h > ../DL/.HIDDEN", {"B.TXT"}},
        {{"A.TXT"}, "mkdir ../DL/SUB; echo h > ../DL/.HIDDEN", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        // Each case starts from a fresh download folder.
        std::filesystem::remove_all(root().path() + "/DL");
        root().mkdir("DL");
        for (const std::string& name : c.before) root().write("DL/" + name, "old");
        comm(c.run);
        std::vector<std::string> names;
        // With nothing to list no keys are queued: the manager must return without waiting for
        // any.
        if (!c.listed.empty()) {
            atList();
            console.then([&] {
                names = pageOneNames();
                for (size_t i = 0; i < names.size(); ++i)
                    EXPECT_EQ(listRow(static_cast<int>(i)).substr(0, 4), std::to_string(i) + "   ");
                EXPECT_EQ(heading(), "New files page 1");
                EXPECT_EQ(attrAt(52, 6), attrOf(1, 4));
                EXPECT_FALSE(plusShown());
            });
            // A new run starts with the bar on item 1 again.
            bar_ = 1;
            returnToFoldrix();
        }
        // The queued keys and checks run while runNewFilesManager runs.
        const int result = runNewFilesManager();
        EXPECT_EQ(result, c.listed.empty() ? 0 : 1);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.listed);
        // Every queued key must have been read.
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
        // The whole screen must be blank after the manager ends.
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(trimmed(screenRow(row)), "") << screenDump();
        EXPECT_EQ(attrAt(40, 12), attrOf(15, 0));
    }
}

// One walk of the download folder before the communications program and
// one after it, which both counts and names: never a third.
TEST_F(NewFilesManager, TheDownloadFolderIsWalkedOnceBeforeAndOnceAfter) {
    // Forty old files make a search that reads the folder more than once easy to tell apart.
    for (int i = 0; i < 40; ++i) root().write("DL/OLD" + std::to_string(i) + ".TXT", "old");
    comm("echo x > ../DL/X.ZIP");
    atList();
    returnToFoldrix();
    // dosFolderReads is a running count; only the difference over this run is checked.
    const uint64_t before = dosFolderReads();
    EXPECT_EQ(runNewFilesManager(), 1);
    // One walk before and one after the program.
    EXPECT_EQ(dosFolderReads() - before, 2u);
}

TEST_F(NewFilesManager, PagesOfSixteenWithThePlusAndTheScrollHints) {
    const struct {
        int files;
        bool hints;            // "+" and the dialog's two hint lines
        int pageAfterDown;     // 1: Down does nothing
        bool plusAfterDown;
    } cases[] = {{3, false, 1, false}, {15, true, 1, true}, {16, true, 1, true}, {17, true, 2, false},
                 {32, true, 2, false}, {35, true, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        std::filesystem::remove_all(root().path() + "/DL");
        root().mkdir("DL");
        comm(makeFiles(c.files));
        atList();
        bar_ = 1;
        // Unzip files, which opens the number dialog over the list.
        choose(1);  // Unzip files: the number dialog
        console.then([&] {
            EXPECT_EQ(plusShown(), c.hints);
            EXPECT_EQ(trimmed(screenText(11, 7, 19)), "  Enter the file");
            EXPECT_NE(screenText(11, 8, 19).find("Number to unzip"), std::string::npos);
            EXPECT_EQ(screenText(13, 9, 10), "--------->");
            EXPECT_EQ(screenText(11, 10, 19).find("downarrow/uparrow") != std::string::npos, c.hints);
            EXPECT_EQ(screenText(11, 11, 19).find("Scrolls file list") != std::string::npos, c.hints);
            EXPECT_EQ(listRow(0).substr(0, 4), "0   ");
        });
        console.extended(key::Down).then([&] {
            EXPECT_EQ(heading(), "New files page " + std::to_string(c.pageAfterDown));
            EXPECT_EQ(plusShown(), c.plusAfterDown);
            if (c.pageAfterDown == 2) {
                EXPECT_EQ(listRow(0).substr(0, 4), "16  ");
                // 17 files leave 1 row on page 2, numbered 16; 35 files fill 16 rows, ending at
                // 31.
                const int onPage = std::min(c.files - 16, 16);
                EXPECT_EQ(listRow(onPage - 1).substr(0, 4), std::to_string(15 + onPage) + "  ");
                if (onPage < 16) {
                    // The row after the last entry must be blank.
                    EXPECT_EQ(listRow(onPage), "");
                }
            } else {
                EXPECT_EQ(listRow(0).substr(0, 4), "0   ");
            }
        });
        // A second Down reaches page 3 only for more than 32 files.
        console.extended(key::Down).then([&] {  // no page 3 for up to 32
            EXPECT_EQ(heading(), "New files page " + std::to_string(c.files > 32 ? 3 : c.pageAfterDown));
        });
        console.extended(key::Up).extended(key::Up).then([&] {
            EXPECT_EQ(heading(), "New files page 1");
            EXPECT_EQ(listRow(0).substr(0, 4), c.pageAfterDown == 2 ? "0  F" : "0   ");
            // Row 15 is blank exactly when there are fewer than 16 files.
            EXPECT_EQ(listRow(15).empty(), c.files < 16);
            EXPECT_EQ(plusShown(), c.hints);
        });
        // Esc closes the number dialog and leaves the list on page 1.
        console.key(key::Esc).then([&] {
            EXPECT_EQ(heading(), "New files page 1");
            EXPECT_EQ(listRow(0).substr(0, 4), "0   ");
        });
        returnToFoldrix();
        EXPECT_EQ(runNewFilesManager(), 1);
        EXPECT_EQ(console.keysLeft(), 0u);
    }
}

TEST_F(NewFilesManager, PrintsTheListInGroupsOfFiftyWithOneHeader) {
    const std::string printed = root().path() + "/PRN.OUT";
    // A path in FOLDRIX_PRN makes the printer append to a plain file.
    ScopedEnv printer("FOLDRIX_PRN", printed.c_str());
    comm(makeFiles(120));
    atList();
    // Item 2 prints the list.
    choose(2);
    console.then([] { EXPECT_EQ(heading(), "New files page 1"); });  // the list and its page stay
    returnToFoldrix();
    EXPECT_EQ(runNewFilesManager(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);

    // The list's order is the directory search's.
    const std::vector<std::string> names = downloadNames();
    ASSERT_EQ(names.size(), 120u);
    const std::string rule(40, '-');
    std::string entries;
    for (int i = 0; i < 120; ++i) {
        // Each line ends with a line feed and then a carriage return; a form feed follows entries
        // 49, 99 and 119, so the last short group is ended too.
        entries += std::to_string(i) + "   " + names[i] + "\n\r";
        if (i == 49 || i == 99 || i == 119) entries += '\f';
    }
    const std::string text = root().read("PRN.OUT");
    const std::string head = rule + "\n\rFoldrix New files list\n\r";
    ASSERT_EQ(text.substr(0, head.size()), head);
    // The end of the time and date line, found after the fixed part of the header.
    const size_t timeEnd = text.find("\n\r", head.size());
    ASSERT_NE(timeEnd, std::string::npos);
    // The clock and date differ on every run, so only their form is checked.
    EXPECT_TRUE(std::regex_match(text.substr(head.size(), timeEnd - head.size()),
                                 std::regex("Time [ 12]\\d:[0-5]\\d:[0-5]\\d  Date \\d{1,2}/\\d{1,2}/20\\d\\d")))
        << text.substr(head.size(), timeEnd - head.size());
    EXPECT_EQ(text.substr(timeEnd), "\n\r" + rule + "\n\r\n\r" + entries);
    // Three form feeds, one per group of 50, and none in the header.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
}

TEST_F(NewFilesManager, TheWaitNotesReachTheTerminalBeforeTheScansAndTheSlowPrinter) {
    TempDir bin;
    const std::string printer = slowProgram(bin, "prn", "cat > \"$0.job\"");
    // The leading "|" makes FOLDRIX_PRN a command to pipe into.
    ScopedEnv slowPrinter("FOLDRIX_PRN", ("|" + printer).c_str());
    comm(makeFiles(3));
    console.recordFrames();
    atList();
    choose(2);
    returnToFoldrix();
    int result = 0;
    // Row 8 as shown while the run is held up by the printer command.
    const std::string printing =
        rowShownWhileBlocked(console, printer + ".started", 8, [&] { result = runNewFilesManager(); });
    EXPECT_EQ(result, 1);
    EXPECT_NE(printing.find("Please wait,"), std::string::npos) << "[" << printing << "]";
    // The scans before and after the communications program: window (20,8)-(50,13).
    EXPECT_TRUE(console.wasPresented(11, "Please wait, working"));
    EXPECT_TRUE(console.wasPresented(11, "Checking for new files"));
    // The command's job file holds the printed list, so the whole job reached it.
    EXPECT_NE(bin.read("prn.job").find("Foldrix New files list"), std::string::npos);
}

TEST_F(NewFilesManager, ViewShowsAZipListingTwentyLinesAPageAndRemovesIt) {
    std::vector<std::string> members;
    for (int i = 1; i <= 40; ++i) {
        members.push_back("m" + std::to_string(100 + i) + ".txt");
        root().write("build/" + members.back(), "x\n");
    }
    root().mkdir("STORE");
    // 40 members in a listing of 45 lines, which must show as pages of 20, 20 and 5.
    makeZip("STORE/LIST.ZIP", "build", members);  // unzip -v lists it in 45 lines
    comm("cp ../STORE/LIST.ZIP ../DL/");
    atList();
    choose(3);
    // Enter on the empty number field chooses entry 0.
    console.key(key::Enter);  // an empty field is entry 0
    console.waitUntil([] { return onScreen("any key advances page"); });
    std::vector<int> linesPerPage;
    for (int page = 0; page < 3; ++page) {
        console.then([&] {
            EXPECT_EQ(trimmed(screenText(2, 2, 78)).substr(16), "Viewing C:\\DL\\LIST.ZIP any key advances page");
            EXPECT_EQ(charAt(1, 3), 195);
            EXPECT_EQ(attrAt(2, 4), attrOf(14, 1));
            int lines = 0;
            for (int row = 4; row <= 23; ++row) lines += trimmed(screenText(2, row, 78)).empty() ? 0 : 1;
            linesPerPage.push_back(lines);
            // The listing file exists while it is on show.
            EXPECT_TRUE(root().exists("FOLDRIX/view1.txt"));
        });
        // Any key moves to the next page; after the third the list returns.
        console.key(' ');
    }
    console.then([] {
        EXPECT_EQ(heading(), "New files page 1");
        EXPECT_EQ(listRow(0), "0   LIST.ZIP");
    });
    returnToFoldrix();
    EXPECT_EQ(runNewFilesManager(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(linesPerPage, (std::vector<int>{20, 20, 5}));
    // The listing file is gone once the view ends.
    EXPECT_FALSE(root().exists("FOLDRIX/view1.txt"));
}

TEST_F(NewFilesManager, UnzipFilesUnpacksTheChosenZipIntoTheChosenDirectory) {
    root().write("build/a.txt", "alpha\n");
    root().write("build/b.txt", "beta\n");
    root().mkdir("STORE");
    makeZip("STORE/PAIR.ZIP", "build", {"a.txt", "b.txt"});
    comm("echo note > ../DL/NOTE.TXT; cp ../STORE/PAIR.ZIP ../DL/");
    atList();
    std::string zipEntry;
    console.then([&] {
        // The search order decides whether PAIR.ZIP is entry 0 or 1, so the number is read from
        // the screen.
        zipEntry = listRow(0).find("PAIR.ZIP") != std::string::npos ? "0" : "1";
    });
    choose(1);
    // Typed inside then, so the number is chosen only after the screen was read.
    console.then([&] { console.typeAhead(zipEntry + "\r"); });
    unzipIntoOutAndLeave();
}

// What a remote system sends is often no zip file: a 7z arrives and
// "Unzip files" unpacks it through the same screens.
TEST_F(NewFilesManager, UnzipFilesUnpacksA7zThatArrived) {
    root().write("build/a.txt", "alpha\n");
    root().write("build/sub/b.txt", "beta\n");
    // The same Unzip screens must handle a 7z archive made by 7zz.
    comm("cd ../build && 7zz a -bd -bso0 ../DL/PAIR.7Z a.txt sub/b.txt");
    atList();
    choose(1);
    console.type("0").key(key::Enter);
    unzipIntoOutAndLeave();
}

TEST_F(NewFilesManager, MakeADirectoryCreatesTheTypedNameWhereChosen) {
    comm("echo x > ../DL/X.ZIP");
    atList();
    choose(5);
    console.then([] {
        EXPECT_TRUE(onScreen("Enter the name for"));
        EXPECT_TRUE(onScreen("the new directory"));
    });
    // The test then looks for the directory under OUT as KEPT.
    console.type("kept").key(key::Enter);
    pick("C:\\OUT");
    console.then([] { EXPECT_EQ(listRow(0), "0   X.ZIP"); });
    choose(5);
    // "..\ESC" is not a plain DOS name, so no directory may be made and the notice must show.
    console.type("..\\ESC").key(key::Enter);
    pick("C:\\OUT");
    // Space dismisses the notice.
    console.then([] { EXPECT_TRUE(onScreen("could not make dir")); }).key(' ');
    returnToFoldrix();
    EXPECT_EQ(runNewFilesManager(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(root().path() + "/OUT/KEPT"));
    // No ESC directory may appear above OUT.
    EXPECT_FALSE(std::filesystem::exists(root().path() + "/ESC"));
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(NewFilesManager, ShellAndBrowseComeBackToTheListOnPageOne) {
    // COMSPEC set to /bin/true makes the DOS shell return at once.
    ScopedEnv shell("COMSPEC", "/bin/true");
    comm(makeFiles(20));
    atList();
    choose(6);
    console.waitUntil([] { return onScreen("New files page"); }).then([] {
        EXPECT_EQ(heading(), "New files page 1");
        EXPECT_EQ(listRow(0).substr(0, 4), "0   ");
        EXPECT_TRUE(plusShown());
        EXPECT_TRUE(onScreen("New files"));
        EXPECT_EQ(attrAt(40, 24) >> 4, 1);  // the blue background window
        EXPECT_TRUE(brightBackgrounds());
        EXPECT_FALSE(cursorShown());
    });
    choose(7);
    console.key(key::Esc).then([] {
        EXPECT_EQ(heading(), "New files page 1");
        // Browse returns to a full page one, with entry 15 on its last row.
        EXPECT_EQ(listRow(15).substr(0, 4), "15  ");
    });
    returnToFoldrix();
    EXPECT_EQ(runNewFilesManager(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
}

TEST_F(NewFilesManager, ListsOfMoreThanAHundredTakeThreeDigitNumbers) {
    comm(makeFiles(120));
    atList();
    choose(1);
    std::string prompt;
    // A three-digit number must be accepted; the screen is kept before Esc.
    console.type("119").key(key::Enter).then([&] { prompt = screenDump(); });
    // Esc leaves the directory selection and the list returns on page 1.
    console.key(key::Esc).then([] { EXPECT_EQ(heading(), "New files page 1"); });
    returnToFoldrix();
    EXPECT_EQ(runNewFilesManager(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    const std::vector<std::string> names = downloadNames();
    ASSERT_EQ(names.size(), 120u);
    // Entry 119 is the 120th name in search order.
    EXPECT_NE(prompt.find("Select where to unzip " + names[119] + " "), std::string::npos) << prompt;
}

TEST_F(NewFilesManager, TheDirectoriesOfTheDownloadAndCommunicationsDrivesComeBackToo) {
    root().mkdir("DDRIVE/DL");
    root().mkdir("DDRIVE/KEEP");
    root().mkdir("EDRIVE/COMM");
    root().mkdir("EDRIVE/KEEP");
    mapDrives("C=" + root().path() + ";D=" + root().path() + "/DDRIVE;E=" + root().path() + "/EDRIVE");
    root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK E:\\COMM E:\\COMM\\GET.SH D:\\DL C:\\FOLDRIX\\WORK");
    chmod(root().write("EDRIVE/COMM/GET.SH", "#!/bin/sh\ntrue\n").c_str(), 0755);
    // Each drive is given its own current directory, which must survive the run.
    dosMakeCurrent("D:\\KEEP");
    dosMakeCurrent("E:\\KEEP");
    dosMakeCurrent("C:\\WORK");
    // The script makes no file, so nothing is listed and 0 comes back.
    EXPECT_EQ(runNewFilesManager(), 0);
    std::string dir;
    // Drives 4 and 5 are D and E in DOS numbering.
    dosGetCurDir(4, &dir);
    EXPECT_EQ(dir, "KEEP");
    dosGetCurDir(5, &dir);
    EXPECT_EQ(dir, "KEEP");
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

// 48 clusters of 4 sectors of 512 bytes give 98304 free bytes.
int g_freeClusters = 48;
int smallDisk(int, DosDiskFree* out) {
    out->availableClusters = static_cast<uint32_t>(g_freeClusters);
    out->totalClusters = 1000;
    out->sectorsPerCluster = 4;
    out->bytesPerSector = 512;
    return DOS_OK;
}

class MoveNewFile : public NewFilesManager {
protected:
    // One new file IN.ZIP of `bytes` bytes; Move file on entry `number`, to `folder`.
    void moveTo(const std::string& folder, size_t bytes, const std::string& number = "0") {
        // head of /dev/urandom gives a file of exactly `bytes` bytes.
        comm("head -c " + std::to_string(bytes) + " /dev/urandom > ../DL/IN.ZIP");
        atList();
        choose(4);
        console.type(number).key(key::Enter);
        // Only entry 0 exists, so other numbers are refused before any directory is chosen.
        if (number == "0") pick(folder);
    }
    void finish() {
        returnToFoldrix();
        EXPECT_EQ(runNewFilesManager(), 1);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
};

TEST_F(MoveNewFile, AFileLargerThanTheFreeSpaceStaysWhereItIs) {
    MovesAsAcrossFileSystems copying;  // a rename needs no room and writes nothing
    // The fake disk reports 98304 bytes free; the old query is put back at the end.
    const DiskFreeQuery previous = setDiskFreeQuery(smallDisk);
    moveTo("C:\\OUT", 100000);
    console.then([] {
        EXPECT_TRUE(onScreen("out of disk space"));
        EXPECT_TRUE(onScreen("file size is 100000"));
        // 98304 comes from smallDisk's clusters.
        EXPECT_TRUE(onScreen("avaliable disk space is 98304"));
        EXPECT_TRUE(onScreen("Press any key"));
    });
    // After the notice the entry is still listed under its name.
    console.key(' ').then([] { EXPECT_EQ(listRow(0), "0   IN.ZIP"); });
    finish();
    setDiskFreeQuery(previous);
    EXPECT_TRUE(root().exists("DL/IN.ZIP"));
    EXPECT_FALSE(root().exists("OUT/IN.ZIP"));
}

TEST_F(MoveNewFile, AFileOfExactlyTheFreeSpaceMovesAndShowsMoved) {
    const std::string printed = root().path() + "/PRN.OUT";
    ScopedEnv printer("FOLDRIX_PRN", printed.c_str());
    const DiskFreeQuery previous = setDiskFreeQuery(smallDisk);
    // A file exactly the size of the free space must still fit.
    moveTo("C:\\OUT", 98304);
    console.then([&] {
        EXPECT_EQ(listRow(0), "0   MOVED");
        EXPECT_EQ(heading(), "New files page 1");
    });
    choose(2);
    finish();
    // The single entry "0   MOVED" is the last of its group, so a form feed follows it.
    EXPECT_NE(root().read("PRN.OUT").find("\n\r0   MOVED\n\r\f"), std::string::npos);
    setDiskFreeQuery(previous);
    EXPECT_FALSE(root().exists("DL/IN.ZIP"));
    EXPECT_EQ(root().read("OUT/IN.ZIP").size(), 98304u);
}

TEST_F(MoveNewFile, AnExistingTargetIsKeptOnNAndBothFilesStayAsTheyWere) {
    root().write("OUT/IN.ZIP", "the older one");
    moveTo("C:\\OUT", 5000);
    console.then([] {
        EXPECT_TRUE(onScreen("File IN.ZIP already exists. Overwrite ?"));
        EXPECT_TRUE(onScreen("(Y)es or (N)o"));
    });
    // 'x' is not an answer to the question; 'n' declines the overwrite.
    console.key('x').key('n').then([] { EXPECT_EQ(listRow(0), "0   IN.ZIP"); });
    finish();
    EXPECT_EQ(root().read("OUT/IN.ZIP"), "the older one");
    EXPECT_EQ(root().read("DL/IN.ZIP").size(), 5000u);
}

TEST_F(MoveNewFile, YReplacesTheTargetAndTheSecondMoveOfTheEntryIsRefused) {
    root().write("OUT/IN.ZIP", "the older one");
    moveTo("C:\\OUT", 5000);
    // An upper-case Y agrees, and the entry shows MOVED.
    console.key('Y').then([] { EXPECT_EQ(listRow(0), "0   MOVED"); });
    choose(4);
    console.type("0").key(key::Enter).then([] {
        // The entry is marked moved, so a second move of it is refused.
        EXPECT_TRUE(onScreen("File number 0 was moved"));
    });
    console.key(' ');
    finish();
    EXPECT_EQ(root().read("OUT/IN.ZIP").size(), 5000u);
    EXPECT_FALSE(root().exists("DL/IN.ZIP"));
}

TEST_F(MoveNewFile, ACopyThatCannotBeWrittenWholeLeavesTheSourceListedAndNoTarget) {
    MovesAsAcrossFileSystems copying;  // a rename needs no room and writes nothing
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, a write beyond the file size limit fails with an error instead of
    // ending the process.
    signal(SIGXFSZ, SIG_IGN);
    comm("head -c 200000 /dev/urandom > ../DL/IN.ZIP");
    atList();
    choose(4);
    console.type("0").key(key::Enter);
    console.then([] {  // the disk fills after 4096 bytes of the copy
        // Only the soft limit is lowered, so the saved limit can be put back later.
        struct rlimit small {4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &small);
    });
    pick("C:\\OUT");
    console.then([&] {
        // The limit goes back before the checks, so the test's own writes are not cut.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(onScreen("disk error, can't open file"));
    });
    console.key(' ').then([] { EXPECT_EQ(listRow(0), "0   IN.ZIP"); });
    finish();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(root().read("DL/IN.ZIP").size(), 200000u);
    // OUT must be empty: no partial copy or temporary file is left.
    EXPECT_TRUE(std::filesystem::is_empty(root().path() + "/OUT"));
}

TEST_F(MoveNewFile, AMoveIntoTheDownloadFolderItselfIsRefused) {
    moveTo("C:\\DL", 5000);
    console.then([] {
        // The message window (20,8)-(60,14) holds 39 characters a row: the
        // refusal comes on two rows and every frame cell stays a frame.
        const std::vector<std::string> rows = {"Source and destination", "are the same file", "Nothing was moved",
                                               "Press any key"};
        for (size_t i = 0; i < rows.size(); ++i) {
            // The message window's top is row 8, so its row 2 is screen row 10.
            const int row = 10 + static_cast<int>(i);
            EXPECT_NE(screenText(21, row, 39).find(rows[i]), std::string::npos) << screenDump();
            for (int column : {20, 60}) EXPECT_TRUE(charAt(column, row) == 179 || charAt(column, row) == 186)
                << "frame at column " << column << " row " << row << "\n" << screenDump();
        }
    });
    console.key(' ').then([] { EXPECT_EQ(listRow(0), "0   IN.ZIP"); });
    finish();
    EXPECT_EQ(root().read("DL/IN.ZIP").size(), 5000u);
}

TEST_F(MoveNewFile, ANumberOutsideTheListIsRefusedAndTouchesNothing) {
    root().write("DL/OLD.TXT", "was there before");
    // Entry 1 does not exist; OLD.TXT makes the after table one name longer than the list.
    moveTo("", 5000, "1");  // entry 1 does not exist; OLD.TXT is the after table's other name
    console.then([] { EXPECT_TRUE(onScreen("There is no file number 1")); });
    console.key(' ').then([] {
        EXPECT_EQ(listRow(0), "0   IN.ZIP");
        EXPECT_FALSE(onScreen("Select"));
    });
    finish();
    EXPECT_EQ(root().read("DL/OLD.TXT"), "was there before");
    EXPECT_EQ(root().read("DL/IN.ZIP").size(), 5000u);
}

TEST_F(MoveNewFile, ALongNameArrivesAsItIs) {
    // Quoted for the shell, as the name holds blanks.
    comm("echo report > '../DL/My Report 2024.docx'");
    atList();
    choose(4);
    console.type("0").key(key::Enter);
    pick("C:\\OUT");
    finish();
    EXPECT_EQ(root().read("OUT/My Report 2024.docx"), "report\n");
    EXPECT_FALSE(root().exists("DL/My Report 2024.docx"));
}

// A file renamed into the chosen one's place during the copy (or just
// before the rename) is not the file moved: it stays, and the user is told.
TEST_F(MoveNewFile, TheSourceIsDeletedOnlyWhileItsNameHoldsTheFileCopied) {
    // Checked both for a move by rename and for a move by copy.
    for (const bool rename : {true, false}) {
        SCOPED_TRACE(rename ? "renamed" : "copied");
        const bool previous = useRenameForMoves(rename);
        const std::string other = root().write("OTHER/IN.ZIP", "renamed into place meanwhile");
        // The pause hook puts another file under DL/IN.ZIP's name while the move is in progress.
        setDeliveryPauseForTest([&] {
            std::rename(other.c_str(), (root().path() + "/DL/IN.ZIP").c_str());
        });
        moveTo("C:\\OUT", 5000);
        // The user is told the source stays because it is no longer the file moved.
        console.then([] { EXPECT_TRUE(onScreen("can't be deleted here")); });
        console.key(' ').then([] { EXPECT_EQ(listRow(0), "0   IN.ZIP"); });
        finish();
        setDeliveryPauseForTest(nullptr);
        useRenameForMoves(previous);
        EXPECT_EQ(root().read("OUT/IN.ZIP").size(), 5000u);
        EXPECT_EQ(root().read("DL/IN.ZIP"), "renamed into place meanwhile");
        // Removed so the next pass starts with neither file.
        std::remove((root().path() + "/OUT/IN.ZIP").c_str());
        std::remove((root().path() + "/DL/IN.ZIP").c_str());
        // The next pass starts a new run with the bar on item 1.
        bar_ = 1;
    }
}

// Numbers run from 0 to the list's size less one, whatever the size.
TEST_F(MoveNewFile, TheNumberOfTheListsSizeIsRefusedForEverySize) {
    for (const int size : {1, 2, 6, 17}) {
        SCOPED_TRACE(size);
        std::filesystem::remove_all(root().path() + "/DL");
        root().mkdir("DL");
        // OLD.TXT makes the after table hold one more name than the list, so a number equal to the
        // list size would still name a real entry there.
        root().write("DL/OLD.TXT", "was there before");
        comm(makeFiles(size));
        atList();
        choose(4);
        // The number equal to the list size is one past the last entry.
        console.type(std::to_string(size)).key(key::Enter);
        console.then([size] { EXPECT_TRUE(onScreen("There is no file number " + std::to_string(size))); });
        console.key(' ').then([] { EXPECT_FALSE(onScreen("Select")); });
        finish();
        bar_ = 1;
        EXPECT_EQ(root().read("DL/OLD.TXT"), "was there before");
        // Nothing may have reached OUT.
        EXPECT_TRUE(std::filesystem::is_empty(root().path() + "/OUT"));
    }
}

TEST_F(NewFilesManager, ADownloadFolderTheProgramRemovedIsNamedAndNothingIsListed) {
    root().write("DL/OLD.TXT", "x");
    // The script deletes the download folder, then writes its files in C:\COMM.
    comm("rm -r ../DL; echo a > A.TXT; echo b > B.TXT");
    console.then([] {
        EXPECT_TRUE(onScreen("The download directory"));
        EXPECT_TRUE(onScreen("cannot be entered: nothing is listed"));
    });
    console.key(' ');
    // Nothing is listed, so 0 comes back.
    EXPECT_EQ(runNewFilesManager(), 0);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_FALSE(onScreen("New files page"));
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(NewFilesManager, ACommunicationsProgramThatCannotStartIsNamedAndTheCheckGoesOn) {
    // NONE.EXE does not exist, so the program cannot start.
    root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\COMM C:\\COMM\\NONE.EXE C:\\DL C:\\FOLDRIX\\WORK");
    root().write("DL/A.TXT", "a");
    console.then([] {
        EXPECT_TRUE(onScreen("The communications program"));
        EXPECT_TRUE(onScreen("C:\\COMM\\NONE.EXE"));
        EXPECT_TRUE(onScreen("could not be started"));
    });
    console.key(' ');
    EXPECT_EQ(runNewFilesManager(), 0);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(NewFilesManager, TablesBeyondTheirSizesAreCutAndTheUserIsTold) {
    // 205 files exceed both the 200-name table and the 150-entry new list.
    comm(makeFiles(205));
    // The notices come after the child: each key waits for its notice.
    console.waitUntil([] { return onScreen("holds more than 200 files:"); }).key(' ');
    console.waitUntil([] { return onScreen("More than 150 new files:"); }).key(' ');
    atList();
    choose(1);
    // 150 entries make ten pages of 16; page 10 holds 144 to 149 on rows 0 to 5.
    for (int i = 0; i < 9; ++i) console.extended(key::Down);
    console.then([] {
        EXPECT_EQ(heading(), "New files page 10");
        EXPECT_EQ(listRow(5).substr(0, 5), "149  ");
        EXPECT_EQ(listRow(6), "");
    });
    // More Downs must leave the list on its last page.
    for (int i = 0; i < 5; ++i) console.extended(key::Down);
    console.then([] { EXPECT_EQ(heading(), "New files page 10"); }).key(key::Esc);
    returnToFoldrix();
    EXPECT_EQ(runNewFilesManager(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
}

}  // namespace
