// What a child writes to its terminal, made safe for libvterm 0.1.4 before
// the emulator reads it. That version stores a control sequence's parameters
// in 16 slots and counts them without a bound (a 17th overwrites its parser's
// callbacks), adds digits without a bound, answers an unknown status request
// (DCS $ q) with a broken format, and takes a string end split between two
// reads as a string of (size_t)-1 bytes. The guard follows libvterm's parser
// state byte by byte and, across reads, passes everything except:
// - control sequence parameters past the 16th, and digits of a parameter past
//   its 4th significant one (no position, size, colour or mode needs more,
//   and a count of 99999 repeats of a character costs 99999 glyphs);
// - device control, operating system command, SOS, PM and APC strings: the
//   whole string, from its introducer (replaced by CAN, which ends whatever
//   libvterm had begun) to its end (BEL, ESC \, CAN, SUB, or ESC and anything
//   else, which starts a new sequence). Nothing we draw uses them: titles,
//   status requests, clipboard and colour queries go unanswered, as on a
//   terminal that lacks them;
// - REP (CSI n b), which libvterm carries out by putting its last glyph until
//   the cursor has moved n columns, and so forever when that glyph has no
//   width (nothing written yet, or a combining mark). It is cancelled (CAN
//   for its final byte) and the last character written is passed again n
//   times instead, at most a screenful.
// libvterm runs in UTF-8 mode, where bytes 0x80-0x9F are text, not 8-bit
// controls, so they pass as text. A C1 control written as UTF-8 (U+0080 to
// U+009F, which libvterm would put as a glyph of width -1, moving the cursor
// back) is dropped, as a terminal that shows nothing for it does.
// Two requests libvterm answers unlike the reference terminal (tmux) are
// cancelled and answered here (answers()): the secondary device attributes
// (CSI > c), which libvterm answers with a version that makes programs
// expect features it lacks, and the text area's size in characters
// (CSI 18 t), which it leaves unanswered. The character sets DECSC saved
// are designated again after DECRC, which libvterm leaves out. DECCOLM
// (CSI ? 3 h or l) is followed by what a VT100 does on it and libvterm
// leaves out: margins reset, cursor home, screen erased (the console keeps
// its 80 columns, as tmux does). Private mode 47, xterm's first alternate
// screen, which libvterm leaves out, is followed by mode 1047. A UTF-8
// character cut by the end of a read is held back until it is whole:
// libvterm reads it whole or loses it. Bytes that make no UTF-8 character (a
// continuation byte without its lead, a character cut short by anything
// else, 0xF8-0xFF) are dropped, as the reference terminal (tmux) drops
// them: how libvterm would read them depends on where its reads begin.
// Following the stream, the guard also knows where libvterm would draw plain
// ASCII text one glyph a byte (PlainRun), which the emulator draws itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Bytes [begin, end) of the guard's output that libvterm reads as printable
// ASCII shown as itself: no sequence begun before them, no UTF-8 character
// waiting for more bytes, the US ASCII set shown (no single shift), no
// insert mode, no left and right margins, no origin mode, no protection
// (DECSCA: libvterm's glyph carries it).
struct PlainRun {
    size_t begin, end;
};

class VtermGuard {
public:
    // Appends to `out` what of `bytes` libvterm may read; with `plainRuns`,
    // appends there the plain runs among it (offsets in `out`).
    void filter(const char* bytes, size_t count, std::string& out, std::vector<PlainRun>* plainRuns = nullptr);
    // Answers for the child to the requests answered here, in order; the
    // caller takes them (and clears the string).
    std::string& answers() { return answers_; }

    static constexpr int kMaxCsiParameters = 16;
    static constexpr int kMaxParameterDigits = 4;
    static constexpr int kMaxRepeat = 80 * 25;

private:
    enum class State {
        Text,
        Escape,        // after ESC, maybe with intermediates
        CsiParameters, // after ESC [: leaders, digits, separators
        CsiTail,       // intermediates before the final byte
        String,        // a dropped string
        StringEscape,  // ESC inside a dropped string, held back
    };

    void take(unsigned char c, std::string& out);
    void takeEscape(unsigned char c, std::string& out);
    void takeCsiParameter(unsigned char c, std::string& out);
    void takeCsiTail(unsigned char c, std::string& out);
    void takeString(unsigned char c);
    void takeStringEscape(unsigned char c, std::string& out);
    void startCsi();
    void startString(std::string& out);
    void takeText(unsigned char c, std::string& out);
    void holdUnfinishedCharacter(std::string& out, size_t start);
    void passText(const char* bytes, size_t count, std::string& out, std::vector<PlainRun>* plainRuns);
    void takeUtf8(unsigned char c, std::string& out);
    void dropUnfinishedCharacter(std::string& out);
    bool isC1Control(const std::string& out, unsigned char c) const;
    bool showsPlainAscii() const;
    void followModes(unsigned char final);
    void saveCursorState();
    void restoreCursorState();
    bool answerRequest(unsigned char final);
    bool namesPrivateMode(int mode) const;
    void followCharsets(unsigned char final, std::string& out);
    void repeatLastCharacter(std::string& out);

    State state_ = State::Text;
    std::string escapeIntermediates_;  // of the escape being read (at most two kept)
    bool csiLeaders_ = true;   // still where leader bytes (< = > ?) count
    int csiSeparators_ = 0;
    int parameterDigits_ = 0;  // significant digits of the current parameter
    bool droppingParameter_ = false;
    unsigned char csiLeader_ = 0;        // 0: none
    unsigned char csiIntermediate_ = 0;  // the last one; 0: none
    bool csiHasSubparameters_ = false;  // a colon: which number is a mode is not ours to guess
    int parameters_[kMaxCsiParameters] = {};
    std::string lastCharacter_;  // UTF-8 bytes of the last whole character written
    bool heldC2_ = false;        // a UTF-8 lead byte that may start a C1 control
    std::string heldCharacter_;  // the bytes so far of a UTF-8 character the read cut
    // The character sets designated (G0, G1) and shifted in, and those DECSC saved.
    struct Charsets {
        unsigned char g0 = 'B', g1 = 'B';
        bool shifted = false;
    };
    Charsets charsets_, savedCharsets_;
    bool g0Unknown_ = false, g1Unknown_ = false;  // designated a set not followed here
    bool highSetShown_ = false;  // G2 or G3 locked in (LS2, LS3)
    bool singleShift_ = false;   // SS2 or SS3: the next character comes from G2 or G3
    int utf8Awaited_ = 0;      // continuation bytes the character being written still needs
    size_t unfinishedBytes_ = 0;  // its bytes so far, the last ones passed
    bool insertMode_ = false;       // IRM
    bool leftRightMargins_ = false;  // DECLRMM
    bool originMode_ = false, savedOriginMode_ = false;  // DECOM, and as DECSC saved it
    bool protectedPen_ = false, savedProtectedPen_ = false;  // DECSCA, and as DECSC saved it
    std::string answers_;
};
