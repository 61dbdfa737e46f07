/*
 * Draws framed, optionally titled and shadowed rectangles on the console cell grid and restores
 * what they covered. define only records geometry and colours. open or openExploding first saves
 * the covered rectangle, shadow included, into a heap buffer from the installable allocator, then
 * clears the inside and draws the frame, all between mouseHide and mouseShow. close copies the
 * saved cells back to the rectangle recorded when they were saved. Every cell write goes through
 * cellAt, so positions off the screen are skipped.
 */
#include "toolkit/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Buffers are released with std::free, so any allocator installed here must return memory that
// std::free accepts.
SaveBufferAllocator gAllocator = &std::malloc;

// The eight characters of a frame style.
struct FrameChars {
    uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight, titleLeft, titleRight;
};

constexpr FrameChars kSingleFrame = {218, 196, 191, 179, 192, 217, 180, 195};
constexpr FrameChars kDoubleFrame = {201, 205, 187, 186, 200, 188, 181, 198};

// The three characters of a divider: the two ends and the line between.
struct DividerChars {
    uint8_t start, line, end;
};

// [vertical][double line][double frame]
constexpr DividerChars kDividers[2][2][2] = {
    {{{195, 196, 180}, {199, 196, 182}}, {{198, 205, 181}, {204, 205, 185}}},
    {{{194, 179, 193}, {209, 179, 207}}, {{210, 186, 208}, {203, 186, 202}}},
};

// Positions where cellAt gives null are skipped, which clips frames and shadows at the screen
// edge.
void putCell(int column, int row, uint8_t ch, uint8_t attr) {
    if (Cell* cell = cellAt(column, row)) *cell = Cell{ch, attr};
}

void putRun(int fromColumn, int toColumn, int row, uint8_t ch, uint8_t attr) {
    for (int column = fromColumn; column <= toColumn; ++column) putCell(column, row, ch, attr);
}

// Changes only the attribute, so a shadow darkens the characters underneath without replacing
// them.
void shadeCell(int column, int row, uint8_t attr) {
    if (Cell* cell = cellAt(column, row)) cell->attr = attr;
}

}  // namespace

SaveBufferAllocator setSaveBufferAllocator(SaveBufferAllocator allocator) {
    SaveBufferAllocator previous = gAllocator;
    gAllocator = allocator ? allocator : &std::malloc;
    return previous;
}

Twindow::Twindow() = default;

Twindow::~Twindow() { releaseSaveBuffer(); }

// Leaves any save buffer and the saved rectangle untouched, so a close after redefining still puts
// back the cells from the last open at the place they came from.
void Twindow::define(int x1, int y1, int x2, int y2, int foreground, int background, int shadow,
                     int shadowAttribute) {
    left_ = static_cast<int16_t>(x1);
    top_ = static_cast<int16_t>(y1);
    right_ = static_cast<int16_t>(x2);
    bottom_ = static_cast<int16_t>(y2);
    foreground_ = static_cast<int16_t>(foreground);
    background_ = static_cast<int16_t>(background);
    shadow_ = static_cast<int16_t>(shadow);
    shadowAttribute_ = static_cast<uint16_t>(shadowAttribute);
    std::memset(title_, 0, sizeof title_);
    hasTitle_ = 0;
    frameStyle_ = 0;
    isOpenFlag_ = 0;
    const Rect r = savedRect();
    // Two bytes per cell over the saved rectangle: 30,10 to 50,20 gives 2 * 21 * 11 = 462, and
    // with a shadow (left 28, bottom 21) 2 * 23 * 12 = 552.
    saveSize_ = static_cast<uint16_t>(2 * (r.right - r.left + 1) * (r.bottom - r.top + 1));
}

Twindow::Rect Twindow::savedRect() const {
    // The shadow lies two columns left of the frame and one row below it; the right edge stays,
    // since the bottom shadow ends at right_ minus 2.
    if (shadow_) return {left_ - 2, top_, right_, bottom_ + 1};
    return {left_, top_, right_, bottom_};
}

