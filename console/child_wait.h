// The way out of a child program that will not end: Ctrl-] typed three times
// within two seconds. Hosted children and the printer command share it.
//
// waitWatchingEscape is for a child that draws nothing (the printer command):
// it waits for the child to end while the keyboard is read, so the escape
// reaches it; other keys typed meanwhile wait for the screen after.
#pragma once

#include <sys/types.h>

#include <chrono>

constexpr int kChildEscapeKey = 29;  // Ctrl-]

class ChildEscape {
public:
    // One press of kChildEscapeKey: true when it completes the escape
    // (kPresses of them within kWindow of the first).
    bool press();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kPresses = 3;
    static constexpr std::chrono::seconds kWindow{2};
    int presses_ = 0;
    Clock::time_point first_;
};

struct ChildWait {
    int status = 0;       // as waitpid gives it
    bool cutOff = false;  // the user ended it with the escape
};

// Waits for `pid`, which leads its own process group; the escape kills that
// group. False when the child cannot be waited for.
bool waitWatchingEscape(pid_t pid, ChildWait* result);
