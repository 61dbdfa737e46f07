// Unzip, View and Test on the archives a download brings besides zip files:
// real archives made here by the real tools (7z, tar.gz, tar.xz, cpio, iso,
// arj, gz), an lzh built byte by byte from its documented layout, and a rar
// told by its first bytes. The same screens as for a zip file.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "hosted/launcher.h"
#include "archive/archive_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kReadMe = "read me\n";
const std::string kTop = std::string(3000, 'x') + "\n";

// CRC-16 as LHA and ARC use it (reflected 0x8005, start 0).
uint16_t crc16(const std::string& bytes) {
    uint16_t crc = 0;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xa001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void putLittle(std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// One stored ("-lh0-") member with a level-0 header: header size and sum,
// method, packed and original sizes, DOS time, attribute, level, name, CRC;
// the data; a zero byte ends the archive.
std::string lzhMember(const std::string& name, const std::string& data) {
    std::string header = "-lh0-";
    putLittle(&header, static_cast<uint32_t>(data.size()), 4);
    putLittle(&header, static_cast<uint32_t>(data.size()), 4);
    putLittle(&header, (uint32_t{(2024 - 1980) << 9 | 1 << 5 | 1} << 16), 4);  // 2024-01-01 00:00
    header.push_back(0x20);
    header.push_back(0);
    header.push_back(static_cast<char>(name.size()));
    header += name;
    putLittle(&header, crc16(data), 2);
    unsigned sum = 0;
    for (unsigned char b : header) sum += b;
    std::string member;
    member.push_back(static_cast<char>(header.size()));
    member.push_back(static_cast<char>(sum & 0xff));
    return member + header + data;
}

// A ustar header block and the data padded to 512 bytes: type '0' a file,
// '2' a link to `link`.
std::string tarMember(const std::string& name, const std::string& data, char type = '0', const std::string& link = "") {
    std::string header(512, '\0');
    const auto put = [&](size_t at, const std::string& text) { header.replace(at, text.size(), text); };
    const auto octal = [](uint64_t value, int digits) {
        std::string text(static_cast<size_t>(digits), '0');
        for (int i = digits - 1; i >= 0 && value; --i, value >>= 3) text[static_cast<size_t>(i)] = static_cast<char>('0' + (value & 7));
        return text;
    };
    put(0, name);
    put(100, octal(0644, 7));
    put(108, octal(0, 7));
    put(116, octal(0, 7));
    put(124, octal(data.size(), 11));
    put(136, octal(1700000000, 11));
    put(148, "        ");
    header[156] = type;
    put(157, link);
    put(257, std::string("ustar\0", 6) + "00");
    unsigned sum = 0;
    for (unsigned char b : header) sum += b;
    put(148, octal(sum, 6) + std::string(1, '\0') + " ");
    return header + data + std::string((512 - data.size() % 512) % 512, '\0');
}

struct Format {
    const char* name;
    const char* file;        // in C:\DL
    const char* command;     // run in C:\BUILD by /bin/sh; empty: built here
    std::vector<std::pair<std::string, std::string>> members;  // what Unzip writes
};

const std::vector<Format>& formats() {
    static const std::vector<Format> all = {
        {"7z", "UTIL.7Z", "7zz a -bd -bso0 ../DL/UTIL.7Z docs/read.me top.txt", {{"read.me", kReadMe}, {"top.txt", kTop}}},
        {"tar.gz", "UTIL.TGZ", "tar czf ../DL/UTIL.TGZ docs/read.me top.txt", {{"read.me", kReadMe}, {"top.txt", kTop}}},
        {"tar.xz", "UTIL.TXZ", "tar cJf ../DL/UTIL.TXZ docs/read.me top.txt", {{"read.me", kReadMe}, {"top.txt", kTop}}},
        {"cpio", "UTIL.CPI", "printf 'docs/read.me\\ntop.txt\\n' | cpio --quiet -o -H newc > ../DL/UTIL.CPI",
         {{"read.me", kReadMe}, {"top.txt", kTop}}},
        {"iso", "UTIL.ISO", "genisoimage -quiet -R -o ../DL/UTIL.ISO docs top.txt", {{"read.me", kReadMe}, {"top.txt", kTop}}},
        {"arj", "UTIL.ARJ", "arj a -r -y ../DL/UTIL.ARJ docs/read.me top.txt > /dev/null",
         {{"read.me", kReadMe}, {"top.txt", kTop}}},
        {"gz", "TOP.TXT.GZ", "gzip -c top.txt > ../DL/TOP.TXT.GZ", {{"TOP.TXT", kTop}}},
        {"lzh", "UTIL.LZH", "", {{"top.txt", kTop}}},
    };
    return all;
}

class OtherArchives : public ArchiveWorld {
protected:
    void SetUp() override {
        root().write("BUILD/docs/read.me", kReadMe);
        root().write("BUILD/top.txt", kTop);
    }

    // C:\DL holds this one archive; C:\OUT is empty.
    void make(const Format& format) {
        fs::remove_all(root().path() + "/DL");
        fs::remove_all(root().path() + "/OUT");
        root().mkdir("DL");
        root().mkdir("OUT");
        if (*format.command) {
            ASSERT_EQ(runHosted(HostedChild{{"/bin/sh", "-c", format.command}, root().path() + "/BUILD"}), 0)
                << format.command;
        } else {
            root().write(std::string("DL/") + format.file, lzhMember("top.txt", kTop) + std::string(1, '\0'));
        }
    }

    std::string archive(const Format& format) const { return root().path() + "/DL/" + format.file; }

    // Unzip > Unzip from C:\DL into C:\OUT; the DONE screen is left with a key.
    void unzipIntoOut() {
        pick("C:\\DL");
        pick("C:\\OUT");
        waitFor("DONE UNZIPING");
        console.key('q');
        EXPECT_EQ(unzipFile(), 1);
        EXPECT_EQ(console.keysLeft(), 0u);
    }
};

TEST_F(OtherArchives, EachKindIsToldByItsFirstBytes) {
    const ArchiveKind kinds[] = {ArchiveKind::SevenZip, ArchiveKind::Gzip, ArchiveKind::Xz,  ArchiveKind::Cpio,
                                 ArchiveKind::Iso,      ArchiveKind::Arj,  ArchiveKind::Gzip, ArchiveKind::Lzh};
    for (size_t i = 0; i < formats().size(); ++i) {
        SCOPED_TRACE(formats()[i].name);
        make(formats()[i]);
        EXPECT_EQ(archiveKindOfFile(archive(formats()[i])), kinds[i]);
    }
    const std::string rar = "Rar!\x1a\x07\x00\xcf\x90\x73\x00\x00\x0d\x00", tar(512, '\0');
    EXPECT_EQ(archiveKindOf(reinterpret_cast<const unsigned char*>(rar.data()), rar.size()), ArchiveKind::Rar);
    std::string header = tar;
    header.replace(257, 5, "ustar");
    EXPECT_EQ(archiveKindOf(reinterpret_cast<const unsigned char*>(header.data()), header.size()), ArchiveKind::Tar);
    EXPECT_EQ(archiveKindOf(reinterpret_cast<const unsigned char*>(tar.data()), tar.size()), ArchiveKind::Unknown);
}

// The members' own folders are dropped, as pkunzip does by default.
TEST_F(OtherArchives, UnzipWritesEveryMemberByteForByteIntoTheChosenFolder) {
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        make(format);
        unzipIntoOut();
        for (const auto& [name, content] : format.members) EXPECT_TRUE(root().read("OUT/" + name) == content) << name;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(root().path() + "/OUT")) left.push_back(entry.path().filename());
        EXPECT_EQ(left.size(), format.members.size()) << "nothing else, no hidden work folder";
    }
}

