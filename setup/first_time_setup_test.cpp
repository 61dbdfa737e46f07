/*
 * Tests for runFirstTimeSetup, driven by keys queued on a headless console, with C: mapped to a
 * temporary world. Each test steps through the instructions, the Setup pass and the AUTOEXEC.BAT
 * offer, then checks the screens captured along the way, the saved DFT.DBF, the changed
 * AUTOEXEC.BAT and its backup, and the current folder. The fixture deletes DFT.DBF before each
 * test and sets the launcher to a swap mode that the first run never chooses, so that a change of
 * mode would show. Ending tests run in a child process to check the exit code and the text
 * printed.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosted/launcher.h"
#include "base/base_test_support.h"
#include "base/home.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "setup/setup.h"

namespace {

// The six fields saved when the pass is left with Esc: field 0, the swap keyword, the comm folder,
// the comm program, the download folder and the work folder.
const std::string kDefaultLine = "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\FOLDRIX\\WORK";
// The line is preceded by CR LF and has no line ending of its own; C:\FOLDRIX is the world's home
// folder.
const std::string kSwapLine = "\r\nSET SWAPDIR=C:\\FOLDRIX";

struct FirstRunWorld : ::testing::Test {
    void SetUp() override {
        std::remove(configPath().c_str());
        // Swap mode 4 with another folder, so that swapTypes() still being 4 afterwards shows the
        // first run handed no mode over.
        initSwapping("C:\\ELSEWHERE", 4);
    }
    std::string configPath() const { return world.root.path() + "/FOLDRIX/DFT.DBF"; }
    // Runs the first run; true when it returned (the keys did not run out).
    bool run() {
        return !runUntilKeysRunOut([] { runFirstTimeSetup(); });
    }
    // Past the instructions and the Setup pass (Esc), to the AUTOEXEC offer.
    HeadlessConsole& toOffer() { return console.key(key::Enter).key(key::Esc); }

    HeadlessConsole console;
    ShellWorld world;
};

// Centred text on a screen row of the AUTOEXEC box (10,8)-(68,16).
std::string boxRow(int row) { return screenText(11, 8 + row, 57); }
bool boxShows(int row, const std::string& text) { return boxRow(row).find(text) != std::string::npos; }

TEST_F(FirstRunWorld, EscThroughEverythingSavesTheDefaults) {
    std::string instructions, pass, offer;
    bool cursorOnField2 = false;
    console.then([&] { instructions = screenDump(); }).key('q');
    console.then([&] {
        pass = screenDump();
        // Column 35 of row 10 is the end of field 2's text "C:\", where editing begins.
        cursorOnField2 = cursorShown() && cursorColumn() == 35 && cursorRow() == 10;
        EXPECT_EQ(attrAt(37, 6), attrOf(14, 4));
        EXPECT_EQ(attrAt(6, 20), attrOf(1, 3));
        EXPECT_EQ(screenText(22, 8, 13), "SWAP_DISK    ");
    }).key(key::Esc);
    // 'n' declines the offer, so no AUTOEXEC.BAT is created.
    console.then([&] { offer = screenDump(); }).key('n');
    ASSERT_TRUE(run());

    EXPECT_NE(instructions.find("The first time Foldrix is run, you must set the defaults."), std::string::npos)
        << instructions;
    EXPECT_NE(instructions.find("the default settings. Foldrix comes with ONLINE HELP"), std::string::npos);
    EXPECT_NE(instructions.find("entered for number \"4 Full path and name for COMM. software\""), std::string::npos);
    EXPECT_NE(instructions.find("Press <ENTER> to continue.."), std::string::npos);
    EXPECT_NE(instructions.find("Instructions"), std::string::npos);
    EXPECT_NE(pass.find("\"No change until setup is complete\""), std::string::npos) << pass;
    EXPECT_NE(pass.find("To accept the configuration above, press the ESC key"), std::string::npos);
    EXPECT_TRUE(cursorOnField2) << "editing starts on field 2, at the end of C:\\";
    EXPECT_NE(offer.find("line SET SWAPDIR=C:\\FOLDRIX"), std::string::npos) << offer;
    EXPECT_NE(offer.find("Do you wish FOLDRIX to modify your AUTOEXEC.BAT file ?"), std::string::npos);

    EXPECT_EQ(world.root.read("FOLDRIX/DFT.DBF"), kDefaultLine);
    EXPECT_FALSE(world.root.exists("autoexec.bat"));
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    EXPECT_EQ(swapTypes(), 4) << "start-up hands the swap mode over, not the first run";
}

TEST_F(FirstRunWorld, TheRingRunsFromFieldTwoThroughFiveToOne) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // in the Setup pass
        std::string saved;
    };
    // The field order follows editField: the ring goes 2, 3, 4, 5, 1. Typing into a field that has
    // not been edited replaces its text, Tab empties it, and any Enter or Tab on field 5 saves.
    // For example, five Downs go 2, 3, 4, 5, 1, 2, so 'x' lands in field 2.
    const Case cases[] = {
        {"Esc at once", {key::Esc}, kDefaultLine},
        {"Tab empties an unedited field", {key::Tab, key::Esc}, "OFF SWAP_DISK  C:\\ C:\\ C:\\FOLDRIX\\WORK"},
        {"Down and Enter keep it", {ext(key::Down), key::Enter, key::Esc}, kDefaultLine},
        {"Up from 2 is 1, Up from 1 is 5", {ext(key::Up), ext(key::Up), 'd', ':', '\\', 'w', key::Enter},
         "OFF SWAP_DISK C:\\ C:\\ C:\\ D:\\W"},
        {"Down from 5 is 1, Down from 1 is 2",
         {ext(key::Down), ext(key::Down), ext(key::Down), ext(key::Down), ext(key::Down), 'x', key::Esc},
         "OFF SWAP_DISK X C:\\ C:\\ C:\\FOLDRIX\\WORK"},
        {"Tab on 5 saves", {ext(key::Down), ext(key::Down), ext(key::Down), key::Tab},
         "OFF SWAP_DISK C:\\ C:\\ C:\\ "},
        {"Esc on field 1 saves", {ext(key::Up), key::Tab, key::Esc}, "OFF SWAP_XMS C:\\ C:\\ C:\\ C:\\FOLDRIX\\WORK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(configPath().c_str());
        // Enter dismisses the instructions, and the trailing 'n' declines the offer after each
        // pass.
        console.key(key::Enter).keys(c.keys).key('n');
        ASSERT_TRUE(run());
        EXPECT_EQ(world.root.read("FOLDRIX/DFT.DBF"), c.saved);
    }
}

TEST_F(FirstRunWorld, TabStepsTheSwapKeywordsUnderItsHelpBox) {
    std::vector<std::string> shown;
    std::string box;
    // Up moves from field 2 to the swap field, where the help box covers rows 11 to 13 and the
    // cursor is hidden.
    console.key(key::Enter).extended(key::Up).then([&] {
        box = screenText(11, 11, 34) + "|" + screenText(11, 12, 34) + "|" + screenText(11, 13, 34);
        EXPECT_EQ(attrAt(15, 11), attrOf(14, 1));
        EXPECT_FALSE(cursorShown());
    });
    // Each Tab steps to the next keyword. After five steps the list is back at SWAP_DISK, so the
    // saved line equals the default line.
    for (int i = 0; i < 5; ++i) console.key(key::Tab).then([&] { shown.push_back(screenText(22, 8, 13)); });
    console.key(key::Esc).key('n');
    ASSERT_TRUE(run());
    EXPECT_EQ(box, "    Tab key changes swapping.     |    Up/Down arrow continues.      |"
                   "    ESC key saves and exits.      ");
    EXPECT_EQ(shown, (std::vector<std::string>{"SWAP_XMS     ", "SWAP_EMS     ", "SWAP_EXT     ", "SWAP_ANY     ",
                                               "SWAP_DISK    "}));
    EXPECT_EQ(swapTypes(), 4);
    EXPECT_EQ(world.root.read("FOLDRIX/DFT.DBF"), kDefaultLine);
}

TEST_F(FirstRunWorld, DriveCAndYesAppendTheLineAndKeepABackup) {
    struct Case {
        const char* name;
        const char* hostName;  // "" for no file at all
        std::string content;
    };
    // With no file at all, copyInto copies nothing, so the backup is empty and the new file holds
    // only the swap line.
    const Case cases[] = {
        {"an existing file", "AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS"},
        {"found whatever its case", "autoexec.bat", "PROMPT $P$G\r\n"},
        {"none there yet", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        root.mkdir("FOLDRIX");
        root.mkdir("WORK");
        mapDrives("C=" + root.path());
        dosMakeCurrent("C:\\WORK");
        if (*c.hostName) root.write(c.hostName, c.content);
        // An older backup is already there, and it must be replaced by a copy of the current file.
        root.write("AUTOEXEC.BAK", "an old backup");
        std::string question, reboot;
        // 'y' accepts the offer and 'c' names the drive. The confirmation echoes the key as it was
        // typed, in lower case.
        toOffer().key('y').key('c').then([&] { question = boxRow(2) + "|" + boxRow(3) + "|" + boxRow(4); });
        // 'y' confirms the drive. At the reboot question 'x' is ignored, because only Y or N ends
        // that loop, and 'n' returns.
        console.key('y').then([&] { reboot = screenDump(); }).key('x').key('n');
        ASSERT_TRUE(run());
        EXPECT_NE(question.find("You entered c, is this correct ?"), std::string::npos) << question;
        EXPECT_NE(question.find("(y)es or (n)o"), std::string::npos);
        EXPECT_NE(question.find("FOLDRIX will look in c:\\ for the"), std::string::npos);
        EXPECT_NE(reboot.find("Your AUTOEXEC.BAT file has been modfied"), std::string::npos) << reboot;
        const std::string batch = *c.hostName ? c.hostName : "autoexec.bat";
        EXPECT_EQ(root.read(batch), c.content + kSwapLine);
        EXPECT_EQ(root.read("AUTOEXEC.BAK"), c.content);
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    }
}

long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is the peak resident size in KiB.
    return usage.ru_maxrss;
}

TEST_F(FirstRunWorld, ALargeAutoexecIsStreamedNotReadIntoMemory) {
    // 64 MiB of holes: what the program holds while it copies stays far below.
    constexpr off_t kSize = 64 << 20;
    const std::string batch = world.root.write("AUTOEXEC.BAT", "");
    ASSERT_EQ(truncate(batch.c_str(), kSize), 0);
    const long before = peakMemoryKiB();
    toOffer().keys({'y', 'c', 'y', 'n'});
    ASSERT_TRUE(run());
    // The peak may rise by less than 16 MiB, a quarter of the file's size, so the file cannot have
    // been read into memory whole.
    EXPECT_LT(peakMemoryKiB() - before, 16 * 1024) << "KiB more at the peak";
    struct stat st{};
    ASSERT_EQ(stat((world.root.path() + "/autoexec.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kSize);
    ASSERT_EQ(stat(batch.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kSize + static_cast<off_t>(kSwapLine.size()));
    FILE* file = std::fopen(batch.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Reading from the last original byte onwards gives that zero byte followed by the swap line,
    // which shows the line was appended after the whole file.
    std::fseek(file, kSize - 1, SEEK_SET);
    std::string tail(kSwapLine.size() + 1, '?');
    EXPECT_EQ(std::fread(&tail[0], 1, tail.size(), file), tail.size());
    std::fclose(file);
    EXPECT_EQ(tail, std::string(1, '\0') + kSwapLine);
}

TEST_F(FirstRunWorld, TheFileOnTheDriveNamedIsTheOneChanged) {
    TempDir other;
    other.write("AUTOEXEC.BAT", "REM D");
    mapDrives("C=" + world.root.path() + ";D=" + other.path());
    world.root.write("AUTOEXEC.BAT", "REM C");
    dosMakeCurrent("C:\\WORK");
    // Keys in upper case work too: the drive and both answers are compared after toupper.
    toOffer().keys({'Y', 'D', 'Y', 'N'});
    ASSERT_TRUE(run());
    EXPECT_EQ(other.read("AUTOEXEC.BAT"), "REM D" + kSwapLine);
    EXPECT_EQ(world.root.read("AUTOEXEC.BAT"), "REM C");
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

TEST_F(FirstRunWorld, InvalidDrivesAndOtherAnswersAskAgain) {
    world.root.write("AUTOEXEC.BAT", "REM");
    std::vector<std::string> invalid;
    int asked = 0;
    // The offer ignores 'x' and the Down arrow and waits for a Y or N, which the final 'y' gives.
    toOffer().keys({'x', ext(key::Down), 'y'});  // the offer waits for Y or N
    // Each key is refused for its own reason: '1' is not a letter, 'z' and 'a' are not mapped
    // drives here, and F1 is an extended key of 256 or more.
    for (int drive : std::vector<int>{'1', 'z', 'a', ext(key::F1)}) {
        // The confirmation answer is read before the drive is checked, so each invalid key needs a
        // 'y' after it. The space then dismisses the "start over" message.
        console.keys({drive, 'y'}).then([&] { invalid.push_back(boxRow(2) + boxRow(3) + boxRow(4) + boxRow(6)); });
        console.key(' ');
    }
    // Each snapshot counts the drive prompt. It is seen after the invalid drives, and again after
    // 'c' 'n' because 'n' loops back to it.
    console.then([&] { asked += boxShows(1, "Press the drive letter"); }).keys({'c', 'n'});
    console.then([&] { asked += boxShows(1, "Press the drive letter"); }).keys({'c', 'y', 'n'});
    ASSERT_TRUE(run());
    ASSERT_EQ(invalid.size(), 4u);
    for (const std::string& shown : invalid) {
        EXPECT_NE(shown.find("The drive letter you just"), std::string::npos) << shown;
        EXPECT_NE(shown.find("pressed is an invalid drive"), std::string::npos);
        EXPECT_NE(shown.find("Press any key to start over."), std::string::npos);
    }
    EXPECT_EQ(asked, 2) << "n asks for the drive again";
    EXPECT_EQ(world.root.read("AUTOEXEC.BAT"), "REM" + kSwapLine);
}

TEST_F(FirstRunWorld, AFileThatCannotBeReplacedIsReportedAndLeftAlone) {
    const std::string batch = world.root.write("AUTOEXEC.BAT", "REM KEEP");
    // A read-only AUTOEXEC.BAT makes batch.create fail, which appendSwapLine checks before it
    // makes the backup.
    chmod(batch.c_str(), 0444);
    std::string shown;
    // 'x' dismisses the failure message, and the first run then returns normally.
    toOffer().keys({'y', 'c', 'y'}).then([&] { shown = screenDump(); }).key('x');
    ASSERT_TRUE(run());
    EXPECT_NE(shown.find("Your AUTOEXEC.BAT file could not be"), std::string::npos) << shown;
    EXPECT_NE(shown.find("changed; it has been left as it was."), std::string::npos);
    EXPECT_EQ(shown.find("has been modfied"), std::string::npos);
    EXPECT_EQ(world.root.read("AUTOEXEC.BAT"), "REM KEEP");
    EXPECT_FALSE(world.root.exists("autoexec.bak")) << "nothing is touched before the original can be replaced";
    EXPECT_EQ(world.root.read("FOLDRIX/DFT.DBF"), kDefaultLine);
}

// ---- the endings ----------------------------------------------------------------

struct Ending {
    const char* name;
    std::vector<int> afterOffer;
    int exitCode;
    std::string out;
    bool configKept;
    std::string autoexec;
};

TEST_F(FirstRunWorld, AbortAndRebootEndTheProgramWithTheirTexts) {
    const Ending endings[] = {
        {"Esc for the drive aborts", {'y', key::Esc}, 0, "\n\n\n\nSetup aborted please restart FOLDRIX.\n", false,
         "REM"},
        {"Esc for the answer aborts", {'y', 'c', key::Esc}, 0, "\n\n\n\nSetup aborted please restart FOLDRIX.\n",
         false, "REM"},
        {"Y reboots", {'y', 'c', 'y', 'y'}, 0, "\n\n\n\n\n\nReboot your computer and then restart FOLDRIX.\n", true,
         "REM" + kSwapLine},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        // The settings file is deleted before each case so that the first run sees a fresh start,
        // and configKept then reflects only that case.
        std::remove(configPath().c_str());
        world.root.write("AUTOEXEC.BAT", "REM");
        const std::string out = world.root.path() + "/stdout";
        // The block runs in a child process, with stdout redirected to a file so that the parent
        // can compare the exact farewell text afterwards.
        EXPECT_EXIT(
            {
                std::freopen(out.c_str(), "w", stdout);
                toOffer().keys(e.afterOffer);
                runFirstTimeSetup();
            },
            ::testing::ExitedWithCode(e.exitCode), "");
        EXPECT_EQ(world.root.read("stdout"), e.out);
        // Aborting deletes the DFT.DBF saved by the pass, while the reboot ending keeps it.
        EXPECT_EQ(world.root.exists("FOLDRIX/DFT.DBF"), e.configKept);
        EXPECT_EQ(world.root.read("AUTOEXEC.BAT"), e.autoexec);
    }
}

// A settings file cannot be created under /proc, so saveSetupFields fails and the program ends
// with code 1 and the message on stderr. Exit code 9 separates a home folder that could not be
// set.
TEST(FirstRunEnding, SettingsThatCannotBeWrittenEndWithCodeOne) {
    // A folder no one may create files in, even root: /proc.
    EXPECT_EXIT(
        {
            HeadlessConsole console;
            mapDrives("C=/proc");
            std::string error;
            if (!setHomeDirFromHost("/proc/self", &error)) std::exit(9);
            console.key(key::Enter).key(key::Esc);
            runFirstTimeSetup();
        },
        ::testing::ExitedWithCode(1), "^Cannot open output file.\n$");
}

}  // namespace
