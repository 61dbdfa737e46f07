/*
 * Exercises the DOS layer end to end over temporary host folders: drive maps, how host names show
 * as 8.3 names or aliases, directory searches, current directories, file requests, critical-error
 * handling, pipes and devices, and the cost of large folders. The DosWorld fixture parks the host
 * working folder at "/" and afterward restores it, PWD and both handlers, so each test maps its
 * own drives with mapDrives or mapCD after writing its files. Helpers such as findAll, readThrough
 * and fullPath turn DOS calls into strings to compare. shownNames builds the whole-folder name
 * table that walked searches, lookups and the index must agree with. Tests that may hang, exit or
 * mount file systems run their bodies in child processes through EXPECT_EXIT.
 */
#include "dos/dos.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_names.h"
#include "tests/support/test_support.h"

namespace {

// Collects every name one search reports, in the order reported. The loop stops at the first code
// other than DOS_OK, so a pattern that matches nothing, or a missing folder, gives an empty list
// rather than an error.
std::vector<std::string> findAll(const std::string& pattern, uint8_t attrib) {
    std::vector<std::string> names;
    DosFindData f;
    for (int rc = dosFindFirst(pattern.c_str(), attrib, &f); rc == DOS_OK; rc = dosFindNext(&f))
        names.push_back(f.name);
    return names;
}

// Takes its argument by value and sorts the copy, so results whose order follows the host
// directory can be compared as sets of names.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The file's content through the DOS layer, or "error N".
std::string readThrough(const std::string& path) {
    // Reads at most 256 bytes in a single call, which is enough for every file these tests write.
    // The handle is closed whatever the read returned. A refused open comes back as text, so a
    // table of expectations can hold codes and contents in one string column.
    int handle = -1;
    if (int rc = dosOpen(path.c_str(), DOS_READ, &handle)) return "error " + std::to_string(rc);
    char buffer[256];
    size_t got = 0;
    dosRead(handle, buffer, sizeof buffer, &got);
    dosClose(handle);
    return std::string(buffer, got);
}

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values, which
// is undefined.
std::string lowered(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Like readThrough, a failure is turned into "error N", so a case can expect either a canonical
// path or a code.
std::string fullPath(const std::string& path) {
    std::string full;
    if (int rc = dosFullPath(path.c_str(), &full)) return "error " + std::to_string(rc);
    return full;
}

// The critical-error handler of the tests: records every call and answers
// from a script (the last answer repeats); `onCall` runs before it answers.
struct HandlerScript {
    // One (code, drive) pair per handler call, in call order. Tests compare the whole vector to
    // pin both the count and the arguments.
    std::vector<std::pair<int, int>> calls;
    // The default script ignores every error. A test that needs retries or aborts replaces this
    // vector before the request.
    std::vector<int> answers{DOS_ACTION_IGNORE};
    std::function<void(size_t)> onCall;
};
// A global, because the handler is installed as a plain function pointer with no context. SetUp
// points it at the fixture's script and TearDown clears it.
HandlerScript* g_script = nullptr;
int g_aborts = 0;

// Answers with the nth entry of answers, where n is the number of calls so far, and repeats the
// last entry once the script runs out. For example, with answers {RETRY, IGNORE}, call 1 gets
// answers[0] and call 3 gets answers[min(3, 2) - 1], which is IGNORE.
int scriptedHandler(int code, int drive) {
    g_script->calls.emplace_back(code, drive);
    const size_t n = g_script->calls.size();
    // onCall runs before the answer is returned, so a test can put the medium in place before the
    // layer retries.
    if (g_script->onCall) g_script->onCall(n);
    return g_script->answers[std::min(n, g_script->answers.size()) - 1];
}

// Returns normally instead of ending the process, so a test can count aborts and still see the
// request's result.
void countAbort() { ++g_aborts; }

class DosWorld : public ::testing::Test {
protected:
    // The host working folder and PWD are saved before anything changes them. If getcwd fails, "/"
    // is restored instead.
    void SetUp() override {
        char buffer[PATH_MAX];
        savedCwd_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
        const char* pwd = std::getenv("PWD");
        savedPwd_ = pwd ? pwd : "";
        enterHostFolder("/");  // no drive of a test covers it unless the test says so
        tmp.mkdir("c");
        tmp.mkdir("d");
        // Each test gets a fresh script owned by its fixture, and g_aborts starts from zero.
        g_script = &script;
        g_aborts = 0;
    }
    // Handlers are reset to none so that a test which installed scripted handlers cannot affect
    // the next one, whose script pointer would otherwise dangle.
    void TearDown() override {
        enterHostFolder(savedCwd_);
        setenv("PWD", savedPwd_.c_str(), 1);
        dosSetCriticalErrorHandler(nullptr);
        dosSetAbortHandler(nullptr);
        g_script = nullptr;
    }
    // Changes the real working folder and PWD together. An ASSERT failure here returns only from
    // this helper, so the calling test goes on after reporting it.
    static void enterHostFolder(const std::string& folder) {
        ASSERT_EQ(chdir(folder.c_str()), 0) << folder;
        setenv("PWD", folder.c_str(), 1);
    }
    // Host path of drive C's folder, with an optional suffix. For example, c("/a.txt") is the
    // temporary folder followed by "/c/a.txt".
    std::string c(const std::string& relative = "") const { return tmp.path() + "/c" + relative; }
    // The usual map: C and D at the two folders SetUp creates. Tests call it after writing their
    // files.
    void mapCD() { mapDrives("C=" + c() + ";D=" + tmp.path() + "/d"); }
    // A refused map fails the test and shows the layer's own message.
    void mapDrives(const std::string& driveMap) {
        std::string error;
        ASSERT_TRUE(dosInitDrives(driveMap.c_str(), &error)) << error;
    }

    TempDir tmp;
    HandlerScript script;

private:
    // Restored in TearDown so the process working folder is the same before and after each test.
    std::string savedCwd_, savedPwd_;
};

// ---- the drive map --------------------------------------------------------------


namespace {
// POSIX extended regular expression over the whole text.
bool matchesWhole(const std::string& text, const std::string& pattern) {
    // The pattern is wrapped in "^(" and ")$", so an alternation is anchored as a whole. A pattern
    // that fails to compile counts as no match, so a malformed expectation fails its case rather
    // than passing. REG_NOSUB is used because only a yes or no is needed.
    regex_t re;
    if (regcomp(&re, ("^(" + pattern + ")$").c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
    const bool match = regexec(&re, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&re);
    return match;
}
}  // namespace

// Each bad map must be refused, and the message must carry both the variable name and the specific
// reason. ";;" holds only empty items, so it counts as no drives. "c=/e" repeats C, so letters are
// compared without regard to case.
TEST_F(DosWorld, MalformedDriveMapsAreRefusedWithAClearMessage) {
    const struct {
        const char* driveMap;
        const char* says;
    } cases[] = {
        {"", "no drives given"},
        {";;", "no drives given"},
        {"C/home/ann", "\"C/home/ann\" has no '='"},
        {"CD=/tmp", "\"CD\" in \"CD=/tmp\" is not a drive letter"},
        {"1=/tmp", "\"1\" in \"1=/tmp\" is not a drive letter"},
        {"=/tmp", "is not a drive letter"},
        {"C=home/ann", "drive C: needs an absolute folder"},
        {"C=", "drive C: needs an absolute folder"},
        {"C=/a;D=/b;c=/e", "drive C: is given more than once"},
    };
    for (const auto& t : cases) {
        std::string error;
        EXPECT_FALSE(dosInitDrives(t.driveMap, &error)) << t.driveMap;
        EXPECT_NE(error.find("FOLDRIX_DRIVES: "), std::string::npos) << t.driveMap << ": " << error;
        EXPECT_NE(error.find(t.says), std::string::npos) << t.driveMap << ": " << error;
    }
}

// The logical drive count is at least 5 and otherwise one past the highest mapped letter: a map of
// C alone gives 5, G gives 7 and Z gives 26. Roots come back normalized: "/x/../y/./z" becomes
// "/y/z", a trailing slash is dropped, and empty items are skipped.
TEST_F(DosWorld, DriveMapSetsLettersRootsAndTheLogicalDriveCount) {
    const struct {
        const char* driveMap;
        int logical;
        const char* mapped;  // letters with a folder
        const char* roots;   // their roots, ';' separated
    } cases[] = {
        {"c=/srv/a", 5, "C", "/srv/a"},
        {"C=/srv/a;g=/srv/b/", 7, "CG", "/srv/a;/srv/b"},
        {"A=/x/../y/./z;;B=/;", 5, "AB", "/y/z;/"},
        {"Z=/srv", 26, "Z", "/srv"},
    };
    for (const auto& t : cases) {
        mapDrives(t.driveMap);
        EXPECT_EQ(dosLogicalDrives(), t.logical) << t.driveMap;
        std::string mapped, roots;
        // Walks all 26 letters, so mapped letters and their roots are collected in letter order,
        // whatever order the map gave.
        for (int d = 0; d < 26; ++d) {
            if (!dosDriveExists(d)) continue;
            mapped += static_cast<char>('A' + d);
            roots += (roots.empty() ? "" : ";") + dosDriveHostRoot(d);
        }
        EXPECT_EQ(mapped, t.mapped) << t.driveMap;
        EXPECT_EQ(roots, t.roots) << t.driveMap;
        // Selecting a letter without a folder keeps the current drive.
        const int before = dosGetDrive();
        // dosSetDrive returns the logical count whether or not it switches drives. None of these
        // maps has E, so the current drive is expected to stay where it was.
        EXPECT_EQ(dosSetDrive(4), t.logical);
        EXPECT_EQ(dosGetDrive(), dosDriveExists(4) ? 4 : before) << t.driveMap;
    }
}

// HOME points at the test's C folder only while the drives are initialized and is put back right
// after. The expected root of drive C therefore shows that the default map reads HOME at that
// moment.
TEST_F(DosWorld, WithoutAMapDriveCIsHomeAndDriveDIsTheHostRoot) {
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", c().c_str(), 1);
    std::string error;
    EXPECT_TRUE(dosInitDrives(nullptr, &error));
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(dosDriveHostRoot(2), c());
    EXPECT_EQ(dosDriveHostRoot(3), "/");
    EXPECT_EQ(dosLogicalDrives(), 5);
    EXPECT_EQ(dosCurrentPath(), "D:\\");  // the host working folder is "/"
}

// The expected current path is the DOS form of the host working folder under the drive whose root
// contains it. The deep path has eight 8-character folders: "C:" plus eight "\" and name pairs
// would be 74 characters, so only seven levels (65 characters) are kept.
TEST_F(DosWorld, StartsInTheDosFormOfTheHostWorkingFolder) {
    const std::string deep = "/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH";
    tmp.mkdir("c/sub/Long Folder Name");
    tmp.mkdir("c" + deep);
    tmp.mkdir("elsewhere");
    const std::string t = tmp.path();
    // Computed up front because an expected path contains the alias of the long folder name.
    const std::string alias = dosAliasFor("Long Folder Name");
    const struct {
        std::string cwd, driveMap, expected;
    } cases[] = {
        {t + "/c/sub", "C=" + t + "/c", "C:\\SUB"},
        {t + "/c/sub/Long Folder Name", "C=" + t + "/c", "C:\\SUB\\" + alias},
        {t + "/c/sub", "C=" + t + ";F=" + t + "/c", "F:\\SUB"},  // the longest root wins
        {t + "/c", "C=" + t + "/c", "C:\\"},
        {t + "/elsewhere", "C=" + t + "/c;D=" + t + "/d", "C:\\"},
        {t + "/elsewhere", "D=" + t + "/d;G=" + t + "/c", "D:\\"},  // no C: the first drive
        // Too deep for a current directory: its deepest folder that fits.
        {t + "/c" + deep, "C=" + t + "/c", "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG"},
    };
    // The working folder is entered before mapping, because the expected current path depends on
    // where the host process stands when the map is set.
    for (const auto& k : cases) {
        enterHostFolder(k.cwd);
        mapDrives(k.driveMap);
        EXPECT_EQ(dosCurrentPath(), k.expected) << k.cwd << " with " << k.driveMap;
    }
}

// ---- names ----------------------------------------------------------------------------

TEST(DosNames, HostNamesShowAsThemselvesUpperCasedOrAsAnAlias) {
    // A valid 8.3 name shows upper-cased. Otherwise the alias is up to two leading letters, "~"
    // and hash characters up to eight in all, plus the first three characters of the last
    // extension. For example, "index.html" becomes IN~ plus five characters and ".HTM", while
    // "+++" has no usable letter and gets seven hash characters.
    const struct {
        const char* host;
        const char* shows;  // a regular expression
    } cases[] = {
        {"README.TXT", "README\\.TXT"},
        {"notes.txt", "NOTES\\.TXT"},
        {"Makefile", "MAKEFILE"},
        {"a_b-c{1}.$$$", "A_B-C\\{1\\}\\.\\$\\$\\$"},
        {"longfilename.txt", "LO~[0-9A-Z]{5}\\.TXT"},
        {"index.html", "IN~[0-9A-Z]{5}\\.HTM"},
        {"archive.tar.gz", "AR~[0-9A-Z]{5}\\.GZ"},
        {".bashrc", "BA~[0-9A-Z]{5}"},
        {"my file.c", "MY~[0-9A-Z]{5}\\.C"},
        {"x.", "X~[0-9A-Z]{6}"},
        {"+++", "~[0-9A-Z]{7}"},
        {"\xc3\xa9t\xc3\xa9.txt", "T~[0-9A-Z]{6}\\.TXT"},
        {"a+b=c.txt", "AB~[0-9A-Z]{5}\\.TXT"},
    };
    // Each alias must fit the expected shape, be a valid DOS name, and come out the same when
    // worked out again.
    for (const auto& t : cases) {
        const std::string alias = dosAliasFor(t.host);
        EXPECT_TRUE(matchesWhole(alias, t.shows)) << t.host << " -> " << alias;
        EXPECT_TRUE(isDosName(alias)) << t.host << " -> " << alias;
        EXPECT_EQ(dosAliasFor(t.host), alias) << t.host;
    }
    // Names that differ only slightly get different aliases.
    std::set<std::string> aliases;
    // A thousand names that differ only in a number must give a thousand distinct aliases.
    for (int i = 0; i < 1000; ++i) aliases.insert(dosAliasFor("download-part" + std::to_string(i) + ".zip"));
    EXPECT_EQ(aliases.size(), 1000u);
}

// Aliases are how users and saved lists know long-named files: a change of the
// hash would silently rename every one of them. These are the aliases users
// have, written down once; attempt 1 and the counting attempts are pinned too.
TEST(DosNames, AliasesAreTheOnesUsersAlreadyKnow) {
    // Attempts from 16 on count instead of hashing, in base 36. Attempt 16 gives 00000, and 16 +
    // 36*36 + 1 gives 00101, since 1297 is 1*36*36 + 0*36 + 1.
    const std::string longName = "Long-" + std::string(91, 'q') + ".pdf";  // 100 characters
    const struct {
        std::string host;
        uint32_t attempt;
        const char* alias;
    } cases[] = {
        {"visible-name.txt", 0, "VI~2NBYH.TXT"},
        {"visible-name.txt", 1, "VI~PR1JU.TXT"},
        {"Holiday photos.tar.gz", 0, "HO~UTUVG.GZ"},
        {"Holiday photos.tar.gz", 1, "HO~U2RZD.GZ"},
        {"a b", 0, "AB~EMO26"},
        {"a b", 16, "AB~00000"},
        {"a b", 16 + 36 * 36 + 1, "AB~00101"},
        {".hidden", 0, "HI~USITB"},
        {"my file+name[1].txt", 0, "MY~2VQ2D.TXT"},
        {"\xc3\xbc" "ber.txt", 0, "BE~USYJC.TXT"},
        {"notes.markdown", 0, "NO~DVKM4.MAR"},
        {"x", 0, "X~5GSC98"},
        {"~tilde~.doc", 0, "TI~MB5QB.DOC"},
        {"...dots", 0, "DO~ZP2MQ"},
        {"trailing.", 0, "TR~S3NH9"},
        {"CON.LOG;1", 0, "CO~X7773.LOG"},
        {longName, 0, "LO~TF0N2.PDF"},
        {longName, 15, "LO~NBR27.PDF"},
        {longName, 16, "LO~00000.PDF"},
    };
    // Each pinned alias is checked through dosAliasAttempt. The final check ties dosAliasFor to
    // attempt 0 when a name is alone.
    for (const auto& t : cases) EXPECT_EQ(dosAliasAttempt(t.host, t.attempt), t.alias) << t.host << " #" << t.attempt;
    EXPECT_EQ(dosAliasFor("visible-name.txt"), "VI~2NBYH.TXT");
}

// Wildcards work on the name and extension fields separately. "*" takes only names without an
// extension. A trailing "?" may match nothing, so A?.TXT matches A.TXT, yet ?.TXT does not match
// AB.TXT. Anything after "*" in a field is ignored, so AB*X.TXT matches ABC.TXT. Case does not
// matter.
TEST(DosNames, WildcardsFollowTheEightThreeFieldsOfDos) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README.TXT", true},   {"*.*", "README", true},    {"*.*", ".", true},
        {"*.*", "..", true},           {"*", "README", true},      {"*", "README.TXT", false},
        {"*", "..", true},             {"*.", "README", true},     {"*.", "README.TXT", false},
        {"*.TXT", "A.TXT", true},      {"*.TXT", "A.TX", false},   {"*.txt", "A.TXT", true},
        {"?.TXT", "AB.TXT", false},    {"A?.TXT", "A.TXT", true},  {"A?.TXT", "AB.TXT", true},
        {"AB*X.TXT", "ABC.TXT", true}, {"*.T*", "A.TXT", true},    {"*.T*", "A.EXE", false},
        {"A*", "ABC", true},           {"A*", "BA", false},        {"README.TXT", "README.TXT", true},
        {"README", "README.TXT", false}, {"????????.???", "A.B", true}, {"LO~*.TXT", "LO~4Z9QK.TXT", true},
    };
    for (const auto& t : cases)
        EXPECT_EQ(dosPatternMatches(dosCompilePattern(t.pattern), t.name), t.matches)
            << t.pattern << " vs " << t.name;
}

// An upper-case 8.3 host name keeps its name. A spelling that would upper-case into it, such as
// readme.txt beside README.TXT, gets its hash alias instead. When no entry is the upper-case
// spelling, every twin gets an alias.
TEST_F(DosWorld, ClashingNamesNeverTakeTheNameOfAnUpperCaseEightThreeName) {
    const struct {
        std::vector<std::string> hosts;
        std::vector<std::string> shows;  // in the order of `hosts`
    } cases[] = {
        {{"notes.txt", "Makefile"}, {"NOTES.TXT", "MAKEFILE"}},
        {{"README.TXT", "readme.txt"}, {"README.TXT", dosHashAlias("readme.txt")}},
        {{"readme.txt", "Readme.TXT"}, {dosHashAlias("readme.txt"), dosHashAlias("Readme.TXT")}},
        {{"DATA", "data", "Data"}, {"DATA", dosHashAlias("data"), dosHashAlias("Data")}},
    };
    int n = 0;
    for (const auto& t : cases) {
        // Each case gets its own folder, so the twins of one case never compete with those of
        // another.
        const std::string folder = "c/case" + std::to_string(++n);
        for (const std::string& h : t.hosts) tmp.write(folder + "/" + h, h);
        mapCD();
        EXPECT_EQ(sorted(findAll("C:\\CASE" + std::to_string(n) + "\\*.*", 0)), sorted(t.shows)) << folder;
        // Each shown name opens its own file.
        for (size_t i = 0; i < t.hosts.size(); ++i)
            EXPECT_EQ(readThrough("C:\\CASE" + std::to_string(n) + "\\" + t.shows[i]), t.hosts[i]);
    }
}

// Files are added, a lower-case twin of README.TXT arrives, and manual.pdf goes. Every other name
// listed before must still be listed afterward, and README.TXT must still open the upper-case file
// rather than its new twin.
TEST_F(DosWorld, NamesStayWhenOtherFilesComeAndGo) {
    for (const char* h : {"download-2024.zip", "README.TXT", "Setup Notes.doc", "manual.pdf"}) tmp.write("c/" + std::string(h), h);
    mapCD();
    const std::vector<std::string> before = sorted(findAll("C:\\*.*", 0));

    // Similar long names, a lower-case twin of README.TXT, then some leave again.
    for (int i = 0; i < 200; ++i) tmp.write("c/download-" + std::to_string(2025 + i) + ".zip", "x");
    tmp.write("c/readme.txt", "twin");
    std::remove(c("/manual.pdf").c_str());
    const std::vector<std::string> after = sorted(findAll("C:\\*.*", 0));

    for (const std::string& name : before) {
        if (name == "MANUAL.PDF") continue;
        EXPECT_TRUE(std::binary_search(after.begin(), after.end(), name)) << name << " changed";
    }
    EXPECT_EQ(readThrough("C:\\README.TXT"), "README.TXT");
    EXPECT_EQ(readThrough("C:\\" + dosAliasFor("download-2024.zip")), "download-2024.zip");
}

// Lookups ignore case, accept "/" as a separator and accept host spellings. A DOS name wins over a
// host spelling, so "readme.txt" opens README.TXT. An open never expands wildcards, and a missing
// folder gives a different code from a missing file.
TEST_F(DosWorld, LookupsIgnoreCaseAndAcceptAliasesAndHostNames) {
    tmp.write("c/notes.txt", "notes");
    tmp.write("c/README.TXT", "upper");
    tmp.write("c/readme.txt", "lower");
    tmp.write("c/LongFileName.cpp", "long");
    tmp.write("c/Sub Dir/inner.txt", "inner");
    mapCD();
    const std::string subAlias = dosAliasFor("Sub Dir");
    const struct {
        std::string path, content;
    } cases[] = {
        {"C:\\NOTES.TXT", "notes"},
        {"c:\\Notes.Txt", "notes"},
        {"notes.txt", "notes"},
        {"C:/notes.txt", "notes"},
        {"C:\\README.TXT", "upper"},
        {"readme.txt", "upper"},  // DOS names win over host spellings
        {"C:\\" + dosHashAlias("readme.txt"), "lower"},
        {"C:\\" + dosAliasFor("LongFileName.cpp"), "long"},
        {"c:\\" + lowered(dosAliasFor("LongFileName.cpp")), "long"},
        {"C:\\LongFileName.cpp", "long"},
        {"C:\\longfilename.CPP", "long"},
        {"C:\\" + subAlias + "\\INNER.TXT", "inner"},
        {"C:\\Sub Dir\\inner.txt", "inner"},
        {"C:\\LO*.CPP", "error 2"},
        {"C:\\MISSING.TXT", "error 2"},
        {"C:\\MISSING\\NOTES.TXT", "error 3"},
        {"Q:\\NOTES.TXT", "error 15"},
    };
    for (const auto& t : cases) EXPECT_EQ(readThrough(t.path), t.content) << t.path;
    // A host spelling is turned into the canonical DOS form: the folder's alias and the
    // upper-cased 8.3 name.
    EXPECT_EQ(fullPath("c:\\sub dir\\inner.txt"), "C:\\" + subAlias + "\\INNER.TXT");
}

// ---- one folder's names ------------------------------------------------------------------

std::string randomWord(std::mt19937& random, size_t length) {
    // sizeof counts the terminating NUL, so the largest valid index is sizeof minus 2.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789-_";
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string word;
    for (size_t i = 0; i < length; ++i) word += kChars[pick(random)];
    return word;
}

// Long names sharing their first letters and extension, as a download folder
// may hold them: among 100,000 some pairs share their first alias.
std::vector<std::string> longNames(size_t count) {
    // A fixed seed gives the same names, and so the same alias clashes, on every run. The set
    // drops duplicate draws, so exactly count distinct names are returned, in byte order.
    std::mt19937 random(1989);
    std::set<std::string> names;
    while (names.size() < count) names.insert("visible-" + randomWord(random, 8) + ".txt");
    return {names.begin(), names.end()};
}

// Groups of names (each in byte order) that share their first alias.
std::vector<std::vector<std::string>> sharingFirstAlias(const std::vector<std::string>& sortedNames) {
    // The map is ordered by alias, and each vector keeps input order. With sorted input, each
    // group is in byte order and group[0] is the name that sorts first.
    std::map<std::string, std::vector<std::string>> byAlias;
    for (const std::string& n : sortedNames) byAlias[dosHashAlias(n)].push_back(n);
    std::vector<std::vector<std::string>> groups;
    for (auto& entry : byAlias)
        if (entry.second.size() > 1) groups.push_back(entry.second);
    return groups;
}

// Real names made to collide with aliases: exactly an alias, an alias in lower
// case (it shows upper-cased), the next alias of a name that lost its first,
// case twins whose aliases are taken too, and names that upper-case into one.
std::vector<std::string> lookAlikes(const std::vector<std::string>& longs,
                                    const std::vector<std::vector<std::string>>& shared) {
    // longs[2] is planted both as its alias and in lower case. "a.txt" and "A.TXT" are twins, and
    // a.txt's own alias is planted too, so it loses that alias. readme and b twins compete with
    // lower-cased aliases. "vi~1.txt" merely looks like an alias.
    std::vector<std::string> planted = {
        dosHashAlias(longs[0]), lowered(dosHashAlias(longs[1])), dosHashAlias(longs[2]), lowered(dosHashAlias(longs[2])),
        "a.txt", "A.TXT", dosHashAlias("a.txt"), "readme.txt", "Readme.txt", lowered(dosHashAlias("Readme.txt")),
        "b.txt", "B.txt", lowered(dosHashAlias("b.txt")), "vi~1.txt",
    };
    // The second name of the first clashing group loses its first alias. Planting its second alias
    // as a real file pushes it further along.
    if (!shared.empty()) planted.push_back(dosAliasAttempt(shared[0][1], 1));
    return planted;
}

// Names every host name with a table built over the whole set at once. This is the reference that
// walks, searches and the index are compared to. The views point into hosts, which outlives the
// table.
std::map<std::string, std::string> shownNames(const std::vector<std::string>& hosts) {
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    const DosNameTable table(views);
    std::map<std::string, std::string> shown;
    for (size_t i = 0; i < hosts.size(); ++i) shown[hosts[i]] = table.name(i);
    return shown;
}

// Is `shown` what DOS may show `host` as: itself, upper-cased, or one of its aliases?
bool showsAs(const std::string& host, const std::string& shown) {
    // Only the first 40 alias attempts are tried, so a name needing a later attempt would count as
    // not showing.
    if (shown == host || shown == dosUpper(host)) return true;
    for (uint32_t attempt = 0; attempt < 40; ++attempt)
        if (dosAliasAttempt(host, attempt) == shown) return true;
    return false;
}

// Every name in a folder of about 100,000 entries must be a valid DOS name, unique, found again
// both as listed and in lower case, and a legitimate form of its host. A real 8.3 name keeps
// itself. The ASSERT on shared makes sure the folder really contains clashes.
TEST(DosNames, InAFolderOfAHundredThousandEveryNameIsUniqueAndLeadsBackToItsFile) {
    const std::vector<std::string> longs = longNames(100000);
    const auto shared = sharingFirstAlias(longs);
    ASSERT_GT(shared.size(), 20u);  // the folder really holds clashes
    std::vector<std::string> hosts = longs;
    for (const std::string& n : lookAlikes(longs, shared)) hosts.push_back(n);
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    const DosNameTable table(views);

    std::set<std::string> seen;
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::string name = table.name(i);
        ASSERT_TRUE(isDosName(name)) << hosts[i] << " -> " << name;
        EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
        EXPECT_EQ(table.find(name), i) << hosts[i] << " -> " << name;
        EXPECT_EQ(table.find(lowered(name)), i) << hosts[i] << " -> " << name;
        EXPECT_TRUE(showsAs(hosts[i], name)) << hosts[i] << " -> " << name;
        if (isDosName(hosts[i])) {
            EXPECT_EQ(name, hosts[i]);  // a real 8.3 name keeps it
        }
    }
    EXPECT_EQ(table.find("NOSUCH.TXT"), DosNameTable::npos);
    // Seven bytes with an embedded NUL must not match "A.TXT", so a lookup compares the whole
    // length, not up to the first NUL.
    EXPECT_EQ(table.find(std::string("A.TXT\0X", 7)), DosNameTable::npos);
    // Of names sharing a first alias, the first in byte order keeps it (none is a real name here).
    const auto shown = shownNames(hosts);
    // Within each group sharing a first alias, the name first in byte order keeps the alias and
    // every other name gets another.
    for (const auto& group : shared) {
        EXPECT_EQ(shown.at(group[0]), dosHashAlias(group[0])) << group[0];
        for (size_t k = 1; k < group.size(); ++k) EXPECT_NE(shown.at(group[k]), dosHashAlias(group[k]));
    }
    EXPECT_EQ(shown.at("vi~1.txt"), "VI~1.TXT");
    EXPECT_EQ(shown.at("A.TXT"), "A.TXT");
    // lookAlikes planted a.txt's alias as a real file, so a.txt must take another.
    EXPECT_NE(shown.at("a.txt"), dosHashAlias("a.txt"));  // a real file took that one
}

TEST(DosNames, OneNameWorkedOutAloneIsItsNameInTheWholeFolder) {
    // Clashing long names and look-alikes among names of many kinds.
    const std::vector<std::string> longs = longNames(100000);
    // nameIn and findIn work one name out from the views alone, and must agree with the full table
    // for every entry.
    const auto shared = sharingFirstAlias(longs);
    std::vector<std::string> hosts = lookAlikes(longs, shared);
    for (size_t g = 0; g < 8 && g < shared.size(); ++g) hosts.insert(hosts.end(), shared[g].begin(), shared[g].end());
    for (int i = 0; i < 300; ++i) {
        // i*331 for i below 300 reaches index 98,969, so the picks spread across the whole sorted
        // list of long names.
        hosts.push_back(longs[static_cast<size_t>(i) * 331]);
        hosts.push_back("report " + std::to_string(i) + ".pdf");
        hosts.push_back("IMG_" + std::to_string(1000 + i) + ".jpeg");
        hosts.push_back("f" + std::to_string(i) + ".dat");
    }
    // Sorting and deduplicating are needed because planted names and clashing groups can repeat
    // the same host name.
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    const std::vector<std::string_view> views(hosts.begin(), hosts.end());
    const DosNameTable table(views);
    for (size_t i = 0; i < hosts.size(); ++i) {
        EXPECT_EQ(DosNameTable::nameIn(views, i), table.name(i)) << hosts[i];
        EXPECT_EQ(DosNameTable::findIn(views, lowered(table.name(i))), i) << hosts[i];
    }
    EXPECT_EQ(DosNameTable::findIn(views, "NOSUCH.TXT"), DosNameTable::npos);
    // A wildcard is never found. Neither is a host spelling such as "report 1.pdf": findIn only
    // takes names as listed.
    EXPECT_EQ(DosNameTable::findIn(views, "VI~*.TXT"), DosNameTable::npos);
    EXPECT_EQ(DosNameTable::findIn(views, "report 1.pdf"), DosNameTable::npos);  // a host name, not a listed one
}

// Shuffling the input must leave every name unchanged.
TEST(DosNames, TheNamesDependOnTheSetOfHostNamesOnly) {
    const std::vector<std::string> longs = longNames(20000);
    std::vector<std::string> hosts = longs;
    for (const std::string& n : lookAlikes(longs, sharingFirstAlias(longs))) hosts.push_back(n);
    const auto before = shownNames(hosts);

    std::vector<std::string> shuffled = hosts;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    EXPECT_EQ(shownNames(shuffled), before);

    // Unrelated files come and go: nobody else's name changes.
    std::vector<std::string> changed(hosts.begin() + 100, hosts.end());
    // A newcomer with a long name and an 8.3 newcomer join after the first hundred names are
    // dropped. Every host present both before and after must keep its name.
    changed.push_back("visible-newcomer.txt");
    changed.push_back("NEW.TXT");
    const auto after = shownNames(changed);
    for (const auto& [host, name] : after)
        if (before.count(host)) {
            EXPECT_EQ(name, before.at(host)) << host;
        }
}

// A folder walked twice at about 9 bytes an entry shows the names of the whole
// folder, in whatever order the walks meet the entries.
TEST(DosNames, AWalkedFolderShowsTheNamesOfTheWholeFolder) {
    // The count pass and the naming pass see the names in different shuffled orders. Every entry
    // is either named at once or held, and the held ones are named together at the end.
    const std::vector<std::string> longs = longNames(100000);
    std::vector<std::string> hosts = longs;
    for (const std::string& n : lookAlikes(longs, sharingFirstAlias(longs))) hosts.push_back(n);
    for (int i = 0; i < 2000; ++i) hosts.push_back("f" + std::to_string(i) + ".txt");
    std::shuffle(hosts.begin(), hosts.end(), std::mt19937(11));
    const auto whole = shownNames(hosts);

    std::vector<std::string> secondWalk = hosts;
    std::shuffle(secondWalk.begin(), secondWalk.end(), std::mt19937(12));
    // As a host's folder of that many names measures, and with no size known:
    // then the filter is full and every alias is held back, named at the end.
    for (const uint64_t sizeHint : {uint64_t(32) * hosts.size(), uint64_t(0)}) {
        // A hint of 32 bytes an entry stands for a host directory of that size. A hint of 0 means
        // no size is known, so every alias is held.
        DosFolderNames walked(sizeHint);
        for (const std::string& h : hosts) walked.count(h);
        walked.endCount();
        std::map<std::string, std::string> shown;
        for (const std::string& h : secondWalk) {
            std::string name;
            const DosFolderNames::Outcome outcome = walked.name(h, &name);
            // Every name was counted, so none may be skipped.
            ASSERT_NE(outcome, DosFolderNames::Skipped) << h;
            if (outcome == DosFolderNames::Named) shown[h] = name;
        }
        walked.nameHeld();
        for (size_t i = 0; i < walked.heldCount(); ++i) shown[std::string(walked.heldHost(i))] = walked.heldName(i);
        EXPECT_EQ(shown, whole) << sizeHint;
        // With a size known, only the clashing entries are held, fewer than 2000. Without one,
        // well over 20,000 are held.
        EXPECT_GT(walked.heldCount(), 20u);  // the clashing ones were worked out together
        if (sizeHint) EXPECT_LT(walked.heldCount(), 2000u);  // and only those
        else EXPECT_GT(walked.heldCount(), 20000u);
    }
}

// Small folders crowded with clashes of every kind: case twins, real names
// spelled like another entry's aliases, long names that share prefix and
// extension. Walked, each shows the names of the whole folder.
TEST(DosNames, CrowdedFoldersWalkedShowTheNamesOfTheWholeFolder) {
    // Three hundred rounds of 24 names drawn from a small vocabulary, so case twins and names
    // spelled like aliases come up often.
    std::mt19937 random(5);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const std::vector<std::string> words = {"readme", "notes", "a", "data", "x y", "report-1", "report-2", ".cfg"};
    const std::vector<std::string> exts = {"", ".txt", ".TXT", ".tar.gz", ".markdown"};
    size_t held = 0, named = 0;
    for (int round = 0; round < 300; ++round) {
        std::set<std::string> unique;
        while (unique.size() < 24) {
            std::string name = words[pick(words.size())] + exts[pick(exts.size())];
            // Half the names are upper-cased. Of the rest, about a third get a capital first
            // letter.
            if (pick(2)) name = dosUpper(name);
            else if (pick(3) == 0) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            // About a quarter are spelled as one of the first three alias attempts of another
            // entry, and half of those are lower-cased.
            if (!unique.empty() && pick(4) == 0) {  // spelled like an alias of another entry
                const std::string& other = *std::next(unique.begin(), static_cast<long>(pick(unique.size())));
                name = dosAliasAttempt(other, static_cast<uint32_t>(pick(3)));
                if (pick(2)) name = lowered(name);
            }
            unique.insert(name);
        }
        std::vector<std::string> hosts(unique.begin(), unique.end());
        std::shuffle(hosts.begin(), hosts.end(), random);
        const auto whole = shownNames(hosts);
        // A size hint of 1 MiB keeps the filter roomy, so most names are named as they are met and
        // only real clashes are held.
        DosFolderNames walked(1 << 20);  // a roomy filter: most entries are named as they are met
        for (const std::string& h : hosts) walked.count(h);
        walked.endCount();
        std::map<std::string, std::string> shown;
        for (const std::string& h : hosts) {
            std::string name;
            if (walked.name(h, &name) == DosFolderNames::Named) shown[h] = name;
        }
        named += shown.size();
        walked.nameHeld();
        held += walked.heldCount();
        for (size_t i = 0; i < walked.heldCount(); ++i) shown[std::string(walked.heldHost(i))] = walked.heldName(i);
        // The first round that differs stops the test, and the round number identifies it.
        ASSERT_EQ(shown, whole) << "round " << round;
    }
    // Both totals must exceed 300, showing that the held path and the direct path were each used.
    EXPECT_GT(held, 300u);   // the clashes were there
    EXPECT_GT(named, 300u);  // and so were names alone
}

// A case twin loses its name and wants its first alias in the same round as
// a long name whose first alias is the same (found by search, kept here):
// the twin sorts first and takes it, whichever the search meets first.
TEST_F(DosWorld, ACaseTwinAndALongNameWantingOneAliasGetTheNamesOfTheWholeFolder) {
    // This long name was chosen because its first alias equals Readme.txt's, and the ASSERT guards
    // that. README.TXT keeps the 8.3 name, so Readme.txt falls to that alias. Since "Readme.txt"
    // sorts before "readme-copy..." ('R' before 'r'), it wins the alias and the long name moves to
    // attempt 1.
    const std::string longName = "readme-copy-26873022.txt";
    ASSERT_EQ(dosHashAlias(longName), dosHashAlias("Readme.txt"));
    const std::vector<std::string> hosts = {"Readme.txt", "README.TXT", longName, "other.txt", "a long one.txt"};
    for (const std::string& h : hosts) tmp.write("c/" + h, h);
    mapCD();
    const auto whole = shownNames(hosts);
    EXPECT_EQ(whole.at("Readme.txt"), dosHashAlias("Readme.txt"));
    EXPECT_EQ(whole.at(longName), dosAliasAttempt(longName, 1));

    std::vector<std::string> expected;
    for (const auto& entry : whole) expected.push_back(entry.second);
    // The search must list exactly the whole-folder names, and each name must open its own file.
    EXPECT_EQ(sorted(findAll("C:\\*.*", 0)), sorted(expected));
    for (const auto& [host, name] : whole) EXPECT_EQ(readThrough("C:\\" + name), host) << name;
}

// Entries that were not there at the count, or come twice, are never listed
// under a name another entry has.
TEST(DosNames, AWalkSkipsWhatTheCountDidNotSee) {
    // After the count, a walk meets entries again and names, holds or skips each one. An entry met
    // twice, or absent at the count, is skipped so that it cannot take a name another entry has.
    DosFolderNames walked;
    for (const char* h : {"readme.txt", "README.TXT", "notes.txt", "a long name.txt"}) walked.count(h);
    walked.endCount();
    std::string name;
    EXPECT_EQ(walked.name("notes.txt", &name), DosFolderNames::Named);
    EXPECT_EQ(name, "NOTES.TXT");
    EXPECT_EQ(walked.name("notes.txt", &name), DosFolderNames::Skipped);   // met again
    EXPECT_EQ(walked.name("Notes.txt", &name), DosFolderNames::Skipped);   // came since: a twin of NOTES.TXT
    EXPECT_EQ(walked.name("other.txt", &name), DosFolderNames::Skipped);   // came since
    EXPECT_EQ(walked.name("readme.txt", &name), DosFolderNames::Held);
    EXPECT_EQ(walked.name("README.TXT", &name), DosFolderNames::Held);
    EXPECT_EQ(walked.name("Readme.txt", &name), DosFolderNames::Skipped);  // a third twin the count did not see
    EXPECT_EQ(walked.name("a long name.txt", &name), DosFolderNames::Named);
    EXPECT_EQ(name, dosHashAlias("a long name.txt"));
    walked.nameHeld();
    // Held entries come back in the order they were held. Naming them together gives readme.txt
    // its alias and leaves README.TXT as itself.
    ASSERT_EQ(walked.heldCount(), 2u);
    EXPECT_EQ(walked.heldHost(0), "readme.txt");
    EXPECT_EQ(walked.heldName(0), dosHashAlias("readme.txt"));
    EXPECT_EQ(walked.heldName(1), "README.TXT");

    // Gathered again while the folder changes, an entry met twice is named once.
    walked.forgetHeld();
    // Gathering again after forgetHeld: notes.txt does not compete and is not held, while the
    // second README.TXT is held twice.
    for (const char* h : {"README.TXT", "readme.txt", "notes.txt", "README.TXT"})
        walked.holdIfCompeting(h, walked.want(h));
    walked.nameHeld();
    // The duplicate held entry gets an empty name, which marks it as one not to list.
    ASSERT_EQ(walked.heldCount(), 3u);
    EXPECT_EQ(walked.heldName(0), "README.TXT");
    EXPECT_EQ(walked.heldName(1), dosHashAlias("readme.txt"));
    EXPECT_EQ(walked.heldName(2), "");
}

TEST_F(DosWorld, EveryListedNameOpensTheFileItWasListedFor) {
    // The clashing pairs of 100,000 long names, planted look-alikes, and company.
    const std::vector<std::string> longs = longNames(100000);
    // The folder holds every clashing group, 400 other long names spread by steps of 241, and the
    // look-alikes. Each file's content is its host name.
    const auto shared = sharingFirstAlias(longs);
    std::vector<std::string> hosts;
    for (const auto& group : shared) hosts.insert(hosts.end(), group.begin(), group.end());
    for (size_t i = 0; i < 400; ++i) hosts.push_back(longs[i * 241]);
    for (const std::string& n : lookAlikes(longs, shared)) hosts.push_back(n);
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    for (const std::string& h : hosts) tmp.write("c/big/" + h, h);
    // Two folders whose names clash, each holding a file named after it.
    for (const std::string& h : shared[1]) tmp.write("c/dirs/" + h + "/inside.txt", h);
    // shared[1] names folders whose names clash, each holding INSIDE.TXT with the folder's host
    // name as content.
    mapCD();

    const std::vector<std::string> listed = findAll("C:\\BIG\\*.*", 0);
    // The count must match, and each listed name must open a distinct file that the name may stand
    // for. A search for that name alone must list just that name.
    EXPECT_EQ(listed.size(), hosts.size());
    std::set<std::string> contents;
    for (const std::string& name : std::set<std::string>(listed.begin(), listed.end())) {
        const std::string host = readThrough("C:\\BIG\\" + name);
        EXPECT_TRUE(showsAs(host, name)) << name << " opened " << host;
        EXPECT_TRUE(contents.insert(host).second) << name << " opened " << host << " again";
        EXPECT_EQ(findAll("C:\\BIG\\" + name, 0), std::vector<std::string>{name});
    }
    EXPECT_EQ(contents.size(), hosts.size());

    std::set<std::string> folders;
    for (const std::string& name : findAll("C:\\DIRS\\*.*", dosattr::Directory)) {
        if (name == "." || name == "..") continue;
        // findAll has already returned the whole list, so changing the current directory inside
        // the loop does not disturb it. The relative open then reads INSIDE.TXT from the folder
        // just entered.
        ASSERT_EQ(dosChDir(("C:\\DIRS\\" + name).c_str()), DOS_OK) << name;
        const std::string host = readThrough("INSIDE.TXT");
        EXPECT_TRUE(showsAs(host, name)) << name << " leads into " << host;
        EXPECT_TRUE(folders.insert(host).second) << name << " leads into " << host << " again";
    }
    EXPECT_EQ(folders.size(), shared[1].size());
}

// A search that turns to folders only part way through a large folder still
// reports every folder once, under the name the whole folder gives it: folders
// kept from the first walk, or (too many to keep) found in a second; folders
// whose names compete named together with every entry they compete with, also
// files the search passed over.
TEST_F(DosWorld, ASearchTurnedToFoldersFindsEveryFolderOnce) {
    // Runs twice. With 30 long-named folders, the folders fit in what the first walk keeps. With
    // 4000, they do not, and must be found by reading the folder again. Either way, 4000 long file
    // names put later entries past the first ones kept.
    for (const int manyFolders : {30, 4000}) {
        SCOPED_TRACE(manyFolders);
        const std::string folder = "big" + std::to_string(manyFolders), host = c("/" + folder + "/");
        std::vector<std::string> fileHosts, folderHosts = {"Docs", "DOCS", "docs", "link to docs"};
        for (int i = 0; i < 4000; ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "a long downloaded file %05d.txt", i);
            fileHosts.push_back(name);
            tmp.write("c/" + folder + "/" + name, "");
        }
        for (int i = 0; i < manyFolders; ++i)
            folderHosts.push_back("a folder whose name is long enough to fill memory " + std::to_string(i));
        // Each "TwinN" folder competes with the "twinN" file, so folders are named together with
        // files the search passed over.
        for (int i = 0; i < 20; ++i) {  // a folder and a file, case twins: some files lie past the first entries
            folderHosts.push_back("Twin" + std::to_string(i));
            fileHosts.push_back("twin" + std::to_string(i));
            tmp.write("c/" + folder + "/" + fileHosts.back(), "");
        }
        for (const std::string& name : folderHosts)
            if (name != "link to docs") tmp.mkdir("c/" + folder + "/" + name);
        // A link to a folder is expected among the folders, while a link to a file is a file.
        ASSERT_EQ(symlink((host + "docs").c_str(), (host + "link to docs").c_str()), 0);
        ASSERT_EQ(symlink((host + fileHosts[1]).c_str(), (host + "link to a file").c_str()), 0);
        // The hidden folder takes part in naming the whole folder, but the search attribute lacks
        // Hidden, so it is not expected among the reported folders.
        tmp.mkdir("c/" + folder + "/.hidden folder");
        fileHosts.push_back("link to a file");
        std::vector<std::string> hosts = fileHosts;
        hosts.insert(hosts.end(), folderHosts.begin(), folderHosts.end());
        hosts.push_back(".hidden folder");
        mapCD();
        const auto whole = shownNames(hosts);
        std::set<std::string> fileNames;
        for (const std::string& name : fileHosts) fileNames.insert(whole.at(name));
        // The search folder is below the drive's root, so "." and ".." are expected.
        std::multiset<std::string> expected = {".", ".."};
        for (const std::string& name : folderHosts) expected.insert(whole.at(name));

        std::multiset<std::string> folders;
        int files = 0;
        DosFindData f;
        const std::string pattern = "C:\\" + dosUpper(folder) + "\\*.*";
        // Directory plus NamesOnly reports files and folders, telling them apart from the listing
        // where it can.
        for (int rc = dosFindFirst(pattern.c_str(), dosattr::Directory | dosattr::NamesOnly, &f); rc == DOS_OK;
             rc = dosFindNext(&f)) {
            if (f.attrib & dosattr::Directory) {
                folders.insert(f.name);
                continue;
            }
            // Once ten files have been seen the search is turned to folders, so any later file
            // fails the test.
            ASSERT_LT(files, 10) << f.name << " came after the search turned to folders";
            EXPECT_TRUE(fileNames.count(f.name)) << f.name;
            if (++files == 10) dosFindFoldersOnly(&f);
        }
        EXPECT_EQ(files, 10);
        EXPECT_EQ(folders, expected);
    }
}

