#include "hosted/vterm_guard.h"

#include <algorithm>

namespace {

constexpr unsigned char kBel = 0x07, kCan = 0x18, kSub = 0x1a, kEsc = 0x1b, kDel = 0x7f;
constexpr unsigned char kRepeat = 'b';
constexpr size_t kMaxUtf8Bytes = 4;

bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool isLeader(unsigned char c) { return c >= 0x3c && c <= 0x3f; }
bool isControl(unsigned char c) { return c < 0x20 || c == kDel; }

}  // namespace

void VtermGuard::filter(const char* bytes, size_t count, std::string& out) {
    for (size_t i = 0; i < count; ++i) take(static_cast<unsigned char>(bytes[i]), out);
}

// Outside strings libvterm reads ESC, CAN and SUB in any state and carries
// out other controls without leaving the sequence they interrupt.
void VtermGuard::take(unsigned char c, std::string& out) {
    if (state_ == State::String) return takeString(c);
    if (state_ == State::StringEscape) return takeStringEscape(c, out);
    if (c == kEsc) {
        out += static_cast<char>(c);
        state_ = State::Escape;
        escapeIntermediates_ = false;
        return;
    }
    if (c == kCan || c == kSub) state_ = State::Text;
    if (isControl(c) || state_ == State::Text) {
        if (state_ == State::Text && !isControl(c)) noteText(c);
        out += static_cast<char>(c);
        return;
    }
    if (state_ == State::Escape) takeEscape(c, out);
    else if (state_ == State::CsiParameters) takeCsiParameter(c, out);
    else takeCsiTail(c, out);
}

// libvterm starts a CSI, a DCS or an OSC after ESC whatever intermediates came.
void VtermGuard::takeEscape(unsigned char c, std::string& out) {
    if (c == 'P' || c == ']' || (!escapeIntermediates_ && (c == 'X' || c == '^' || c == '_'))) return startString(out);
    out += static_cast<char>(c);
    if (c == '[') startCsi();
    else if (isIntermediate(c)) escapeIntermediates_ = true;
    else if (c >= 0x30 && c <= 0x7e) state_ = State::Text;
    // any other byte is ignored there and the escape goes on
}

void VtermGuard::takeCsiParameter(unsigned char c, std::string& out) {
    if (csiLeaders_ && isLeader(c)) {
        csiHasLeader_ = true;
        out += static_cast<char>(c);
        return;
    }
    csiLeaders_ = false;
    if (c >= '0' && c <= '9') {
        const bool leadingZero = c == '0' && parameterDigits_ == 0;
        if (droppingParameter_ || (!leadingZero && parameterDigits_ >= kMaxParameterDigits)) return;
        if (!leadingZero) ++parameterDigits_;
        if (csiSeparators_ == 0) firstParameter_ = firstParameter_ * 10 + (c - '0');
        out += static_cast<char>(c);
        return;
    }
    if (c == ';' || c == ':') {
        if (csiSeparators_ + 1 >= kMaxCsiParameters) {
            droppingParameter_ = true;
            return;
        }
        ++csiSeparators_;
        parameterDigits_ = 0;
        out += static_cast<char>(c);
        return;
    }
    state_ = State::CsiTail;
    takeCsiTail(c, out);
}

// The final byte ends the sequence, and so does any byte that makes it
// invalid; both are passed, as libvterm consumes them.
void VtermGuard::takeCsiTail(unsigned char c, std::string& out) {
    if (isIntermediate(c)) {
        csiHasIntermediates_ = true;
        out += static_cast<char>(c);
        return;
    }
    state_ = State::Text;
    if (c == kRepeat && !csiHasLeader_ && !csiHasIntermediates_) return repeatLastCharacter(out);
    out += static_cast<char>(c);
}

// A character starts with an ASCII or a UTF-8 lead byte; continuation bytes
// belong to the one before.
void VtermGuard::noteText(unsigned char c) {
    const bool continuation = c >= 0x80 && c < 0xc0;
    if (!continuation) lastCharacter_.clear();
    if (lastCharacter_.size() < kMaxUtf8Bytes && (!continuation || !lastCharacter_.empty()))
        lastCharacter_ += static_cast<char>(c);
}

void VtermGuard::repeatLastCharacter(std::string& out) const {
    out += static_cast<char>(kCan);
    const int count = std::min(std::max(firstParameter_, 1), kMaxRepeat);
    for (int i = 0; i < count; ++i) out += lastCharacter_;
}

void VtermGuard::startCsi() {
    state_ = State::CsiParameters;
    csiLeaders_ = true;
    csiSeparators_ = 0;
    parameterDigits_ = 0;
    droppingParameter_ = false;
    csiHasLeader_ = false;
    csiHasIntermediates_ = false;
    firstParameter_ = 0;
}

void VtermGuard::startString(std::string& out) {
    out += static_cast<char>(kCan);
    state_ = State::String;
}

void VtermGuard::takeString(unsigned char c) {
    if (c == kEsc) state_ = State::StringEscape;
    else if (c == kBel || c == kCan || c == kSub) state_ = State::Text;
}

// ESC \ ends the string; ESC and anything else ends it too and starts a new
// escape with that byte, as libvterm reads it.
void VtermGuard::takeStringEscape(unsigned char c, std::string& out) {
    if (c == '\\' || c == kCan || c == kSub) {
        state_ = State::Text;
        return;
    }
    if (isControl(c) && c != kEsc) return;
    out += static_cast<char>(kEsc);
    state_ = State::Escape;
    escapeIntermediates_ = false;
    if (c != kEsc) takeEscape(c, out);
}
