/*
 * Tests runSetupScreen by writing DFT.DBF with six known words, queuing keys and snapshots on a
 * headless console, and comparing the file saved afterwards. SetupWorld resets advancedOptions and
 * the swap setting before each test, because the screen changes both as globals. The screen starts
 * on field 0, so toField(n) queues n Downs to reach field n before a test's own keys. The cases
 * cover the drawn labels and help boxes, Tab on the first two fields, the Up/Down ring, which keys
 * save, refused paths, the ON/OFF rule and a missing or read-only file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "hosted/launcher.h"
#include "base/base_test_support.h"
#include "base/config.h"
#include "base/home.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "setup/setup.h"

namespace {

// Six blank-separated words, one per field: advanced options, swap mode, communications path, full
// program name, download path, work path.
const std::string kSettings = "OFF SWAP_EMS C:\\COMM C:\\COMM\\term.exe C:\\DL C:\\FOLDRIX\\WORK";

struct SetupWorld : ::testing::Test {
    void SetUp() override {
        world.root.write("FOLDRIX/DFT.DBF", kSettings);
        advancedOptions = 0;
        initSwapping("C:\\", 0);
    }
    // Runs the screen; true when it left by itself (the keys did not run out).
    bool run() {
        return !runUntilKeysRunOut([] { runSetupScreen(); });
    }
    std::string saved() const { return world.root.read("FOLDRIX/DFT.DBF"); }
    // Down n times from field 0 reaches field n.
    HeadlessConsole& toField(int n) {
        // Each Down ends a field's edit and moves on one; from field 0, n Downs reach field n
        // without changing any text.
        for (int i = 0; i < n; ++i) console.extended(key::Down);
        return console;
    }

    HeadlessConsole console;
    ShellWorld world;
};

struct ShownText {
    int column, row;
    const char* text;
    uint8_t attr;
};

// Checks texts on the screen as it stands; the dump goes with a failure.
void expectTexts(const std::vector<ShownText>& texts) {
    for (const ShownText& t : texts) {
        const std::string expected = t.text;
        EXPECT_EQ(screenText(t.column, t.row, expected.size()), expected) << screenDump();
        // Only the first character's attribute is checked.
        EXPECT_EQ(attrAt(t.column, t.row), t.attr) << t.text;
    }
}

TEST_F(SetupWorld, ShowsTheLabelsTheSettingsAndEachSwitchedFieldsHelp) {
    fillScreen('.', 7, 0);
    const Grid before = gridSnapshot();
    const uint8_t label = attrOf(14, 3), field = attrOf(14, 0);
    bool cursorWhileSwitched = true, cursorOnPath = false;
    // Runs as the screen opens and field 1 is edited under its help box: the marker on row 6, the
    // box text on rows 9 to 11, the cursor hidden.
    console.then([&] {
        expectTexts({
            {37, 6, "<-------- Changing", attrOf(1, 3)},
            {14, 9, "Tab key changes advanced options.", attrOf(14, 4)},
            {18, 10, "Up-Down arrows continues.", attrOf(14, 4)},
            {18, 11, "ESC key saves and exits.", attrOf(14, 4)},
        });
        cursorWhileSwitched = cursorShown();
    });
    console.extended(key::Down).then([&] {
        expectTexts({
            {37, 6, "                      ", attrOf(3, 3)},
            {35, 8, "<----------- Changing", attrOf(1, 3)},
            {15, 11, "Tab key changes swapping.", attrOf(14, 1)},
            {15, 12, "Up-Down arrow continues.", attrOf(14, 1)},
            {15, 13, "ESC key saves and exits.", attrOf(14, 1)},
        });
    });
    console.extended(key::Down).then([&] {
        expectTexts({
            {9, 5, " Setup Menu ", attrOf(0, 3)},
            {6, 6, "1 Enable advanced options", label},
            {6, 8, "2 Set swapping", label},
            {6, 10, "3 Path for COMM. software", label},
            {6, 12, "4 Full path and name for COMM. software must include", label},
            {6, 13, "extension", label},
            {6, 15, "5 Default Dload path", label},
            {6, 17, "6 Default work path", label},
            {6, 21, "Uparrow/Downarrow edits", label},
            {6, 23, "ESC saves as default and exits", label},
            {33, 6, "OFF", field},
            {22, 8, "SWAP_EMS    ", field},
            {32, 10, "C:\\COMM ", field},
            {16, 13, "C:\\COMM\\term.exe ", field},
            {27, 15, "C:\\DL ", field},
            {28, 17, "C:\\FOLDRIX\\WORK ", field},
            {35, 8, "                      ", attrOf(3, 3)},
        });
        cursorOnPath = cursorShown() && cursorRow() == 10;
    });
    console.key(key::Esc);
    ASSERT_TRUE(run());
    EXPECT_FALSE(cursorWhileSwitched) << "hidden while a Tab-switched field is edited";
    EXPECT_TRUE(cursorOnPath);
    EXPECT_EQ(saved(), kSettings);
    // Esc saved the words unchanged, and closing the window restored the '.' fill beneath it.
    EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << firstDifference(gridSnapshot(), before);
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
    EXPECT_FALSE(cursorShown());
}

TEST_F(SetupWorld, TabStepsTheSwapModeFromDiskWhateverTheFieldHeld) {
    // SetupState starts the counter at 0 whatever the field holds, even an unknown or lower-case
    // word, so the first Tab always shows SWAP_XMS.
    for (const char* start : {"SWAP_EMS", "SWAP_ANY", "JUNK", "swap_xms"}) {
        SCOPED_TRACE(start);
        world.root.write("FOLDRIX/DFT.DBF", std::string("OFF ") + start + " C:\\A C:\\B C:\\C C:\\D");
        std::vector<std::string> shown;
        std::vector<int> types;
        toField(1);
        for (int i = 0; i < 6; ++i) {
            console.key(key::Tab).then([&] {
                shown.push_back(screenText(22, 8, 12));
                types.push_back(swapTypes());
            });
        }
        console.key(key::Esc);
        ASSERT_TRUE(run());
        EXPECT_EQ(shown, (std::vector<std::string>{"SWAP_XMS    ", "SWAP_EMS    ", "SWAP_EXT    ", "SWAP_ANY    ",
                                                   "SWAP_DISK   ", "SWAP_XMS    "}));
        // The types initSwapping received for each keyword shown, in order: XMS 1, EMS 2, EXT 4,
        // ANY 255, DISK 0, XMS 1.
        EXPECT_EQ(types, (std::vector<int>{1, 2, 4, 255, 0, 1}));
        // switchSwapMode passes homeDir, which is C:\FOLDRIX in the test world.
        EXPECT_EQ(swapDirectory(), "C:\\FOLDRIX");
        // Six Tabs go round once and one step further, ending on SWAP_XMS, which Esc saves.
        EXPECT_EQ(saved(), "OFF SWAP_XMS C:\\A C:\\B C:\\C C:\\D");
    }
}

TEST_F(SetupWorld, TabSwitchesAdvancedOptionsFromTheFlagNotTheText) {
    struct Case {
        const char* start;
        int flag;
        const char* first;
        const char* second;
    };
    // The first Tab flips the flag, not the shown word: with flag 1 and "OFF" in the file, the
    // first Tab still shows OFF. "ON " is read 3 wide, so it carries a blank.
    const Case cases[] = {
        {"OFF", 0, "ON ", "OFF"}, {"OFF", 1, "OFF", "ON "}, {"ON", 1, "OFF", "ON "}, {"XYZ", 0, "ON ", "OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.flag));
        world.root.write("FOLDRIX/DFT.DBF", std::string(c.start) + " SWAP_DISK C:\\A C:\\B C:\\C C:\\D");
        advancedOptions = static_cast<int16_t>(c.flag);
        std::string first, second, marker;
        int flagAfterFirst = -1;
        console.key(key::Tab).then([&] {
            first = screenText(33, 6, 3);
            flagAfterFirst = advancedOptions;
            marker = screenText(37, 6, 18);
        }).key(key::Tab).then([&] { second = screenText(33, 6, 3); }).key(key::Esc);
        ASSERT_TRUE(run());
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(flagAfterFirst, 1 - c.flag);
        EXPECT_EQ(marker, "<-------- Changing") << "drawn anew for the next edit";
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(advancedOptions, c.flag);
        std::string word = c.second;
        // The trailing blank on screen is field padding and is not part of the saved word.
        if (word.back() == ' ') word.pop_back();
        EXPECT_EQ(saved(), word + " SWAP_DISK C:\\A C:\\B C:\\C C:\\D");
    }
}

TEST_F(SetupWorld, ASwitchedTextShorterThanTheTypedOneLeavesNoTail) {
    std::string shown;
    // replaceFieldText redraws the whole width, so no 'z' from the typed "xyz" is left after "ON".
    console.type("xyz").key(key::Tab).then([&] { shown = screenText(33, 6, 3); }).key(key::Esc);
    ASSERT_TRUE(run());
    EXPECT_EQ(shown, "ON ");
    EXPECT_EQ(saved().substr(0, 3), "ON ");
}

TEST_F(SetupWorld, UpOnTheFirstFieldGoesToTheLastAndDownOnTheLastToTheFirst) {
    std::string markerGone, markerBack;
    bool cursorOnLast = false;
    uint8_t goneAttr = 0;
    // Up from field 1 goes round to the work path on row 17 and wipes the marker on the way.
    console.extended(key::Up).then([&] {
        markerGone = screenText(37, 6, 22);
        goneAttr = attrAt(37, 6);
        cursorOnLast = cursorShown() && cursorRow() == 17;
    });
    console.extended(key::Down).then([&] { markerBack = screenText(37, 6, 18); });
    // Up goes round to the last field again; 'w' is saved upper-cased as "W" when Esc saves.
    console.extended(key::Up).type("w").key(key::Esc);
    ASSERT_TRUE(run());
    EXPECT_EQ(markerGone, std::string(22, ' '));
    EXPECT_EQ(goneAttr, attrOf(3, 3));
    EXPECT_TRUE(cursorOnLast);
    EXPECT_EQ(markerBack, "<-------- Changing");
    EXPECT_EQ(saved(), "OFF SWAP_EMS C:\\COMM C:\\COMM\\term.exe C:\\DL W");
}

TEST_F(SetupWorld, TabEmptiesAnUneditedPathAndOtherKeysKeepIt) {
    struct Case {
        const char* name;
        int field;
        int endingKey;  // a byte, or ext(scan)
        const char* expected;
    };
    // Tab on a path field that was not edited saves it empty, as the two blanks in a row show;
    // Down, Enter and Up keep the text.
    const Case cases[] = {
        {"Tab on field 3", 2, key::Tab, "OFF SWAP_EMS  C:\\COMM\\term.exe C:\\DL C:\\FOLDRIX\\WORK"},
        {"Tab on field 4", 3, key::Tab, "OFF SWAP_EMS C:\\COMM  C:\\DL C:\\FOLDRIX\\WORK"},
        {"Tab on field 5", 4, key::Tab, "OFF SWAP_EMS C:\\COMM C:\\COMM\\term.exe  C:\\FOLDRIX\\WORK"},
        {"Down keeps it", 2, ext(key::Down), kSettings.c_str()},
        {"Enter keeps it", 3, key::Enter, kSettings.c_str()},
        {"Up keeps it", 4, ext(key::Up), kSettings.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.root.write("FOLDRIX/DFT.DBF", kSettings);
        // Esc then saves from whichever field the ending key moved to.
        toField(c.field).keys({c.endingKey, key::Esc});
        ASSERT_TRUE(run());
        EXPECT_EQ(saved(), c.expected);
    }
}

TEST_F(SetupWorld, EscOnAnyFieldAndEnterOrTabOnTheLastSave) {
    struct Case {
        int field;
        int key;
    };
    const Case cases[] = {{0, key::Esc}, {1, key::Esc}, {2, key::Esc}, {3, key::Esc}, {4, key::Esc},
                          {5, key::Esc}, {5, key::Enter}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + std::to_string(c.key));
        world.root.write("FOLDRIX/DFT.DBF", kSettings);
        // On field 5, Enter also saves, because editWorkDirField returns save for every key except
        // Up and Down.
        toField(c.field).type("x").key(c.key);
        EXPECT_TRUE(run()) << "left without another key";
        std::string expected = kSettings;
        // The typed x replaced that field's text.
        std::vector<std::string> words{"OFF", "SWAP_EMS", "C:\\COMM", "C:\\COMM\\term.exe", "C:\\DL", "C:\\FOLDRIX\\WORK"};
        // Field 3 keeps case (upperCase 0), so its x stays lower-case; the other fields save "X".
        words[c.field] = c.field == 3 ? "x" : "X";
        if (c.field == 0) words[0] = "OFF";  // field 1 takes ON or OFF only
        expected = words[0];
        for (int i = 1; i < 6; ++i) expected += " " + words[i];
        EXPECT_EQ(saved(), expected);
    }
}

TEST_F(SetupWorld, TypedPathsAreSavedInFieldOrderByteForByte) {
    toField(2).type("d:\\up").extended(key::Down).type("Prog.Exe").extended(key::Up).extended(key::Up)
        .extended(key::Up).type("ON").key(key::Esc);
    ASSERT_TRUE(run());
    EXPECT_EQ(saved(), "ON SWAP_EMS D:\\UP Prog.Exe C:\\DL C:\\FOLDRIX\\WORK");
    // Typing changes only the text; the flag changes only through switchAdvancedOptions on Tab.
    EXPECT_EQ(advancedOptions, 0) << "a typed ON counts from the next start";
}

// DFT.DBF holds blank-separated words: a path with a blank would make the
// download path the work path. Refused with a notice, the field as it was.
TEST_F(SetupWorld, APathWithABlankIsRefusedAndTheFieldKeepsItsText) {
    for (int field = 2; field <= 5; ++field) {
        SCOPED_TRACE(field);
        world.root.write("FOLDRIX/DFT.DBF", kSettings);
        bool told = false;
        // Esc tries to save, the blank is refused and the notice appears; the snapshot reads it
        // and 'x' dismisses it before the unchanged words are saved.
        toField(field).type("C:\\A B.EXE").key(key::Esc).then([&] {
            told = screenDump().find("A path holds no blanks:") != std::string::npos;
        });
        console.key('x');
        ASSERT_TRUE(run());
        EXPECT_TRUE(told);
        EXPECT_EQ(saved(), kSettings);
    }
}

// A typed N in field 1 made the next start refuse DFT.DBF as corrupt.
TEST_F(SetupWorld, FieldOneKeepsOnlyOnOrOff) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"N", "OFF"}, {"ONN", "OFF"}, {"ON", "ON"}, {"OFF", "OFF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        world.root.write("FOLDRIX/DFT.DBF", kSettings);
        console.type(c.typed).key(key::Esc);
        ASSERT_TRUE(run()) << screenDump();
        // Only ON and OFF are kept; "N" and "ONN" go back to the flag's word, OFF here because
        // SetUp cleared advancedOptions.
        EXPECT_EQ(saved().substr(0, saved().find(' ')), c.saved);
        char word[kConfigTextBytes];
        // 0 from readConfigField means the saved first word is accepted when read back.
        EXPECT_EQ(readConfigField(kAdvancedOptionsField, word), 0) << "the next start reads it";
    }
}

TEST_F(SetupWorld, AFailedSaveKeepsTheOldFileAndStillCloses) {
    const std::string path = world.root.path() + "/FOLDRIX/DFT.DBF";
    // A read-only DFT.DBF makes writeConfigFile fail; the screen still closes and restores the
    // grid, and the file keeps its words.
    chmod(path.c_str(), 0444);
    fillScreen('.', 7, 0);
    const Grid before = gridSnapshot();
    toField(2).type("NEW").key(key::Esc);
    ASSERT_TRUE(run());
    EXPECT_EQ(saved(), kSettings);
    EXPECT_TRUE(sameGrid(gridSnapshot(), before)) << firstDifference(gridSnapshot(), before);
}

TEST_F(SetupWorld, AMissingFileGivesEmptyFields) {
    std::remove((world.root.path() + "/FOLDRIX/DFT.DBF").c_str());
    toField(2).type("C:\\X").key(key::Esc);
    ASSERT_TRUE(run());
    // With no file every field starts empty. Field 1 becomes OFF and the typed path is the third
    // word, so "OFF", empty, "C:\X" and three empty words give two blanks after OFF and three at
    // the end.
    EXPECT_EQ(saved(), "OFF  C:\\X   ");  // field 1 holds ON or OFF
}

}  // namespace
