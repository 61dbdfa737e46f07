// Lines of a text file read through the DOS layer in DOS text mode, for the
// pagers (the text reader, zip listings, help pages): a carriage return
// before a line feed is dropped, and a line longer than a row is cut, its
// rest coming as the next line. Every byte but the line end is kept (a NUL
// too), so control characters show as their glyphs.
//
// A file whose start (64 KiB) is valid UTF-8 with characters beyond ASCII
// is read as UTF-8: each character becomes its code page 437 byte, or '?'
// when the code page has none, and rows count characters. Any other file is
// shown byte for byte, as DOS did.
#pragma once

#include <cstddef>
#include <string>

class TextLines {
public:
    // Opens `name` (a DOS path) for reading; rows of at most lineChars.
    TextLines(const char* name, size_t lineChars);
    // Opens a host file, wherever it lies: the shipped help files and the
    // manual need no drive over them. Regular files only.
    static TextLines fromHost(const std::string& hostPath, size_t lineChars);
    TextLines(TextLines&& other) noexcept;
    ~TextLines() { close(); }
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    bool isOpen() const { return open_; }
    void close();
    // Nothing more to read (also after a read error).
    bool atEnd() { return rawPeek(0) < 0; }
    // The next row; a line of exactly lineChars ends there, not on an empty row.
    std::string next();
    bool readsUtf8() const { return utf8_; }

private:
    explicit TextLines(size_t lineChars) : lineChars_(lineChars) {}
    bool readChunk(char* chunk, size_t size, size_t* got);
    int rawPeek(size_t ahead);
    void detectUtf8();
    char takeCharacter(int lead);
    int textGet();
    int textPeek();

    size_t lineChars_;
    int handle_ = -1;
    int hostFd_ = -1;  // a host file's descriptor instead of a DOS handle
    bool open_ = false;
    bool ended_ = false;
    bool utf8_ = false;
    std::string buffer_;
    size_t pos_ = 0;
};