// ---- directories ------------------------------------------------------------------------

TEST_F(DosWorld, DotEntriesComeFirstEverywhereButAtTheRoot) {
    // The root has no dot entries. In a subfolder, "." and ".." come first, then the other entries
    // in host order. "*" matches no name with an extension, so B.TXT is not found while the dots
    // and INNER are. Attribute 0 reports neither folders nor dots.
    tmp.write("c/a.txt", "");
    tmp.write("c/sub/b.txt", "");
    tmp.mkdir("c/sub/inner");
    mapCD();
    EXPECT_EQ(sorted(findAll("C:\\*.*", dosattr::Directory)), (std::vector<std::string>{"A.TXT", "SUB"}));
    const std::vector<std::string> sub = findAll("C:\\SUB\\*.*", dosattr::Directory);
    ASSERT_EQ(sub.size(), 4u);
    EXPECT_EQ(sub[0], ".");
    EXPECT_EQ(sub[1], "..");
    EXPECT_EQ(sorted({sub[2], sub[3]}), (std::vector<std::string>{"B.TXT", "INNER"}));
    EXPECT_EQ(findAll("C:\\SUB\\*", dosattr::Directory), (std::vector<std::string>{".", "..", "INNER"}));
    EXPECT_EQ(findAll("C:\\SUB\\*.*", 0), (std::vector<std::string>{"B.TXT"}));
}

