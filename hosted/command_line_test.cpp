/*
 * Checks parseCommandLine against a table of lines, each with the words and redirections it must
 * give, and against lines whose redirection names no file, which must fail with a reason in the
 * error text.
 */
#include "hosted/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, WordsAndRedirections) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
        const char* input;
        const char* output;
        bool append;
    };
    // Blanks and tabs around words and signs are dropped, a sign needs no blank before it
    // ("-v>OUT"), and shell characters such as ; $ ' | & stay inside their words.
    const Case cases[] = {
        {"pkunzip C:\\DL\\UTIL.ZIP -v >C:\\FOLDRIX\\view.txt", {"pkunzip", "C:\\DL\\UTIL.ZIP", "-v"}, "", "C:\\FOLDRIX\\view.txt", false},
        {"  sort\t< IN.TXT  >>  OUT.TXT ", {"sort"}, "IN.TXT", "OUT.TXT", true},
        {"tool -v>OUT", {"tool", "-v"}, "", "OUT", false},
        {"tool >A >B", {"tool"}, "", "B", false},  // the last one counts
        {"echo a;b $(x) 'q\" |y&", {"echo", "a;b", "$(x)", "'q\"", "|y&"}, "", "", false},
        {"   ", {}, "", "", false},
    };
    for (const Case& c : cases) {
        CommandLine parsed;
        std::string error;
        ASSERT_TRUE(parseCommandLine(c.line, &parsed, &error)) << c.line;
        EXPECT_EQ(parsed.words, c.words) << c.line;
        EXPECT_EQ(parsed.input, c.input) << c.line;
        EXPECT_EQ(parsed.output, c.output) << c.line;
        EXPECT_EQ(parsed.append, c.append) << c.line;
    }
}

TEST(CommandLine, RedirectionWithoutAFileIsRefused) {
    // A sign straight after another, as in "> <" or ">>>", leaves the first one without a file.
    for (const char* line : {"tool >", "tool < ", "tool >> ", "tool > < IN", "tool >>>X"}) {
        CommandLine parsed;
        std::string error;
        EXPECT_FALSE(parseCommandLine(line, &parsed, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

}  // namespace
