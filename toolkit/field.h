// One-line input fields: Tstring edits left-aligned text with insert editing,
// Tnumeral a right-aligned number. The caller asks which key ended an edit.
#pragma once

#include <cstdint>

class Tstring {
public:
    Tstring() = default;

    void define(int column, int row, int maxLength, int upperCase);
    void setColors(int foreground, int background);
    void setText(const char* text);
    const char* text() const { return text_; }
    void clear();
    void setFillDrawn(int flag);
    void show();
    // Until Enter or Esc; returns 1.
    int edit();
    // Until Enter, Esc, Up, Down or Tab; returns 1.
    int editNavigate();

    int escapePressed() const { return escapePressedFlag_; }
    int enterPressed() const { return enterPressedFlag_; }
    int tabPressed() const { return tabPressedFlag_; }
    int upPressed() const { return upPressedFlag_; }
    int downPressed() const { return downPressedFlag_; }

    // Screen column of the edit cursor.
    int cursorPosition() const { return cursor_; }

protected:
    int length() const;
    void clearAllFlags();
    void setEndingFlag(int code);
    void drawFillOnce();
    // Show with the text starting at textColumn (numbers end at the right edge).
    void showTextAt(int textColumn);
    // One look at the keyboard: handles at most one key, never waits for one.
    void pollKey();
    void handleExtended(int scanCode);
    void handleBackspace();
    void handleCharacter(int code);
    void removeAt(int index);
    void redrawText();
    void placeCursor();

    char text_[81] = {};
    char fill_[81] = {};
    int16_t cursor_ = 0;
    int16_t column_ = 0;
    int16_t row_ = 0;
    int16_t maxLength_ = 1;
    int16_t upperCase_ = 0;
    int16_t escapePressedFlag_ = 0;
    int16_t enterPressedFlag_ = 0;
    int16_t tabPressedFlag_ = 0;
    int16_t upPressedFlag_ = 0;
    int16_t downPressedFlag_ = 0;
    int16_t shown_ = 0;
    int16_t fillDrawn_ = 0;
    int16_t firstKeyReplaces_ = 0;
    int16_t foreground_ = 14;
    int16_t background_ = 1;
};

class Tnumeral : public Tstring {
public:
    Tnumeral() = default;

    void define(int column, int row, int maxLength, int allowDecimal);
    void show();
    // Until Enter, Esc, Up or Down; returns 1. Tab does not end it.
    int editNavigate();
    int asInt();
    long asLong();
    double asFloat();

private:
    void pollNumberKey();
    void removeLast();
    void appendCharacter(int code);
    void redrawNumber();

    int16_t allowDecimal_ = 0;
    int16_t rightEdge_ = 0;
};