TEST_F(DosWorld, NothingAboveADrivesRootIsReachable) {
    // "secret.txt" lies beside drive C's folder, and a link inside C leads outside it. ".."
    // resolves along the DOS path, never the host path, so ".." from the root stays at the root
    // and LINK\.. is C:\.
    tmp.write("secret.txt", "secret");
    tmp.write("outside/there.txt", "there");
    tmp.write("c/sub/file.txt", "file");
    ASSERT_EQ(symlink((tmp.path() + "/outside").c_str(), c("/link").c_str()), 0);
    mapCD();
    const struct {
        const char* path;
        const char* full;
    } cases[] = {
        {"C:\\..\\..", "C:\\"},
        {"C:\\..\\SUB", "C:\\SUB"},
        {"C:\\SUB\\..\\..\\..\\SUB\\.\\FILE.TXT", "C:\\SUB\\FILE.TXT"},
        {"C:\\LINK\\..", "C:\\"},
        {"C:\\LINK\\..\\..\\secret.txt", "C:\\SECRET.TXT"},
        {"C:sub\\new.txt", "C:\\SUB\\NEW.TXT"},
    };
    for (const auto& t : cases) EXPECT_EQ(fullPath(t.path), t.full) << t.path;
    // Both paths resolve to C:\SECRET.TXT inside the drive, where no such file exists. The file
    // beside the drive's folder is never read.
    EXPECT_EQ(readThrough("C:\\..\\SECRET.TXT"), "error 2");
    EXPECT_EQ(readThrough("C:\\LINK\\..\\..\\SECRET.TXT"), "error 2");
    std::string host;
    EXPECT_EQ(dosHostPath("C:\\LINK\\..\\..\\secret.txt", &host), DOS_OK);
    // dosHostPath still maps a missing name to its host path inside the drive.
    EXPECT_EQ(host, c("/secret.txt"));

    // A link counts as the folder it points to, and ".." leads back along the DOS path.
    EXPECT_EQ(dosChDir("C:\\LINK"), DOS_OK);
    // Going forward through the link reaches the folder it points to outside the drive.
    EXPECT_EQ(readThrough("THERE.TXT"), "there");
    EXPECT_EQ(dosChDir(".."), DOS_OK);
    EXPECT_EQ(dosCurrentPath(), "C:\\");
    EXPECT_EQ(dosChDir(".."), DOS_OK);
    EXPECT_EQ(dosCurrentPath(), "C:\\");
    EXPECT_EQ(sorted(findAll("..\\*.*", dosattr::Directory)), (std::vector<std::string>{"LINK", "SUB"}));
}

