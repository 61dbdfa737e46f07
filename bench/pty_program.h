// A program run on a pseudo-terminal of 80x25 that the benchmark owns: keys
// go in, every byte it draws is read, counted and time-stamped, so "drawn"
// can be taken as the last byte before the output goes quiet.
//
// Lifetime: the object owns the child and the master side; the destructor
// hangs the terminal up and reaps the child (killing its process group when
// it does not end within two seconds).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

// Variables set (or, with an empty value, removed) on top of our own.
using Environment = std::map<std::string, std::string>;

class PtyProgram {
public:
    PtyProgram(const std::vector<std::string>& argv, const Environment& environment, const std::string& folder);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    Clock::time_point startedAt() const { return startedAt_; }
    Clock::time_point lastByteAt() const { return lastByteAt_; }
    uint64_t bytes() const { return bytes_; }
    const std::string& output() const { return output_; }

    // Reads until at least one new byte came and then nothing for quietMs.
    // False when that took longer than timeoutMs or the program ended.
    bool settle(int quietMs, int timeoutMs = 20000);
    // Reads whatever comes for ms milliseconds.
    void drain(int ms);
    void send(const std::string& keys);
    // Reads until `text` shows in the output from byte `from` on: where it
    // starts, or std::string::npos after timeoutMs or the program's end.
    size_t waitForText(const std::string& text, size_t from, int timeoutMs = 20000);
    // When the read that brought byte `offset` of the output came.
    Clock::time_point arrivalOf(size_t offset) const;

private:
    bool readAvailable(int waitMs);

    pid_t pid_ = -1;
    int master_ = -1;
    bool ended_ = false;
    Clock::time_point startedAt_;
    Clock::time_point lastByteAt_;
    uint64_t bytes_ = 0;
    std::string output_;
    std::vector<std::pair<size_t, Clock::time_point>> reads_;  // where each read ended, and when
};

// Milliseconds between two moments.
double msBetween(Clock::time_point from, Clock::time_point to);
