#include "hosted/vterm_guard.h"

#include <algorithm>
#include <string>

#include "console/console.h"

namespace {

constexpr unsigned char kBel = 0x07, kCan = 0x18, kSub = 0x1a, kEsc = 0x1b, kDel = 0x7f;
constexpr unsigned char kShiftOut = 0x0e, kShiftIn = 0x0f;
constexpr size_t kMaxEscapeIntermediates = 2;
constexpr unsigned char kRepeat = 'b';
constexpr unsigned char kC1Lead = 0xc2;  // U+0080-U+009F: 0xC2 then 0x80-0x9F
// The reference terminal's answers.
constexpr const char* kSecondaryAttributes = "\x1b[>84;0;0c";
constexpr int kTextAreaSizeRequest = 18;
// DECCOLM (private mode 3): what a VT100 does on switching between 80 and
// 132 columns, which libvterm leaves out: margins reset, cursor home, screen erased.
constexpr int kColumnMode = 3;
constexpr const char* kColumnModeSwitch = "\x1b[r\x1b[H\x1b[2J";
constexpr size_t kMaxUtf8Bytes = 4;

bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool isLeader(unsigned char c) { return c >= 0x3c && c <= 0x3f; }
bool isControl(unsigned char c) { return c < 0x20 || c == kDel; }

// A byte of text that needs no look: not a control, not a C1 control's lead.
bool isPlainText(unsigned char c) { return c >= 0x20 && c != kDel && c != kC1Lead; }

}  // namespace

void VtermGuard::filter(const char* bytes, size_t count, std::string& out) {
    size_t i = 0;
    while (i < count) {
        if (state_ == State::Text && !heldC2_) {  // most of a flood: runs of text passed whole
            size_t end = i;
            while (end < count && isPlainText(static_cast<unsigned char>(bytes[end]))) ++end;
            if (end > i) {
                out.append(bytes + i, end - i);
                // The last character starts within its last kMaxUtf8Bytes bytes.
                for (size_t k = end - std::min(end - i, kMaxUtf8Bytes); k < end; ++k)
                    noteText(static_cast<unsigned char>(bytes[k]));
                i = end;
                continue;
            }
        }
        take(static_cast<unsigned char>(bytes[i++]), out);
    }
}

// Outside strings libvterm reads ESC, CAN and SUB in any state and carries
// out other controls without leaving the sequence they interrupt.
void VtermGuard::take(unsigned char c, std::string& out) {
    if (state_ == State::String) return takeString(c);
    if (state_ == State::StringEscape) return takeStringEscape(c, out);
    if (heldC2_) {
        heldC2_ = false;
        if (state_ == State::Text && c >= 0x80 && c <= 0x9f) return;  // a C1 control: dropped whole
        takeText(kC1Lead, out);
    }
    if (state_ == State::Text && c == kC1Lead) {
        heldC2_ = true;
        return;
    }
    if (c == kEsc) {
        out += static_cast<char>(c);
        state_ = State::Escape;
        escapeIntermediates_.clear();
        return;
    }
    if (c == kCan || c == kSub) state_ = State::Text;
    if (c == kShiftOut || c == kShiftIn) charsets_.shifted = c == kShiftOut;
    if (isControl(c) || state_ == State::Text) return takeText(c, out);
    if (state_ == State::Escape) takeEscape(c, out);
    else if (state_ == State::CsiParameters) takeCsiParameter(c, out);
    else takeCsiTail(c, out);
}

void VtermGuard::takeText(unsigned char c, std::string& out) {
    if (state_ == State::Text && !isControl(c)) noteText(c);
    out += static_cast<char>(c);
}

// libvterm starts a CSI, a DCS or an OSC after ESC whatever intermediates came.
void VtermGuard::takeEscape(unsigned char c, std::string& out) {
    if (c == 'P' || c == ']' || (escapeIntermediates_.empty() && (c == 'X' || c == '^' || c == '_')))
        return startString(out);
    out += static_cast<char>(c);
    if (c == '[') {
        startCsi();
    } else if (isIntermediate(c)) {
        if (escapeIntermediates_.size() < kMaxEscapeIntermediates) escapeIntermediates_ += static_cast<char>(c);
    } else if (c >= 0x30 && c <= 0x7e) {
        state_ = State::Text;
        followCharsets(c, out);
    }
    // any other byte is ignored there and the escape goes on
}