TEST_F(DosWorld, EachDriveKeepsItsOwnCurrentDirectory) {
    // Two numberings are in play. dosGetCurDir counts from 1 with 0 as the current drive, so 4 is
    // D, 3 is C and 5 (E) is unmapped. dosSetDrive counts from 0, so 3 is D. "D:WORK" is taken
    // relative to D's own directory.
    tmp.write("c/dl/new/a.txt", "in C");
    tmp.write("d/work/a.txt", "in D");
    tmp.mkdir("d/x");
    mapCD();
    EXPECT_EQ(dosChDir("C:\\DL\\NEW"), DOS_OK);
    EXPECT_EQ(dosChDir("D:WORK"), DOS_OK);
    EXPECT_EQ(dosCurrentPath(), "C:\\DL\\NEW");  // changing D's directory leaves the current drive
    std::string dir;
    EXPECT_EQ(dosGetCurDir(4, &dir), DOS_OK);
    EXPECT_EQ(dir, "WORK");
    EXPECT_EQ(dosGetCurDir(0, &dir), DOS_OK);
    EXPECT_EQ(dir, "DL\\NEW");
    EXPECT_EQ(dosGetCurDir(5, &dir), DOS_INVALID_DRIVE);
    EXPECT_EQ(readThrough("D:A.TXT"), "in D");
    EXPECT_EQ(readThrough("A.TXT"), "in C");

    // Switching to D brings back the directory D already had, and relative names now resolve
    // there.
    dosSetDrive(3);
    EXPECT_EQ(dosCurrentPath(), "D:\\WORK");
    EXPECT_EQ(dosCurrentHostDir(), tmp.path() + "/d/work");
    EXPECT_EQ(readThrough("A.TXT"), "in D");

    dosMakeCurrent("c:\\dl");
    EXPECT_EQ(dosCurrentPath(), "C:\\DL");
    dosMakeCurrent("D:\\NOWHERE");  // the root is made current first; the failed change is not checked
    EXPECT_EQ(dosCurrentPath(), "D:\\");
    EXPECT_EQ(dosGetCurDir(3, &dir), DOS_OK);
    EXPECT_EQ(dir, "DL");
    EXPECT_EQ(dosChDir("C:\\DL\\NEW\\A.TXT"), DOS_PATH_NOT_FOUND);
    // Relative to the current drive D, X becomes current, while the missing folder leaves it
    // unchanged.
    EXPECT_EQ(dosChDir("X"), DOS_OK);
    EXPECT_EQ(dosChDir("MISSING"), DOS_PATH_NOT_FOUND);
    EXPECT_EQ(dosCurrentPath(), "D:\\X");
}

