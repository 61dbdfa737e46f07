/*
 * Follows the child's output for the sequences that change what a terminal sends, and filters the
 * terminal's bytes on their way to the child. ChildInputModes::follow runs a small parser over
 * each read. Its state is kept between calls, so a sequence cut between reads is still seen whole.
 * controls() rebuilds every tracked mode as one sequence, and takeChange() reports each change
 * once. PassedInput::pass uses those modes: keys pass (CR becomes CR LF in newline mode), and
 * mouse reports pass only when the modes want them and they land on the child's screen. The start
 * of a report cut short is held for the next call.
 */
#include "hosted/hosted_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"

namespace {

constexpr unsigned char kEsc = 0x1b, kCan = 0x18, kSub = 0x1a;
// Parameters clamp here so a long run of digits cannot overflow the int: 99999 followed by '9'
// stays 99999.
constexpr int kMaxParameterValue = 99999;
constexpr int kNewlineMode = 20;  // LNM, an ANSI mode

// Private modes (CSI ? n h / l) that change what a terminal sends.
constexpr int kCursorKeysMode = 1, kKeypadMode = 66, kMouseX10Mode = 9, kMouseButtonsMode = 1000,
              kMouseDragMode = 1002, kMouseMotionMode = 1003, kFocusMode = 1004, kMouseUtf8Mode = 1005,
              kMouseSgrMode = 1006, kMouseUrxvtMode = 1015, kBracketedPasteMode = 2004;

// Lists are joined with ';', so modes 1 and 2004 on give "1;2004".
void appendMode(std::string& on, std::string& off, int mode, bool value) {
    std::string& list = value ? on : off;
    if (!list.empty()) list += ';';
    list += std::to_string(mode);
}

// A report's place, 1-based, within the child's screen.
bool onChildScreen(long column, long row) {
    return column >= 1 && column <= kScreenCols && row >= 1 && row <= kScreenRows;
}

// An SGR report with no final byte yet is held only while shorter than kMaxSgrReportBytes, so
// held_ cannot grow without bound.
constexpr size_t kX10ReportBytes = 6;     // ESC [ M button column row
constexpr size_t kMaxSgrReportBytes = 32;  // ESC [ < button ; column ; row M
// X10 sends each coordinate as its value plus 32, so column 1 arrives as '!' (33).
constexpr int kX10Offset = 32;

}  // namespace

// ---- the child's input modes ---------------------------------------------------

void ChildInputModes::follow(const char* bytes, size_t count) {
    const char* end = bytes + count;
    while (bytes < end) {
        // Outside a sequence, take() only acts on ESC (CAN and SUB just keep Text), so skipping to
        // the next ESC changes nothing.
        if (state_ == State::Text) {  // most of a flood: skip to the next escape at once
            const void* esc = std::memchr(bytes, kEsc, static_cast<size_t>(end - bytes));
            if (!esc) return;
            bytes = static_cast<const char*>(esc);
        }
        take(static_cast<unsigned char>(*bytes++));
    }
}

// Reading clears the flag, so one change is reported once however often it is asked.
bool ChildInputModes::takeChange() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

// Every tracked mode is listed, off ones with 'l' before on ones with 'h', then the keypad. With
// only modes 1 and 2004 on this gives ESC[?9;1000;1002;1003;1004;1005;1006;1015l ESC[?1;2004h
// ESC>. Newline mode is not part of it.
std::string ChildInputModes::controls() const {
    std::string on, off;
    appendMode(on, off, kCursorKeysMode, cursorKeys_);
    appendMode(on, off, kMouseX10Mode, mouseX10_);
    appendMode(on, off, kMouseButtonsMode, mouseButtons_);
    appendMode(on, off, kMouseDragMode, mouseDrag_);
    appendMode(on, off, kMouseMotionMode, mouseMotion_);
    appendMode(on, off, kFocusMode, focus_);
    appendMode(on, off, kMouseUtf8Mode, mouseUtf8_);
    appendMode(on, off, kMouseSgrMode, mouseSgr_);
    appendMode(on, off, kMouseUrxvtMode, mouseUrxvt_);
    appendMode(on, off, kBracketedPasteMode, bracketedPaste_);
    std::string text;
    if (!off.empty()) text += "\x1b[?" + off + "l";
    if (!on.empty()) text += "\x1b[?" + on + "h";
    text += keypad_ ? "\x1b=" : "\x1b>";
    return text;
}

