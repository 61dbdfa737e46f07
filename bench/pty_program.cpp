/*
 * Runs a program under a 25-by-80 pseudo-terminal, with chosen environment variables and folder.
 * It collects all the program writes, together with the time each read arrived. readAvailable is
 * the only place that reads. settle, drain and waitForText loop over it against their own
 * deadlines, and all three stop once the child's side has closed. arrivalOf maps an offset in the
 * collected output back to the time of its read. The destructor closes the terminal, waits up to
 * two seconds for the child, then kills its process group.
 */
#include "bench/pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/figures.h"

namespace {

// An empty value removes the variable; any other value replaces an existing one.
void applyEnvironment(const Environment& environment) {
    for (const auto& [name, value] : environment) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

// Runs in the forked child. The environment is applied before the exec, so both the PATH search
// and the program see it.
[[noreturn]] void execChild(const std::vector<std::string>& argv, const Environment& environment,
                            const std::string& folder) {
    applyEnvironment(environment);
    execInFolder(argv, folder);
}

// Checks every 10 ms without blocking; true once waitpid returns nonzero. For example, a waitMs of
// 2000 allows up to 201 checks.
bool reaped(pid_t pid, int waitMs) {
    for (int waited = 0; waited <= waitMs; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

PtyProgram::PtyProgram(const std::vector<std::string>& argv, const Environment& environment,
                       const std::string& folder) {
    winsize size{25, 80, 0, 0};
    // Both times are set before the fork, so lastByteAt_ holds a value before any byte arrives.
    startedAt_ = lastByteAt_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    // The child never returns from execChild; only the parent goes on.
    if (pid_ == 0) execChild(argv, environment, folder);
    if (pid_ < 0) std::perror("forkpty");
}

PtyProgram::~PtyProgram() {
    if (master_ >= 0) close(master_);  // the hang-up ends a terminal program
    if (pid_ <= 0) return;
    if (reaped(pid_, 2000)) return;
    // The negative pid signals the whole process group, which forkpty's new session makes the
    // child lead.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

// One poll and, when something came, one read.
bool PtyProgram::readAvailable(int waitMs) {
    // The wait goes straight to poll; 0 returns at once when nothing is ready.
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) {
        // An interrupted read leaves ended_ unset, so callers simply try again.
        if (got < 0 && errno == EINTR) return false;
        ended_ = true;  // EIO: the child closed its side
        return false;
    }
    lastByteAt_ = Clock::now();
    bytes_ += static_cast<uint64_t>(got);
    output_.append(buffer, static_cast<size_t>(got));
    // Each entry holds the output length after this read and its time; lengths only grow, so the
    // list stays sorted for arrivalOf.
    reads_.emplace_back(output_.size(), lastByteAt_);
    return true;
}

// True once new output has come and then quietMs of silence followed; false on timeout or when the
// child's side closed. For example, with quietMs 200, a byte arriving leads to a 200 ms poll, and
// if nothing more comes the next pass returns true. Before any new byte, it polls in 50 ms steps.
bool PtyProgram::settle(int quietMs, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    const uint64_t before = bytes_;
    while (!ended_) {
        const Clock::time_point now = Clock::now();
        if (msBetween(start, now) > timeoutMs) return false;
        const bool gotNew = bytes_ > before;
        const double quietFor = gotNew ? msBetween(lastByteAt_, now) : 0;
        if (gotNew && quietFor >= quietMs) return true;
        readAvailable(gotNew ? std::max(1, quietMs - static_cast<int>(quietFor)) : 50);
    }
    return false;
}

// Reads for `ms` whether or not output comes; the +1 keeps a fraction of a millisecond from
// rounding to a zero-length poll.
void PtyProgram::drain(int ms) {
    const Clock::time_point start = Clock::now();
    for (double left = ms; left > 0 && !ended_; left = ms - msBetween(start, Clock::now()))
        readAvailable(static_cast<int>(left) + 1);
}

size_t PtyProgram::waitForText(const std::string& text, size_t from, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    size_t at;
    // The search starts at `from`, so earlier matches are skipped; text already collected is found
    // without reading.
    while ((at = output_.find(text, from)) == std::string::npos) {
        if (ended_ || msBetween(start, Clock::now()) > timeoutMs) return std::string::npos;
        readAvailable(50);
    }
    return at;
}

// The first read whose end length exceeds `offset` is the one that delivered that byte. For
// example, with reads ending at 100 and 250, offset 99 maps to the first and 100 to the second; an
// offset past all reads gives lastByteAt_.
Clock::time_point PtyProgram::arrivalOf(size_t offset) const {
    const auto read = std::upper_bound(reads_.begin(), reads_.end(), offset,
                                       [](size_t at, const auto& r) { return at < r.first; });
    return read == reads_.end() ? lastByteAt_ : read->second;
}

void PtyProgram::send(const std::string& keys) {
    // One write of all the keys; a short or failed write is only reported on standard error.
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::perror("write");
}
