#include "toolkit/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/testing/test_support.h"

namespace {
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
    };
    for (const Case& c : cases) {
        tmp.write("T.TXT", c.content);
        TextLines lines("C:\\T.TXT", 5);
        ASSERT_TRUE(lines.isOpen()) << c.name;
        EXPECT_EQ(readAll(lines), c.rows) << c.name;
    }
    TextLines missing("C:\\NONE.TXT", 5);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_TRUE(missing.atEnd());
}