bool Twindow::takeSaveBuffer() {
    // Sized from the rectangle itself: the 16-bit saveSize cannot hold every
    // rectangle a careless define may give.
    const Rect r = savedRect();
    const std::size_t cells = static_cast<std::size_t>(std::max(r.right - r.left + 1, 0)) *
                              static_cast<std::size_t>(std::max(r.bottom - r.top + 1, 0));
    if (saveBuffer_ && bufferCells_ >= cells) return true;
    // Releasing clears holdsCells_ too, so when the allocation below fails a later close writes
    // nothing rather than the old cells.
    releaseSaveBuffer();
    if (cells == 0) return false;
    saveBuffer_ = static_cast<Cell*>(gAllocator(cells * sizeof(Cell)));
    bufferCells_ = saveBuffer_ ? cells : 0;
    return saveBuffer_ != nullptr;
}

void Twindow::releaseSaveBuffer() {
    std::free(saveBuffer_);
    saveBuffer_ = nullptr;
    bufferCells_ = 0;
    holdsCells_ = false;
}

void Twindow::saveCovered() {
    if (!takeSaveBuffer()) return;
    const Rect r = savedRect();
    Cell* out = saveBuffer_;
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int column = r.left; column <= r.right; ++column) {
            const Cell* cell = cellAt(column, row);
            *out++ = cell ? *cell : Cell{' ', 0};
        }
    }
    saved_ = r;
    holdsCells_ = true;
}

void Twindow::open() {
    mouseHide();
    // Saving comes before clearing and drawing so the buffer holds what was under the window; a
    // second open therefore saves what the first one drew.
    saveCovered();
    clearInside();
    drawFrame();
    isOpenFlag_ = 1;
    mouseShow();
}

void Twindow::openExploding() {
    mouseHide();
    saveCovered();
    // Half the width less two, never below zero: 20..60 gives 18, so 19 steps with the first frame
    // spanning 38 to 42; 20..23 gives 0, a single step.
    const int start = std::max((right_ - left_) / 2 - 2, 0);
    for (int n = start; n >= 0; --n) {
        // Each wait comes before its step is drawn, so a wait shows the previous step and the last
        // step is on screen when the loop ends.
        sleepToNextFrame();  // the one animation: a step a frame
        clearInsideOf(left_ + n, right_ - n);
        drawFrameOf(left_ + n, right_ - n);
    }
    isOpenFlag_ = 1;
    mouseShow();
}

void Twindow::close() {
    // A window that never saved anything has nothing to put back.
    if (!holdsCells_) {
        isOpenFlag_ = 0;
        return;
    }
    mouseHide();
    waitRetrace();
    const Cell* in = saveBuffer_;
    for (int row = saved_.top; row <= saved_.bottom; ++row) {
        for (int column = saved_.left; column <= saved_.right; ++column, ++in) {
            if (Cell* cell = cellAt(column, row)) *cell = *in;
        }
    }
    // holdsCells_ stays set, so another close writes the same saved cells back again.
    isOpenFlag_ = 0;
    mouseShow();
}

void Twindow::printAt(int column, int row, int foreground, int background, const char* text) {
    mouseHide();
    putText(left_ + column, top_ + row, foreground, background, text);
    mouseShow();
}

void Twindow::printCentered(int row, int foreground, int background, const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    // Centres on the frame's midpoint: 30..50 with a 13-character text gives 30 + 10 - 6 = 34.
    const int column = left_ + (right_ - left_) / 2 - length / 2;
    mouseHide();
    putText(column, top_ + row, foreground, background, text);
    mouseShow();
}

void Twindow::clearInside() { clearInsideOf(left_, right_); }

void Twindow::clearInsideOf(int x1, int x2) {
    // Keeps the foreground and bit 7 of the current attribute and puts background_ modulo 8 into
    // bits 4 to 6, then makes that the current attribute: 0x9E with background 12 becomes 0x8E |
    // 0x40 = 0xCE.
    const uint8_t attr =
        static_cast<uint8_t>((textAttribute() & 0x8F) | ((background_ % 8) << 4));
    setTextAttribute(attr);
    waitRetrace();
    for (int row = top_ + 1; row <= bottom_ - 1; ++row) putRun(x1 + 1, x2 - 1, row, ' ', attr);
    moveCursor(1, 1);
}