// A folder removed on the host under a current directory: the next use of
// that directory falls back to the nearest parent still there (the root at
// worst), so the drive is never stuck in a folder that is gone.
TEST_F(DosWorld, ARemovedCurrentDirectoryFallsBackToItsNearestParent) {
    // The tree is written again and C is entered at A\B\C for each case, because earlier cases
    // removed parts of it. Every kind of use must both report and make current the nearest parent
    // still present.
    const struct {
        const char* what;
        std::function<std::string()> use;  // what the use reports
        const char* removed;               // below c/, the deepest first
        const char* expected;
        const char* nowCurrent;
    } cases[] = {
        {"current path", [] { return dosCurrentPath(); }, "a/b/c", "C:\\A\\B", "C:\\A\\B"},
        {"current path, two gone", [] { return dosCurrentPath(); }, "a/b", "C:\\A", "C:\\A"},
        {"all gone", [] { return dosCurrentPath(); }, "a", "C:\\", "C:\\"},
        {"directory of drive C",
         [] {
             std::string dir;
             return dosGetCurDir(3, &dir) == DOS_OK ? dir : "error";
         },
         "a/b/c", "A\\B", "C:\\A\\B"},
        {"host folder", [] { return dosCurrentHostDir(); }, "a/b/c", "/c/a/b", "C:\\A\\B"},
        {"a search", [] { return findAll("*.*", dosattr::Directory).back(); }, "a/b/c", "IN.TXT", "C:\\A\\B"},
        {"change to a sibling", [] { return std::to_string(dosChDir("..\\SIBLING")); }, "a/b/c", "0",
         "C:\\A\\SIBLING"},
        {"open a relative name", [] { return readThrough("IN.TXT"); }, "a/b/c", "in B", "C:\\A\\B"},
    };
    for (const auto& t : cases) {
        tmp.write("c/a/b/c/deep.txt", "deep");
        tmp.write("c/a/b/in.txt", "in B");
        tmp.mkdir("c/a/sibling");
        mapCD();
        ASSERT_EQ(dosChDir("C:\\A\\B\\C"), DOS_OK);
        std::filesystem::remove_all(c("/") + t.removed);
        std::string got = t.use();
        // Strips the temporary prefix when the result starts with it, so host folders can be
        // compared as "/c/a/b".
        if (got.rfind(tmp.path(), 0) == 0) got.erase(0, tmp.path().size());
        EXPECT_EQ(got, t.expected) << t.what;
        EXPECT_EQ(dosCurrentPath(), t.nowCurrent) << t.what;
    }
    // A drive that is not ready keeps its directory for when it is back.
    tmp.write("d/x/y/f.txt", "f");
    // Renaming d away makes D not ready. dosGetCurDir only reads the kept text, so it succeeds and
    // keeps X\Y for when the folder is back.
    mapCD();
    ASSERT_EQ(dosChDir("D:\\X\\Y"), DOS_OK);
    std::filesystem::rename(tmp.path() + "/d", tmp.path() + "/away");
    std::string dir;
    EXPECT_EQ(dosGetCurDir(4, &dir), DOS_OK);
    std::filesystem::rename(tmp.path() + "/away", tmp.path() + "/d");
    EXPECT_EQ(dosGetCurDir(4, &dir), DOS_OK);
    EXPECT_EQ(dir, "X\\Y");
}

TEST_F(DosWorld, PathsLongerThanTheBuffersAreRefused) {
    mapCD();
    // "C:\" and six 8-character folders make 56; a seventh makes 65, an eighth 74.
    std::string path = "C:";
    // Each step adds "\" and eight letters: 56 characters after six levels and 65 after seven.
    for (int i = 0; i < 7; ++i) {
        path += "\\" + std::string(8, static_cast<char>('A' + i));
        ASSERT_EQ(dosMkDir(path.c_str()), DOS_OK) << path;
    }
    EXPECT_EQ(dosChDir(path.c_str()), DOS_OK);
    EXPECT_EQ(dosCurrentPath(), path);
    // A current directory leaves room for a backslash and an 8.3 name: 66 at most.
    EXPECT_EQ(dosMkDir((path + "\\H").c_str()), DOS_PATH_NOT_FOUND);
    // The host folder exists, yet entering it would make 67 characters, over the 66 a current
    // directory may hold.
    tmp.mkdir("c/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/H");
    EXPECT_EQ(dosChDir("H"), DOS_PATH_NOT_FOUND);
    EXPECT_EQ(dosCurrentPath(), path);
    // 65 + 1 + 12 = 78 characters is accepted. Adding "HH\" makes 81 and is refused.
    EXPECT_EQ(fullPath("FILENAME.TXT"), path + "\\FILENAME.TXT");       // 78
    EXPECT_EQ(fullPath("HH\\FILENAME.TXT"), "error 3");                  // 81
}

// ---- attributes and searches --------------------------------------------------------

