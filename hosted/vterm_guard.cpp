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
constexpr unsigned char kUsAscii = 'B';
constexpr int kInsertMode = 4, kOriginMode = 6, kLeftRightMarginMode = 69;
// xterm's first alternate screen, which libvterm 0.1.4 lacks: followed by
// the one it has (1047), as the reference terminal takes them alike.
constexpr int kOldAlternateScreen = 47;
constexpr const char* kAlternateScreenOn = "\x1b[?1047h";
constexpr const char* kAlternateScreenOff = "\x1b[?1047l";
// DECSCA (CSI Ps " q): 1 marks what follows protected from selective erases.
constexpr unsigned char kProtection = 'q';
constexpr unsigned char kProtectionIntermediate = '"';
// DECSTR (CSI ! p) makes characters erasable again; libvterm 0.1.4 leaves
// them protected.
constexpr unsigned char kSoftReset = 'p';
constexpr unsigned char kSoftResetIntermediate = '!';
constexpr const char* kUnprotected = "\x1b[0\"q";

bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool isLeader(unsigned char c) { return c >= 0x3c && c <= 0x3f; }
bool isControl(unsigned char c) { return c < 0x20 || c == kDel; }

// A byte of text that needs no look: not a control, not a C1 control's lead.
bool isPlainText(unsigned char c) { return c >= 0x20 && c != kDel && c != kC1Lead; }

// Continuation bytes a UTF-8 lead byte announces.
int continuationsAfter(unsigned char lead) { return lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1; }

}  // namespace

void VtermGuard::filter(const char* bytes, size_t count, std::string& out, std::vector<PlainRun>* plainRuns) {
    const size_t start = out.size();
    out += heldCharacter_;
    heldCharacter_.clear();
    size_t i = 0;
    while (i < count) {
        if (state_ == State::Text && !heldC2_) {  // most of a flood: runs of text passed whole
            size_t end = i;
            while (end < count && isPlainText(static_cast<unsigned char>(bytes[end]))) ++end;
            if (end > i) {
                passText(bytes + i, end - i, out, plainRuns);
                i = end;
                continue;
            }
        }
        take(static_cast<unsigned char>(bytes[i++]), out);
    }
    holdUnfinishedCharacter(out, start);
}

// libvterm 0.1.4 loses a UTF-8 character split between two writes when the
// first write does not begin with it (each piece becomes U+FFFD): the
// bytes of a character not yet whole wait for the next read. They are the
// last ones written; the guard knows them (a byte of 0x80 and up that ended
// a sequence looks alike, but is no character).
void VtermGuard::holdUnfinishedCharacter(std::string& out, size_t start) {
    if (utf8Awaited_ == 0 || out.size() - start < unfinishedBytes_) return;
    heldCharacter_.assign(out, out.size() - unfinishedBytes_, std::string::npos);
    out.resize(out.size() - unfinishedBytes_);
}

// A run of text without controls: its ASCII stretches passed whole (and
// noted as plain where libvterm draws them so), its other bytes one by one.
void VtermGuard::passText(const char* bytes, size_t count, std::string& out, std::vector<PlainRun>* plainRuns) {
    size_t i = 0;
    while (i < count) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            takeUtf8(static_cast<unsigned char>(bytes[i++]), out);
            continue;
        }
        size_t end = i + 1;
        while (end < count && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
        dropUnfinishedCharacter(out);
        if (plainRuns && showsPlainAscii()) plainRuns->push_back(PlainRun{out.size(), out.size() + end - i});
        out.append(bytes + i, end - i);
        lastCharacter_.assign(1, bytes[end - 1]);
        singleShift_ = false;
        i = end;
    }
}

bool VtermGuard::showsPlainAscii() const {
    const unsigned char shown = charsets_.shifted ? charsets_.g1 : charsets_.g0;
    const bool unknown = charsets_.shifted ? g1Unknown_ : g0Unknown_;
    return shown == kUsAscii && !unknown && !highSetShown_ && !singleShift_ && !insertMode_ && !leftRightMargins_ &&
           !originMode_ && !protectedPen_;
}