void ChildInputModes::take(unsigned char c) {
    // An ESC starts over from any state, abandoning an unfinished CSI; CAN and SUB cancel one.
    if (c == kEsc) {
        state_ = State::Escape;
        return;
    }
    if (c == kCan || c == kSub) {
        state_ = State::Text;
        return;
    }
    // Only the byte right after ESC is looked at; any other escape returns to Text at once.
    if (state_ == State::Escape) {
        state_ = State::Text;
        if (c == '=' || c == '>') {
            changed_ |= keypad_ != (c == '=');
            keypad_ = c == '=';
        } else if (c == 'c') {
            resetAll();
        } else if (c == '[') {
            state_ = State::Csi;
            csiPrivate_ = csiBang_ = false;
            parameterCount_ = 0;
            parameters_[0] = 0;
        }
        return;
    }
    if (state_ == State::Csi) takeCsi(c);
}

void ChildInputModes::takeCsi(unsigned char c) {
    if (c < 0x20) return;  // controls inside a sequence are carried out, the sequence goes on
    // '?' marks a private sequence only before any digit or ';'.
    if (c == '?' && parameterCount_ == 0 && parameters_[0] == 0) {
        csiPrivate_ = true;
    } else if (c >= '0' && c <= '9') {
        int& value = parameters_[parameterCount_];
        value = value * 10 + (c - '0') > kMaxParameterValue ? kMaxParameterValue : value * 10 + (c - '0');
    } else if (c == ';') {
        // Past kMaxParameters, further separators are ignored.
        if (parameterCount_ + 1 < kMaxParameters) parameters_[++parameterCount_] = 0;
    } else if (c == '!') {
        csiBang_ = true;
    } else if (c >= 0x40 && c <= 0x7e) {
        // The final byte acts on every parameter, so "CSI ? 1 ; 1000 h" sets both modes; an empty
        // parameter is 0 and matches no mode.
        state_ = State::Text;
        if (csiPrivate_ && (c == 'h' || c == 'l'))
            for (int i = 0; i <= parameterCount_; ++i) setPrivateMode(parameters_[i], c == 'h');
        if (!csiPrivate_ && !csiBang_ && (c == 'h' || c == 'l'))
            for (int i = 0; i <= parameterCount_; ++i)
                if (parameters_[i] == kNewlineMode) newline_ = c == 'h';
        // CSI ! p (DECSTR) resets only these two of the tracked modes.
        if (csiBang_ && c == 'p') {  // soft reset: cursor keys and keypad back to normal
            changed_ |= cursorKeys_ || keypad_;
            cursorKeys_ = keypad_ = false;
        }
    } else if (c > 0x7e) {
        state_ = State::Text;
    }
}

// Unknown modes are ignored, and setting a mode to the value it has is no change.
void ChildInputModes::setPrivateMode(int mode, bool on) {
    bool* flag = nullptr;
    switch (mode) {
        case kCursorKeysMode: flag = &cursorKeys_; break;
        case kKeypadMode: flag = &keypad_; break;
        case kMouseX10Mode: flag = &mouseX10_; break;
        case kMouseButtonsMode: flag = &mouseButtons_; break;
        case kMouseDragMode: flag = &mouseDrag_; break;
        case kMouseMotionMode: flag = &mouseMotion_; break;
        case kFocusMode: flag = &focus_; break;
        case kMouseUtf8Mode: flag = &mouseUtf8_; break;
        case kMouseSgrMode: flag = &mouseSgr_; break;
        case kMouseUrxvtMode: flag = &mouseUrxvt_; break;
        case kBracketedPasteMode: flag = &bracketedPaste_; break;
        default: return;
    }
    changed_ |= *flag != on;
    *flag = on;
}

