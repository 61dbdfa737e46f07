// Framed rectangles every screen is built from. A window saves the cells it
// covers (shadow included) when it opens and puts them back when it closes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"

// Where windows take their save buffers. Tests install one that fails to see
// that a window without memory still behaves; returns the one it replaces.
using SaveBufferAllocator = void* (*)(std::size_t bytes);
SaveBufferAllocator setSaveBufferAllocator(SaveBufferAllocator allocator);

class Twindow {
public:
    Twindow();
    ~Twindow();
    Twindow(const Twindow&) = delete;
    Twindow& operator=(const Twindow&) = delete;

    void define(int x1, int y1, int x2, int y2, int foreground, int background, int shadow,
                int shadowAttribute);
    void open();
    void openExploding();
    void close();
    void printAt(int column, int row, int foreground, int background, const char* text);
    void printCentered(int row, int foreground, int background, const char* text);
    void clearInside();
    void drawFrame();
    void setFrameStyle(int style);
    void setTitle(const char* text);
    int isOpen() const;
    // orientation 0: horizontal on row y1 + offset; 1: vertical on column x1 + offset.
    void drawDivider(int orientation, int doubleLine, int offset);

    int left() const { return left_; }
    int top() const { return top_; }
    int right() const { return right_; }
    int bottom() const { return bottom_; }
    int background() const { return background_; }
    unsigned saveSize() const { return saveSize_; }

protected:
    // The rectangle a window covers, with its shadow when it has one.
    struct Rect {
        int left, top, right, bottom;
    };
    Rect savedRect() const;
    // Copies the covered cells into the save buffer, taking a new buffer when
    // the one held does not fit. Without memory the cells are not kept and a
    // later close leaves the screen as it is.
    void saveCovered();
    bool takeSaveBuffer();
    void releaseSaveBuffer();
    void clearInsideOf(int x1, int x2);
    void drawFrameOf(int x1, int x2);

    int16_t left_ = 0;
    int16_t top_ = 0;
    int16_t right_ = 0;
    int16_t bottom_ = 0;
    int16_t foreground_ = 0;
    int16_t background_ = 0;
    int16_t shadow_ = 0;
    uint16_t shadowAttribute_ = 0;
    uint16_t saveSize_ = 0;
    char title_[15] = {};
    int16_t hasTitle_ = 0;
    int16_t frameStyle_ = 0;
    int16_t isOpenFlag_ = 0;
    Cell* saveBuffer_ = nullptr;

private:
    std::size_t bufferCells_ = 0;  // capacity of saveBuffer_
    bool holdsCells_ = false;      // the buffer holds cells of an open
    Rect saved_ = {0, 0, 0, 0};    // where those cells came from
};