// A byte of text from 0x80 on. libvterm reads only whole UTF-8 characters
// alike wherever its reads begin: a byte that cannot be one, and a
// character cut short by anything but its own bytes, are dropped, as the
// reference terminal (tmux) drops them.
void VtermGuard::takeUtf8(unsigned char c, std::string& out) {
    singleShift_ = false;
    if (c < 0xc0) {
        if (utf8Awaited_ == 0) return;  // a continuation byte without a lead
        if (isC1Control(out, c)) return dropUnfinishedCharacter(out);  // from a REP too
        out += static_cast<char>(c);
        ++unfinishedBytes_;
        if (--utf8Awaited_ > 0) return;
        lastCharacter_.assign(out, out.size() - unfinishedBytes_, std::string::npos);
        unfinishedBytes_ = 0;
        return;
    }
    dropUnfinishedCharacter(out);
    if (c >= 0xf8) return;
    out += static_cast<char>(c);
    utf8Awaited_ = continuationsAfter(c);
    unfinishedBytes_ = 1;
}

// `c` would end a C1 control written as UTF-8 (U+0080-U+009F), which
// libvterm would carry out (many of them crash libvterm 0.1.4).
bool VtermGuard::isC1Control(const std::string& out, unsigned char c) const {
    return unfinishedBytes_ == 1 && !out.empty() && static_cast<unsigned char>(out.back()) == kC1Lead && c <= 0x9f;
}

