/*
 * Turns a text file into printed pages. LineReader reads characters, folds CR LF into LF, and cuts
 * lines at kMaxLine. composePage takes 54 lines per page, each ended by LF CR, adds an optional
 * footer and ends with a form feed. printPages sends each page to the Printer until the reader
 * reports the end, so an empty file sends nothing.
 */
#include "leafout/pages.h"

#include "leafout/printer.h"

#include <cerrno>

namespace {

constexpr int kLinesPerPage = 54;
const std::string kLineEnd = "\n\r";

std::string footer(int pageNumber) { return std::string(67, ' ') + "Page " + std::to_string(pageNumber) + "\r"; }

void removeFirstFormFeed(std::string& line) {
    const size_t at = line.find('\f');
    if (at != std::string::npos) line.erase(at, 1);
}

// readLine returns an empty string at end of file, so the last page is padded to 54 lines.
std::string composePage(LineReader& reader, const PageLayout& layout, int pageNumber) {
    std::string page;
    for (int i = 0; i < kLinesPerPage; ++i) {
        std::string line = reader.readLine();
        if (layout.removeFormFeed) removeFirstFormFeed(line);
        page += line + kLineEnd;
    }
    if (layout.numbered) page += kLineEnd + footer(pageNumber);
    return page + '\f';
}

}  // namespace

int LineReader::rawNext() {
    // Once a read error is recorded, every later call returns EOF, so reading stops.
    if (error_ != 0) return EOF;
    const int c = std::getc(file_);
    if (c == EOF && std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
    return c;
}

int LineReader::next() {
    if (ahead_) {
        const int c = *ahead_;
        ahead_.reset();
        return c;
    }
    const int c = rawNext();
    if (c != '\r') return c;
    const int after = rawNext();
    if (after == '\n') return '\n';
    // A lone CR is kept and the byte after it is pushed back, so "two\rthree" stays one line.
    if (after != EOF) std::ungetc(after, file_);
    return c;
}

int LineReader::peek() {
    if (!ahead_) ahead_ = next();
    return *ahead_;
}

bool LineReader::atEnd() { return peek() == EOF; }

std::string LineReader::readLine() {
    std::string line;
    while (line.size() < kMaxLine) {
        const int c = next();
        if (c == EOF || c == '\n') return line;
        line += static_cast<char>(c);
    }
    // A line of exactly the maximum length still ends at its own line feed.
    if (peek() == '\n') next();
    return line;
}

void printPages(LineReader& reader, const PageLayout& layout, Printer& printer) {
    for (int pageNumber = 1; !reader.atEnd(); ++pageNumber) printer.send(composePage(reader, layout, pageNumber));
}
