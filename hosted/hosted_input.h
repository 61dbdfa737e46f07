// Inside hosted/ only: what a hosted child types with when it runs on a
// real terminal. The terminal's own bytes reach the child unchanged, so every
// key (modified keys, keypad, UTF-8 text, pastes) arrives as a terminal of its
// own would send it. For that the outer terminal is put in the input modes
// the child asked for (cursor keys, keypad, mouse, bracketed paste, focus):
// ChildInputModes follows them in what the child writes. Mouse reports reach
// the child only while it asked for them, and only for cells of its 80x25
// screen (PassedInput). In newline mode (LNM, CSI 20 h) Return sends CR LF,
// as on a VT100; the outer terminal is not put in that mode, which would
// change how it takes our own line feeds.
#pragma once

#include <cstddef>
#include <string>

class ChildInputModes {
public:
    // What the child wrote, in any pieces.
    void follow(const char* bytes, size_t count);
    // True once after the modes changed.
    bool takeChange();
    // The controls that put a terminal in exactly these modes (every one
    // named, on or off).
    std::string controls() const;
    bool mouseReports() const { return mouseButtons_ || mouseDrag_ || mouseMotion_ || mouseX10_; }
    bool newlineMode() const { return newline_; }

private:
    enum class State { Text, Escape, Csi };
    void take(unsigned char c);
    void takeCsi(unsigned char c);
    void setPrivateMode(int mode, bool on);
    void resetAll();

    State state_ = State::Text;
    bool csiPrivate_ = false;
    bool csiBang_ = false;
    static constexpr int kMaxParameters = 16;
    int parameters_[kMaxParameters] = {};
    int parameterCount_ = 0;

    bool cursorKeys_ = false;  // DECCKM
    bool keypad_ = false;      // DECKPAM / DECNKM
    bool mouseX10_ = false, mouseButtons_ = false, mouseDrag_ = false, mouseMotion_ = false;
    bool mouseUtf8_ = false, mouseSgr_ = false, mouseUrxvt_ = false;
    bool focus_ = false, bracketedPaste_ = false;
    bool newline_ = false;     // LNM
    bool changed_ = false;
};

// The terminal's bytes on their way to the child: mouse reports are dropped
// unless the child asked for them and they fall on its screen; in newline
// mode a CR becomes CR LF. A report split between two reads is held back
// until it is whole.
class PassedInput {
public:
    // Appends to `out` what of `bytes` goes to the child.
    void pass(const char* bytes, size_t count, const ChildInputModes& modes, std::string& out);

private:
    size_t takeMouseReport(const std::string& text, size_t at, bool mouseWanted, std::string& out);
    std::string held_;
};
