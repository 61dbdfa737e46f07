/*
 * Sorts foldrix's own options before any setup is done. unknownOption finds the first dash word
 * that is not one of the three known ones, readCommandLine turns all the words into one answer,
 * and answerCommandLine prints what that answer needs and returns the exit code. For any answer
 * but Run, main passes the same argv to unknownOption a second time to name the offending word.
 * Words without a dash, such as the start-up argument a, are skipped here.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kUsageErrorExit = 2;

const char kUsage[] =
    "Usage: foldrix [a]\n"
    "       foldrix --help | --version\n"
    "\n"
    "A full-screen shell on an 80x25 text screen for downloads, zip files and\n"
    "file management.\n"
    "\n"
    "  a           run the new-files manager first (any word starting with a or A)\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "\n"
    "Keys: F, Z, U and M open the menus; File > Exit leaves foldrix. While a\n"
    "program (or a printer command) runs inside foldrix, Ctrl-] typed three\n"
    "times within two seconds ends it.\n"
    "\n"
    "Environment:\n"
    "  FOLDRIX_DRIVES  drive letters over folders, e.g. 'C=/home/ann;D=/'\n"
    "                  (default: C= your home folder, D=/)\n"
    "  FOLDRIX_HOME    folder of the settings file DFT.DBF and the listings\n"
    "                  (default: ~/.config/foldrix, or the program's folder in a\n"
    "                  build tree); a home no drive covers gets a drive of its own:\n"
    "                  H: when it is free, else the first free letter from Z down\n"
    "  FOLDRIX_PRN     the printer: a file to append to, or '|command'\n"
    "                  (default '|lp -o raw')\n";

// Any word whose first character is a dash counts, so a lone "-" is reported as unknown.
bool isOption(const char* word) { return word[0] == '-'; }

}  // namespace

const char* unknownOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!isOption(word)) continue;
        if (std::strcmp(word, "-h") != 0 && std::strcmp(word, "--help") != 0 && std::strcmp(word, "--version") != 0)
            return word;
    }
    return nullptr;
}

CommandLineAnswer readCommandLine(int argc, char** argv) {
    // The unknown check runs over every word first, so "--help --bogus" answers Unknown rather
    // than Help.
    if (unknownOption(argc, argv)) return CommandLineAnswer::Unknown;
    // Among known options the first one in argv wins: "--version -h" answers Version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return CommandLineAnswer::Help;
        if (std::strcmp(argv[i], "--version") == 0) return CommandLineAnswer::Version;
    }
    return CommandLineAnswer::Run;
}

int answerCommandLine(CommandLineAnswer answer, const char* unknown) {
    switch (answer) {
        case CommandLineAnswer::Help:
            std::fputs(kUsage, stdout);
            return 0;
        case CommandLineAnswer::Version:
            std::printf("foldrix %s\n", FOLDRIX_VERSION);
            return 0;
        case CommandLineAnswer::Unknown:
            // A null word prints as empty text between "unknown option" and the usage.
            std::fprintf(stderr, "foldrix: unknown option %s\n\n%s", unknown ? unknown : "", kUsage);
            return kUsageErrorExit;
        case CommandLineAnswer::Run:
            break;
    }
    return 0;
}
