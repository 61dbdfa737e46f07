/*
 * Provides a console backend for runs without a terminal: it presents nothing, never rings, and
 * keeps a clock that moves only by the amounts passed to sleepMs.
 */
#include "shell/detached_console.h"

#include "base/program_end.h"
#include "console/console.h"

namespace {

class DetachedConsole : public ConsoleBackend {
public:
    void present() override {}
    void pollInput(int timeoutMs) override {
        if (timeoutMs == 0) return;  // a flush asks for nothing new
        // Any other timeout ends the program, negative ones included.
        endProgram(kNoTerminalExitCode, nullptr, kNoTerminalMessage);
    }
    uint64_t nowMs() override { return now_; }
    void sleepMs(int ms) override { now_ += ms > 0 ? static_cast<uint64_t>(ms) : 0; }
    void bell() override {}

private:
    uint64_t now_ = 0;
};

DetachedConsole* gDetached = nullptr;

}  // namespace

void startDetachedConsole() {
    static DetachedConsole console;
    gDetached = &console;
    setConsoleBackend(&console);
}

bool consoleIsDetached() { return gDetached != nullptr && consoleBackend() == gDetached; }
