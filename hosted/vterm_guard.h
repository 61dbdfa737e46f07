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
// its 80 columns, as tmux does).
#pragma once

#include <cstddef>
#include <string>

class VtermGuard {
public:
    // Appends to `out` what of `bytes` libvterm may read.
    void filter(const char* bytes, size_t count, std::string& out);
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
    void noteText(unsigned char c);
    void takeText(unsigned char c, std::string& out);
    bool answerRequest(unsigned char final);
    void noteModeParameter();
    void followCharsets(unsigned char final, std::string& out);
    void repeatLastCharacter(std::string& out);

    State state_ = State::Text;
    std::string escapeIntermediates_;  // of the escape being read (at most two kept)
    bool csiLeaders_ = true;   // still where leader bytes (< = > ?) count
    int csiSeparators_ = 0;
    int parameterDigits_ = 0;  // significant digits of the current parameter
    bool droppingParameter_ = false;
    bool csiHasLeader_ = false;
    unsigned char csiLeader_ = 0;
    bool csiHasIntermediates_ = false;
    int firstParameter_ = 0;
    int parameter_ = 0;          // the value of the parameter being read
    bool columnMode_ = false;    // a private mode sequence naming DECCOLM
    std::string lastCharacter_;  // UTF-8 bytes of the last character written
    bool heldC2_ = false;        // a UTF-8 lead byte that may start a C1 control
    // The character sets designated (G0, G1) and shifted in, and those DECSC saved.
    struct Charsets {
        unsigned char g0 = 'B', g1 = 'B';
        bool shifted = false;
    };
    Charsets charsets_, savedCharsets_;
    std::string answers_;
};
