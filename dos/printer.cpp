#include "dos/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "console/child_wait.h"
#include "dos/dos.h"

namespace {

constexpr int kNotReady = 2, kOutOfPaper = 9, kWriteFault = 10;
// The printer is no disk: the drive a DOS handler is told means nothing.
constexpr int kNoDrive = 0;

std::vector<std::string> splitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool onPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

int writeErrorCode(int err) { return err == ENOSPC || err == EDQUOT ? kOutOfPaper : kWriteFault; }

// A job for a command is gathered here and given to it whole.
int openSpool() {
    const char* tmp = std::getenv("TMPDIR");
    int fd = ::open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd;
}

// Runs argv with the spool as standard input and its output dropped (a
// spooler's "request id" must not land on our screen), in its own process
// group so the escape from a stuck child ends all of it. True when it ended
// with status 0; a job cut off by the escape did not.
bool runWithInput(const std::vector<std::string>& argv, int input) {
    if (lseek(input, 0, SEEK_SET) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        setpgid(0, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(input, STDIN_FILENO);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> args;
        for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);  // also here: the escape may come before the child ran
    ChildWait wait;
    if (!waitWatchingEscape(pid, &wait)) return false;
    return !wait.cutOff && WIFEXITED(wait.status) && WEXITSTATUS(wait.status) == 0;
}

}  // namespace

PrinterStream::~PrinterStream() { finish(); }

void PrinterStream::resolve() {
    if (kind_ != Kind::Unresolved) return;
    const char* setting = std::getenv("FOLDRIX_PRN");
    const std::string text = setting ? setting : "";
    if (text.empty()) {
        kind_ = onPath("lp") ? Kind::Command : Kind::None;
        command_ = {"lp", "-o", "raw"};
    } else if (text[0] == '|') {
        command_ = splitWords(text.substr(1));
        kind_ = command_.empty() ? Kind::None : Kind::Command;
    } else {
        kind_ = Kind::File;
        path_ = text;
    }
}

int PrinterStream::open() {
    if (fd_ >= 0) return 0;
    if (kind_ == Kind::Command) fd_ = openSpool();
    if (kind_ == Kind::File) {
        // Non-blocking, so a FIFO nobody reads or a device that hangs cannot stop us.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    return fd_ >= 0 ? 0 : kNotReady;
}

int PrinterStream::put(const char* bytes, size_t count, size_t* done) {
    if (int code = open()) return code;
    while (*done < count) {
        const ssize_t n = ::write(fd_, bytes + *done, count - *done);
        if (n > 0) {
            *done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return writeErrorCode(n < 0 ? errno : ENOSPC);
        }
    }
    return 0;
}

void PrinterStream::write(const char* bytes, size_t count) {
    resolve();
    size_t done = 0;
    for (;;) {
        const int code = kind_ == Kind::None ? kNotReady : put(bytes, count, &done);
        if (code == 0 || !dosAskRetry(code, kNoDrive)) return;
    }
}

int PrinterStream::runCommand() {
    if (!onPath(command_[0])) return kNotReady;
    return runWithInput(command_, fd_) ? 0 : kWriteFault;
}

void PrinterStream::finish() {
    if (kind_ == Kind::Command && fd_ >= 0 && lseek(fd_, 0, SEEK_END) > 0) {
        for (int code = runCommand(); code != 0; code = runCommand())
            if (!dosAskRetry(code, kNoDrive)) break;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    kind_ = Kind::Unresolved;
}
