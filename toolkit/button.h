// A one-line push button with a half-block shadow, drawn released or pressed.
#pragma once

#include <cstdint>

class Tbutton {
public:
    Tbutton() = default;

    void define(int column, int row, const char* label, int hotkeyOffset);
    void draw(int backColour, int faceColour, int textColour, int hotkeyColour);
    void drawPressed(int backColour);

    int isPressed() const { return pressed_; }

private:
    int16_t column_ = 0;
    int16_t row_ = 0;
    int16_t width_ = 0;
    int16_t pressed_ = 0;
    int16_t hotkeyOffset_ = 0;
    char face_[81] = {};
    char shadowRow_[81] = {};
    char label_[41] = {};
};
