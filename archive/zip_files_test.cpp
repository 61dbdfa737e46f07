/*
 * Tests the Zip menu commands (all files, single file, add to a zip) and the path helper
 * zipPathIn. Each test queues typed text, picks and screen checks on the console before calling
 * the command, which uses them up in order. Results are read back as member lists with zipMembers.
 * SetUp fills C:\SRC with a hidden file and a subfolder that an all-files zip leaves out. It also
 * resets advancedOptions, which is global and is reset again in TearDown.
 */
#include <filesystem>

#include "archive/archive.h"
#include "archive/archive_screens.h"
#include "archive/archive_test_support.h"
#include "base/config.h"

namespace {

namespace fs = std::filesystem;

// This is the hint on row 25: 25 blanks, the 25-character text and 30 blanks, 80 columns in all.
const std::string kNameHint = std::string(25, ' ') + "Enter file name to create" + std::string(30, ' ');

// C:\SRC holds four ordinary files, a hidden one and a subfolder; C:\DL is empty.
class ZipFiles : public ArchiveWorld {
protected:
    void SetUp() override {
        // Each file holds its own name as its text, and the later NODOT check relies on that.
        for (const char* name : {"alpha.txt", "ANOTHER.DOC", "beta.txt", "NODOT"}) root().write(std::string("SRC/") + name, name);
        root().write("SRC/.hidden", "h");
        root().write("SRC/sub/deep.txt", "d");
        root().mkdir("DL");
        // With advancedOptions off, the wildcard is "*.*" and no list is shown.
        advancedOptions = 0;
        hideCursor();  // as the Zip menu leaves it
    }
    // This is reset so a test that turned the options on cannot leak into the next test.
    void TearDown() override { advancedOptions = 0; }