// changed_ is set only when the reported controls differ, so clearing newline_ alone counts as no
// change.
void ChildInputModes::resetAll() {
    const std::string before = controls();
    cursorKeys_ = keypad_ = false;
    mouseX10_ = mouseButtons_ = mouseDrag_ = mouseMotion_ = false;
    mouseUtf8_ = mouseSgr_ = mouseUrxvt_ = false;
    focus_ = bracketedPaste_ = newline_ = false;
    changed_ |= controls() != before;
}

// ---- the terminal's bytes on their way to the child ---------------------------

namespace {

// Keys as they are; in newline mode Return (CR) as CR LF.
void appendKeys(const std::string& text, size_t from, size_t to, bool newline, std::string& out) {
    if (!newline) {
        out.append(text, from, to - from);
        return;
    }
    for (size_t i = from; i < to; ++i) {
        out += text[i];
        if (text[i] == '\r') out += '\n';
    }
}

}  // namespace

// Held bytes go first, so a report cut as "ESC [ M" in one call and " !!" in the next is judged
// whole.
void PassedInput::pass(const char* bytes, size_t count, const ChildInputModes& modes, std::string& out) {
    const bool mouseWanted = modes.mouseReports();
    std::string text;
    text.swap(held_);
    text.append(bytes, count);
    size_t at = 0;
    while (at < text.size()) {
        const size_t esc = text.find(static_cast<char>(kEsc), at);
        appendKeys(text, at, esc == std::string::npos ? text.size() : esc, modes.newlineMode(), out);
        if (esc == std::string::npos) return;
        at = takeMouseReport(text, esc, mouseWanted, out);
        // npos means a report not yet complete: everything from its ESC waits in held_.
        if (at == std::string::npos) {
            held_ = text.substr(esc);
            return;
        }
    }
}

// At an escape: a whole mouse report is passed or dropped, the start of one
// held (npos); anything else passes, "ESC [" at the end too (Alt-[ is a key
// of its own). Returns where to go on.
size_t PassedInput::takeMouseReport(const std::string& text, size_t at, bool mouseWanted, std::string& out) {
    const bool x10 = text.compare(at, 3, "\x1b[M") == 0;
    const bool sgr = text.compare(at, 3, "\x1b[<") == 0;
    if (!x10 && !sgr) {
        out += text[at];
        return at + 1;
    }
    size_t end;
    long column = 0, row = 0;
    if (x10) {
        // Fewer than six bytes: hold until the rest arrives.
        if (text.size() - at < kX10ReportBytes) return std::string::npos;
        end = at + kX10ReportBytes;
        column = static_cast<unsigned char>(text[at + 4]) - kX10Offset;
        row = static_cast<unsigned char>(text[at + 5]) - kX10Offset;
    } else {
        end = text.find_first_not_of("0123456789;", at + 3);
        // Once 32 or more bytes hold no final byte, or the digits end in anything but M or m, the
        // ESC passes alone and what follows goes on as keys.
        if (end == std::string::npos && text.size() - at < kMaxSgrReportBytes) return std::string::npos;
        if (end == std::string::npos || (text[end] != 'M' && text[end] != 'm')) {
            out += text[at];  // not a report after all
            return at + 1;
        }
        ++end;
        long button = -1;
        // A report sscanf cannot read gets column and row 0, which is off screen, so it is
        // dropped.
        if (std::sscanf(text.c_str() + at + 3, "%ld;%ld;%ld", &button, &column, &row) != 3) column = row = 0;
    }
    // A whole report is consumed either way; "ESC [ M space ! !" (column 1, row 1) passes only
    // when mouse reports are wanted.
    if (mouseWanted && onChildScreen(column, row)) out.append(text, at, end - at);
    return end;
}
