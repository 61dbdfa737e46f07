/*
 * Turns lists of timings into min/median/max spreads and prints one aligned line per figure, with
 * the ratio of the two medians. It also holds helpers the benches share: a millisecond clock, a
 * syncfs of a folder's file system, and child programs run either to their end or by replacing the
 * calling process. runToEnd forks and then calls execInFolder in the child. runReportingFailure
 * wraps a bench's main so a thrown error ends it with exit code 1.
 */
#include "bench/figures.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Each value gets `decimals` places; for example min 12.345, median 13.5 and max 20 at one place
// give "12.3/13.5/20.0".
std::string triple(const Spread& s, int decimals) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f/%.*f/%.*f", decimals, s.min, decimals, s.median, decimals, s.max);
    return text;
}

// A peer that used nothing gives no ratio.
std::string ratio(const Spread& ours, const Spread& theirs) {
    // Two zero medians count as equal and give "1.00". A zero peer median beside a nonzero one
    // gives "-", so there is never a division by zero.
    if (theirs.median == 0) return ours.median == 0 ? "1.00" : "-";
    char text[32];
    // For example, ours 300 ms against theirs 250 ms gives "1.20": above 1 means foldrix took
    // longer.
    std::snprintf(text, sizeof text, "%.2f", ours.median / theirs.median);
    return text;
}

}  // namespace

// Sorts its own by-value copy, so the caller's order is kept; an empty list gives all zeros. For
// example, {5, 1, 3, 2} sorts to {1, 2, 3, 5}, middle is 2, and the median is (2 + 3) / 2 = 2.5.
Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    s.min = values.front();
    s.max = values.back();
    s.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return s;
}

void printFigureHeader() {
    // The column widths match printFigure's format, so the header lines up over the figures.
    std::printf("%-46s %-24s %-8s %-24s %s\n", "figure", "foldrix min/median/max", "peer", "peer min/median/max",
                "ratio");
}

void printFigure(const std::string& name, const std::vector<double>& ours, const std::string& peer,
                 const std::vector<double>& theirs, int decimals) {
    const Spread a = spreadOf(ours), b = spreadOf(theirs);
    std::printf("%-46s %-24s %-8s %-24s %s\n", name.c_str(), triple(a, decimals).c_str(), peer.c_str(),
                triple(b, decimals).c_str(), ratio(a, b).c_str());
    // Flushing puts each figure out at once, ahead of any error that a later figure writes to
    // standard error.
    std::fflush(stdout);
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs flushes the whole file system that holds the folder, not only the folder; the
    // descriptor only names that file system.
    const bool synced = fd >= 0 && syncfs(fd) == 0;
    if (fd >= 0) close(fd);
    if (!synced) throw std::runtime_error("cannot sync " + folder);
}

void execInFolder(const std::vector<std::string>& argv, const std::string& folder) {
    // Runs only in a child. A failed chdir exits with 126, so it is told apart from the 127 of a
    // failed exec.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    // execvp takes char* const[], hence the const_cast; the strings live in `argv` until the exec.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void runToEnd(const std::vector<std::string>& argv, const std::string& output, const std::string& folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!output.empty()) dup2(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        execInFolder(argv, folder);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit codes 0 and 1 pass. A signal death, or any exit above 1 (including the 126 and 127 from
    // execInFolder), throws.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) throw std::runtime_error(argv[0] + " failed");
}

int runReportingFailure(const char* program, int (*figure)(int, char**), int argc, char** argv) {
    try {
        return figure(argc, argv);
    } catch (const std::exception& e) {
        // Standard output is flushed first, so what was printed so far comes before the error
        // line.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
}
