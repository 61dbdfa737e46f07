/*
 * Tests the DFT.DBF reader and writer through the DOS layer over real temp folders. The fixture
 * maps drive C, which holds the home folder C:\FOLDRIX, and drive D to two temp folders, and
 * starts the caller in C:\OTHER so every test can check that config access puts the caller back.
 * Table-driven cases write the file's content and read all six fields back through
 * readConfigField. Further tests cover buffer bounds, host-name case, field validation, whole-file
 * replacement, a vanished home folder and the missing-file notice, which is timed through a
 * console that records long pauses.
 */
#include "base/config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/home.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

// The same text as kFirstRunDefaults joined by single blanks, so writing those defaults must
// produce it byte for byte.
const char* const kFirstRunLine = "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\FOLDRIX\\WORK";

// Drive C over a temp folder with the home directory C:\FOLDRIX in it, and
// drive D over a second folder; the caller starts in C:\OTHER.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.mkdir("FOLDRIX");
        root.mkdir("OTHER");
        other.mkdir("SUB");
        mapDrives("C=" + root.path() + ";D=" + other.path());
        std::string error;
        ASSERT_TRUE(setHomeDirFromHost(root.path() + "/FOLDRIX", &error)) << error;
        ASSERT_STREQ(homeDir, "C:\\FOLDRIX");
        dosMakeCurrent("C:\\OTHER");
    }
    void writeConfig(const std::string& content) { root.write("FOLDRIX/DFT.DBF", content); }
    // The buffer is filled with 'Z' first, so a missing terminating zero or a leftover byte would
    // show up in the returned string instead of passing unseen.
    std::string field(int number) {
        char out[kConfigTextBytes];
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(readConfigField(static_cast<int16_t>(number), out), 0);
        return out;
    }
    // Each field gets its own readConfigField call, so the file is opened anew for every field.
    std::vector<std::string> fields() {
        std::vector<std::string> all;
        for (int i = 0; i < kConfigFieldCount; ++i) all.push_back(field(i));
        return all;
    }
    // Lists the host names in the home folder, so tests can show that nothing is left beside
    // DFT.DBF after a write.
    std::vector<std::string> homeEntries() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root.path() + "/FOLDRIX"))
            names.push_back(e.path().filename().string());
        return names;
    }

    HeadlessConsole console;
    TempDir root;
    TempDir other;
};

using Fields = std::vector<std::string>;
using namespace std::string_literals;

TEST_F(ConfigTest, WordsAreReadWhateverSeparatesThem) {
    const Fields firstRun = {"OFF", "SWAP_DISK", "C:\\", "C:\\", "C:\\", "C:\\FOLDRIX\\WORK"};
    struct Case {
        const char* name;
        std::string content;
        Fields expected;
    };
    // A 500-character word is longer than a slot. Its first 79 characters are kept and the rest is
    // skipped, so an "ON" after two such words is still field 2.
    const std::string longWord(500, 'x');
    // Each NUL case makes the whole file yield no words, wherever the NUL falls: inside a word,
    // between words, in a long word's skipped tail, or behind 600 blanks so that it comes in after
    // the first 512-byte read. Eight words fill every slot, so the parser stops before a later NUL
    // and before i to k, and only the first six slots are read as fields.
    const Case cases[] = {
        {"written line", kFirstRunLine, firstRun},
        {"line end after it", std::string(kFirstRunLine) + "\r\n", firstRun},
        {"one word per line, tabs", "OFF\nSWAP_DISK\r\n\tC:\\\nC:\\\n\nC:\\\n  C:\\FOLDRIX\\WORK\n", firstRun},
        {"empty field moves the rest forward", "OFF SWAP_DISK  C:\\COMM C:\\COMM\\TERM.EXE C:\\DL C:\\W",
         {"OFF", "SWAP_DISK", "C:\\COMM", "C:\\COMM\\TERM.EXE", "C:\\DL", "C:\\W"}},
        {"fewer than six words", "ON SWAP_EMS", {"ON", "SWAP_EMS", "", "", "", ""}},
        {"more than eight words", "a b c d e f g h i j k", {"a", "b", "c", "d", "e", "f"}},
        {"empty file", "", {"", "", "", "", "", ""}},
        {"only blanks", " \n\t \r\n", {"", "", "", "", "", ""}},
        {"words of 500 characters keep their numbers", longWord + " " + longWord + " ON",
         {std::string(79, 'x'), std::string(79, 'x'), "ON", "", "", ""}},
        {"binary bytes", "\x01\xff\x80 \x7f\x1b AB\xa0" "CD", {"\x01\xff\x80", "\x7f\x1b", "AB\xa0" "CD", "", "", ""}},
        // A NUL would end a word early wherever it is used as text.
        {"a NUL inside a word", "OFF SWAP_DISK C:\\\0X C:\\ C:\\ C:\\W"s,
         {"", "", "", "", "", ""}},
        {"a NUL between words", "OFF \0 SWAP_DISK"s, {"", "", "", "", "", ""}},
        {"a NUL in a long word's skipped part", longWord + std::string(1, '\0') + " ON",
         {"", "", "", "", "", ""}},
        {"a NUL past the first read", std::string(600, ' ') + "OFF\0X SWAP_DISK"s, {"", "", "", "", "", ""}},
        {"a NUL after the eighth word is not read", "a b c d e f g h \0"s, {"a", "b", "c", "d", "e", "f"}},
        {"a word across two reads", std::string(509, ' ') + "ON SWAP_XMS", {"ON", "SWAP_XMS", "", "", "", ""}},
    };
    // Each case overwrites the same file, so the only state that carries from one case to the next
    // is the drive and directory setup.
    for (const Case& c : cases) {
        writeConfig(c.content);
        EXPECT_EQ(fields(), c.expected) << c.name;
    }
}

