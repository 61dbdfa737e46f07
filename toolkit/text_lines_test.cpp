/*
 * Checks TextLines against small files written into a temporary directory mapped as drive C, each
 * read at a width of five characters, and against a missing file that must report not open and
 * already at its end.
 */
#include "toolkit/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"
#include "tests/support/test_support.h"

namespace {
// Asks atEnd before every next, so an empty file yields no rows and a final line feed adds no
// empty row after the last line.
std::vector<std::string> readAll(TextLines& lines) {
    std::vector<std::string> rows;
    while (!lines.atEnd()) rows.push_back(lines.next());
    return rows;
}
}  // namespace

TEST(TextLines, DosTextModeRowsOfAGivenWidth) {
    TempDir tmp;
    mapDrives("C=" + tmp.path());
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"CR LF and LF end lines", "one\r\ntwo\nthree", {"one", "two", "three"}},
        {"a lone CR stays", "a\rb\n", {"a\rb"}},
        {"a NUL stays", std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
        {"long lines go on in the next row", "abcdefghij\n", {"abcde", "fghij"}},
        {"a row-long line makes no empty row", "abcde\nf\n", {"abcde", "f"}},
        {"CR LF after a row-long line too", "abcde\r\nf", {"abcde", "f"}},
        {"empty lines are rows", "\n\nx\n", {"", "", "x"}},
        {"an empty file has none", "", {}},
        // UTF-8 text: characters as their code page 437 cells, rows counted in characters.
        {"UTF-8 letters and box drawing", "\xc3\xa9 \xc3\xb1\n\xe2\x94\x80\xe2\x94\x80\n", {"\x82 \xa4", "\xc4\xc4"}},
        {"UTF-8 rows count characters", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n", {"\x82\x82\x82\x82\x82", "\x82"}},
        {"a character without a glyph", "\xe2\x82\xac" "5\n", {"?5"}},
        // Not UTF-8 (Latin-1, a lone continuation): byte for byte, as DOS showed it.
        {"Latin-1 stays bytes", "caf\xe9\n", {"caf\xe9"}},
        {"a stray continuation byte", "\xc3\xa9 \x80\n", {"\xc3\xa9 \x80"}},
    };
    for (const Case& c : cases) {
        tmp.write("T.TXT", c.content);
        // A width of five keeps the splitting cases short: ten letters give two rows of five, and
        // six two-byte UTF-8 characters give five and one, since rows count characters, not bytes.
        TextLines lines("C:\\T.TXT", 5);
        ASSERT_TRUE(lines.isOpen()) << c.name;
        EXPECT_EQ(readAll(lines), c.rows) << c.name;
    }
    TextLines missing("C:\\NONE.TXT", 5);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.atEnd());
}
