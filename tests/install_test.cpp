// The installed programs: options and exit codes of the binaries, an install
// under a prefix run by a user who cannot write beside the program, and the
// Debian package's contents.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// The result of one run: exitCode stays -1 only if never set, and out and err hold what the
// program wrote to stdout and stderr.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs argv with stdin from /dev/null, environment `env` (a clean one: only
// what is given, plus PATH), optionally as another user.
ProgramRun run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, const passwd* user = nullptr) {
    TempDir io;
    // Opens the output folder to every user.
    chmod(io.path().c_str(), 0777);
    const std::string outPath = io.path() + "/out", errPath = io.path() + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        // Stdin is /dev/null, so the program never reads a terminal there; out and err are files
        // in the folder, read back once the child has ended.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        // The three descriptors become 0, 1 and 2 before any change of user, so they were opened
        // with the test's own rights and stay writable after it.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Groups change first and the user last, since after setuid the process can no longer set
        // its groups; any failing step exits 126, so the program is never run under the wrong
        // user.
        if (user && (setgid(user->pw_gid) != 0 || setgroups(0, nullptr) != 0 || setuid(user->pw_uid) != 0)) _exit(126);
        std::vector<std::string> envStrings = env;
        // PATH goes last, so the child's environment is exactly the given strings plus this one.
        envStrings.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
        std::vector<char*> envp, args;
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStrings = argv;
        for (std::string& a : argStrings) args.push_back(a.data());
        args.push_back(nullptr);
        // execve does no PATH search: argv[0] must be a full path, and 127 means the program could
        // not be started.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun result;
    // A signal death is folded into one number as a shell reports it: killed by SIGKILL (9) gives
    // 128 + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = io.read("out");
    result.err = io.read("err");
    return result;
}

// Runs `command` through popen's shell and returns only its stdout; stderr is caught only when the
// command itself adds 2>&1, and the exit status is dropped, so a command that fails yields what it
// printed, possibly nothing.
std::string shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace

TEST(CommandLine, OptionsAnswerWithoutTakingTheScreen) {
    const std::string foldrix = buildDir() + "/foldrix";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* onOut;
        const char* onErr;
    };
    // An empty onOut or onErr checks nothing: find("") returns 0, never npos, so only the stream
    // that is named must contain its text.
    const Case cases[] = {
        {{"--help"}, 0, "FOLDRIX_DRIVES", ""},
        {{"-h"}, 0, "Ctrl-]", ""},
        {{"--version"}, 0, "foldrix 1.0\n", ""},
        {{"--frobnicate"}, 2, "", "unknown option --frobnicate"},
        {{"a", "-x"}, 2, "", "Usage: foldrix"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {foldrix};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramRun r = run(argv, {"TERM=xterm"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << r.err;
        EXPECT_NE(r.out.find(c.onOut), std::string::npos) << c.args[0] << ": " << r.out;
        EXPECT_NE(r.err.find(c.onErr), std::string::npos) << c.args[0] << ": " << r.err;
    }
    // With no environment at all but PATH, not even TERM, --version still prints exactly this line
    // and nothing else.
    EXPECT_EQ(run({foldrix, "--version"}).out, "foldrix 1.0\n");
}

TEST(Install, AnInstalledFoldrixKeepsItsSettingsInTheUsersConfigFolder) {
    TempDir root;
    // Lets other users pass through root, so the program installed below it can be run as nobody.
    chmod(root.path().c_str(), 0755);
    const std::string prefix = root.path() + "/usr";
    const std::string install = shell("cmake --install '" + buildDir() + "' --prefix '" + prefix + "' 2>&1");
    for (const char* file : {"/bin/foldrix", "/bin/leafout", "/libexec/foldrix/foldrix-unpack", "/share/foldrix/folduser.man",
                             "/share/foldrix/fold1.hlp", "/share/foldrix/fold5.hlp",
                             "/share/man/man1/foldrix.1.gz", "/share/man/man1/leafout.1.gz"}) {
        struct stat info {};
        EXPECT_EQ(stat((prefix + file).c_str(), &info), 0) << file << "\n" << install;
    }
    // A user who cannot write beside the program, with a home of their own.
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    const std::string home = root.mkdir("home");
    if (nobody) {
        // nobody must own its home to create .config/foldrix in it.
        ASSERT_EQ(chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // The installed program gets only HOME and TERM, and stdin from /dev/null, so it has no
    // terminal.
    const ProgramRun r = run({prefix + "/bin/foldrix"}, {"HOME=" + home, "TERM=xterm"}, nobody);
    // Without a terminal the first run cannot be answered: the home folder is
    // made, no settings are written, and the program stops.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("must be a terminal"), std::string::npos) << r.err;
    EXPECT_TRUE(root.exists("home/.config/foldrix")) << r.out << r.err;
    EXPECT_FALSE(root.exists("home/.config/foldrix/DFT.DBF")) << r.out << r.err;
    // No settings file may appear beside the installed binary.
    EXPECT_FALSE(root.exists("usr/bin/DFT.DBF"));

    // A home that cannot be made is named, with the variable to set.
    const ProgramRun blocked = run({prefix + "/bin/foldrix"}, {"HOME=/proc/none", "TERM=xterm"}, nobody);
    EXPECT_EQ(blocked.exitCode, 2);
    EXPECT_NE(blocked.err.find("/proc/none/.config/foldrix"), std::string::npos) << blocked.err;
    EXPECT_NE(blocked.err.find("FOLDRIX_HOME"), std::string::npos) << blocked.err;
}

TEST(Install, MakeInstallStripsUnlessAskedNotTo) {
    const std::string make = "make -s -n -C '" + sourceDir() + "' install PREFIX=/p";
    // make -n prints the commands instead of running them; an empty STRIP on the command line must
    // drop --strip from them.
    EXPECT_NE(shell(make).find("cmake --install build --prefix /p --strip"), std::string::npos) << shell(make);
    EXPECT_EQ(shell(make + " STRIP=").find("--strip"), std::string::npos) << shell(make + " STRIP=");
    // What --strip leaves of the program: no symbol table, no debugging sections.
    TempDir stage;
    // DESTDIR places the install below the stage folder, leaving the real prefix untouched.
    shell("DESTDIR='" + stage.path() + "' cmake --install '" + buildDir() + "' --prefix /p --strip");
    const std::string sections = shell("readelf -S '" + stage.path() + "/p/bin/foldrix' 2>&1");
    EXPECT_NE(sections.find(".text"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".symtab"), std::string::npos);
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
}

TEST(Install, UninstallRemovesTheStagedInstallAndLeavesTheHostsFiles) {
    TempDir host, stage;
    const std::string prefix = host.path() + "/usr";
    host.write("usr/bin/foldrix", "the host's own program");
    host.write("usr/share/foldrix/mine.txt", "a file of the host");
    shell("DESTDIR='" + stage.path() + "' cmake --install '" + buildDir() + "' --prefix '" + prefix + "'");
    // DESTDIR is put in front of the prefix, so the staged files lie at stage path followed by the
    // full prefix.
    const std::string staged = stage.path() + prefix;
    struct stat info {};
    ASSERT_EQ(stat((staged + "/bin/foldrix").c_str(), &info), 0);
    const std::string out = shell("sh '" + sourceDir() + "/scripts/uninstall.sh' '" + buildDir() + "' '" + prefix +
                                  "' '" + stage.path() + "' 2>&1");
    for (const char* file : {"/bin/foldrix", "/bin/leafout", "/share/foldrix", "/share/man/man1/foldrix.1.gz",
                             "/share/doc/foldrix"})
        EXPECT_NE(stat((staged + file).c_str(), &info), 0) << file << " is left\n" << out;
    // The host's files at the same prefix, outside the stage, are not touched by the staged
    // uninstall.
    EXPECT_EQ(host.read("usr/bin/foldrix"), "the host's own program");
    EXPECT_EQ(host.read("usr/share/foldrix/mine.txt"), "a file of the host");
    // Without DESTDIR the same prefix is the host's: our files go, theirs stay.
    shell("cmake --install '" + buildDir() + "' --prefix '" + prefix + "'");
    shell("sh '" + sourceDir() + "/scripts/uninstall.sh' '" + buildDir() + "' '" + prefix + "'");
    EXPECT_FALSE(host.exists("usr/bin/foldrix"));
    EXPECT_FALSE(host.exists("usr/share/foldrix/fold1.hlp"));
    EXPECT_EQ(host.read("usr/share/foldrix/mine.txt"), "a file of the host");
}

TEST(Install, ManPagesFormatWithoutWarnings) {
    for (const char* page : {"foldrix.1", "leafout.1"}) {
        const std::string path = sourceDir() + "/man/" + page;
        const std::string warnings =
            shell("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '" + path + "' 2>&1 >/dev/null");
        EXPECT_EQ(warnings, "") << page;
        EXPECT_NE(shell("MANWIDTH=80 man -l '" + path + "' 2>/dev/null").find("EXIT STATUS"), std::string::npos) << page;
    }
}

TEST(Package, TheDebianPackageHoldsTheProgramsDataAndManPages) {
    TempDir out;
    // Compressed with gzip: the contents are what is looked at, and xz takes a minute.
    const std::string log = shell("cd '" + out.path() + "' && cpack -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip --config '" + buildDir() +
                                  "/CPackConfig.cmake' -B '" + out.path() + "' 2>&1");
    // The first .deb in the folder, if any; ls prints nothing on no match, which the next check
    // catches.
    const std::string deb = shell("ls '" + out.path() + "'/foldrix_*.deb 2>/dev/null | head -1");
    ASSERT_FALSE(deb.empty()) << log;
    // Cuts the trailing newline that ls and head leave, giving the bare path.
    const std::string path = deb.substr(0, deb.find('\n'));
    const std::string contents = shell("dpkg-deb -c '" + path + "'");
    for (const char* file : {"./usr/bin/foldrix", "./usr/bin/leafout", "./usr/libexec/foldrix/foldrix-unpack",
                             "./usr/share/foldrix/folduser.man",
                             "./usr/share/man/man1/foldrix.1.gz", "./usr/share/man/man1/leafout.1.gz",
                             "./usr/share/doc/foldrix/copyright", "./usr/share/doc/foldrix/changelog.gz"})
        EXPECT_NE(contents.find(std::string(file) + "\n"), std::string::npos) << file << "\n" << contents;
    const std::string info = shell("dpkg-deb -I '" + path + "'");
    // Each field or dependency name may stand anywhere in dpkg-deb's info output, such as inside
    // the Depends line.
    for (const char* field : {"Package: foldrix", "Version: 1.0", "libncursesw6", "libvterm0", "zip", "unzip",
                              "libarchive-tools", "arj", "ncurses-term"})
        EXPECT_NE(info.find(field), std::string::npos) << field << "\n" << info;
}