// The output buffer is 20 bytes longer than kConfigTextBytes and filled with 'Z'. A 79-character
// result plus its zero must leave all 20 extra bytes untouched.
TEST_F(ConfigTest, LongWordNeverRunsPastTheCallersBuffer) {
    writeConfig(std::string(500, 'y') + " OFF");
    char out[kConfigTextBytes + 20];
    std::memset(out, 'Z', sizeof out);
    readConfigField(0, out);
    EXPECT_EQ(std::strlen(out), 79u);
    EXPECT_EQ(std::string(out + kConfigTextBytes, 20), std::string(20, 'Z'));
}

TEST_F(ConfigTest, MissingFileReadsEmptyAndIsNotCreated) {
    EXPECT_EQ(field(0), "");
    EXPECT_EQ(field(5), "");
    EXPECT_FALSE(root.exists("FOLDRIX/DFT.DBF"));
}

// The host file is lower case while configPath names DFT.DBF, so the lookup must ignore case.
TEST_F(ConfigTest, FileIsFoundWhateverTheCaseOfItsHostName) {
    root.write("FOLDRIX/dft.dbf", "ON SWAP_ANY");
    EXPECT_EQ(field(1), "SWAP_ANY");
}

// Each access runs twice, once from C:\OTHER and once from D:\SUB. In the second run,
// dosGetCurDir(3, ...) must still report OTHER for drive C, the only drive that has that folder.
TEST_F(ConfigTest, EveryAccessPutsTheCallersDriveAndDirectoriesBack) {
    writeConfig(kFirstRunLine);
    const char* fields6[kConfigFieldCount] = {"ON", "SWAP_XMS", "A", "B", "C", "D"};
    struct Access {
        const char* name;
        std::function<void()> run;
    };
    // The write access changes the file, so later rounds read ON SWAP_XMS A B C D. Only the
    // caller's position is checked here.
    const Access accesses[] = {
        {"read", [&] { field(3); }},
        {"check", [&] { EXPECT_EQ(checkConfigFile(), 0); }},
        {"validate", [&] { int types = 0; validateAdvancedField(); validateSwapField(&types); }},
        {"write", [&] { EXPECT_EQ(writeConfigFile(fields6), 0); }},
    };
    for (const Access& a : accesses) {
        // Caller on the home drive, elsewhere than home.
        dosMakeCurrent("C:\\OTHER");
        a.run();
        EXPECT_EQ(dosCurrentPath(), "C:\\OTHER") << a.name;
        // Caller on another drive: its place and the home drive's own
        // current directory both stay.
        dosMakeCurrent("D:\\SUB");
        a.run();
        EXPECT_EQ(dosCurrentPath(), "D:\\SUB") << a.name;
        std::string cDir;
        ASSERT_EQ(dosGetCurDir(3, &cDir), DOS_OK);
        EXPECT_EQ(cDir, "OTHER") << a.name;
    }
}

