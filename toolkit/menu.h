// A framed vertical pick list: Up and Down move the bar (wrapping around),
// Enter picks, Esc leaves.
#pragma once

#include <cstdint>

#include "toolkit/window.h"

class Tmenu : public Twindow {
public:
    static constexpr int kSlots = 24;      // slot 0 is never used
    static constexpr int kSlotBytes = 80;  // 79 characters and the zero

    Tmenu() = default;

    // items: item i in slot i, slot 0 left empty.
    void define(int itemCount, const char (*items)[kSlotBytes], int x, int y, int width,
                int foreground, int background, int highlightForeground, int highlightBackground,
                int shadow, int shadowAttribute);
    // The same with a table of pointers, entry 0 unused.
    void define(int itemCount, const char* const* items, int x, int y, int width, int foreground,
                int background, int highlightForeground, int highlightBackground, int shadow,
                int shadowAttribute);
    // Item number on Enter, 0 on Esc; the list stays open.
    int run();

    int itemCount() const { return itemCount_; }
    int currentItem() const { return currentItem_; }
    const char* item(int number) const { return items_[number]; }

private:
    void setUp(int itemCount, int x, int y, int width, int foreground, int background,
               int highlightForeground, int highlightBackground, int shadow, int shadowAttribute);
    void show();
    void paintBar(int foreground, int background);
    void clickToKeys(int column, int row) const;

    int16_t itemCount_ = 0;
    char items_[kSlots][kSlotBytes] = {};
    int16_t highlightForeground_ = 0;
    int16_t highlightBackground_ = 0;
    int16_t currentItem_ = 1;
};
