// The new-files manager through the real program: `foldrix a` runs a
// communications program that receives a real zip by ZMODEM (rz from an sz
// over a pair of pipes), lists it, and "Unzip files" unpacks it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/foldrix_e2e.h"

namespace {

// rz receives into the download folder; the redirections are ordered so the
// two pipes open without waiting on each other.
std::string zmodemReceiver(const TempDir& root) {
    const std::string r = "'" + root.path();
    return "#!/bin/sh\n"
           "cd " + r + "/DL'\n"
           "mkfifo " + r + "/up' " + r + "/down'\n"
           "sz -q " + r + "/STORE/GOT.ZIP' > " + r + "/down' < " + r + "/up' &\n"
           "rz -q -y < " + r + "/down' > " + r + "/up'\n"
           "wait\n"
           "rm -f " + r + "/up' " + r + "/down'\n";
}

// "Unzip files" on entry 0 (`archive`) into the download folder itself, until
// DL/arrived.txt is there and the list is back.
::testing::AssertionResult unzipEntryZeroIntoDownloads(TmuxSession& s, const TempDir& root, const std::string& archive) {
    const struct {
        const char* key;
        std::string then;
    } steps[] = {{"Enter", "Number to unzip"},                       // Unzip files
                 {"Enter", "Select where to unzip " + archive},     // entry 0
                 {"c", "Directory selected C:\\DL"}};
    for (const auto& step : steps) {
        s.sendKeys({step.key});
        if (!s.waitForText(step.then)) return ::testing::AssertionFailure() << step.then << "\n" << s.screenDump();
    }
    s.sendKeys({"Enter"});  // the download folder itself
    if (!s.waitUntil([&] { return root.exists("DL/arrived.txt"); }, 10000) || !s.waitForText("New files page 1"))
        return ::testing::AssertionFailure() << "not unpacked\n" << s.screenDump();
    return ::testing::AssertionSuccess();
}

TEST(NewFilesEndToEnd, AZipReceivedByZmodemIsListedAndUnzipped) {
    if (std::system("command -v rz >/dev/null && command -v sz >/dev/null") != 0)
        GTEST_SKIP() << "lrzsz is not installed (scripts/deps.sh installs it)";
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\COMM C:\\COMM\\ZRECV.SH C:\\DL C:\\FOLDRIX\\WORK");
    root.mkdir("WORK");
    root.write("DL/OLD.TXT", "was here before\n");
    root.write("build/arrived.txt", "sent by zmodem\n");
    root.mkdir("STORE");
    const std::string zip = "cd '" + root.path() + "/build' && /usr/bin/zip -q ../STORE/GOT.ZIP arrived.txt";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    chmod(root.write("COMM/ZRECV.SH", zmodemReceiver(root)).c_str(), 0755);

    TmuxSession::Options options = foldrixOptions(root);
    options.workDir = root.path() + "/WORK";
    TmuxSession s({buildDir() + "/foldrix", "a"}, options);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("New files page 1", 20000)) << s.screenDump();
    EXPECT_EQ(s.textAt(52, 6, 11), "0   GOT.ZIP");
    EXPECT_EQ(s.textAt(52, 7, 8), "        ");  // OLD.TXT was there before
    expectColours(s, 52, 6, 1, 4);
    EXPECT_TRUE(root.exists("DL/GOT.ZIP"));

    ASSERT_TRUE(unzipEntryZeroIntoDownloads(s, root, "GOT.ZIP"));

    EXPECT_EQ(root.read("DL/arrived.txt"), "sent by zmodem\n");
    s.sendKeys({"Up", "Enter"});  // Return to Foldrix
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

// What a remote system sends is often no zip file: a 7z arrives through
// the communications program and "Unzip files" unpacks it in the real program.
TEST(NewFilesEndToEnd, A7zThatArrivedIsUnpackedByUnzipFiles) {
    if (std::system("command -v 7zz >/dev/null && command -v bsdtar >/dev/null") != 0)
        GTEST_SKIP() << "7zip or libarchive-tools is not installed (scripts/deps.sh installs them)";
    TempDir root;
    root.write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\COMM C:\\COMM\\GET.SH C:\\DL C:\\FOLDRIX\\WORK");
    root.mkdir("WORK");
    root.mkdir("DL");
    root.write("build/docs/arrived.txt", "sent as 7z\n");
    ASSERT_EQ(std::system(("cd '" + root.path() + "/build' && 7zz a -bd -bso0 ../PACK.7Z docs/arrived.txt").c_str()), 0);
    chmod(root.write("COMM/GET.SH", "#!/bin/sh\ncp ../PACK.7Z ../DL/\n").c_str(), 0755);

    TmuxSession::Options options = foldrixOptions(root);
    options.workDir = root.path() + "/WORK";
    TmuxSession s({buildDir() + "/foldrix", "a"}, options);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForText("New files page 1", 20000)) << s.screenDump();
    EXPECT_EQ(s.textAt(52, 6, 11), "0   PACK.7Z");
    ASSERT_TRUE(unzipEntryZeroIntoDownloads(s, root, "PACK.7Z"));
    EXPECT_EQ(root.read("DL/arrived.txt"), "sent as 7z\n");
    s.sendKeys({"Up", "Enter"});  // Return to Foldrix
    ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
    EXPECT_EQ(exitThroughFileMenu(s), 0);
}

// A first argument beginning with a or A starts the manager; here the
// communications program is missing, which the manager says before the main menu.
TEST(NewFilesEndToEnd, AFirstArgumentBeginningWithAStartsTheManager) {
    const struct {
        const char* argument;
        bool manager;
    } cases[] = {{"A", true}, {"abc", true}, {"x", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        TempDir root;
        root.write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\COMM\\NONE.EXE C:\\DL C:\\FOLDRIX\\WORK");
        root.mkdir("DL");
        TmuxSession s({buildDir() + "/foldrix", c.argument}, foldrixOptions(root));
        ASSERT_TRUE(s.started()) << s.error();
        if (c.manager) {
            ASSERT_TRUE(s.waitForText("could not be started")) << s.screenDump();
            EXPECT_TRUE(s.waitForText("C:\\COMM\\NONE.EXE")) << s.screenDump();
            s.sendKeys({"Space"});
        }
        ASSERT_TRUE(waitForMainScreen(s)) << s.screenDump();
        EXPECT_EQ(s.screenDump().find("could not be started"), std::string::npos) << s.screenDump();
        EXPECT_EQ(exitThroughFileMenu(s), 0);
    }
}

}  // namespace
