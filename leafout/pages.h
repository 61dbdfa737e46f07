// Cutting a text file into printed pages.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

class Printer;

// Reads a text file line by line: a carriage return before a line feed is
// dropped, and a line longer than kMaxLine characters goes on as the next
// line. After the end of the file every line is empty.
class LineReader {
public:
    static constexpr size_t kMaxLine = 79;

    explicit LineReader(std::FILE* file) : file_(file) {}
    bool atEnd();
    std::string readLine();
    // The reading stopped on an error rather than at the end of the file.
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    int next();
    int peek();
    int rawNext();

    std::FILE* file_;
    std::optional<int> ahead_;
    int error_ = 0;
};

struct PageLayout {
    bool numbered = false;
    bool removeFormFeed = false;
};

// Prints the rest of the file in pages of 54 lines; nothing for an empty file.
void printPages(LineReader& reader, const PageLayout& layout, Printer& printer);