// Mixed case, extra letters, an empty file and a NUL anywhere in what is read are all refused.
// Even a NUL after every word empties the file's words.
TEST_F(ConfigTest, AdvancedOptionsAcceptOnlyOnAndOff) {
    struct Case {
        std::string content;
        int result;
        int16_t advanced;
    };
    const Case cases[] = {
        {"ON SWAP_DISK", 0, 1},   {"OFF SWAP_DISK", 0, 0},     {"  \n ON\t", 0, 1},
        {"On SWAP_DISK", 1, -1},  {"on SWAP_DISK", 1, -1},     {"OFFX SWAP_DISK", 1, -1},
        {"", 1, -1},              {"ONN", 1, -1},
        {"OFF\0X SWAP_DISK"s, 1, -1}, {"ON\0 SWAP_DISK"s, 1, -1}, {"ON SWAP_DISK\0"s, 1, -1},
    };
    for (const Case& c : cases) {
        writeConfig(c.content);
        // The -1 value is one validateAdvancedField never stores, so on refusal it shows that the
        // variable was left alone.
        advancedOptions = -1;
        EXPECT_EQ(validateAdvancedField(), c.result) << c.content;
        EXPECT_EQ(advancedOptions, c.advanced) << c.content;
    }
}

// The value 99 marks an untouched out-parameter, since a refused keyword must not write it. The
// closing "OFF" file has no field 1, which reads as empty text and is refused.
TEST_F(ConfigTest, SwapModeGivesTheLaunchersSwapTypes) {
    struct Case {
        const char* keyword;
        int result;
        int swapTypes;
    };
    const Case cases[] = {
        {"SWAP_DISK", 0, 0}, {"SWAP_XMS", 0, 1},   {"SWAP_EMS", 0, 2},   {"SWAP_EXT", 0, 4},
        {"SWAP_ANY", 0, 255}, {"swap_disk", 1, -1}, {"SWAP_DISKX", 1, -1}, {"SWAP", 1, -1},
    };
    for (const Case& c : cases) {
        writeConfig(std::string("OFF ") + c.keyword + " C:\\");
        int types = 99;
        EXPECT_EQ(validateSwapField(&types), c.result) << c.keyword;
        EXPECT_EQ(types, c.result == 0 ? c.swapTypes : 99) << c.keyword;
    }
    writeConfig("OFF");
    int types = 0;
    EXPECT_EQ(validateSwapField(&types), 1) << "missing field 1";
}

TEST_F(ConfigTest, WritingReplacesTheFileWholeAndLeavesNothingBeside) {
    // The 300-byte old content is longer than the new line, so a plain overwrite in place would
    // leave a tail. The lower-case host name survives the replacement.
    root.write("FOLDRIX/dft.dbf", std::string(300, 'q'));
    const char* texts[kConfigFieldCount] = {"ON", "SWAP_EXT", "C:\\COMM", "C:\\COMM\\TERM.EXE", "C:\\DL",
                                            "C:\\WORK"};
    ASSERT_EQ(writeConfigFile(texts), 0);
    EXPECT_EQ(root.read("FOLDRIX/dft.dbf"), "ON SWAP_EXT C:\\COMM C:\\COMM\\TERM.EXE C:\\DL C:\\WORK");
    EXPECT_EQ(homeEntries(), std::vector<std::string>{"dft.dbf"});

    // With the file removed, writing the defaults creates DFT.DBF under the upper-case name
    // configPath gives.
    std::filesystem::remove(root.path() + "/FOLDRIX/dft.dbf");
    ASSERT_EQ(writeConfigFile(kFirstRunDefaults), 0);
    EXPECT_EQ(root.read("FOLDRIX/DFT.DBF"), kFirstRunLine);
    EXPECT_EQ(fields(), (Fields{"OFF", "SWAP_DISK", "C:\\", "C:\\", "C:\\", "C:\\FOLDRIX\\WORK"}));
}

// A folder named DFT.DBF cannot be replaced by a file. The write fails, the folder stays, no
// leftover appears beside it and the caller stays in C:\OTHER.
TEST_F(ConfigTest, FailedWriteKeepsTheOldFileAndCleansUp) {
    // A folder in the file's place: the new text cannot replace it.
    root.mkdir("FOLDRIX/DFT.DBF");
    EXPECT_NE(writeConfigFile(kFirstRunDefaults), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root.path() + "/FOLDRIX/DFT.DBF"));
    EXPECT_EQ(homeEntries(), std::vector<std::string>{"DFT.DBF"});
    EXPECT_EQ(dosCurrentPath(), "C:\\OTHER");
}