// The bytes of an unfinished character are the last ones in `out`.
void VtermGuard::dropUnfinishedCharacter(std::string& out) {
    if (utf8Awaited_ == 0) return;
    out.resize(out.size() - unfinishedBytes_);
    utf8Awaited_ = 0;
    unfinishedBytes_ = 0;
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
    const bool continuation = c >= 0x80 && c < 0xc0;
    if (!(state_ == State::Text && continuation)) dropUnfinishedCharacter(out);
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
    if (state_ == State::Text && !isControl(c)) {
        if (c >= 0x80) return takeUtf8(c, out);
        lastCharacter_.assign(1, static_cast<char>(c));
        singleShift_ = false;
    }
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
// saved by DECSC (ESC 7) are designated again after it. A designation we do
// not know (96-character sets, more intermediates) counts as a set other
// than ASCII; so do the shifts to G2 and G3.
void VtermGuard::followCharsets(unsigned char final, std::string& out) {
    const char designates = escapeIntermediates_.empty() ? 0 : escapeIntermediates_[0];
    if (escapeIntermediates_ == "(") {
        charsets_.g0 = final;
        g0Unknown_ = false;
    } else if (escapeIntermediates_ == ")") {
        charsets_.g1 = final;
        g1Unknown_ = false;
    } else if (designates == '(') {
        g0Unknown_ = true;
    } else if (designates == ')' || designates == '-') {
        g1Unknown_ = true;
    } else if (escapeIntermediates_.empty() && (final == 'n' || final == 'o')) {
        highSetShown_ = true;
    } else if (escapeIntermediates_.empty() && (final == 'N' || final == 'O')) {
        singleShift_ = true;
    } else if (escapeIntermediates_.empty() && final == '7') {
        savedCharsets_ = charsets_;
        saveCursorState();
    } else if (escapeIntermediates_.empty() && final == '8') {
        charsets_ = savedCharsets_;
        highSetShown_ = g0Unknown_ = g1Unknown_ = false;
        restoreCursorState();
        out += "\x1b(";
        out += static_cast<char>(charsets_.g0);
        out += "\x1b)";
        out += static_cast<char>(charsets_.g1);
        out += static_cast<char>(charsets_.shifted ? kShiftOut : kShiftIn);
    } else if (escapeIntermediates_.empty() && final == 'c') {
        charsets_ = savedCharsets_ = Charsets{};
        highSetShown_ = singleShift_ = g0Unknown_ = g1Unknown_ = false;
        insertMode_ = leftRightMargins_ = originMode_ = savedOriginMode_ = false;
        protectedPen_ = savedProtectedPen_ = false;
    }
}

void VtermGuard::takeCsiParameter(unsigned char c, std::string& out) {
    if (csiLeaders_ && isLeader(c)) {
        csiLeader_ = c;
        out += static_cast<char>(c);
        return;
    }
    csiLeaders_ = false;
    if (c >= '0' && c <= '9') {
        const bool leadingZero = c == '0' && parameterDigits_ == 0;
        if (droppingParameter_ || (!leadingZero && parameterDigits_ >= kMaxParameterDigits)) return;
        if (!leadingZero) ++parameterDigits_;
        parameters_[csiSeparators_] = parameters_[csiSeparators_] * 10 + (c - '0');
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
        if (c == ':') csiHasSubparameters_ = true;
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
        csiIntermediate_ = c;
        out += static_cast<char>(c);
        return;
    }
    state_ = State::Text;
    const bool plain = csiLeader_ == 0 && csiIntermediate_ == 0;
    const bool setsModes = (c == 'h' || c == 'l') && csiIntermediate_ == 0;
    if (c == kRepeat && plain) return repeatLastCharacter(out);
    if (setsModes) followModes(c);
    if (c == 's' && plain) saveCursorState();
    if (c == 'u' && plain) restoreCursorState();
    if (c == kProtection && csiLeader_ == 0 && csiIntermediate_ == kProtectionIntermediate)
        protectedPen_ = parameters_[0] == 1;
    const bool softReset = c == kSoftReset && csiLeader_ == 0 && csiIntermediate_ == kSoftResetIntermediate;
    if (softReset) protectedPen_ = false;
    if (answerRequest(c)) {
        out += static_cast<char>(kCan);
        return;
    }
    out += static_cast<char>(c);
    if (setsModes && namesPrivateMode(kColumnMode)) out += kColumnModeSwitch;
    if (setsModes && namesPrivateMode(kOldAlternateScreen)) out += c == 'h' ? kAlternateScreenOn : kAlternateScreenOff;
    if (softReset) out += kUnprotected;
}

bool VtermGuard::namesPrivateMode(int mode) const {
    if (csiLeader_ != '?') return false;
    for (int i = 0; i <= csiSeparators_; ++i)
        if (parameters_[i] == mode) return true;
    return false;
}

// The modes that change where text goes: insert mode, left and right
// margins, origin mode (under which libvterm keeps the cursor within the
// scrolling region after every control sequence). A colon leaves them as
// possibly set.
void VtermGuard::followModes(unsigned char final) {
    const bool set = final == 'h' || csiHasSubparameters_;
    const bool dec = csiLeader_ == '?';
    for (int i = 0; i <= csiSeparators_; ++i) {
        const bool any = csiHasSubparameters_;
        if (csiLeader_ == 0 && (parameters_[i] == kInsertMode || any)) insertMode_ = set;
        if (dec && (parameters_[i] == kLeftRightMarginMode || any)) leftRightMargins_ = set;
        if (dec && (parameters_[i] == kOriginMode || any)) originMode_ = set;
    }
}

// Saving the cursor may save origin mode and the protection; restoring it
// leaves each possibly set when either was.
void VtermGuard::saveCursorState() {
    savedOriginMode_ = originMode_;
    savedProtectedPen_ = protectedPen_;
}
void VtermGuard::restoreCursorState() {
    originMode_ = originMode_ || savedOriginMode_;
    protectedPen_ = protectedPen_ || savedProtectedPen_;
}

// True when the request ending in `final` is answered here.
bool VtermGuard::answerRequest(unsigned char final) {
    if (csiIntermediate_ != 0 || csiSeparators_ > 0) return false;
    if (final == 'c' && csiLeader_ == '>' && parameters_[0] == 0) {
        answers_ += kSecondaryAttributes;
        return true;
    }
    if (final == 't' && csiLeader_ == 0 && parameters_[0] == kTextAreaSizeRequest) {
        answers_ += "\x1b[8;" + std::to_string(kScreenRows) + ";" + std::to_string(kScreenCols) + "t";
        return true;
    }
    return false;
}

// What REP repeats is the graphic character just before it: a second REP
// has none (the first is no character), as in the reference terminal.
void VtermGuard::repeatLastCharacter(std::string& out) {
    out += static_cast<char>(kCan);
    const int count = std::min(std::max(parameters_[0], 1), kMaxRepeat);
    const std::string character = lastCharacter_;
    for (int i = 0; i < count; ++i) passText(character.data(), character.size(), out, nullptr);
    lastCharacter_.clear();
}

void VtermGuard::startCsi() {
    state_ = State::CsiParameters;
    csiLeaders_ = true;
    csiSeparators_ = 0;
    parameterDigits_ = 0;
    droppingParameter_ = false;
    csiLeader_ = 0;
    csiIntermediate_ = 0;
    csiHasSubparameters_ = false;
    std::fill(std::begin(parameters_), std::end(parameters_), 0);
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
