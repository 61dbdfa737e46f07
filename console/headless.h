// The console for tests: the grid stays in memory, keys come from a script,
// time is a fake clock that only moves when the program waits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "console/console.h"

// Thrown when the program waits for a key and the script has none left, so a
// scenario ends instead of hanging. Test-only: the program never catches it.
struct ScenarioEnd {};

// Key lists in tests: a plain code as it is, an extended key as ext(scan).
constexpr int ext(int scanCode) { return kExtendedKey + scanCode; }

class HeadlessConsole : public ConsoleBackend {
public:
    // Installs itself as the console backend on a fresh screen; the destructor
    // uninstalls it.
    HeadlessConsole();
    ~HeadlessConsole() override;
    HeadlessConsole(const HeadlessConsole&) = delete;
    HeadlessConsole& operator=(const HeadlessConsole&) = delete;

    // Script: each entry is delivered when the program waits for a key.
    HeadlessConsole& key(int code);                  // one byte
    HeadlessConsole& extended(int scanCode);         // 0 then the scan code
    HeadlessConsole& type(const std::string& text);  // one key per character
    HeadlessConsole& then(std::function<void()> action);  // runs when reached
    HeadlessConsole& keys(const std::vector<int>& codes);  // codes and ext(scan)
    HeadlessConsole& click(int column, int row);     // a mouse click at a cell
    // Holds the rest of the script back until ready() holds: keys meant for
    // a screen that comes after a child program do not reach the child.
    HeadlessConsole& waitUntil(std::function<bool()> ready);
    // Puts bytes straight into the keyboard buffer, as if typed ahead.
    void typeAhead(const std::string& bytes);
    size_t keysLeft() const { return script_.size(); }

    uint64_t presents() const { return presents_; }
    uint64_t bells() const { return bells_; }
    // What the terminal would show: the grid as it stood at the last present,
    // safe to read from another thread while the program blocks.
    std::string presentedRow(int row) const;
    // The rows of every frame presented from now on, for screens that come
    // and go within one call (a wait note over work done in the program).
    void recordFrames() { recording_ = true; }
    // A presented frame held `text` on `row`.
    bool wasPresented(int row, const std::string& text) const;

    void present() override;
    void pollInput(int timeoutMs) override;
    uint64_t nowMs() override { return now_; }
    void sleepMs(int ms) override { now_ += ms > 0 ? static_cast<uint64_t>(ms) : 0; }
    void bell() override { ++bells_; }

private:
    struct Step {
        std::function<void()> action;  // empty for a key
        std::deque<uint8_t> bytes;
        bool input = false;            // the action stands for input (a click)
        std::function<bool()> ready = nullptr;  // a gate: the script waits until it holds
    };
    bool deliverNext();

    std::deque<Step> script_;
    uint64_t now_ = 1000000;
    uint64_t presents_ = 0;
    uint64_t bells_ = 0;
    int idlePolls_ = 0;
    mutable std::mutex presentedMutex_;
    std::vector<Cell> presented_;
    bool recording_ = false;
    std::vector<std::vector<Cell>> frames_;
};

// Runs the scenario body until it returns or its keys run out. True when the
// script ran out (the program was still waiting for a key).
bool runUntilKeysRunOut(const std::function<void()>& body);
