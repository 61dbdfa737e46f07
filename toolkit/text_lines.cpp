#include "toolkit/text_lines.h"

#include "platform/dos.h"

TextLines::TextLines(const char* name, size_t lineChars) : lineChars_(lineChars) {
    open_ = dosOpen(name, DOS_READ, &handle_) == DOS_OK;
}

void TextLines::close() {
    if (open_) dosClose(handle_);
    open_ = false;
}

std::string TextLines::next() {
    std::string line;
    while (line.size() < lineChars_) {
        const int c = textGet();
        if (c < 0 || c == '\n') return line;
        line += static_cast<char>(c);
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
        if (dosRead(handle_, chunk, sizeof chunk, &got) != DOS_OK || got == 0) ended_ = true;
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
