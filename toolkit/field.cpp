/*
 * Provides one-line input fields painted through the console calls. Tstring keeps up to maxLength
 * characters in text_ and paints them left-aligned over a blank fill. edit and editNavigate loop
 * over pollKey, which handles at most one key and sets the flag of any key that ends the loop.
 * While firstKeyReplaces_ is set, the first key that is not exempt empties the preset text, and
 * editing keys turn that rule off. Tnumeral shares the storage and flags but keeps its text
 * right-aligned at rightEdge_ and only appends or removes at the end. It converts the text to int,
 * long or double and complains on row 1 when the kind does not match allowDecimal_.
 */
#include "toolkit/field.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"

namespace {

constexpr int kTextBytes = 81;

bool isDigit(int code) { return code >= '0' && code <= '9'; }

// The longest leading part of text that reads as a decimal number: blanks,
// a sign, digits, and for a fraction a point, digits and an exponent.
std::string decimalPrefix(const char* text, bool fraction) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    while (isDigit(*p)) ++p;
    if (fraction) {
        if (*p == '.') {
            ++p;
            while (isDigit(*p)) ++p;
        }
        // An exponent is taken only when at least one digit follows, so "1.5e2x" gives "1.5e2"
        // while "1.5e" stops before the e.
        if (*p == 'e' || *p == 'E') {
            const char* q = p + 1;
            if (*q == '+' || *q == '-') ++q;
            if (isDigit(*q)) {
                while (isDigit(*q)) ++q;
                p = q;
            }
        }
    }
    return std::string(start, p);
}

long toLong(const char* text) {
    const std::string digits = decimalPrefix(text, false);
    return std::strtol(digits.c_str(), nullptr, 10);
}

void complain(const char* message) {
    putTextCentered(1, 15, 0, message);
    beep();
}

}  // namespace

// ---- Tstring ----

void Tstring::define(int column, int row, int maxLength, int upperCase) {
    // Clamped to 1..80 so text_ and fill_, 81 bytes each, keep a closing zero; fill_ then holds
    // exactly maxLength_ blanks, which cover the field's cells.
    maxLength_ = static_cast<int16_t>(std::clamp(maxLength, 1, kTextBytes - 1));
    column_ = static_cast<int16_t>(column);
    row_ = static_cast<int16_t>(row);
    upperCase_ = static_cast<int16_t>(upperCase);
    std::memset(text_, 0, sizeof text_);
    std::memset(fill_, 0, sizeof fill_);
    std::memset(fill_, ' ', static_cast<std::size_t>(maxLength_));
    cursor_ = column_;
    clearAllFlags();
    shown_ = 0;
    fillDrawn_ = 0;
    foreground_ = 14;
    background_ = 1;
    firstKeyReplaces_ = 1;
}

void Tstring::setColors(int foreground, int background) {
    foreground_ = static_cast<int16_t>(foreground);
    background_ = static_cast<int16_t>(background);
}

void Tstring::setText(const char* text) {
    std::memset(text_, 0, sizeof text_);
    // Neither redraws nor moves cursor_; show derives the cursor from the new length, and the
    // editing code copes with a cursor left behind a shortened text.
    std::strncpy(text_, text, sizeof text_ - 1);
}

void Tstring::clear() {
    std::memset(text_, 0, sizeof text_);
    cursor_ = column_;
}

void Tstring::setFillDrawn(int flag) { fillDrawn_ = flag == 1; }

int Tstring::length() const { return static_cast<int>(std::strlen(text_)); }

void Tstring::clearAllFlags() {
    escapePressedFlag_ = enterPressedFlag_ = tabPressedFlag_ = 0;
    upPressedFlag_ = downPressedFlag_ = 0;
}

void Tstring::setEndingFlag(int code) {
    if (code == key::Tab) tabPressedFlag_ = 1;
    if (code == key::Esc) escapePressedFlag_ = 1;
    if (code == key::Enter) enterPressedFlag_ = 1;
}

void Tstring::drawFillOnce() {
    // Once drawn, the fill is skipped until define, setFillDrawn or a replacing first key resets
    // fillDrawn_, so showing a shorter text leaves the old tail visible.
    if (fillDrawn_) return;
    waitRetrace();
    putText(column_, row_, foreground_, background_, fill_);
    fillDrawn_ = 1;
}

void Tstring::show() { showTextAt(column_); }

void Tstring::showTextAt(int textColumn) {
    escapePressedFlag_ = 0;
    enterPressedFlag_ = 0;
    mouseHide();
    drawFillOnce();
    waitRetrace();
    putText(textColumn, row_, foreground_, background_, text_);
    // Behind the text but never past the last cell: at column 35 a 7-letter text gives 42, while a
    // full 14-wide field gives min(49, 48) = 48.
    cursor_ = static_cast<int16_t>(std::min(column_ + length(), column_ + maxLength_ - 1));
    shown_ = 1;
    mouseShow();
}

