/*
 * Implements the test console. Script steps wait in a deque until the program polls for input with
 * a nonzero timeout, and each such poll hands over at most one key or click. When nothing can be
 * delivered, a poll without a limit, or too many timed polls in a row, throws ScenarioEnd. Each
 * present copies the grid under a mutex for other threads to read.
 */
#include "console/headless.h"

namespace {
// A polling loop that sees no key this many times with an empty script is
// waiting for a key that will never come.
constexpr int kMaxIdlePolls = 4000;
}  // namespace

HeadlessConsole::HeadlessConsole() {
    resetConsole();
    setConsoleBackend(this);
}

HeadlessConsole::~HeadlessConsole() {
    // Uninstalls only when no later console has taken over as the backend.
    if (consoleBackend() == this) setConsoleBackend(nullptr);
}

HeadlessConsole& HeadlessConsole::key(int code) {
    script_.push_back(Step{{}, {static_cast<uint8_t>(code)}});
    return *this;
}

HeadlessConsole& HeadlessConsole::extended(int scanCode) {
    script_.push_back(Step{{}, {0, static_cast<uint8_t>(scanCode)}});
    return *this;
}

HeadlessConsole& HeadlessConsole::keys(const std::vector<int>& codes) {
    for (int code : codes) {
        // Codes from kExtendedKey up are ext(scan) values and go in as 0, then the scan code.
        if (code >= kExtendedKey) extended(code - kExtendedKey);
        else key(code);
    }
    return *this;
}

HeadlessConsole& HeadlessConsole::click(int column, int row) {
    // The input flag makes deliverNext stop after the click, as it does after a key.
    script_.push_back(Step{[column, row] { clickAt(column, row); }, {}, true});
    return *this;
}

HeadlessConsole& HeadlessConsole::type(const std::string& text) {
    for (char c : text) key(static_cast<uint8_t>(c));
    return *this;
}

HeadlessConsole& HeadlessConsole::then(std::function<void()> action) {
    script_.push_back(Step{std::move(action), {}});
    return *this;
}

HeadlessConsole& HeadlessConsole::waitUntil(std::function<bool()> ready) {
    Step step;
    step.ready = std::move(ready);
    script_.push_back(std::move(step));
    return *this;
}

void HeadlessConsole::typeAhead(const std::string& bytes) {
    for (char c : bytes) pushKeyCode(static_cast<uint8_t>(c));
}

bool HeadlessConsole::deliverNext() {
    while (!script_.empty()) {
        if (script_.front().ready) {
            // A gate that isn't ready holds back every later step, and the poll counts as idle.
            if (!script_.front().ready()) return false;
            script_.pop_front();
            continue;
        }
        Step step = std::move(script_.front());
        script_.pop_front();
        if (step.action) {
            step.action();
            if (step.input) return true;
            // A plain action isn't input, so delivery goes on to the next step within the same
            // poll.
            continue;
        }
        for (uint8_t b : step.bytes) pushKeyCode(b);
        return true;
    }
    return false;
}

void HeadlessConsole::pollInput(int timeoutMs) {
    if (timeoutMs == 0) return;  // a flush: nothing new arrives without waiting
    if (deliverNext()) {
        idlePolls_ = 0;
        return;
    }
    // A wait without a limit ends the scenario as soon as nothing comes. A timed wait gets
    // kMaxIdlePolls chances, and the fake clock moves by its timeout each time.
    if (timeoutMs < 0 || ++idlePolls_ > kMaxIdlePolls) throw ScenarioEnd{};
    now_ += static_cast<uint64_t>(timeoutMs);
}

namespace {
std::string rowOf(const std::vector<Cell>& grid, int row) {
    std::string text;
    // The grid is empty before the first present, so the row reads as an empty string.
    for (int column = 0; column < kScreenCols && !grid.empty(); ++column)
        text += static_cast<char>(grid[(row - 1) * kScreenCols + column].ch);
    return text;
}
}  // namespace

void HeadlessConsole::present() {
    ++presents_;
    std::lock_guard<std::mutex> lock(presentedMutex_);
    presented_.assign(screenGrid(), screenGrid() + kScreenCells);
    if (recording_) frames_.push_back(presented_);
}

std::string HeadlessConsole::presentedRow(int row) const {
    std::lock_guard<std::mutex> lock(presentedMutex_);
    return rowOf(presented_, row);
}

bool HeadlessConsole::wasPresented(int row, const std::string& text) const {
    for (const std::vector<Cell>& frame : frames_)
        if (rowOf(frame, row).find(text) != std::string::npos) return true;
    return false;
}

bool runUntilKeysRunOut(const std::function<void()>& body) {
    try {
        body();
    } catch (const ScenarioEnd&) {
        return true;
    }
    return false;
}