    // Name entry: the name typed, then Enter.
    void typeName(const std::string& name) { console.type(name).key(key::Enter); }
};

// These are the four ordinary files in byte order, capitals before lowercase. .hidden and
// sub/deep.txt are absent.
const std::vector<std::string> kAllSource = {"ANOTHER.DOC", "NODOT", "alpha.txt", "beta.txt"};

TEST_F(ZipFiles, AllFilesZipsTheWholeChosenFolderIntoTheNamedZip) {
    bool nameScreen = false, done = false;
    std::string wherePrompt, whatPrompt;
    // The first queued check runs at the name screen, before any key is typed.
    console.then([&] {
        nameScreen = true;
        EXPECT_NE(screenRow(1).find("Zip all"), std::string::npos) << screenDump();
        EXPECT_EQ(attrAt(1, 2), attrOf(14, 1));
        EXPECT_EQ(screenRow(25), kNameHint);
        EXPECT_EQ(attrAt(1, 25), attrOf(0, 14));
        const struct {
            int row;
            const char* text;
        } lines[] = {{9, "Enter the name of the file you want to make."},
                     {10, "If no extension name is given \".ZIP\" is assumed."},
                     {11, "If no file name is given the default name is \"NONAME.ZIP\"."},
                     {12, "Press ESC to abort."}};
        for (const auto& line : lines) EXPECT_NE(screenRow(line.row).find(line.text), std::string::npos) << screenDump();
        EXPECT_EQ(attrAt(20, 9), attrOf(14, 4));
        EXPECT_EQ(attrAt(5, 10), attrOf(0, 4));
        EXPECT_EQ(attrAt(4, 15), 0);  // shadow below the name box
        EXPECT_TRUE(cursorShown());
    });
    // The name is typed in lowercase and appears in capitals in the name field at column 33, row
    // 13.
    console.type("backup").then([&] {
        EXPECT_EQ(screenText(33, 13, 6), "BACKUP");
        EXPECT_EQ(attrAt(33, 13), attrOf(14, 0));
    }).key(key::Enter);
    // This is captured while the zip-folder selector waits; its prompt names BACKUP from the name
    // step.
    console.then([&] { wherePrompt = screenRow(23); });
    pick("C:\\DL");
    console.then([&] { whatPrompt = screenRow(23); });
    pick("C:\\SRC");
    waitFor("DONE ZIPING");
    console.then([&] {
        done = true;
        EXPECT_NE(screenDump().find("adding:"), std::string::npos) << screenDump();
        EXPECT_EQ(screenText(55, 3, 11), "DONE ZIPING");
        EXPECT_EQ(screenText(56, 4, 9), "PRESS ANY");
        EXPECT_EQ(screenText(59, 5, 3), "KEY");
        EXPECT_EQ(attrAt(55, 3), attrOf(14, 1));
        // These are the corners of the done box at (50, 2) and (70, 7).
        EXPECT_EQ(charAt(50, 2), 218);
        EXPECT_EQ(charAt(70, 7), 217);
    });
    console.key('q');
    EXPECT_EQ(zipAllFiles(), 1);
    EXPECT_TRUE(nameScreen);
    EXPECT_TRUE(done);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_NE(wherePrompt.find("Select where to create BACKUP"), std::string::npos) << wherePrompt;
    EXPECT_NE(whatPrompt.find("Select drive and directory to zip. Wildcard to use = *.*"), std::string::npos)
        << whatPrompt;
    // The zip takes the upper-cased name with ".ZIP" added.
    EXPECT_EQ(zipMembers("DL/BACKUP.ZIP"), kAllSource);
    EXPECT_FALSE(cursorShown());
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

// The typed zip name goes to pkzip as one argument: "Y>.BASHRC" redirected
// zip's output over the user's .bashrc, a blank split the name in two.
TEST_F(ZipFiles, ATypedNameNeverRedirectsNorSplitsTheCommand) {
    // This is the user's own file, which the name "Y>.BASHRC" would overwrite if it were used as a
    // redirect.
    root().write(".BASHRC", "the user's own\n");
    // Each name holds a shell redirect sign or a blank, which could redirect, split or read input
    // if a shell parsed it.
    for (const char* name : {"Y>.BASHRC", "A B", "<NODOT"}) {
        SCOPED_TRACE(name);
        typeName(name);
        pick("C:\\DL");
        pick("C:\\SRC");
        waitFor("DONE ZIPING");
        console.key('q');
        EXPECT_EQ(zipAllFiles(), 1);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_EQ(root().read(".BASHRC"), "the user's own\n");
        // These are the files a redirect or a split would leave behind, in the root, the zip
        // folder, the working folder or the source.
        for (const char* stray : {"Y", "B", "B.ZIP", "DL/Y.ZIP", "DL/B.ZIP", "DL/.BASHRC", "WORK/.BASHRC", "SRC/.BASHRC", "SRC/B.ZIP"})
            EXPECT_FALSE(root().exists(stray)) << stray;
        // NODOT keeps its text, so the < in "<NODOT" did not touch it.
        EXPECT_EQ(root().read("SRC/NODOT"), "NODOT");
    }
}

TEST_F(ZipFiles, AllFilesTakesATypedWildcardWhenTheAdvancedOptionsAreOn) {
    // This turns on the wildcard list for this test; TearDown turns it off again.
    advancedOptions = 1;
    bool listShown = false, boxShown = false;
    console.then([&] {
        listShown = true;
        EXPECT_EQ(screenText(28, 7, 3), "*.*");
        EXPECT_EQ(screenText(28, 8, 6), "Select");
        EXPECT_EQ(attrAt(28, 8), attrOf(0, 3));
    });
    // Down and then Enter pick "Select", which opens the wildcard box.
    console.extended(key::Down).key(key::Enter);
    console.then([&] {
        boxShown = true;
        for (const char* text : {"Enter wildcard", "Example any*.* zips all files", "with the first 3 letters \"any\".",
                                 "ESC aborts"})
            EXPECT_NE(screenDump().find(text), std::string::npos) << text << "\n" << screenDump();
        EXPECT_EQ(attrAt(20, 9), attrOf(0, 4));
        EXPECT_EQ(charAt(20, 8), 218);
        EXPECT_TRUE(cursorShown());
    });
    // "a*.*" matches ANOTHER.DOC and alpha.txt only, so the match ignores case.
    console.type("a*.*").key(key::Enter);
    typeName("");  // NONAME.ZIP
    pick("C:\\");  // a root: C:\NONAME.ZIP, one backslash
    pick("C:\\SRC");
    waitFor("DONE ZIPING");
    console.key('q');
    EXPECT_EQ(zipAllFiles(), 1);
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(zipMembers("NONAME.ZIP"), (std::vector<std::string>{"ANOTHER.DOC", "alpha.txt"}));

    // "*.*" from the list; an empty wildcard is "*.*" too.
    for (const std::vector<int>& list : {std::vector<int>{key::Enter}, std::vector<int>{ext(key::Down), key::Enter, key::Enter}}) {
        // Enter alone takes "*.*" from the list. Down, Enter, Enter picks "Select" and submits an
        // empty wildcard. Both must zip all four files.
        console.keys(list);
        typeName("ALL");
        pick("C:\\DL");
        pick("C:\\SRC");
        waitFor("DONE ZIPING");
        console.key('q');
        EXPECT_EQ(zipAllFiles(), 1);
        EXPECT_EQ(zipMembers("DL/ALL.ZIP"), kAllSource);
        // The zip is removed so the second pass makes a new ALL.ZIP and does not add to the first
        // one.
        fs::remove(root().path() + "/DL/ALL.ZIP");
    }
}

TEST_F(ZipFiles, GivingUpAtAnyStepMakesNothingAndPutsTheScreenBack) {
    // With the options on, the wildcard list and the wildcard box become steps that can be
    // abandoned.
    advancedOptions = 1;
    const struct {
        const char* what;
        std::vector<int> keys;
        bool pickZipFolder;
    } cases[] = {
        {"Esc in the wildcard list", {key::Esc}, false},
        {"Esc in the wildcard box", {ext(key::Down), key::Enter, 'x', key::Esc}, false},
        {"Esc in the name box", {key::Enter, 'n', key::Esc}, false},
        {"Esc for the zip folder", {key::Enter, 'n', key::Enter, key::Esc}, false},
        {"Esc for the source", {key::Enter, 'n', key::Enter}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen is filled with dots (attribute 7 on 0) plus a key line on row 25. After each
        // give-up, rows 1 to 24 must be exactly as filled.
        fillScreen('.', 7, 0);
        putText(1, 25, 0, 14, "key line");
        const Grid before = gridSnapshot();
        console.keys(c.keys);
        // The source step is reached only by picking the zip folder and then pressing Esc in the
        // source selector.
        if (c.pickZipFolder) {
            pick("C:\\DL");
            console.key(key::Esc);
        }
        EXPECT_EQ(zipAllFiles(), 0);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_TRUE(fs::is_empty(root().path() + "/DL"));
        // N.ZIP is the zip that the typed name "n" would make.
        EXPECT_FALSE(root().exists("N.ZIP"));
        // The menu redraws its key line; every other cell is as it was.
        for (int row = 1; row <= 24; ++row)
            EXPECT_EQ(screenRow(row), std::string(80, '.')) << row << "\n" << screenDump();
        // The cursor must be hidden again, as SetUp left it to match the Zip menu.
        EXPECT_FALSE(cursorShown());
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
        (void)before;
    }
}

TEST_F(ZipFiles, SingleZipsTheChosenFileAndGivingUpPutsTheScreenBack) {
    root().mkdir("ONE");
    root().write("ONE/notes.txt", "notes\n");
    bool nameScreen = false, done = false;
    console.then([&] {
        nameScreen = true;
        EXPECT_NE(screenRow(1).find("Zip Single"), std::string::npos) << screenDump();
        EXPECT_EQ(attrAt(1, 24), attrOf(14, 1));  // the background reaches row 25 (the hint covers it)
        EXPECT_EQ(charAt(1, 24), 179);
        for (const char* text : {"Give the name of the file you want to make", "If no extension name is given .ZIP is assumed",
                                 "and if no file name is given the default is NONAME.ZIP", "Press ESC to abort"})
            EXPECT_NE(screenDump().find(text), std::string::npos) << text;
    });
    typeName("notes");
    pick("C:\\");  // a root: C:\NOTES.ZIP
    pick("C:\\ONE");
    // Single file shows "DONE ZIPPING" with two Ps, unlike All Files.
    waitFor("DONE ZIPPING");
    console.then([&] {
        done = true;
        EXPECT_EQ(screenText(65, 3, 12), "DONE ZIPPING");
        EXPECT_EQ(screenText(66, 4, 11), "SINGLE FILE");
        EXPECT_EQ(screenText(66, 5, 11), "PRESS A KEY");
        EXPECT_EQ(charAt(64, 2), 218);
        EXPECT_EQ(charAt(78, 7), 217);
    });
    console.key('q');
    EXPECT_EQ(zipSingleFile(), 1);
    EXPECT_TRUE(nameScreen);
    EXPECT_TRUE(done);
    EXPECT_EQ(zipMembers("NOTES.ZIP"), (std::vector<std::string>{"notes.txt"}));

    // These give up in the name box, in the zip-folder selector and in the file selector. Each one
    // returns 0 and leaves rows 1 to 24 as filled.
    const std::vector<int> giveUps[] = {{key::Esc}, {'n', key::Enter, key::Esc}, {'n', key::Enter, 'c', key::Enter, key::Esc}};
    for (const std::vector<int>& keys : giveUps) {
        fillScreen('.', 7, 0);
        console.keys(keys);
        EXPECT_EQ(zipSingleFile(), 0);
        EXPECT_EQ(console.keysLeft(), 0u);
        EXPECT_FALSE(root().exists("N.ZIP"));
        for (int row = 1; row <= 24; ++row) EXPECT_EQ(screenRow(row), std::string(80, '.')) << row;
    }
}

TEST_F(ZipFiles, AddFileAddsToTheChosenZip) {
    root().write("build/first.txt", "first\n");
    makeZip("DL/UTIL.ZIP", "build", {"first.txt"});
    root().mkdir("ONE");
    root().write("ONE/notes.txt", "notes\n");
    std::string prompt;
    bool done = false;
    pick("C:\\DL");
    console.then([&] {
        prompt = screenRow(23);
        EXPECT_NE(screenRow(1).find("Add zipflie"), std::string::npos) << screenDump();
    });
    pick("C:\\ONE");
    waitFor("DONE ADDING");
    console.then([&] {
        done = true;
        EXPECT_EQ(screenText(66, 3, 11), "DONE ADDING");
        EXPECT_EQ(screenText(66, 4, 11), "FILE TO ZIP");
        EXPECT_EQ(screenText(66, 5, 11), "Press A KEY");
        EXPECT_EQ(attrAt(1, 24), attrOf(14, 0));  // the screen pkzip wrote on: yellow on black
    });
    console.key('q');
    EXPECT_EQ(addToZipFile(), 1);
    EXPECT_TRUE(done);
    // The second selector's prompt names the zip that was chosen first.
    EXPECT_NE(prompt.find("Select drive and file to add to C:\\DL\\UTIL.ZIP"), std::string::npos) << prompt;
    EXPECT_EQ(zipMembers("DL/UTIL.ZIP"), (std::vector<std::string>{"first.txt", "notes.txt"}));

    // Giving up in either selector of Add still returns 1, unlike Zip all and Zip single.
    for (const std::vector<int>& keys : {std::vector<int>{key::Esc}, std::vector<int>{'c', key::Enter, key::Esc}}) {
        console.keys(keys);
        EXPECT_EQ(addToZipFile(), 1);
        EXPECT_EQ(console.keysLeft(), 0u);
    }
}

// Paths of the selector's 79 characters make command lines longer than the
// 80-byte buffers: refused with a notice, nothing runs.
TEST_F(ZipFiles, CommandLinesLongerThanTheirBufferAreRefused) {
    // "C:\" plus six 8-character folders and five backslashes makes 56 characters. Adding
    // "\LONGNAME.TXT" brings it to 69, before the zip path joins the command.
    const std::string deep = "A1234567/B1234567/C1234567/D1234567/E1234567/F1234567";
    root().write(deep + "/LONGNAME.TXT", "x");
    root().write("build/first.txt", "first\n");
    makeZip("DL/UTIL.ZIP", "build", {"first.txt"});
    const std::string zipBefore = root().read("DL/UTIL.ZIP");
    std::string shown;
    pick("C:\\DL");
    pick("C:\\A1234567\\B1234567\\C1234567\\D1234567\\E1234567\\F1234567");
    // The refusal notice is captured, and then Enter dismisses it.
    console.then([&] { shown = screenDump(); }).key(key::Enter);
    EXPECT_EQ(addToZipFile(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_NE(shown.find("Command line too long:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("at most 79"), std::string::npos) << shown;
    // The zip is unchanged byte for byte, so no command ran.
    EXPECT_EQ(root().read("DL/UTIL.ZIP"), zipBefore);
}

// zipPathIn adds a backslash only when the folder lacks one at its end: "C:\" gives "C:\NAME", and
// "C:\DL" gives "C:\DL\NAME".
TEST(ZipPath, ARootFolderGetsOneBackslash) {
    const struct {
        const char* folder;
        const char* path;
    } cases[] = {{"C:\\", "C:\\NAME"}, {"A:\\", "A:\\NAME"}, {"C:\\DL", "C:\\DL\\NAME"}, {"C:\\A\\B", "C:\\A\\B\\NAME"}};
    for (const auto& c : cases) EXPECT_EQ(zipPathIn(c.folder, "NAME"), c.path) << c.folder;
}

}  // namespace
