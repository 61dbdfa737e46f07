/*
 * Splits a DOS command line into words plus optional input and output file names. parseCommandLine
 * keeps a Target saying which slot the next finished word fills, so after '<' or '>' exactly one
 * word becomes the file and later words return to the list. splitWords splits on blanks alone, and
 * dosProgramName reduces a word to its upper-case program name.
 */
#include "hosted/command_line.h"

#include "dos/dos_names.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

enum class Target { Word, Input, Output };

}  // namespace

// Redirection signs end a word as blanks do ("-v>VIEW.TXT"), as the DOS
// command interpreter reads them; the word after one names its file.
bool parseCommandLine(const std::string& line, CommandLine* parsed, std::string* error) {
    *parsed = CommandLine{};
    Target target = Target::Word;
    std::string word;
    auto finishWord = [&] {
        // Empty words are dropped, so runs of blanks add nothing and a pending redirection keeps
        // waiting for a real word.
        if (word.empty()) return;
        if (target == Target::Input) parsed->input = word;
        else if (target == Target::Output) parsed->output = word;
        else parsed->words.push_back(word);
        word.clear();
        target = Target::Word;
    };
    auto startRedirection = [&](Target next) -> bool {
        finishWord();
        // Still pending after finishWord means two signs with no name between them, e.g. "> <x",
        // which is refused.
        if (target != Target::Word) {
            *error = "Missing file name after redirection";
            return false;
        }
        target = next;
        return true;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (isBlank(c)) {
            finishWord();
        } else if (c == '<') {
            if (!startRedirection(Target::Input)) return false;
        } else if (c == '>') {
            if (!startRedirection(Target::Output)) return false;
            // Set afresh at each '>', so the last output redirection decides append; ">>" also
            // skips its second sign.
            parsed->append = i + 1 < line.size() && line[i + 1] == '>';
            if (parsed->append) ++i;
        } else {
            word += c;
        }
    }
    finishWord();
    // A line ending in a sign, e.g. "dir >", leaves the file name missing.
    if (target != Target::Word) {
        *error = "Missing file name after redirection";
        return false;
    }
    return true;
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (isBlank(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

std::string dosProgramName(const std::string& word) {
    // Upper-cases from dosNameStart on, then strips a trailing .EXE and then a trailing .COM, each
    // only when something precedes it: "pkzip.exe" gives "PKZIP", ".EXE" stays.
    std::string name = dosUpper(std::string_view(word).substr(dosNameStart(word)));
    for (const std::string ending : {".EXE", ".COM"})
        if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            name.erase(name.size() - ending.size());
    return name;
}