void Twindow::drawFrame() { drawFrameOf(left_, right_); }

void Twindow::drawFrameOf(int x1, int x2) {
    const FrameChars& f = frameStyle_ == 1 ? kDoubleFrame : kSingleFrame;
    const uint8_t attr = attributeOf(foreground_, background_);
    const uint8_t shade = static_cast<uint8_t>(shadowAttribute_);
    const int y1 = top_, y2 = bottom_;

    putCell(x1, y1, f.topLeft, attr);
    // Title layout: three horizontals, titleLeft at x1 + 4, the text from x1 + 5, titleRight right
    // after it, then horizontals to x2 - 1; with x1 = 10 and a five-character title the ends sit
    // at 14 and 20.
    if (hasTitle_) {
        const int length = static_cast<int>(std::strlen(title_));
        putRun(x1 + 1, x1 + 3, y1, f.horizontal, attr);
        putCell(x1 + 4, y1, f.titleLeft, attr);
        for (int i = 0; i < length; ++i) putCell(x1 + 5 + i, y1, static_cast<uint8_t>(title_[i]), attr);
        putCell(x1 + 5 + length, y1, f.titleRight, attr);
        putRun(x1 + 6 + length, x2 - 1, y1, f.horizontal, attr);
    } else {
        putRun(x1 + 1, x2 - 1, y1, f.horizontal, attr);
    }
    // Drawn after the title, so on a frame too narrow for it the corner covers part of the title.
    putCell(x2, y1, f.topRight, attr);

    for (int row = y1 + 1; row <= y2 - 1; ++row) {
        if (shadow_) {
            shadeCell(x1 - 2, row, shade);
            shadeCell(x1 - 1, row, shade);
        }
        putCell(x1, row, f.vertical, attr);
        putCell(x2, row, f.vertical, attr);
    }
    if (shadow_) {
        shadeCell(x1 - 2, y2, shade);
        shadeCell(x1 - 1, y2, shade);
    }
    putCell(x1, y2, f.bottomLeft, attr);
    putRun(x1 + 1, x2 - 1, y2, f.horizontal, attr);
    putCell(x2, y2, f.bottomRight, attr);
    if (shadow_) {
        for (int column = x1 - 2; column <= x2 - 2; ++column) shadeCell(column, y2 + 1, shade);
    }
}

void Twindow::setFrameStyle(int style) { frameStyle_ = static_cast<int16_t>(style); }

void Twindow::setTitle(const char* text) {
    std::memset(title_, 0, sizeof title_);
    // At most 14 characters are kept and the array stays NUL-terminated; an empty text turns the
    // title off.
    std::strncpy(title_, text, sizeof title_ - 1);
    hasTitle_ = title_[0] != '\0';
}

int Twindow::isOpen() const { return isOpenFlag_; }

void Twindow::drawDivider(int orientation, int doubleLine, int offset) {
    if (orientation != 0 && orientation != 1) return;
    const DividerChars& d = kDividers[orientation][doubleLine ? 1 : 0][frameStyle_ == 1 ? 1 : 0];
    const uint8_t attr = attributeOf(foreground_, background_);
    mouseHide();
    // Both ends sit on the frame cells themselves, so a later drawFrame overwrites them while the
    // line between stays.
    if (orientation == 0) {
        const int row = top_ + offset;
        putCell(left_, row, d.start, attr);
        putRun(left_ + 1, right_ - 1, row, d.line, attr);
        putCell(right_, row, d.end, attr);
    } else {
        const int column = left_ + offset;
        putCell(column, top_, d.start, attr);
        for (int row = top_ + 1; row <= bottom_ - 1; ++row) putCell(column, row, d.line, attr);
        putCell(column, bottom_, d.end, attr);
    }
    mouseShow();
}