// libvterm's DECRC (ESC 8) leaves the character sets as they are: the ones
// saved by DECSC (ESC 7) are designated again after it.
void VtermGuard::followCharsets(unsigned char final, std::string& out) {
    if (escapeIntermediates_ == "(") {
        charsets_.g0 = final;
    } else if (escapeIntermediates_ == ")") {
        charsets_.g1 = final;
    } else if (escapeIntermediates_.empty() && final == '7') {
        savedCharsets_ = charsets_;
    } else if (escapeIntermediates_.empty() && final == '8') {
        charsets_ = savedCharsets_;
        out += "\x1b(";
        out += static_cast<char>(charsets_.g0);
        out += "\x1b)";
        out += static_cast<char>(charsets_.g1);
        out += static_cast<char>(charsets_.shifted ? kShiftOut : kShiftIn);
    } else if (escapeIntermediates_.empty() && final == 'c') {
        charsets_ = savedCharsets_ = Charsets{};
    }
}

void VtermGuard::takeCsiParameter(unsigned char c, std::string& out) {
    if (csiLeaders_ && isLeader(c)) {
        csiHasLeader_ = true;
        csiLeader_ = c;
        out += static_cast<char>(c);
        return;
    }
    csiLeaders_ = false;
    if (c >= '0' && c <= '9') {
        const bool leadingZero = c == '0' && parameterDigits_ == 0;
        if (droppingParameter_ || (!leadingZero && parameterDigits_ >= kMaxParameterDigits)) return;
        if (!leadingZero) ++parameterDigits_;
        parameter_ = parameter_ * 10 + (c - '0');
        if (csiSeparators_ == 0) firstParameter_ = parameter_;
        out += static_cast<char>(c);
        return;
    }
    if (c == ';' || c == ':') {
        if (csiSeparators_ + 1 >= kMaxCsiParameters) {
            droppingParameter_ = true;
            return;
        }
        noteModeParameter();
        ++csiSeparators_;
        parameterDigits_ = 0;
        parameter_ = 0;
        out += static_cast<char>(c);
        return;
    }
    noteModeParameter();
    state_ = State::CsiTail;
    takeCsiTail(c, out);
}

void VtermGuard::noteModeParameter() {
    if (!droppingParameter_ && csiHasLeader_ && csiLeader_ == '?' && parameter_ == kColumnMode) columnMode_ = true;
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
    if (answerRequest(c)) {
        out += static_cast<char>(kCan);
        return;
    }
    out += static_cast<char>(c);
    if (columnMode_ && !csiHasIntermediates_ && (c == 'h' || c == 'l')) out += kColumnModeSwitch;
}

// True when the request ending in `final` is answered here.
bool VtermGuard::answerRequest(unsigned char final) {
    if (csiHasIntermediates_ || csiSeparators_ > 0) return false;
    if (final == 'c' && csiHasLeader_ && csiLeader_ == '>' && firstParameter_ == 0) {
        answers_ += kSecondaryAttributes;
        return true;
    }
    if (final == 't' && !csiHasLeader_ && firstParameter_ == kTextAreaSizeRequest) {
        answers_ += "\x1b[8;" + std::to_string(kScreenRows) + ";" + std::to_string(kScreenCols) + "t";
        return true;
    }
    return false;
}

// A character starts with an ASCII or a UTF-8 lead byte; continuation bytes
// belong to the one before.
void VtermGuard::noteText(unsigned char c) {
    const bool continuation = c >= 0x80 && c < 0xc0;
    if (!continuation) lastCharacter_.clear();
    if (lastCharacter_.size() < kMaxUtf8Bytes && (!continuation || !lastCharacter_.empty()))
        lastCharacter_ += static_cast<char>(c);
}

// What REP repeats is the graphic character just before it: a second REP
// has none (the first is no character), as in the reference terminal.
void VtermGuard::repeatLastCharacter(std::string& out) {
    out += static_cast<char>(kCan);
    const int count = std::min(std::max(firstParameter_, 1), kMaxRepeat);
    for (int i = 0; i < count; ++i) out += lastCharacter_;
    lastCharacter_.clear();
}

void VtermGuard::startCsi() {
    state_ = State::CsiParameters;
    csiLeaders_ = true;
    csiSeparators_ = 0;
    parameterDigits_ = 0;
    droppingParameter_ = false;
    csiHasLeader_ = false;
    csiLeader_ = 0;
    csiHasIntermediates_ = false;
    firstParameter_ = 0;
    parameter_ = 0;
    columnMode_ = false;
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
    escapeIntermediates_.clear();
    if (c != kEsc) takeEscape(c, out);
}
