// A child's output through the guard into libvterm and onto our cells, in
// two reads cut where the first byte says. The guard lets through the same
// bytes whatever the cut, and the cursor stays on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/headless.h"
#include "hosted/hosted_emulator.h"
#include "hosted/vterm_guard.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::string guarded(const char* bytes, size_t size, size_t cut) {
    VtermGuard guard;
    std::string out;
    guard.filter(bytes, cut, out);
    guard.filter(bytes + cut, size - cut, out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HeadlessConsole console;
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t cut = size == 0 ? 0 : data[0] * size / 256;
    require(guarded(bytes, size, cut) == guarded(bytes, size, size));

    fillScreen(' ', 7, 0);
    moveCursor(1, 1);
    HostedEmulator emulator;
    emulator.loadGrid();
    emulator.feed(bytes, cut);
    emulator.render();
    emulator.feed(bytes + cut, size - cut);
    emulator.typeKey('a', 0);
    emulator.typeKey(0, key::Up);
    emulator.render();
    emulator.output().clear();
    require(cursorColumn() >= 1 && cursorColumn() <= kScreenCols);
    require(cursorRow() >= 1 && cursorRow() <= kScreenRows);
    return 0;
}
