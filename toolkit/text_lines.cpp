#include "toolkit/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/cp437.h"
#include "dos/dos.h"

namespace {

constexpr size_t kSniffBytes = 64 * 1024;
constexpr char kNoGlyph = '?';

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that
// cannot start one.
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The code point of a whole sequence, or -1 when it is not valid UTF-8
// (a stray continuation, an overlong form, a surrogate, past U+10FFFF).
long decode(const unsigned char* bytes, size_t length) {
    static const long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    long cp = bytes[0] & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (bytes[i] & 0x3F);
    }
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

// Valid UTF-8 with at least one character beyond ASCII; a sequence cut at
// the end of a sniff that did not reach the end of the file counts as valid.
bool looksLikeUtf8(const std::string& text, bool whole) {
    bool beyondAscii = false;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const size_t length = sequenceLength(lead);
        if (length == 0) return false;
        if (i + length > text.size()) return !whole && beyondAscii;
        if (decode(reinterpret_cast<const unsigned char*>(text.data() + i), length) < 0) return false;
        beyondAscii = true;
        i += length;
    }
    return beyondAscii;
}

}  // namespace

TextLines::TextLines(const char* name, size_t lineChars) : lineChars_(lineChars) {
    open_ = dosOpen(name, DOS_READ, &handle_) == DOS_OK;
    if (open_) detectUtf8();
}

TextLines TextLines::fromHost(const std::string& hostPath, size_t lineChars) {
    TextLines lines(lineChars);
    // Opened first and checked after; non-blocking, so a FIFO cannot stop us.
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        lines.hostFd_ = fd;
        lines.open_ = true;
        lines.detectUtf8();
    } else if (fd >= 0) {
        ::close(fd);
    }
    return lines;
}

TextLines::TextLines(TextLines&& other) noexcept
    : lineChars_(other.lineChars_), handle_(other.handle_), hostFd_(other.hostFd_), open_(other.open_),
      ended_(other.ended_), utf8_(other.utf8_), buffer_(std::move(other.buffer_)), pos_(other.pos_) {
    other.open_ = false;
    other.hostFd_ = -1;
}

void TextLines::detectUtf8() {
    rawPeek(kSniffBytes - 1);
    utf8_ = looksLikeUtf8(buffer_.substr(pos_, kSniffBytes), ended_);
}

// The character a byte starts, as one code page 437 byte: a UTF-8 sequence
// is taken whole; a byte that starts no valid one stays itself.
char TextLines::takeCharacter(int lead) {
    const size_t length = sequenceLength(static_cast<unsigned char>(lead));
    if (!utf8_ || length == 0) return static_cast<char>(lead);
    unsigned char bytes[4] = {static_cast<unsigned char>(lead)};
    for (size_t i = 1; i < length; ++i) {
        const int next = rawPeek(i - 1);
        if (next < 0) return static_cast<char>(lead);
        bytes[i] = static_cast<unsigned char>(next);
    }
    const long cp = decode(bytes, length);
    if (cp < 0) return static_cast<char>(lead);
    pos_ += length - 1;
    const int glyph = unicodeToCp437(static_cast<char32_t>(cp));
    return glyph > 0 ? static_cast<char>(glyph) : kNoGlyph;
}

void TextLines::close() {
    if (open_ && hostFd_ >= 0) ::close(hostFd_);
    else if (open_) dosClose(handle_);
    open_ = false;
    hostFd_ = -1;
}

bool TextLines::readChunk(char* chunk, size_t size, size_t* got) {
    if (hostFd_ < 0) return dosRead(handle_, chunk, size, got) == DOS_OK;
    ssize_t n;
    do n = ::read(hostFd_, chunk, size);
    while (n < 0 && errno == EINTR);
    *got = n > 0 ? static_cast<size_t>(n) : 0;
    return n >= 0;
}

std::string TextLines::next() {
    std::string line;
    while (line.size() < lineChars_) {
        const int c = textGet();
        if (c < 0 || c == '\n') return line;
        line += takeCharacter(c);
    }
    if (textPeek() == '\n') textGet();
    return line;
}

// The byte `ahead` places on, or -1 past the end (or on a read error).
int TextLines::rawPeek(size_t ahead) {
    while (pos_ + ahead >= buffer_.size() && open_ && !ended_) {
        buffer_.erase(0, pos_);
        pos_ = 0;
        char chunk[4096];
        size_t got = 0;
        if (!readChunk(chunk, sizeof chunk, &got) || got == 0) ended_ = true;
        buffer_.append(chunk, got);
    }
    if (pos_ + ahead >= buffer_.size()) return -1;
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

int TextLines::textGet() {
    const int c = textPeek();
    if (c >= 0) pos_ += (c == '\n' && rawPeek(0) == '\r') ? 2 : 1;
    return c;
}

int TextLines::textPeek() {
    const int c = rawPeek(0);
    return (c == '\r' && rawPeek(1) == '\n') ? '\n' : c;
}
