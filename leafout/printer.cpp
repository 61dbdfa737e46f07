/*
 * Sends print jobs to the printer chosen from FOLDRIX_PRN, or to "lp -o raw" when that is unset or
 * empty and lp is on PATH. The choice is made lazily by the first write: a file printer is opened
 * for appending, while a piped command gets an unlinked temporary spool that collects every send.
 * Any failure to open, write or run goes to handle, which asks Abort, Retry or Ignore; Abort exits
 * the program. finish hands the spool to the command as its standard input, waits for it, then
 * closes the descriptor so the next job opens afresh.
 */
#include "leafout/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "leafout/terminal.h"

// Passed to posix_spawnp so the printer command runs with this process's environment.
extern char** environ;

namespace {

// Splits on runs of blanks; blank or empty text gives no words, so "|" alone resolves to
// Kind::None.
std::vector<std::string> splitOnBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// An empty PATH element stands for the current directory: "/usr/bin::/bin" tries "/usr/bin/lp",
// "./lp" and "/bin/lp", and a hit must be a regular file this process may execute.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::string errnoText(int error) { return std::strerror(error); }

// An aborted print is a failed run: a batch file must be able to tell.
[[noreturn]] void abortRun() {
    // Flushes pending standard output first so it appears before the abort message.
    std::fflush(stdout);
    std::fputs("leafout: printing aborted\n", stderr);
    std::exit(kLeafoutFailedExit);
}

}  // namespace

// Covers a job that never reached finish; closing drops a spool that was already unlinked, so its
// contents are lost.
Printer::~Printer() {
    if (fd_ >= 0) close(fd_);
}

void Printer::resolve() {
    const char* setting = std::getenv("FOLDRIX_PRN");
    // An unset FOLDRIX_PRN and an empty one are treated alike.
    const std::string prn = setting ? setting : "";
    if (prn.empty()) {
        if (onPath("lp")) {
            kind_ = Kind::Command;
            command_ = {"lp", "-o", "raw"};
        } else {
            kind_ = Kind::None;
            unavailable_ = "no printer: FOLDRIX_PRN is not set and lp is not on PATH";
        }
    } else if (prn[0] == '|') {
        command_ = splitOnBlanks(prn.substr(1));
        kind_ = command_.empty() ? Kind::None : Kind::Command;
        // Set even when a command was found; it is only read while kind_ is None.
        unavailable_ = "no printer: FOLDRIX_PRN names no command after |";
    } else {
        kind_ = Kind::File;
        path_ = prn;
    }
}

std::string Printer::commandText() const {
    std::string text;
    for (const std::string& word : command_) text += (text.empty() ? "" : " ") + word;
    return text;
}

bool Printer::openFile(Failure& failure) {
    // O_APPEND makes each job add to the end of the file; the 0666 mode is narrowed by the umask.
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    failure = {Fault::NotReady, "cannot open printer " + path_ + ": " + errnoText(errno)};
    return false;
}

// A piped job is gathered in an unnamed file first, so that the command sees
// the whole job at once and a failed command can be given it again.
bool Printer::openSpool(Failure& failure) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/leafout-XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        failure = {Fault::WriteFault, "cannot make a spool file in " + pattern + ": " + errnoText(errno)};
        return false;
    }
    // Unlinked at once, so the spool lives only through fd_ and nothing is left on disk
    // afterwards.
    unlink(pattern.c_str());
    return true;
}

// done is kept by the caller across retries, so a Retry resumes after the bytes already written:
// 100 bytes with 60 written before ENOSPC leaves 40 for the next try.
bool Printer::tryWrite(const std::string& bytes, size_t& done, Failure& failure) {
    // None is resolved again on every call, so a Retry after the user sets up a printer can find
    // it.
    if (kind_ == Kind::Unresolved || kind_ == Kind::None) resolve();
    if (kind_ == Kind::None) {
        failure = {Fault::NotReady, unavailable_};
        return false;
    }
    // The file or spool opens on the first write of a job, including the first after finish closed
    // it.
    if (fd_ < 0 && !(kind_ == Kind::File ? openFile(failure) : openSpool(failure))) return false;
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 bytes is reported as EIO.
            const int error = n < 0 ? errno : EIO;
            const std::string where = kind_ == Kind::File ? "printer " + path_ : "spool file";
            // A full disk or exceeded quota is shown as the DOS "out of paper" error.
            const bool full = error == ENOSPC || error == EDQUOT;
            failure = {full ? Fault::OutOfPaper : Fault::WriteFault, "cannot write " + where + ": " + errnoText(error)};
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Set after any complete send to a command, even one of no bytes, so finish knows a job is
    // waiting.
    spooled_ = spooled_ || kind_ == Kind::Command;
    return true;
}

void Printer::handle(const Failure& failure, bool& retry) {
    static const char* const kDosText[] = {"Not ready", "Write fault", "Printer out of paper"};
    // kDosText follows the order of Fault's members, so the enum value indexes it directly.
    const std::string errorLine = std::string(kDosText[static_cast<int>(failure.fault)]) + " error writing device PRN";
    switch (askAbortRetryIgnore(errorLine, failure.reason)) {
        case Answer::Abort:
            abortRun();
        // Abort never returns, because abortRun exits.
        case Answer::Retry:
            retry = true;
            return;
        case Answer::Ignore:
            retry = false;
            // Ignore gives up these bytes (or this command run) and records that the job is
            // incomplete.
            dropped_ = true;
            return;
    }
}

void Printer::send(const std::string& bytes) {
    size_t done = 0;
    for (bool retry = true; retry;) {
        Failure failure;
        if (tryWrite(bytes, done, failure)) return;
        handle(failure, retry);
    }
}

bool Printer::tryRunCommand(Failure& failure) {
    std::fflush(stdout);
    // Rewinds the spool so the command, on each Retry too, reads the job from its first byte.
    lseek(fd_, 0, SEEK_SET);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input becomes the spool descriptor.
    posix_spawn_file_actions_adddup2(&actions, fd_, STDIN_FILENO);
    // The command gets the ordinary broken-pipe behaviour we turned off.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    // posix_spawnp needs non-const char pointers, taken from command_'s own buffers, with a null
    // pointer ending the list.
    for (std::string& word : command_) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        failure = {Fault::NotReady, "cannot start printer command \"" + commandText() + "\": " + errnoText(error)};
        return false;
    }
    int status = 0;
    // Waits again if a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit with status 0 counts as printed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    const std::string how = WIFEXITED(status) ? "ended with exit status " + std::to_string(WEXITSTATUS(status))
                                              : "was ended by signal " + std::to_string(WTERMSIG(status));
    failure = {Fault::WriteFault, "printer command \"" + commandText() + "\" " + how};
    return false;
}

void Printer::finish() {
    // A command is run only when something was spooled, so a job with no sends starts nothing.
    if (kind_ == Kind::Command && spooled_) {
        for (bool retry = true; retry;) {
            Failure failure;
            if (tryRunCommand(failure)) break;
            handle(failure, retry);
        }
    }
    // Close errors are reported only for a file printer; the spool is discarded anyway.
    if (fd_ >= 0 && close(fd_) != 0 && kind_ == Kind::File)
        std::fprintf(stderr, "leafout: closing printer %s: %s\n", path_.c_str(), errnoText(errno).c_str());
    fd_ = -1;
    spooled_ = false;
}
