#include "toolkit/window.h"

#include <cstdlib>

namespace {
SaveBufferAllocator gAllocator = &std::malloc;
}

SaveBufferAllocator setSaveBufferAllocator(SaveBufferAllocator allocator) {
    SaveBufferAllocator previous = gAllocator;
    gAllocator = allocator ? allocator : &std::malloc;
    return previous;
}

Twindow::Twindow() = default;
Twindow::~Twindow() { releaseSaveBuffer(); }
void Twindow::define(int, int, int, int, int, int, int, int) {}
void Twindow::open() {}
void Twindow::openExploding() {}
void Twindow::close() {}
void Twindow::printAt(int, int, int, int, const char*) {}
void Twindow::printCentered(int, int, int, const char*) {}
void Twindow::clearInside() {}
void Twindow::drawFrame() {}
void Twindow::setFrameStyle(int) {}
void Twindow::setTitle(const char*) {}
int Twindow::isOpen() const { return isOpenFlag_; }
void Twindow::drawDivider(int, int, int) {}
Twindow::Rect Twindow::savedRect() const { return {left_, top_, right_, bottom_}; }
void Twindow::saveCovered() {}
bool Twindow::takeSaveBuffer() { return false; }
void Twindow::releaseSaveBuffer() {
    std::free(saveBuffer_);
    saveBuffer_ = nullptr;
}
void Twindow::clearInsideOf(int, int) {}
void Twindow::drawFrameOf(int, int) {}
