// leafout: prints a text file (by default the FOLDRIX user manual) in pages
// of 54 lines, with optional page numbers and form-feed removal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "leafout/pages.h"
#include "leafout/printer.h"
#include "leafout/terminal.h"

namespace {

const char* const kManual = "folduser.man";

const char* const kClosingLines =
    "Pages go to FOLDRIX_PRN: a file to append to, or |command to pipe into;\n"
    "without FOLDRIX_PRN they go to lp -o raw.\n"
    "Leafout comes with FOLDRIX for Linux.\n"
    "Thank you for using Leafout.\n";

void showUsage() {
    clearScreen();
    std::fputs("\n\n\n\n\nUsage leafout <filename> optional </p> </f> ", stdout);
    std::fputs("\n", stdout);
    std::fputs("Where the /p option enables page numbering", stdout);
    std::fputs("\n", stdout);
    std::fputs("and the /f option extracts any form feed characters.\n", stdout);
    std::fputs("Leafout automatically inserts a form feed character every\n", stdout);
    std::fputs("55 lines of printing.\n\n\n", stdout);
    std::fputs(kClosingLines, stdout);
}

void showPrinting(const std::string& what) {
    clearScreen();
    std::fputs("\n\n\n\n\n\n", stdout);
    std::fputs(("Printing " + what + " please wait\n").c_str(), stdout);
    std::fflush(stdout);
}

void showAfterPrinting() {
    clearScreen();
    std::fputs("\n\n\n\n\n\n\n", stdout);
    std::fputs("Leafout manual printing utility, for printing shareware docks.", stdout);
    std::fputs("\n", stdout);
    std::fputs("Leafout is freeware: copy it and pass it on freely, but never for a fee.", stdout);
    std::fputs("\n\n\n", stdout);
    std::fputs(kClosingLines, stdout);
}

bool manualPresent() {
    struct stat info {};
    return stat(kManual, &info) == 0 && S_ISREG(info.st_mode);
}

// Only the first two characters count, the letter in either case.
bool isOption(const char* word, char letter) {
    return word[0] == '/' && std::tolower(static_cast<unsigned char>(word[1])) == letter;
}

PageLayout layoutFromOptions(int argc, char** argv) {
    PageLayout layout;
    for (int i = 2; i < argc && i <= 3; ++i) {
        if (isOption(argv[i], 'p')) layout.numbered = true;
        if (isOption(argv[i], 'f')) layout.removeFormFeed = true;
    }
    return layout;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

std::string cannotOpen(const char* name) { return std::string("cannot open ") + name + ": " + std::strerror(errno); }

// Why an open descriptor is not a file to print; empty for a regular file.
std::string refusalOf(int fd, const char* name) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return cannotOpen(name);
    if (S_ISREG(info.st_mode)) return "";
    return std::string("cannot print ") + name + ": it is " + kindOf(info.st_mode) + ", not a regular file";
}

// Opens regular files only: a pipe would block for ever and a device such as
// /dev/zero would never end. The descriptor is opened without blocking and
// looked at before anything is read.
std::FILE* openRegularFile(const char* name, std::string* problem) {
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = cannotOpen(name);
        return nullptr;
    }
    *problem = refusalOf(fd, name);
    if (problem->empty()) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (std::FILE* file = fdopen(fd, "rb")) return file;
        *problem = cannotOpen(name);
    }
    close(fd);
    return nullptr;
}

// Returns what went wrong with the file, if anything; it is told after the
// closing text, which would otherwise clear it off the screen.
std::string printFile(const char* name, const PageLayout& layout) {
    std::string problem;
    std::FILE* file = openRegularFile(name, &problem);
    if (file == nullptr) return problem;
    Printer printer;
    LineReader reader(file);
    printPages(reader, layout, printer);
    std::fclose(file);
    printer.finish();
    if (reader.failed()) return std::string("reading ") + name + " stopped: " + std::strerror(reader.error());
    if (printer.dropped()) return std::string("not all of ") + name + " was printed: the printer failed";
    return "";
}

const char kHelp[] =
    "Usage: leafout [FILE [/p] [/f]]\n"
    "       leafout --help | --version\n"
    "\n"
    "Prints FILE on the printer in pages of 54 lines, each ended by a form feed.\n"
    "Without FILE it prints folduser.man from the current folder, with page numbers.\n"
    "\n"
    "  /p  number the pages\n"
    "  /f  remove the first form feed of every line\n"
    "\n"
    "The printer is FOLDRIX_PRN: a file to append to, or '|command' to give the job\n"
    "to (default '|lp -o raw'). Exit status: 0 printed, 1 not printed, 2 bad option.\n";

constexpr int kBadOptionExit = 2;

// --help, --version and unknown options; -1 when the run goes on.
int answerOptions(int argc, char** argv) {
    if (argc < 2 || argv[1][0] != '-') return -1;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("leafout %s\n", FOLDRIX_VERSION);
        return 0;
    }
    std::fprintf(stderr, "leafout: unknown option %s\n\n%s", argv[1], kHelp);
    return kBadOptionExit;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = answerOptions(argc, argv); answered >= 0) return answered;
    // A closed standard output must not end the run before the printer does.
    signal(SIGPIPE, SIG_IGN);
    const bool manualFound = manualPresent();
    if (argc < 2 && !manualFound) {
        showUsage();
        return 0;
    }
    std::string problem;
    if (argc < 2) {
        showPrinting("FOLDRIX user manual");
        PageLayout layout;
        layout.numbered = true;
        problem = printFile(kManual, layout);
    } else {
        showPrinting(argv[1]);
        problem = printFile(argv[1], layoutFromOptions(argc, argv));
    }
    showAfterPrinting();
    if (problem.empty()) return 0;
    std::fflush(stdout);
    std::fprintf(stderr, "leafout: %s\n", problem.c_str());
    return kLeafoutFailedExit;
}