int Tstring::edit() {
    // Up and Down flags are not cleared here, and those keys only set flags; only Enter or Esc
    // leave the loop.
    escapePressedFlag_ = enterPressedFlag_ = tabPressedFlag_ = 0;
    while (!enterPressedFlag_ && !escapePressedFlag_) pollKey();
    return 1;
}

int Tstring::editNavigate() {
    clearAllFlags();
    while (!enterPressedFlag_ && !escapePressedFlag_ && !upPressedFlag_ && !downPressedFlag_ &&
           !tabPressedFlag_) {
        pollKey();
    }
    return 1;
}

void Tstring::placeCursor() { moveCursor(cursor_, row_); }

void Tstring::redrawText() { putText(column_, row_, foreground_, background_, text_); }

void Tstring::removeAt(int index) {
    const int len = length();
    if (index < 0 || index >= len) return;
    std::memmove(text_ + index, text_ + index + 1, static_cast<std::size_t>(len - index));
}

void Tstring::pollKey() {
    if (!shown_) show();
    placeCursor();
    if (!keyPressed() || isAltDown()) return;
    const int code = readKey();
    // Space and Backspace are exempt, so they extend or shorten a preset, and extended keys (code
    // 0) are exempt too; Tab is not, so Tab on a preset empties the field before it ends the edit.
    if (firstKeyReplaces_ && code != key::Enter && code != key::Esc && code != 0 &&
        code != key::Space && code != key::Backspace) {
        clear();
        fillDrawn_ = 0;
        show();
    }
    if (code == key::Enter || code == key::Esc || code == key::Tab) {
        // only the flag below
    } else if (code == 0) {
        handleExtended(readKey());
    } else if (code == key::Backspace) {
        handleBackspace();
    } else {
        handleCharacter(code);
    }
    setEndingFlag(code);
}

void Tstring::handleExtended(int scanCode) {
    const int len = length();
    switch (scanCode) {
    case key::Up: upPressedFlag_ = 1; break;
    case key::Down: downPressedFlag_ = 1; break;
    // Left stops silently at column_; Right stops at the text's end or the last cell, whichever
    // comes first.
    case key::Left: cursor_ = static_cast<int16_t>(std::max(cursor_ - 1, int{column_})); break;
    case key::Home: cursor_ = column_; break;
    case key::Right:
        cursor_ = static_cast<int16_t>(
            std::min({cursor_ + 1, column_ + maxLength_ - 1, column_ + len}));
        break;
    case key::End: cursor_ = static_cast<int16_t>(std::min(column_ + len, column_ + maxLength_ - 1)); break;
    case key::Del:
        firstKeyReplaces_ = 0;
        // Del beeps when the cursor is behind the last character, e.g. at 42 for "ABCDEFG" at
        // column 35, whose last character sits at 41.
        if (cursor_ > column_ + len - 1) {
            beep();
            break;
        }
        mouseHide();
        putText(column_ + len - 1, row_, foreground_, background_, " ");
        removeAt(cursor_ - column_);
        waitRetrace();
        redrawText();
        mouseShow();
        break;
    // Other scan codes skip placeCursor; none of the moves, nor Up or Down, turn off the first-key
    // rule.
    default: return;
    }
    placeCursor();
}

void Tstring::handleBackspace() {
    firstKeyReplaces_ = 0;
    const int len = length();
    // Taken only when the cursor is at or behind the end, including after setText shortened the
    // text. On a full field the cursor sits on the last character, so the third branch removes the
    // one before it: 14 letters at 35 with the cursor at 48 lose the 13th, and the cursor goes to
    // 47.
    if (cursor_ >= column_ + len && len > 0) {
        text_[len - 1] = '\0';
        mouseHide();
        waitRetrace();
        putText(column_ + len - 1, row_, foreground_, background_, " ");
        redrawText();
        cursor_ = static_cast<int16_t>(column_ + len - 1);
        placeCursor();
        mouseShow();
    } else if (cursor_ == column_) {
        beep();
        placeCursor();
    } else {
        mouseHide();
        waitRetrace();
        putText(column_ + len - 1, row_, foreground_, background_, " ");
        removeAt(cursor_ - column_ - 1);
        redrawText();
        cursor_ = static_cast<int16_t>(std::max(cursor_ - 1, int{column_}));
        placeCursor();
        mouseShow();
    }
}