TEST_F(DosWorld, AttributesComeFromTheEntryAndWhatALinkPointsTo) {
    // Attributes come from the host entry: archive (0x20) for a file, read-only added when it is
    // not writable, hidden for a leading dot, directory for a folder, and system (0x04) for a
    // pipe. A link takes what it points to, and a dangling link counts as system.
    tmp.write("c/plain.txt", "12345");
    tmp.write("c/locked.txt", "");
    ASSERT_EQ(chmod(c("/locked.txt").c_str(), 0444), 0);
    tmp.write("c/.profile", "");
    tmp.mkdir("c/dir");
    tmp.mkdir("c/.cache");
    ASSERT_EQ(mkfifo(c("/pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("plain.txt", c("/tofile").c_str()), 0);
    ASSERT_EQ(symlink("dir", c("/todir").c_str()), 0);
    ASSERT_EQ(symlink("nothing", c("/dangling").c_str()), 0);
    mapCD();
    const struct {
        const char* host;
        uint8_t attrib;
    } cases[] = {
        {"plain.txt", 0x20}, {"locked.txt", 0x21}, {".profile", 0x22}, {"dir", 0x10},   {".cache", 0x12},
        {"pipe", 0x04},      {"tofile", 0x20},     {"todir", 0x10},    {"dangling", 0x04},
    };
    std::vector<std::string> every;
    for (const auto& t : cases) {
        uint8_t attrib = 0;
        EXPECT_EQ(dosGetAttributes(("C:\\" + std::string(t.host)).c_str(), &attrib), DOS_OK) << t.host;
        EXPECT_EQ(attrib, t.attrib) << t.host;
        every.push_back(dosAliasFor(t.host));
    }
    // 0x37 combines read-only, hidden, system, directory and archive, so every entry must be
    // listed.
    EXPECT_EQ(sorted(findAll("C:\\*.*", 0x37)), sorted(every));
    DosFindData f;
    for (int rc = dosFindFirst("C:\\*.*", 0x37, &f); rc == DOS_OK; rc = dosFindNext(&f)) {
        for (const auto& t : cases)
            if (dosAliasFor(t.host) == f.name) {
                EXPECT_EQ(f.attrib, t.attrib) << f.name;
            }
        // A link to a file reports the target's size, 5 bytes, the same as the file itself.
        if (std::string(f.name) == "PLAIN.TXT" || std::string(f.name) == "TOFILE") {
            EXPECT_EQ(f.size, 5u) << f.name;
        }
    }
}

TEST_F(DosWorld, TheSearchAttributeChoosesWhichEntriesAreReported) {
    // Plain files are always reported. The read-only bit never filters anything. Directory adds
    // folders and dots, hidden adds dot names, and system adds the pipe. A hidden folder needs
    // both hidden and directory.
    tmp.write("c/sub/file.txt", "");
    tmp.write("c/sub/locked.txt", "");
    ASSERT_EQ(chmod(c("/sub/locked.txt").c_str(), 0444), 0);
    tmp.write("c/sub/.hidden", "");
    tmp.mkdir("c/sub/dir");
    tmp.mkdir("c/sub/.git");
    ASSERT_EQ(mkfifo(c("/sub/pipe").c_str(), 0644), 0);
    mapCD();
    const std::string hidden = dosAliasFor(".hidden"), git = dosAliasFor(".git");
    const struct {
        uint8_t attrib;
        std::vector<std::string> names;
    } cases[] = {
        {0x00, {"FILE.TXT", "LOCKED.TXT"}},
        {0x20, {"FILE.TXT", "LOCKED.TXT"}},
        {0x21, {"FILE.TXT", "LOCKED.TXT"}},
        {0x10, {".", "..", "DIR", "FILE.TXT", "LOCKED.TXT"}},
        {0x02, {"FILE.TXT", "LOCKED.TXT", hidden}},
        {0x04, {"FILE.TXT", "LOCKED.TXT", "PIPE"}},
        {0x12, {".", "..", "DIR", "FILE.TXT", "LOCKED.TXT", git, hidden}},
        {0x16, {".", "..", "DIR", "FILE.TXT", "LOCKED.TXT", "PIPE", git, hidden}},
        // Names only: the same entries, told from the listing.
        {0x80, {"FILE.TXT", "LOCKED.TXT"}},
        {0x90, {".", "..", "DIR", "FILE.TXT", "LOCKED.TXT"}},
        {0x96, {".", "..", "DIR", "FILE.TXT", "LOCKED.TXT", "PIPE", git, hidden}},
    };
    for (const auto& t : cases)
        EXPECT_EQ(sorted(findAll("C:\\SUB\\*.*", t.attrib)), sorted(t.names)) << int(t.attrib);

    DosFindData quick;
    // With NamesOnly, attributes come from the listing alone, so a folder is just a directory and
    // a read-only file just archive.
    ASSERT_EQ(dosFindFirst("C:\\SUB\\DIR", dosattr::Directory | dosattr::NamesOnly, &quick), DOS_OK);
    EXPECT_EQ(quick.attrib, dosattr::Directory);
    ASSERT_EQ(dosFindFirst("C:\\SUB\\LOCKED.TXT", dosattr::NamesOnly, &quick), DOS_OK);
    EXPECT_EQ(quick.attrib, dosattr::Archive);  // read-only is not looked at

    EXPECT_EQ(findAll("C:\\SUB\\F*.T?T", 0), (std::vector<std::string>{"FILE.TXT"}));
    EXPECT_EQ(findAll("C:\\SUB\\*.EXE", 0x16), (std::vector<std::string>{}));
    DosFindData f;
    EXPECT_EQ(dosFindFirst("C:\\SUB\\*.EXE", 0, &f), DOS_NO_MORE_FILES);
    EXPECT_EQ(dosFindFirst("C:\\NOPE\\*.*", 0, &f), DOS_PATH_NOT_FOUND);
    // A file used as a folder is a missing path. After the failed search its state was reset, so
    // the next call reports no more files.
    EXPECT_EQ(dosFindFirst("C:\\SUB\\FILE.TXT\\*.*", 0, &f), DOS_PATH_NOT_FOUND);
    EXPECT_EQ(dosFindNext(&f), DOS_NO_MORE_FILES);
}

TEST_F(DosWorld, FoundEntriesCarryTheModificationTimeInDosForm) {
    // mktime reads the broken-down time as local time, so the packed fields are local. DOS keeps
    // seconds in 2-second units, so 31 is stored as 15, and the year counts from 1980: 2024 is
    // stored as 44.
    tmp.write("c/old.txt", "");
    tmp.write("c/ancient.txt", "");
    struct tm local {};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, c("/old.txt").c_str(), times, 0), 0);
    // 86400 * 365 seconds is the start of 1971, before DOS dates begin, so the date clamps to year
    // 0, month 1, day 1, that is (1 << 5) | 1.
    times[0].tv_sec = times[1].tv_sec = 86400 * 365;  // 1971
    ASSERT_EQ(utimensat(AT_FDCWD, c("/ancient.txt").c_str(), times, 0), 0);
    mapCD();
    DosFindData f;
    ASSERT_EQ(dosFindFirst("C:\\OLD.TXT", 0, &f), DOS_OK);
    EXPECT_EQ(f.date, ((2024 - 1980) << 9) | (3 << 5) | 15);
    EXPECT_EQ(f.time, (13 << 11) | (45 << 5) | 15);
    ASSERT_EQ(dosFindFirst("C:\\ANCIENT.TXT", 0, &f), DOS_OK);
    EXPECT_EQ(f.date, (1 << 5) | 1);  // before 1980: the first day DOS knows
}

// ---- free space -------------------------------------------------------------------------

TEST(DosFreeSpace, ClustersFitThirtyTwoBitsAndMultiplyToTheFreeBytes) {
    // Cluster counts must fit in 32 bits. The reported bytes may fall short of the real free bytes
    // by less than one cluster, never exceed them, and match exactly while the free block count
    // fits in 32 bits. For example, 34 blocks of 2048 bytes give 69,632 bytes.
    const struct {
        uint64_t available, total, block;
    } cases[] = {
        {34, 100, 2048},                         // 69632 bytes
        {0, 100, 4096},
        {(1ull << 32) - 1, 1ull << 33, 4096},    // the largest count that needs no grouping
        {(1ull << 32) + 1, 1ull << 34, 4096},    // 16 TiB and a block
        {(3ull << 40) + 7, 1ull << 42, 4096},    // far beyond 32 bits
        {123456789, 987654321, 1024},
        {1000, 2000, 100},                       // a block size that is no multiple of 512
    };
    for (const auto& t : cases) {
        const DosDiskFree f = dosDiskFreeFromBlocks(t.available, t.total, t.block);
        const uint64_t bytes = t.available * t.block;
        const uint64_t cluster = uint64_t(f.sectorsPerCluster) * f.bytesPerSector;
        ASSERT_GT(cluster, 0u) << t.available;
        EXPECT_LE(f.availableBytes(), bytes) << t.available;
        EXPECT_LT(bytes - f.availableBytes(), cluster) << t.available;
        EXPECT_LE(f.availableClusters, f.totalClusters) << t.available;
        if (t.available <= UINT32_MAX) {
            EXPECT_EQ(f.availableBytes(), bytes) << t.available;
        }
    }
    EXPECT_EQ(dosDiskFreeFromBlocks(34, 100, 2048).availableBytes(), 69632u);
}

TEST_F(DosWorld, FreeSpaceOfADriveIsTheHostsAvailableBytes) {
    // Free space can change between looks, so the figure must lie between two statvfs readings,
    // with one cluster of slack below. Drive 3 is C counted from 1, 0 is the current drive, and 6
    // is an unmapped F.
    mapCD();
    struct statvfs before, after;
    ASSERT_EQ(statvfs(c().c_str(), &before), 0);
    DosDiskFree f;
    ASSERT_EQ(dosGetDiskFree(3, &f), DOS_OK);
    ASSERT_EQ(statvfs(c().c_str(), &after), 0);
    // Other programs write to the same disk meanwhile: the figure lies between the two looks.
    const uint64_t a = uint64_t(before.f_bavail) * before.f_frsize, b = uint64_t(after.f_bavail) * after.f_frsize;
    const uint64_t cluster = uint64_t(f.sectorsPerCluster) * f.bytesPerSector;
    EXPECT_GE(f.availableBytes() + cluster, std::min(a, b));
    EXPECT_LE(f.availableBytes(), std::max(a, b));
    EXPECT_EQ(dosGetDiskFree(0, &f), DOS_OK);
    EXPECT_EQ(dosGetDiskFree(6, &f), DOS_INVALID_DRIVE);
}

// ---- files --------------------------------------------------------------------------------

TEST_F(DosWorld, FilesAreCreatedWrittenReadAndClosed) {
    // Create keeps the spelling the program gave. A second create in another case finds the same
    // file and truncates it rather than making an upper-case copy.
    mapCD();
    int h = -1;
    ASSERT_EQ(dosCreate("C:\\view.txt", &h), DOS_OK);
    size_t n = 0;
    EXPECT_EQ(dosWrite(h, "hello world", 11, &n), DOS_OK);
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(dosFileLength(h), 11);
    EXPECT_EQ(dosClose(h), DOS_OK);
    // A closed handle is invalid for close, and its length is reported as -1.
    EXPECT_EQ(dosClose(h), DOS_INVALID_HANDLE);
    EXPECT_EQ(dosFileLength(h), -1);
    EXPECT_TRUE(tmp.exists("c/view.txt"));  // spelled as the program spelled it
    EXPECT_EQ(tmp.read("c/view.txt"), "hello world");

    ASSERT_EQ(dosCreate("C:\\VIEW.TXT", &h), DOS_OK);  // the same file, truncated
    EXPECT_EQ(dosWrite(h, "new", 3, &n), DOS_OK);
    dosClose(h);
    EXPECT_FALSE(tmp.exists("c/VIEW.TXT"));
    EXPECT_EQ(tmp.read("c/view.txt"), "new");

    // Reading three bytes moves the position to 3, so "er" is written after "new" and the file
    // becomes "newer", 5 bytes long.
    ASSERT_EQ(dosOpen("VIEW.TXT", DOS_READWRITE, &h), DOS_OK);
    char buffer[8] = {};
    EXPECT_EQ(dosRead(h, buffer, sizeof buffer, &n), DOS_OK);
    EXPECT_EQ(std::string(buffer, n), "new");
    EXPECT_EQ(dosWrite(h, "er", 2, &n), DOS_OK);
    EXPECT_EQ(dosFileLength(h), 5);
    dosClose(h);
    EXPECT_EQ(tmp.read("c/view.txt"), "newer");
    EXPECT_EQ(dosRead(99, buffer, 1, &n), DOS_INVALID_HANDLE);
    EXPECT_EQ(dosWrite(-3, buffer, 1, &n), DOS_INVALID_HANDLE);
}

// Each request must be refused with its own code, and afterwards every file must still hold its
// original content. Renaming onto b.txt is refused because it resolves to the existing B.TXT.
// Renaming across drives has a code of its own, and D must not get a copy.
TEST_F(DosWorld, RefusedRequestsLeaveTheFilesAsTheyWere) {
    tmp.write("c/a.txt", "a");
    tmp.write("c/b.txt", "b");
    tmp.write("c/locked.txt", "locked");
    ASSERT_EQ(chmod(c("/locked.txt").c_str(), 0444), 0);
    tmp.write("c/full/inside.txt", "inside");
    tmp.write("d/other.txt", "other");
    mapCD();
    int h = -1;
    const struct {
        const char* what;
        std::function<int()> request;
        int expected;
    } cases[] = {
        {"rename onto an existing file", [] { return dosRename("C:\\A.TXT", "C:\\B.TXT"); }, DOS_ACCESS_DENIED},
        {"rename onto it in another case", [] { return dosRename("A.TXT", "b.txt"); }, DOS_ACCESS_DENIED},
        {"rename to another drive", [] { return dosRename("C:\\A.TXT", "D:\\A.TXT"); }, DOS_NOT_SAME_DEVICE},
        {"rename a missing file", [] { return dosRename("C:\\NONE.TXT", "C:\\X.TXT"); }, DOS_FILE_NOT_FOUND},
        {"rename into a missing folder", [] { return dosRename("C:\\A.TXT", "C:\\NO\\A.TXT"); }, DOS_PATH_NOT_FOUND},
        {"rename to a wildcard", [] { return dosRename("C:\\A.TXT", "C:\\*.TXT"); }, DOS_PATH_NOT_FOUND},
        {"delete a read-only file", [] { return dosDelete("LOCKED.TXT"); }, DOS_ACCESS_DENIED},
        {"delete a folder", [] { return dosDelete("FULL"); }, DOS_ACCESS_DENIED},
        {"delete a missing file", [] { return dosDelete("NONE.TXT"); }, DOS_FILE_NOT_FOUND},
        {"open read-only for writing", [&h] { return dosOpen("LOCKED.TXT", DOS_WRITE, &h); }, DOS_ACCESS_DENIED},
        {"create over a read-only file", [&h] { return dosCreate("locked.txt", &h); }, DOS_ACCESS_DENIED},
        {"open a folder", [&h] { return dosOpen("FULL", DOS_READ, &h); }, DOS_ACCESS_DENIED},
        {"create over a folder", [&h] { return dosCreate("FULL", &h); }, DOS_ACCESS_DENIED},
        {"create in a missing folder", [&h] { return dosCreate("NO\\X.TXT", &h); }, DOS_PATH_NOT_FOUND},
        {"create a wildcard name", [&h] { return dosCreate("*.TXT", &h); }, DOS_PATH_NOT_FOUND},
        {"make an existing folder", [] { return dosMkDir("C:\\FULL"); }, DOS_ACCESS_DENIED},
        {"make a folder where a file is", [] { return dosMkDir("C:\\A.TXT"); }, DOS_ACCESS_DENIED},
        {"make a folder in a missing one", [] { return dosMkDir("C:\\NO\\NEW"); }, DOS_PATH_NOT_FOUND},
        {"remove a folder with files", [] { return dosRmDir("C:\\FULL"); }, DOS_ACCESS_DENIED},
        {"remove a file as a folder", [] { return dosRmDir("C:\\A.TXT"); }, DOS_PATH_NOT_FOUND},
        {"remove the root", [] { return dosRmDir("C:\\"); }, DOS_ACCESS_DENIED},
    };
    for (const auto& t : cases) EXPECT_EQ(t.request(), t.expected) << t.what;
    EXPECT_EQ(tmp.read("c/a.txt"), "a");
    EXPECT_EQ(tmp.read("c/b.txt"), "b");
    EXPECT_EQ(tmp.read("c/locked.txt"), "locked");
    EXPECT_EQ(tmp.read("c/full/inside.txt"), "inside");
    EXPECT_EQ(tmp.read("d/other.txt"), "other");
    EXPECT_FALSE(tmp.exists("d/a.txt"));
}

TEST_F(DosWorld, RenameMovesWithinADriveAndMayChangeTheSpelling) {
    // Renaming a file onto its own DOS name rewrites the host spelling in upper case. Renames may
    // move a file between folders on one drive, and read-only files and folders may be renamed. A
    // folder that is some drive's current directory cannot be removed.
    tmp.write("c/notes.txt", "n");
    tmp.write("c/locked.txt", "l");
    ASSERT_EQ(chmod(c("/locked.txt").c_str(), 0444), 0);
    tmp.mkdir("c/dl");
    tmp.mkdir("c/empty");
    mapCD();
    EXPECT_EQ(dosRename("NOTES.TXT", "NOTES.TXT"), DOS_OK);
    EXPECT_TRUE(tmp.exists("c/NOTES.TXT"));
    EXPECT_FALSE(tmp.exists("c/notes.txt"));
    EXPECT_EQ(dosRename("C:\\NOTES.TXT", "C:\\DL\\KEEP.TXT"), DOS_OK);
    EXPECT_EQ(tmp.read("c/dl/KEEP.TXT"), "n");
    EXPECT_EQ(dosRename("LOCKED.TXT", "STILL.TXT"), DOS_OK);  // read-only files may be renamed
    EXPECT_EQ(tmp.read("c/STILL.TXT"), "l");
    EXPECT_EQ(dosRename("DL", "DOWNLOAD"), DOS_OK);
    EXPECT_EQ(tmp.read("c/DOWNLOAD/KEEP.TXT"), "n");
    EXPECT_EQ(dosRmDir("EMPTY"), DOS_OK);
    EXPECT_FALSE(tmp.exists("c/empty"));
    EXPECT_EQ(dosChDir("DOWNLOAD"), DOS_OK);
    EXPECT_EQ(dosRmDir("C:\\DOWNLOAD"), DOS_ACCESS_DENIED);  // it is the current directory
    EXPECT_EQ(dosDelete("KEEP.TXT"), DOS_OK);
    EXPECT_FALSE(tmp.exists("c/DOWNLOAD/KEEP.TXT"));
}

// ---- device errors -------------------------------------------------------------------------

// Drive E: is mapped to a folder that is not there, like an unmounted medium.
class DosNotReady : public DosWorld {
protected:
    // E is mapped to a folder that does not exist, and scripted handlers are installed for every
    // test of this fixture.
    void SetUp() override {
        DosWorld::SetUp();
        mapDrives("C=" + c() + ";E=" + medium());
        dosSetCriticalErrorHandler(scriptedHandler);
        dosSetAbortHandler(countAbort);
    }
    std::string medium() const { return tmp.path() + "/medium"; }

    using Request = std::function<int()>;
    static std::vector<std::pair<const char*, Request>> requests() {
        // The outputs are statics, so the capture-less lambdas can write to them and they outlive
        // each call.
        static int h;
        static DosDiskFree f;
        static DosFindData found;
        static std::string text;
        return {
            {"chdir", [] { return dosChDir("E:\\"); }},
            {"find", [] { return dosFindFirst("E:\\*.*", 0x10, &found); }},
            {"free space", [] { return dosGetDiskFree(5, &f); }},
            {"create", [] { return dosCreate("E:\\NEW.TXT", &h); }},
            {"open", [] { return dosOpen("E:\\NEW.TXT", DOS_READ, &h); }},
            {"mkdir", [] { return dosMkDir("E:\\DIR"); }},
            {"delete", [] { return dosDelete("E:\\OLD.TXT"); }},
            {"host path", [] { return dosHostPath("E:\\X", &text); }},
        };
    }
};

TEST_F(DosNotReady, IgnoreFailsTheRequestAfterOneReport) {
    // Each request touching the missing medium reports one error with code 2 for drive 4 (E
    // counted from A as 0). After an ignore answer the request returns DOS_FAIL without aborting.
    for (const auto& [what, request] : requests()) {
        script.calls.clear();
        script.answers = {DOS_ACTION_IGNORE};
        EXPECT_EQ(request(), DOS_FAIL) << what;
        EXPECT_EQ(script.calls, (std::vector<std::pair<int, int>>{{2, 4}})) << what;
    }
    EXPECT_EQ(g_aborts, 0);
    // Selecting the drive and reading its directory text touch no medium.
    script.calls.clear();
    // Selecting E and reading its directory text touch no medium, so the handler is not called.
    dosSetDrive(4);
    EXPECT_EQ(dosGetDrive(), 4);
    std::string dir;
    EXPECT_EQ(dosGetCurDir(0, &dir), DOS_OK);
    EXPECT_EQ(dosCurrentPath(), "E:\\");
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(DosNotReady, RetryWorksOnceTheFolderIsThere) {
    for (const auto& [what, request] : requests()) {
        // Earlier iterations created the medium, so it is removed again before each request.
        std::filesystem::remove_all(medium());
        // Two retries while the medium is still out, then it is put in.
        script.calls.clear();
        script.answers = {DOS_ACTION_RETRY};
        // On the third call the medium appears with both files, so the open and the delete find
        // what they need. Because onCall runs before the answer, the retry after that call
        // succeeds, giving exactly three calls.
        script.onCall = [this](size_t n) {
            if (n == 3) {
                mkdir(medium().c_str(), 0755);
                close(creat((medium() + "/NEW.TXT").c_str(), 0644));
                close(creat((medium() + "/OLD.TXT").c_str(), 0644));
            }
        };
        const int rc = request();
        EXPECT_EQ(script.calls.size(), 3u) << what;
        EXPECT_EQ(rc, DOS_OK) << what;
    }
}

TEST_F(DosNotReady, AbortEndsTheProgramThroughTheAbortHandler) {
    script.answers = {DOS_ACTION_ABORT};
    // countAbort returns instead of ending the process, so the request still fails after the abort
    // is counted once.
    EXPECT_EQ(dosChDir("E:\\"), DOS_FAIL);  // the handler here returns; a real one does not
    EXPECT_EQ(g_aborts, 1);
    EXPECT_EQ(script.calls.size(), 1u);
}

TEST_F(DosNotReady, WithoutAnAbortHandlerAbortExitsWithCodeZero) {
    dosSetAbortHandler(nullptr);
    dosSetCriticalErrorHandler(nullptr);  // no handler at all means abort
    // With neither handler installed, the error is treated as an abort, and the process exits with
    // code 0.
    EXPECT_EXIT(dosChDir("E:\\"), ::testing::ExitedWithCode(0), "");
}

// Missing files, access denied, missing folders and an unmapped drive are ordinary errors, so the
// installed handler must not be called for any of them.
TEST_F(DosNotReady, OrdinaryErrorsAreNotDeviceErrors) {
    tmp.write("c/locked.txt", "");
    ASSERT_EQ(chmod(c("/locked.txt").c_str(), 0444), 0);
    int h = -1;
    EXPECT_EQ(dosOpen("C:\\MISSING.TXT", DOS_READ, &h), DOS_FILE_NOT_FOUND);
    EXPECT_EQ(dosDelete("C:\\LOCKED.TXT"), DOS_ACCESS_DENIED);
    EXPECT_EQ(dosChDir("C:\\NOWHERE"), DOS_PATH_NOT_FOUND);
    EXPECT_EQ(dosChDir("F:\\"), DOS_INVALID_DRIVE);
    EXPECT_TRUE(script.calls.empty());
}

// ---- pipes and devices ---------------------------------------------------------------

// What one request at a name that may be a pipe does: refused, or the
// regular file, read and written in full. A pipe handed out blocks here.
struct OpenCase {
    // One request against the name, returning true when its outcome is one DOS allows.
    const char* what;
    std::function<bool(const char*)> once;  // true: an outcome DOS allows
};
// Each case runs in a forked child, so the counters start from the parent's zeros every time and
// the parent's copies stay zero.
int g_refused = 0, g_opened = 0;

// Access denied counts as refused. Any other error fails. A successful open counts as opened and
// must pass use on the handle, which is closed afterward.
bool refusedOrRegular(const std::function<int(int*)>& open, const std::function<bool(int)>& use) {
    int h = -1;
    const int rc = open(&h);
    if (rc == DOS_ACCESS_DENIED) return ++g_refused, true;
    if (rc != DOS_OK) return false;
    ++g_opened;
    const bool ok = use(h);
    dosClose(h);
    return ok;
}

bool readsRegular(int h) {
    char buffer[64];
    size_t n = 0;
    return dosRead(h, buffer, sizeof buffer, &n) == DOS_OK && std::string(buffer, n) == "regular";
}

// 128 KiB is more than a default Linux pipe buffer holds, so a pipe handed out here would block,
// and the alarm would end the child. The length check proves a regular file was written.
bool writesPastAPipeBuffer(int h) {
    const std::string block(128 * 1024, 'x');
    size_t n = 0;
    return dosWrite(h, block.data(), block.size(), &n) == DOS_OK && dosFileLength(h) == int64_t(block.size());
}

bool writesRegular(int h) {
    size_t n = 0;
    return dosWrite(h, "regular", 7, &n) == DOS_OK && n == 7;
}

// Create comes last: it replaces the content "regular" that the read cases look for, while the
// write case writes the same seven bytes back.
const OpenCase kOpenCases[] = {
    {"open to read",
     [](const char* p) { return refusedOrRegular([p](int* h) { return dosOpen(p, DOS_READ, h); }, readsRegular); }},
    {"open to write",
     [](const char* p) { return refusedOrRegular([p](int* h) { return dosOpen(p, DOS_WRITE, h); }, writesRegular); }},
    {"open to read and write",
     [](const char* p) { return refusedOrRegular([p](int* h) { return dosOpen(p, DOS_READWRITE, h); }, readsRegular); }},
    {"create", [](const char* p) { return refusedOrRegular([p](int* h) { return dosCreate(p, h); }, writesPastAPipeBuffer); }},
};

// A child process: a hang there is a failure, not a test run that never ends.
void expectNoHang(const std::function<bool()>& body) {
    // The alarm kills a blocked child with SIGALRM, which never counts as exiting with code 0.
    EXPECT_EXIT(
        {
            alarm(10);
            std::exit(body() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DosWorld, AFileSwappedForAPipeIsNeverOpenedAsOne) {
    // RENAME_EXCHANGE swaps the two names atomically. The test is skipped where the host does not
    // support it.
    tmp.write("c/swap.txt", "regular");
    ASSERT_EQ(mkfifo(c("/pipe").c_str(), 0644), 0);
    if (renameat2(AT_FDCWD, c("/swap.txt").c_str(), AT_FDCWD, c("/pipe").c_str(), RENAME_EXCHANGE) != 0)
        GTEST_SKIP() << "no RENAME_EXCHANGE here";
    mapCD();
    for (const OpenCase& k : kOpenCases) {
        SCOPED_TRACE(k.what);
        expectNoHang([&] {
            dosSetCriticalErrorHandler(scriptedHandler);
            std::atomic<bool> done{false};
            // Swaps the regular file and the pipe while the requests run.
            std::thread swapper([&] {
                // For 1.5 seconds the names keep trading places while requests run. Every request
                // must be refused or get the regular file, both outcomes must occur, and the
                // handler must never be called.
                while (!done)
                    renameat2(AT_FDCWD, c("/swap.txt").c_str(), AT_FDCWD, c("/pipe").c_str(), RENAME_EXCHANGE);
            });
            bool ok = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            while (ok && std::chrono::steady_clock::now() < end) ok = k.once("C:\\SWAP.TXT");
            done = true;
            swapper.join();
            std::fprintf(stderr, "%s: %d refused, %d opened, %zu device errors\n", k.what, g_refused, g_opened,
                         script.calls.size());
            return ok && g_refused > 0 && g_opened > 0 && script.calls.empty();
        });
    }
}

TEST_F(DosWorld, PipesDevicesAndLinksAreTakenForWhatTheyLeadTo) {
    // A pipe, a link to a pipe and a link to a device are refused in every mode and by create.
    // Create through a dangling link is refused and makes no target. A link to a file behaves as
    // that file.
    tmp.write("c/target.txt", "target");
    ASSERT_EQ(mkfifo(c("/pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("pipe", c("/topipe").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", c("/todevice").c_str()), 0);
    ASSERT_EQ(symlink("target.txt", c("/tofile").c_str()), 0);
    ASSERT_EQ(symlink("nothing.txt", c("/dangling").c_str()), 0);
    mapCD();
    expectNoHang([&] {
        dosSetCriticalErrorHandler(scriptedHandler);
        bool ok = true;
        int h = -1;
        for (const char* special : {"PIPE", "TOPIPE", "TODEVICE"}) {
            for (DosOpenMode mode : {DOS_READ, DOS_WRITE, DOS_READWRITE})
                ok = ok && dosOpen(special, mode, &h) == DOS_ACCESS_DENIED;
            ok = ok && dosCreate(special, &h) == DOS_ACCESS_DENIED;
        }
        ok = ok && dosCreate("DANGLING", &h) == DOS_ACCESS_DENIED && !tmp.exists("c/nothing.txt");
        // A link to a file is that file: read through it, and emptied by a create.
        ok = ok && readThrough("TOFILE") == "target" && dosCreate("TOFILE", &h) == DOS_OK;
        size_t n = 0;
        ok = ok && dosWrite(h, "new", 3, &n) == DOS_OK && dosClose(h) == DOS_OK;
        return ok && tmp.read("c/target.txt") == "new" && script.calls.empty();
    });
}

// Runs `body` in a child process that has a small tmpfs of its own at `folder`
// (a private mount table, so nothing is left mounted). False when this
// machine does not allow it.
bool privateTmpfsPossible(const std::string& folder) {
    // A throwaway child tries the same steps the test needs: its own mount namespace, "/" made
    // private recursively so nothing propagates out, and a 64 KiB tmpfs.
    const pid_t pid = fork();
    if (pid == 0) {
        const bool ok = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Exit code 3 tells a failed mount apart from a test failure, which exits with 1.
void mountPrivateTmpfs(const std::string& folder, unsigned long flags) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", flags, "size=64k") != 0) {
        std::fprintf(stderr, "mount failed\n");
        _exit(3);
    }
}

// The medium is mounted read-only. On the first handler call it is remounted without MS_RDONLY,
// which makes it writable, so the retried create succeeds after one report with code 0 for drive
// 4.
TEST_F(DosWorld, AWriteProtectedMediumIsReportedAndRetried) {
    const std::string medium = tmp.mkdir("medium");
    if (!privateTmpfsPossible(medium)) GTEST_SKIP() << "no private mounts here";
    EXPECT_EXIT(
        {
            mountPrivateTmpfs(medium, MS_RDONLY);
            mapDrives("E=" + medium);
            dosSetCriticalErrorHandler(scriptedHandler);
            script.answers = {DOS_ACTION_RETRY};
            // The user write-enables the medium and retries.
            script.onCall = [&](size_t) {
                mount("tmpfs", medium.c_str(), "tmpfs", MS_REMOUNT, "size=64k");
            };
            int h = -1;
            const int rc = dosCreate("E:\\NEW.TXT", &h);
            std::fprintf(stderr, "rc %d calls %zu code %d drive %d\n", rc, script.calls.size(),
                         script.calls.empty() ? -1 : script.calls[0].first,
                         script.calls.empty() ? -1 : script.calls[0].second);
            std::exit(rc == DOS_OK && script.calls == std::vector<std::pair<int, int>>{{0, 4}} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DosWorld, AFullDiskStopsAWriteShortWithoutADeviceError) {
    // Writing 256 KiB to a 64 KiB tmpfs must stop short with the disk-full code. The count written
    // must be above zero and below the block size, the file length must match it, and no device
    // error may be reported.
    const std::string medium = tmp.mkdir("medium");
    if (!privateTmpfsPossible(medium)) GTEST_SKIP() << "no private mounts here";
    EXPECT_EXIT(
        {
            mountPrivateTmpfs(medium, 0);
            mapDrives("E=" + medium);
            dosSetCriticalErrorHandler(scriptedHandler);
            int h = -1;
            const std::string block(256 * 1024, 'x');
            size_t written = 0;
            const int create = dosCreate("E:\\BIG.DAT", &h);
            const int rc = dosWrite(h, block.data(), block.size(), &written);
            std::fprintf(stderr, "create %d write %d written %zu calls %zu\n", create, rc, written,
                         script.calls.size());
            std::exit(create == DOS_OK && rc == DOS_DISK_FULL && written > 0 && written < block.size() &&
                              dosFileLength(h) == static_cast<int64_t>(written) && script.calls.empty()
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- a big folder ------------------------------------------------------------------------

// What the resident size of this process grows by at most while `run` runs, in KiB;
// -1 when the host cannot say.
long peakGrowthKb(const std::function<void()>& run) {
    // Reads a kB field from /proc/self/status. Writing "5" to clear_refs resets VmHWM to the
    // current resident size. If the peak still lies over 1 MiB above the current size after that,
    // the reset is taken as unsupported and -1 is returned.
    const auto statusKb = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
        return -1L;
    };
    std::ofstream("/proc/self/clear_refs") << "5";  // starts the peak afresh
    const long before = statusKb("VmRSS:");
    if (statusKb("VmHWM:") > before + 1024) return -1;  // the peak was not reset
    run();
    return statusKb("VmHWM:") - before;
}

TEST_F(DosWorld, AHundredThousandFilesAreSearchedQuickly) {
    // Odd indexes get lower-case 8.3 names and even ones long download names, so F0099999.TXT
    // (index 99,999) exists. Timings are printed and recorded, not asserted. The first 48 names
    // are timed as one page.
    constexpr int kFiles = 100000;
    const std::string folder = tmp.mkdir("c/big");
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        // Half long names (aliases), half lower-case 8.3 names (checked for clashes).
        std::snprintf(name, sizeof name, i % 2 ? "f%07d.txt" : "download-%06d.zip", i);
        const int fd = open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    mapCD();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

    const auto start = Clock::now();
    DosFindData f;
    ASSERT_EQ(dosFindFirst("C:\\BIG\\*.*", 0x20, &f), DOS_OK);
    const auto first = Clock::now();
    int seen = 1;
    for (; seen < 48; ++seen) ASSERT_EQ(dosFindNext(&f), DOS_OK);
    const auto page = Clock::now();
    while (dosFindNext(&f) == DOS_OK) ++seen;
    const auto all = Clock::now();
    int h = -1;
    ASSERT_EQ(dosOpen("C:\\BIG\\F0099999.TXT", DOS_READ, &h), DOS_OK);
    const auto opened = Clock::now();
    dosClose(h);

    EXPECT_EQ(seen, kFiles);
    std::printf("[ timing   ] %d files: find-first %.1f ms, first 48 names %.1f ms, all %.1f ms; "
                "opening one by name %.1f ms\n",
                kFiles, ms(first - start), ms(page - start), ms(all - start), ms(opened - all));
    RecordProperty("findFirstMs", std::to_string(ms(first - start)));

    // A search keeps a few bytes an entry, not a copy of every name.
    int listed = 0;
    // The peak growth must stay under 30 bytes an entry, that is under about 2.9 MB for 100,000
    // files.
    const long growthKb = peakGrowthKb([&] {
        for (int rc = dosFindFirst("C:\\BIG\\*.*", 0x20 | dosattr::NamesOnly, &f); rc == DOS_OK; rc = dosFindNext(&f))
            ++listed;
    });
    if (growthKb < 0) GTEST_SKIP() << "no peak resident size here";
    EXPECT_EQ(listed, kFiles);
    std::printf("[ memory   ] %d files: the search grew by %ld KiB\n", kFiles, growthKb);
    EXPECT_LT(growthKb * 1024, 30L * kFiles);
}


// ---- the name index ------------------------------------------------------------------

// The host names in a folder now, in byte order.
std::vector<std::string> hostNamesIn(const std::string& folder) {
    // directory_iterator never yields "." or "..", and each filename converts to a string, so the
    // result matches what shownNames expects.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return sorted(names);
}

// Names that compete: case twins, long names sharing an alias, names that
// are another's alias, and names alone.
std::vector<std::string> competingPool() {
    // Clashing groups are added only while the pool holds fewer than 40 names. NOTES twins, an
    // alias of notes.txt, and a lowered second alias of Notes.txt add real names that compete with
    // aliases.
    const std::vector<std::string> longs = longNames(20000);
    std::vector<std::string> pool = lookAlikes(longs, sharingFirstAlias(longs));
    for (const auto& group : sharingFirstAlias(longs))
        if (pool.size() < 40) pool.insert(pool.end(), group.begin(), group.end());
    for (const char* n : {"notes.txt", "NOTES.TXT", "Notes.txt", "nOTES.txt", "report 1.pdf", "REPORT 1.pdf", "f1.dat", "F2.DAT"})
        pool.push_back(n);
    pool.push_back(dosAliasAttempt("notes.txt", 0));
    pool.push_back(lowered(dosAliasAttempt("Notes.txt", 1)));
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    return pool;
}

// Files come, go, are renamed and exchanged (through the DOS layer and
// behind its back) while names are looked up between the changes: every name
// is what a fresh reading of the folder gives, and the folder is read again
// only after an exchange, not per lookup.
TEST_F(DosWorld, TheNameIndexFollowsEveryChangeAsAFreshReadingWould) {
    // Each step picks one pool name. An absent name is created, through DOS on every third step
    // and behind the layer's back otherwise. A present name is renamed or exchanged behind its
    // back, or deleted through DOS or on the host. shown is taken before the change so the DOS
    // delete can use the current name.
    const std::vector<std::string> pool = competingPool();
    mapCD();
    std::mt19937 random(22);
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    const uint64_t readsBefore = dosFolderReads();
    int lookups = 0;
    for (int step = 0; step < 400; ++step) {
        const std::string host = pool[pick(random)];
        const bool present = tmp.exists("c/" + host);
        const auto shown = shownNames(hostNamesIn(c()));
        if (!present && step % 3 == 0) {
            int handle = -1;
            ASSERT_EQ(dosCreate(("C:\\" + host).c_str(), &handle), DOS_OK) << host;
            size_t written = 0;
            dosWrite(handle, host.data(), host.size(), &written);
            dosClose(handle);
        } else if (!present) {
            tmp.write("c/" + host, host);
        } else if (step % 5 == 1) {  // renamed behind our back, onto a new name or over a file
            ASSERT_EQ(std::rename(c("/" + host).c_str(), c("/" + pool[pick(random)]).c_str()), 0);
        } else if (step % 5 == 3) {  // exchanged with another name, which may be there
            renameat2(AT_FDCWD, c("/" + host).c_str(), AT_FDCWD, c("/" + pool[pick(random)]).c_str(),
                      RENAME_EXCHANGE);
        } else if (step % 2 == 0) {
            ASSERT_EQ(dosDelete(("C:\\" + shown.at(host)).c_str()), DOS_OK) << host;
        } else {
            ASSERT_EQ(std::remove(c("/" + host).c_str()), 0);
        }
        // After each change, every entry must map both ways exactly as a fresh table of the folder
        // would name it.
        for (const auto& [name, dosName] : shownNames(hostNamesIn(c()))) {
            std::string dos;
            ASSERT_TRUE(dosFromHostPath(c("/" + name), &dos)) << name;
            EXPECT_EQ(dos, "C:\\" + dosName) << "step " << step << ": " << name;
            std::string host;
            EXPECT_EQ(dosHostPath(("C:\\" + lowered(dosName)).c_str(), &host), DOS_OK);
            EXPECT_EQ(host, c("/" + name)) << "step " << step;
            lookups += 2;
        }
    }
    EXPECT_GT(lookups, 1000);
    // About 400 steps with over 1000 lookups may read the folder fewer than 80 times.
    EXPECT_LT(dosFolderReads() - readsBefore, 80u);  // an exchange has the folder read again

    // Files that come and go without touching another's name, many times
    // over: the index drops what went and still answers as a reading would.
    const uint64_t churnBefore = dosFolderReads();
    // Two of every three churn files are removed at once, and every 25th step checks all names,
    // twelve checks in all, with at most one folder reading allowed.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "c/churn-" + std::to_string(i) + ".tmp";
        tmp.write(name, "x");
        if (i % 3) std::remove(c("/" + name.substr(2)).c_str());
        if (i % 25) continue;
        for (const auto& [host, dosName] : shownNames(hostNamesIn(c()))) {
            std::string found;
            EXPECT_EQ(dosHostPath(("C:\\" + dosName).c_str(), &found), DOS_OK);
            EXPECT_EQ(found, c("/" + host)) << "churn " << i;
        }
    }
    EXPECT_LE(dosFolderReads() - churnBefore, 1u);
}


// A folder too large for an index: a name that no entry of the walk the
// selector just made can show as is known missing without a reading, until
// the folder changes.
TEST_F(DosWorld, AfterAWalkOfALargeFolderAMissingNameCostsNoReading) {
    // 131,082 entries, 2^17 plus ten. After one folders-only names-only walk, a name no entry
    // shows as must be reported missing three times without reading the folder. A name that exists
    // is found. A file added afterward is found too, since the folder changed.
    const std::string big = tmp.mkdir("c/big");
    constexpr int kFiles = (1 << 17) + 10;  // more than an index takes
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, "/f%07d.txt", i);
        close(open((big + name).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    mapCD();
    DosFindData f;
    ASSERT_EQ(dosFindFirst("C:\\BIG\\*.*", dosattr::Directory | dosattr::NamesOnly, &f), DOS_OK);
    dosFindFoldersOnly(&f);
    while (dosFindNext(&f) == DOS_OK) {
    }
    uint8_t attrib = 0;
    const uint64_t before = dosFolderReads();
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(dosGetAttributes("C:\\BIG\\NEWFILE.TXT", &attrib), DOS_FILE_NOT_FOUND);
    EXPECT_EQ(dosFolderReads(), before);
    EXPECT_EQ(dosGetAttributes("C:\\BIG\\F0000007.TXT", &attrib), DOS_OK);  // there: read to find its host name

    tmp.write("c/big/newfile.txt", "came");
    EXPECT_EQ(readThrough("C:\\BIG\\NEWFILE.TXT"), "came");
}


// The count without names is what a search for ordinary files reports:
// links count as what they lead to, hidden, folders and devices not at all.
TEST_F(DosWorld, CountingFilesAgreesWithTheSearchForOrdinaryFiles) {
    // ONE.TXT, two.txt, the long name and the link to ONE.TXT make four. The hidden file, the
    // folder, the link to a folder, the dangling link and the pipe are not counted. The count must
    // equal what an archive-attribute search reports.
    tmp.write("c/ONE.TXT", "1");
    tmp.write("c/two.txt", "2");
    tmp.write("c/a long name.text", "3");
    tmp.write("c/.hidden", "h");
    tmp.mkdir("c/SUB");
    ASSERT_EQ(symlink("ONE.TXT", c("/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", c("/dangling").c_str()), 0);
    ASSERT_EQ(symlink("SUB", c("/dirlink").c_str()), 0);
    ASSERT_EQ(mkfifo(c("/pipe").c_str(), 0644), 0);
    mapCD();
    dosMakeCurrent("C:\\");
    uint64_t count = 0;
    ASSERT_EQ(dosCountFiles(".", &count), DOS_OK);
    EXPECT_EQ(count, findAll("C:\\*.*", dosattr::Archive).size());
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(dosCountFiles("C:\\SUB", &count), DOS_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(dosCountFiles("C:\\NOPE", &count), DOS_PATH_NOT_FOUND);
}

}  // namespace
