#include "console/child_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "console/console.h"

namespace {

// Without a pidfd (or a keyboard descriptor) the end is noticed by polling.
constexpr int kPollMs = 50;

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Sleeps until the child ends or a key comes, then takes what was typed into
// the key queue.
void waitForEndOrKey(int pidFd, ConsoleBackend& keyboard) {
    pollfd fds[2] = {{pidFd, POLLIN, 0}, {keyboard.inputFd(), POLLIN, 0}};
    const bool blocking = pidFd >= 0 && fds[1].fd >= 0;
    while (poll(fds, 2, blocking ? -1 : kPollMs) < 0 && errno == EINTR) {
    }
    // A backend without a descriptor (the test console) hands its keys over
    // only when asked to wait a little.
    keyboard.pollInput(fds[1].fd >= 0 ? 0 : 1);
}

// Reads the queued keys; true when they complete the escape. Other keys
// are kept for the screen after the wait, as typed ahead on DOS.
bool escapeTyped(ChildEscape& escape, std::vector<uint8_t>& kept) {
    bool typed = false;
    while (keyQueued()) {
        const int code = readKey();
        if (code == kChildEscapeKey) {
            typed = escape.press() || typed;
            continue;
        }
        kept.push_back(static_cast<uint8_t>(code));
        if (code == 0 && keyQueued()) kept.push_back(static_cast<uint8_t>(readKey()));  // an extended key whole
    }
    return typed;
}

}  // namespace

bool ChildEscape::press() {
    const Clock::time_point now = Clock::now();
    if (presses_ > 0 && now - first_ > kWindow) presses_ = 0;
    if (presses_ == 0) first_ = now;
    return ++presses_ == kPresses;
}

bool waitWatchingEscape(pid_t pid, ChildWait* result) {
    ConsoleBackend* keyboard = consoleBackend();
    const int pidFd = openPidFd(pid);
    ChildEscape escape;
    std::vector<uint8_t> kept;
    pid_t ended = 0;
    while (keyboard && !result->cutOff && (ended = waitpid(pid, &result->status, WNOHANG)) == 0) {
        waitForEndOrKey(pidFd, *keyboard);
        if (escapeTyped(escape, kept)) {
            result->cutOff = true;
            kill(-pid, SIGKILL);
        }
    }
    if (pidFd >= 0) close(pidFd);
    for (uint8_t code : kept) pushKeyCode(code);
    // Without a keyboard, or once cut off (the keys after the escape are the
    // caller's), the end is simply waited for.
    while (ended <= 0 && (ended = waitpid(pid, &result->status, 0)) < 0)
        if (errno != EINTR) return false;
    return true;
}
