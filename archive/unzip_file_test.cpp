/*
 * Tests the Unzip command from start to finish. Each test queues picks, keys and screen checks on
 * the console, then calls unzipFile, which uses them up in order. The tests then look at the
 * captured screen, the files that arrived in the target and the DOS current path. Some tests build
 * archives with awkward member names or with symbolic links, and they check that nothing lands
 * outside the chosen target folder.
 */
#include <sys/stat.h>

#include <filesystem>

#include "archive/archive.h"
#include "archive/archive_test_support.h"

namespace {

namespace fs = std::filesystem;

class UnzipFile : public ArchiveWorld {
protected:
    void SetUp() override {
        root().write("build/docs/read.me", "read me\n");
        // top.txt holds 3000 characters and a newline, so the read-back after extraction compares
        // a file of real size and not a few bytes.
        root().write("build/top.txt", std::string(3000, 'x') + "\n");
        root().mkdir("DL");
        root().mkdir("OUT");
        makeZip("DL/UTIL.ZIP", "build", {"docs/read.me", "top.txt"});
    }
};

TEST_F(UnzipFile, ExtractsIntoTheChosenFolderAndSaysSoOverTheChildsOutput) {
    bool shown = false;
    std::string prompt;
    pick("C:\\DL");
    // This runs after the first pick, while the directory selector is open, so row 23 holds the
    // prompt built from the chosen zip path.
    console.then([&] { prompt = screenRow(23); });
    pick("C:\\OUT");
    waitFor("DONE UNZIPING");
    console.then([&] {
        shown = true;
        // rfind with position 0 is a prefix test: row 1 must still begin with the child's
        // "Archive:" line, under the box.
        EXPECT_EQ(screenRow(1).rfind("Archive:", 0), 0u) << screenDump();  // the child's output stays
        EXPECT_NE(screenDump().find("inflating:"), std::string::npos) << screenDump();
        EXPECT_EQ(screenText(39, 12, 13), "DONE UNZIPING");
        EXPECT_EQ(screenText(33, 13, 25), "PRESS ANY KEY TO CONTINUE");
        EXPECT_EQ(attrAt(39, 12), attrOf(14, 1));
        // These are the corner characters at the define(30, 9, 60, 16) corners of the done box.
        EXPECT_EQ(charAt(30, 9), 218);
        EXPECT_EQ(charAt(60, 16), 217);
        EXPECT_EQ(attrAt(61, 10), attrOf(15, 0));  // no shadow
        EXPECT_TRUE(brightBackgrounds());
    });
    // One key closes the done box, and keysLeft then shows that nothing else was used up.
    console.key('q');
    EXPECT_EQ(unzipFile(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_NE(prompt.find("Select drive and directory to unzip C:\\DL\\UTIL.ZIP"), std::string::npos) << prompt;
    EXPECT_EQ(root().read("OUT/read.me"), "read me\n");  // stored folders are not made
    EXPECT_EQ(root().read("OUT/top.txt"), std::string(3000, 'x') + "\n");
    EXPECT_FALSE(root().exists("OUT/docs"));
    EXPECT_NE(screenText(39, 12, 13), "DONE UNZIPING");  // the box is closed again
    EXPECT_EQ(dosCurrentPath(), "C:\\WORK");
}

// pickZip false sends Esc to the zip selector; true picks a zip first, so Esc reaches the target
// selector.
TEST_F(UnzipFile, EscInEitherSelectorRunsNothing) {
    const struct {
        const char* what;
        bool pickZip;
    } cases[] = {{"Esc for the zip file", false}, {"Esc for the target", true}};
    for (const auto& c : cases) {
        if (c.pickZip) pick("C:\\DL");
        console.key(key::Esc);
        EXPECT_EQ(unzipFile(), 0) << c.what;
        EXPECT_EQ(console.keysLeft(), 0u) << c.what;
        // OUT stays empty because both early returns come before runProgram.
        EXPECT_TRUE(fs::is_empty(root().path() + "/OUT")) << c.what;
        EXPECT_EQ(dosCurrentPath(), "C:\\WORK") << c.what;
    }
}

// Members named ../NAME and /FOLDER/NAME land in the target as NAME; nothing
// is written anywhere else.
TEST_F(UnzipFile, HostileMemberPathsStayInsideTheTarget) {
    TempDir outside;
    const std::string absolute = outside.path() + "/abs.txt";  // starts with '/'
    // Placeholders of the same lengths, renamed to the hostile names in the zip's bytes.
    const std::string up = "../up.txt", upStandIn = "zz/up.txt";
    // The run of 'a' is absolute.size() - 8 long and "/abs.txt" is 8 characters, so this name has
    // exactly the length of absolute. up and upStandIn are both 9 characters.
    const std::string absStandIn = std::string(absolute.size() - 8, 'a') + "/abs.txt";
    root().write("build/" + upStandIn, "up\n");
    root().write("build/" + absStandIn, "absolute\n");
    makeZip("DL/EVIL.ZIP", "build", {upStandIn, absStandIn});
    std::string bytes = root().read("DL/EVIL.ZIP");
    // Every occurrence is replaced, both in the local headers and in the central directory. Equal
    // lengths keep the name lengths and offsets stored in the zip valid.
    for (const auto& [standIn, hostile] : {std::pair{upStandIn, up}, std::pair{absStandIn, absolute}}) {
        for (size_t at = bytes.find(standIn); at != std::string::npos; at = bytes.find(standIn, at + 1))
            bytes.replace(at, standIn.size(), hostile);
    }
    // This leaves EVIL.ZIP alone in C:\DL.
    fs::remove(root().path() + "/DL/UTIL.ZIP");
    root().write("DL/EVIL.ZIP", bytes);
    // This confirms the rewritten names before anything is extracted.
    EXPECT_EQ(zipMembers("DL/EVIL.ZIP"), (std::vector<std::string>{up, absolute}));
    // The target sits one level down, so a ../ member that escaped would land in OUT, and the
    // OUT/up.txt check would catch it.
    root().mkdir("OUT/IN");

    pick("C:\\DL");
    pick("C:\\OUT\\IN");
    waitFor("DONE UNZIPING");
    console.key('q');
    EXPECT_EQ(unzipFile(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    // Nothing may be written in the folder named by the absolute member's path.
    EXPECT_TRUE(fs::is_empty(outside.path())) << screenDump();
    EXPECT_FALSE(root().exists("OUT/up.txt"));
    EXPECT_FALSE(root().exists("up.txt"));
    EXPECT_EQ(root().read("OUT/IN/up.txt"), "up\n") << screenDump();
    EXPECT_EQ(root().read("OUT/IN/abs.txt"), "absolute\n") << screenDump();
}

// An archive's symbolic links never become links: each is a plain file
// holding the link's text. A link the user had in the target stays.
TEST_F(UnzipFile, LinksInTheArchiveArrivePlainFilesOfTheirText) {
    TempDir outside;
    outside.write("secret.txt", "not for the zip\n");
    const std::string away = outside.path() + "/secret.txt";
    root().write("links/real.txt", "real\n");
    fs::create_symlink(away, root().path() + "/links/away.lnk");
    // There are three kinds of link: absolute and pointing outside the tree, relative and climbing
    // out, and relative within the folder.
    fs::create_symlink("../FOLDRIX/DFT.DBF", root().path() + "/links/up.lnk");
    fs::create_symlink("real.txt", root().path() + "/links/near.lnk");
    fs::remove(root().path() + "/DL/UTIL.ZIP");
    // zip -y stores links as links instead of following them. The member names are relative, taken
    // from the links folder passed with the command.
    ASSERT_EQ(runHosted(HostedChild{{"/usr/bin/zip", "-q", "-y", root().path() + "/DL/LINKS.ZIP", "real.txt",
                                     "away.lnk", "up.lnk", "near.lnk"},
                                    root().path() + "/links"}),
              0);
    // The user's own link in the target points at the secret. The link must survive, and the
    // secret must keep its text.
    fs::create_symlink(away, root().path() + "/OUT/mine.lnk");

    pick("C:\\DL");
    pick("C:\\OUT");
    waitFor("DONE UNZIPING");
    console.key('q');
    EXPECT_EQ(unzipFile(), 1);
    const struct {
        const char* name;
        std::string text;
    } arrived[] = {{"away.lnk", away}, {"up.lnk", "../FOLDRIX/DFT.DBF"}, {"near.lnk", "real.txt"}};
    for (const auto& a : arrived) {
        SCOPED_TRACE(a.name);
        const fs::path path = root().path() + "/OUT/" + a.name;
        // symlink_status does not follow the entry, so this check fails if a link was made.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << screenDump();
        EXPECT_EQ(root().read(std::string("OUT/") + a.name), a.text);
    }
    EXPECT_EQ(root().read("OUT/real.txt"), "real\n");
    EXPECT_TRUE(fs::is_symlink(root().path() + "/OUT/mine.lnk")) << "the user's own link stays";
    EXPECT_EQ(outside.read("secret.txt"), "not for the zip\n");
    // No entry whose name starts with ".foldrix" may be left in OUT.
    for (const auto& entry : fs::directory_iterator(root().path() + "/OUT"))
        EXPECT_EQ(entry.path().filename().string().rfind(".foldrix", 0), std::string::npos) << entry.path();
}

}  // namespace