// The home folder is renamed and a decoy DFT.DBF is put in the drive's root. Reading must give
// empty text and writing must fail without touching the decoy.
TEST_F(ConfigTest, AHomeFolderThatIsGoneHasNoStandIn) {
    // The home folder went away on the host: the change of directory to it
    // fails, and the drive's root must not be taken for it.
    writeConfig(kFirstRunLine);
    root.write("DFT.DBF", "ON SWAP_ANY");
    std::filesystem::rename(root.path() + "/FOLDRIX", root.path() + "/MOVED");
    EXPECT_EQ(field(kSwapModeField), "");
    const char* texts[kConfigFieldCount] = {"ON", "SWAP_XMS", "A", "B", "C", "D"};
    EXPECT_NE(writeConfigFile(texts), 0);
    EXPECT_EQ(root.read("DFT.DBF"), "ON SWAP_ANY");
    EXPECT_EQ(dosCurrentPath(), "C:\\OTHER");
}

// Records the screen when the program pauses for a second or more.
class PauseWatchingConsole : public HeadlessConsole {
public:
    // Only pauses of a second or more are recorded. At that moment the notice is still up, so rows
    // 8 and 9 from column 21 hold its two centered lines: the window starts at row 5 and prints on
    // its rows 3 and 4. Cell (20,5) is the window's top-left corner.
    void sleepMs(int ms) override {
        if (ms >= 1000) {
            pauses.push_back(ms);
            notice = {screenText(21, 8, 39), screenText(21, 9, 39)};
            noticeAttr = attrAt(30, 8);
            frameCorner = charAt(20, 5);
        }
        HeadlessConsole::sleepMs(ms);
    }
    std::vector<int> pauses;
    std::vector<std::string> notice;
    uint8_t noticeAttr = 0;
    uint8_t frameCorner = 0;
};

TEST(CheckConfigFile, MissingFileShowsTheNoticeAndLeavesHomeCurrent) {
    TempDir root;
    root.mkdir("FOLDRIX");
    root.mkdir("OTHER");
    mapDrives("C=" + root.path());
    std::string error;
    ASSERT_TRUE(setHomeDirFromHost(root.path() + "/FOLDRIX", &error)) << error;
    dosMakeCurrent("C:\\OTHER");
    PauseWatchingConsole console;
    fillScreen('#', 2, 5);
    // With no file, checkConfigFile shows the notice, clears it to a blank white-on-black screen,
    // hides the cursor, leaves the home folder current and creates no file.
    EXPECT_EQ(checkConfigFile(), 1);
    ASSERT_EQ(console.pauses.size(), 1u);
    // 20 ticks from a tick count read once: between 19 and 20 ticks.
    EXPECT_GE(console.pauses[0], 1040);
    EXPECT_LE(console.pauses[0], 1100);
    EXPECT_EQ(console.notice[0], "      FOLDRIX configuration file       ");
    EXPECT_EQ(console.notice[1], "       not found running setup.        ");
    EXPECT_EQ(console.noticeAttr, attrOf(15, 4));
    EXPECT_EQ(console.frameCorner, 218);
    // The window is gone, over a blank white-on-black screen.
    EXPECT_EQ(charAt(20, 5), ' ');
    EXPECT_EQ(attrAt(40, 12), attrOf(15, 0));
    EXPECT_FALSE(cursorShown());
    EXPECT_EQ(dosCurrentPath(), "C:\\FOLDRIX");
    EXPECT_FALSE(root.exists("FOLDRIX/DFT.DBF"));
}

TEST(CheckConfigFile, PresentFileIsQuiet) {
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", kFirstRunLine);
    mapDrives("C=" + root.path());
    std::string error;
    ASSERT_TRUE(setHomeDirFromHost(root.path() + "/FOLDRIX", &error)) << error;
    dosMakeCurrent("C:\\");
    PauseWatchingConsole console;
    fillScreen('#', 2, 5);
    // A present file causes no pause, leaves the screen as it was and puts the caller back in C:\.
    EXPECT_EQ(checkConfigFile(), 0);
    EXPECT_TRUE(console.pauses.empty());
    EXPECT_EQ(charAt(40, 12), '#');
    EXPECT_EQ(dosCurrentPath(), "C:\\");
}

}  // namespace
