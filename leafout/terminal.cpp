#include "leafout/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <optional>

namespace {

int putToStdout(int c) { return std::putchar(c); }

// The clear capability of the terminal on standard output, or null.
const char* clearSequence() {
    if (!isatty(STDOUT_FILENO)) return nullptr;
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return nullptr;
    const char* sequence = tigetstr("clear");
    if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return nullptr;
    return sequence;
}

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// One key at a time, not echoed; Ctrl-C arrives as a byte instead of a signal,
// so the terminal is always put back.
class SingleKeyMode {
public:
    explicit SingleKeyMode(int fd) : fd_(fd), saved_(), active_(tcgetattr(fd, &saved_) == 0) {
        if (!active_) return;
        termios raw = saved_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &raw);
    }
    ~SingleKeyMode() {
        if (active_) tcsetattr(fd_, TCSANOW, &saved_);
    }
    SingleKeyMode(const SingleKeyMode&) = delete;
    SingleKeyMode& operator=(const SingleKeyMode&) = delete;

private:
    int fd_;
    termios saved_;
    bool active_;
};

std::optional<Answer> answerFor(char key) {
    switch (std::tolower(static_cast<unsigned char>(key))) {
        case 'a':
        case 3:  // Ctrl-C
        case 4:  // Ctrl-D
            return Answer::Abort;
        case 'r':
            return Answer::Retry;
        case 'i':
            return Answer::Ignore;
        default:
            return std::nullopt;
    }
}

// A letter as typed, a control key as the terminal shows it (^C, ^D).
std::string echoOf(char key) {
    if (std::isalpha(static_cast<unsigned char>(key))) return std::string(1, key);
    return std::string("^") + static_cast<char>(key + '@');
}

// Single keys from before the question is shown, so a quick answer is not
// echoed by the terminal as well.
Answer ask(int tty, const std::string& question) {
    SingleKeyMode mode(tty);
    writeAll(tty, question);
    for (;;) {
        char key = 0;
        if (read(tty, &key, 1) != 1) return Answer::Abort;
        if (const std::optional<Answer> answer = answerFor(key)) {
            writeAll(tty, echoOf(key) + "\n");
            return *answer;
        }
    }
}

}  // namespace

void clearScreen() {
    static const char* const sequence = clearSequence();
    if (sequence == nullptr) return;
    tputs(sequence, 1, putToStdout);
}

Answer askAbortRetryIgnore(const std::string& errorLine, const std::string& reason) {
    std::fflush(stdout);
    const char* name = isatty(STDIN_FILENO) ? ttyname(STDIN_FILENO) : nullptr;
    const int tty = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (tty < 0) {
        std::fprintf(stderr, "leafout: %s\n%s\nleafout: no terminal to answer Abort, Retry, Ignore?\n",
                     reason.c_str(), errorLine.c_str());
        return Answer::Abort;
    }
    const Answer answer = ask(tty, "\nleafout: " + reason + "\n" + errorLine + "\nAbort, Retry, Ignore? ");
    close(tty);
    return answer;
}
