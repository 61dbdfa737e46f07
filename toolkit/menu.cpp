/*
 * Keeps a table of up to 23 text items and shows them as a framed list whose highlighted bar moves
 * with Up and Down and wraps at either end. The define overloads go through setUp, which fixes the
 * window geometry, clears the table and resets the bar to item 1, then copy the caller's items
 * into slots 1 and on. run draws the list through show only when it is not yet open, then reads
 * keys until Enter or Esc, repainting the bar row on each move. While run is active, clicks are
 * turned by clickToKeys into the same key codes run reads, so mouse and keyboard take one path.
 */
#include "toolkit/menu.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Copies at most 79 characters; the last byte was zeroed by setUp, so the slot stays terminated. A
// null text leaves the slot empty.
void copyItem(char (&slot)[Tmenu::kSlotBytes], const char* text) {
    if (text) std::strncpy(slot, text, Tmenu::kSlotBytes - 1);
}
}  // namespace

void Tmenu::setUp(int itemCount, int x, int y, int width, int foreground, int background,
                  int highlightForeground, int highlightBackground, int shadow,
                  int shadowAttribute) {
    // The table has room for 23 items; a larger count would read past it.
    itemCount_ = static_cast<int16_t>(std::clamp(itemCount, 0, kSlots - 1));
    // The bottom edge is one row past the last item, so items sit on rows top+1 to top+count; for
    // 11 items at y 6 the frame spans rows 6 to 18.
    Twindow::define(x, y, x + width, y + itemCount_ + 1, foreground, background, shadow,
                    shadowAttribute);
    highlightForeground_ = static_cast<int16_t>(highlightForeground);
    highlightBackground_ = static_cast<int16_t>(highlightBackground);
    // Every new definition starts the bar on the first item.
    currentItem_ = 1;
    std::memset(items_, 0, sizeof items_);
    // The buffer held from any earlier definition is released before one is taken for the new
    // geometry.
    releaseSaveBuffer();
    takeSaveBuffer();
}

// Reads exactly 79 bytes from each caller slot 1 to itemCount_, so every such slot must be at
// least that long; slot 0 is never read.
void Tmenu::define(int itemCount, const char (*items)[kSlotBytes], int x, int y, int width,
                   int foreground, int background, int highlightForeground,
                   int highlightBackground, int shadow, int shadowAttribute) {
    setUp(itemCount, x, y, width, foreground, background, highlightForeground,
          highlightBackground, shadow, shadowAttribute);
    // The caller's slots may lack their zero; at most 79 characters are taken.
    for (int i = 1; i <= itemCount_; ++i) std::memcpy(items_[i], items[i], kSlotBytes - 1);
}

void Tmenu::define(int itemCount, const char* const* items, int x, int y, int width,
                   int foreground, int background, int highlightForeground,
                   int highlightBackground, int shadow, int shadowAttribute) {
    setUp(itemCount, x, y, width, foreground, background, highlightForeground,
          highlightBackground, shadow, shadowAttribute);
    for (int i = 1; i <= itemCount_; ++i) copyItem(items_[i], items[i]);
}

void Tmenu::show() {
    mouseHide();
    // An open list keeps its text on screen, so running it again only repaints the bar.
    if (!isOpenFlag_) {
        saveCovered();
        clearInside();
        drawFrame();
        for (int i = 1; i <= itemCount_; ++i) putText(left_ + 1, top_ + i, foreground_, background_, items_[i]);
        isOpenFlag_ = 1;
    }
    mouseShow();
    paintBar(highlightForeground_, highlightBackground_);
}

void Tmenu::paintBar(int foreground, int background) {
    // The bar covers only the columns between the frame sides: with left 4 and right 15 it paints
    // 10 cells, columns 5 to 14.
    paintAttributes(left_ + 1, top_ + currentItem_, right_ - left_ - 1, foreground, background);
}

// A click on an item moves the bar there and picks it; a click outside the
// list leaves it, as Esc does.
void Tmenu::clickToKeys(int column, int row) const {
    const bool inside = column >= left_ && column <= right_ && row >= top_ && row <= bottom_;
    if (!inside) {
        pushKeyCode(key::Esc);
        return;
    }
    // The frame's top row gives 0 and its bottom row gives itemCount_ + 1, both rejected below.
    const int item = row - top_;
    if (item < 1 || item > itemCount_ || column == left_ || column == right_) return;  // the frame
    const int scan = item > currentItem_ ? key::Down : key::Up;
    // Each step is queued as a 0 followed by a scan code, the two-byte form run reads; with the
    // bar on 3 and a click on item 1, two Up pairs and then Enter are pushed.
    for (int step = std::abs(item - currentItem_); step > 0; --step) {
        pushKeyCode(0);
        pushKeyCode(static_cast<uint8_t>(scan));
    }
    pushKeyCode(key::Enter);
}

int Tmenu::run() {
    // The click handler is installed only for this call, so clicks after run returns push nothing.
    ClickScope clicks([this](int column, int row) { clickToKeys(column, row); });
    show();
    for (;;) {
        const int code = readKey();
        // currentItem_ is left unchanged, so the next run starts on the item just picked.
        if (code == key::Enter) return currentItem_;
        if (code == key::Esc) return 0;
        if (code != 0) continue;
        const int scan = readKey();
        // The second byte of any other extended key is read and dropped.
        if (scan != key::Up && scan != key::Down) continue;
        // The old row gets the plain colours back before the bar moves.
        paintBar(foreground_, background_);
        if (scan == key::Up) {
            currentItem_ = static_cast<int16_t>(currentItem_ > 1 ? currentItem_ - 1 : itemCount_);
        } else {
            currentItem_ = static_cast<int16_t>(currentItem_ < itemCount_ ? currentItem_ + 1 : 1);
        }
        paintBar(highlightForeground_, highlightBackground_);
    }
}