void Tstring::handleCharacter(int code) {
    firstKeyReplaces_ = 0;
    const int len = length();
    if (len >= maxLength_) {
        beep();
        return;
    }
    char ch = static_cast<char>(code);
    if (upperCase_ && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    const int at = cursor_ - column_;
    // True whenever the cursor is at or behind the end, so the character goes at text_[len], right
    // behind the text, even when the cursor stood further out.
    if (at >= len) {
        // Appended; the cursor goes behind it, but on the last cell it stays.
        text_[len] = ch;
        cursor_ = static_cast<int16_t>(column_ + std::min(len + 1, maxLength_ - 1));
    } else {
        std::memmove(text_ + at + 1, text_ + at, static_cast<std::size_t>(len - at + 1));
        text_[at] = ch;
        ++cursor_;
    }
    mouseHide();
    waitRetrace();
    redrawText();
    if (length() < maxLength_) placeCursor();
    mouseShow();
}

// ---- Tnumeral ----

void Tnumeral::define(int column, int row, int maxLength, int allowDecimal) {
    Tstring::define(column, row, maxLength, 0);
    allowDecimal_ = static_cast<int16_t>(allowDecimal);
    rightEdge_ = static_cast<int16_t>(column_ + maxLength_ - 1);
}

void Tnumeral::redrawNumber() {
    putText(rightEdge_ - length() + 1, row_, foreground_, background_, text_);
}

// show is not virtual, so Tstring::pollKey would call Tstring::show; Tnumeral's loop uses
// pollNumberKey, which calls this one.
void Tnumeral::show() { showTextAt(rightEdge_ - length() + 1); }

int Tnumeral::editNavigate() {
    clearAllFlags();
    // Tab is missing from the condition: it sets its flag and shown_ = 0, but the loop goes on.
    while (!enterPressedFlag_ && !escapePressedFlag_ && !upPressedFlag_ && !downPressedFlag_) {
        pollNumberKey();
    }
    return 1;
}

void Tnumeral::pollNumberKey() {
    if (!shown_) show();
    moveCursor(rightEdge_, row_);
    if (!keyPressed() || isAltDown()) return;
    const int code = readKey();
    // Only Enter, Esc and extended keys are exempt here, so Backspace or Tab on a preset empties
    // it first; e.g. "42" followed by Backspace empties the field and then beeps.
    if (firstKeyReplaces_ && code != key::Enter && code != key::Esc && code != 0) {
        clear();
        fillDrawn_ = 0;
        show();
    }
    if (code == 0) {
        const int scan = readKey();
        if (scan == key::Up) upPressedFlag_ = 1;
        if (scan == key::Down) downPressedFlag_ = 1;
        if (scan == key::Left || scan == key::Del) removeLast();
    } else if (code == key::Backspace) {
        removeLast();
    } else if (isDigit(code) || code == '-' || code == '.') {
        appendCharacter(code);
    }
    if (code == key::Tab) {
        tabPressedFlag_ = 1;
        shown_ = 0;
    }
    if (code == key::Esc) escapePressedFlag_ = 1;
    if (code == key::Enter) enterPressedFlag_ = 1;
}

void Tnumeral::removeLast() {
    firstKeyReplaces_ = 0;
    const int len = length();
    if (len == 0) {
        beep();
        return;
    }
    text_[len - 1] = '\0';
    mouseHide();
    waitRetrace();
    // Blanks the leftmost cell the text used, since the shorter text starts one cell further
    // right: "72" at edge 26 blanks 25 and repaints "7" at 26.
    putText(rightEdge_ - (len - 1), row_, foreground_, background_, " ");
    redrawNumber();
    moveCursor(rightEdge_, row_);
    mouseShow();
}

void Tnumeral::appendCharacter(int code) {
    firstKeyReplaces_ = 0;
    const int len = length();
    if ((code == '.' && !allowDecimal_) || len >= maxLength_) {
        beep();
        return;
    }
    text_[len] = static_cast<char>(code);
    mouseHide();
    waitRetrace();
    redrawNumber();
    moveCursor(rightEdge_, row_);
    mouseShow();
}

int Tnumeral::asInt() {
    // On overflow strtol gives LONG_MAX, which is clamped here to INT_MAX; "3.5" reads as 3
    // because the prefix has no fraction. The value is returned even after the complaint.
    const long value = std::clamp(toLong(text_), long{INT_MIN}, long{INT_MAX});
    if (allowDecimal_) complain("Cannot return int to float variable!");
    return static_cast<int>(value);
}

long Tnumeral::asLong() {
    const long value = toLong(text_);
    if (allowDecimal_) complain("Cannot return long to float variable!");
    return value;
}

double Tnumeral::asFloat() {
    const double value = std::strtod(decimalPrefix(text_, true).c_str(), nullptr);
    if (!allowDecimal_) complain("Cannot return float to int variable!");
    return value;
}
