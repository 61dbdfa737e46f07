/*
 * Paints a one-line push button through the console calls. define stores the place, cuts the label
 * to 40 characters and builds a face and a shadow row, each label + 2 wide. draw paints them in
 * the released look, and drawPressed shifts the face one column right and leaves out the shadow.
 * pressed_ records which look was drawn last.
 */
#include "toolkit/button.h"

#include <cstring>

#include "console/console.h"

namespace {
constexpr char kLowerHalfBlock[] = "\xDC";
constexpr int kYellow = 14;
constexpr int kBlack = 0;
}  // namespace

void Tbutton::define(int column, int row, const char* label, int hotkeyOffset) {
    column_ = static_cast<int16_t>(column);
    row_ = static_cast<int16_t>(row);
    hotkeyOffset_ = static_cast<int16_t>(hotkeyOffset);
    std::memset(label_, 0, sizeof label_);
    std::strncpy(label_, label, sizeof label_ - 1);
    // Example: "File" at column 6 gives width 6, so the face covers columns 6–11, the label 7–10,
    // the half block 12 and the shadow 7–12 one row down.
    width_ = static_cast<int16_t>(std::strlen(label_) + 2);
    pressed_ = 0;
    std::memset(face_, 0, sizeof face_);
    std::memset(shadowRow_, 0, sizeof shadowRow_);
    std::memset(face_, 219, static_cast<std::size_t>(width_));
    std::memset(shadowRow_, 223, static_cast<std::size_t>(width_));
}

void Tbutton::draw(int backColour, int faceColour, int textColour, int hotkeyColour) {
    mouseHide();
    waitRetrace();
    putText(column_ + 1, row_, backColour, kBlack, face_);  // wipes the pressed face
    putText(column_, row_, faceColour, backColour, face_);
    putText(column_ + width_, row_, textColour, backColour, kLowerHalfBlock);
    putText(column_ + 1, row_ + 1, textColour, backColour, shadowRow_);
    putText(column_ + 1, row_, textColour, faceColour, label_);
    // Recolours one cell only; hotkeyOffset counts from column_, so offset 1 is the label's first
    // character.
    paintAttributes(column_ + hotkeyOffset_, row_, 1, hotkeyColour, faceColour);
    pressed_ = 0;
    mouseShow();
}

void Tbutton::drawPressed(int backColour) {
    mouseHide();
    waitRetrace();
    putText(column_, row_, backColour, backColour, face_);
    putText(column_ + 1, row_ + 1, backColour, backColour, shadowRow_);
    putText(column_ + 1, row_, kYellow, backColour, face_);
    // The label moves one column right with the face; the hot key gets no colour of its own in
    // this look.
    putText(column_ + 2, row_, kBlack, kYellow, label_);
    pressed_ = 1;
    mouseShow();
}