TEST_F(OtherArchives, ViewListsEveryMember) {
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        make(format);
        std::string listing;
        pick("C:\\DL");
        waitFor("Viewing zip record(s)");
        console.then([&] { listing = screenDump(); }).key('q');
        EXPECT_EQ(viewZipFile(), 1) << screenDump();
        EXPECT_EQ(console.keysLeft(), 0u);
        for (const auto& [name, content] : format.members) EXPECT_NE(listing.find(name), std::string::npos) << listing;
        EXPECT_FALSE(root().exists("FOLDRIX/view.txt")) << "the listing goes after viewing";
    }
}

// A member "../x" or "/x" lands inside the chosen folder; a link is not made.
TEST_F(OtherArchives, HostileMembersStayInsideTheChosenFolder) {
    make({"tar", "EVIL.TAR", "", {}});
    const std::string outside = root().path() + "/OUTSIDE.TXT";
    root().write("DL/EVIL.TAR", tarMember("../../x.txt", "up\n") + tarMember(outside, "absolute\n") +
                                    tarMember("lnk", "", '2', "/etc/passwd") + tarMember("ok.txt", "ok\n") +
                                    std::string(1024, '\0'));
    unzipIntoOut();
    EXPECT_EQ(root().read("OUT/x.txt"), "up\n");
    EXPECT_EQ(root().read("OUT/OUTSIDE.TXT"), "absolute\n");
    EXPECT_EQ(root().read("OUT/ok.txt"), "ok\n");
    EXPECT_FALSE(root().exists("OUTSIDE.TXT"));
    EXPECT_FALSE(fs::exists(root().path() + "/x.txt"));
    EXPECT_FALSE(fs::exists(fs::path(root().path()).parent_path() / "x.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root().path() + "/OUT/lnk"))) << "a link is left out";
}

// A cut archive ends with the tool's message (under the DONE box on the
// screen) and leaves nothing behind.
TEST_F(OtherArchives, ATruncatedArchiveLeavesNothing) {
    for (const Format& format : formats()) {
        if (std::string(format.name) == "iso" || std::string(format.name) == "cpio") continue;  // no end to miss
        SCOPED_TRACE(format.name);
        make(format);
        const std::string whole = root().read(std::string("DL/") + format.file);
        root().write(std::string("DL/") + format.file, whole.substr(0, whole.size() / 2));
        unzipIntoOut();
        EXPECT_TRUE(fs::is_empty(root().path() + "/OUT"));
        const std::string said = root().path() + "/said.txt";
        const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        HostedChild child{{buildDir() + "/foldrix-unpack", "x", archive(format), root().path() + "/OUT"}, root().path()};
        child.stdoutFd = out;
        EXPECT_NE(runHosted(child), 0);
        close(out);
        EXPECT_NE(root().read("said.txt").find("could not be unpacked whole"), std::string::npos) << root().read("said.txt");
        EXPECT_TRUE(fs::is_empty(root().path() + "/OUT"));
    }
}

// Unzip asks before it replaces a file, as unzip does; N keeps it.
TEST_F(OtherArchives, AFileThereIsReplacedOnlyAfterTheQuestion) {
    const Format& sevenZip = formats()[0];
    for (const char* answer : {"N\r", "y\ry\r"}) {
        SCOPED_TRACE(answer);
        make(sevenZip);
        root().write("OUT/top.txt", "mine\n");
        root().write("OUT/read.me", "mine too\n");
        pick("C:\\DL");
        pick("C:\\OUT");
        waitFor("replace");
        console.type(answer);
        waitFor("DONE UNZIPING");
        console.key('q');
        EXPECT_EQ(unzipFile(), 1);
        const bool replaced = answer[0] == 'y';
        EXPECT_EQ(root().read("OUT/top.txt") == kTop, replaced);
        EXPECT_EQ(root().read("OUT/read.me") == kReadMe, replaced);
    }
}

// Unzip > Test unpacks into the work folder as for a zip, then the shell; N keeps the files.
TEST_F(OtherArchives, TestUnpacksIntoTheWorkFolder) {
    root().write("FOLDRIX/DFT.DBF", "OFF SWAP_DISK C:\\ C:\\ C:\\ C:\\WORKAREA");
    root().mkdir("WORKAREA");
    const std::string shell = root().write("bin/usershell", "#!/bin/sh\nexit 0\n");
    chmod(shell.c_str(), 0755);
    ScopedEnv comspec("COMSPEC", shell.c_str());
    make(formats()[0]);
    pick("C:\\DL");
    waitFor("area. (Y)es or (N)o");
    console.key('N');
    EXPECT_EQ(testZipFile(), 1);
    EXPECT_EQ(console.keysLeft(), 0u);
    EXPECT_EQ(root().read("WORKAREA/read.me"), kReadMe);
    EXPECT_TRUE(root().read("WORKAREA/top.txt") == kTop);
}

TEST_F(OtherArchives, ARarThatCannotBeReadIsSaidAndLeavesNothing) {
    make({"rar", "X.RAR", "", {}});
    fs::remove(root().path() + "/DL/X.RAR");
    root().write("DL/X.RAR", std::string("Rar!\x1a\x07\x00", 7) + std::string(40, '\x01'));
    std::string shown;
    pick("C:\\DL");
    pick("C:\\OUT");
    waitFor("DONE UNZIPING");
    console.then([&] { shown = screenDump(); }).key('q');
    EXPECT_EQ(unzipFile(), 1);
    EXPECT_NE(shown.find("(rar)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("could not be unpacked whole"), std::string::npos) << shown;
    EXPECT_TRUE(fs::is_empty(root().path() + "/OUT"));
}

}  // namespace
