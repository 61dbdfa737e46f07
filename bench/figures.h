// How a figure is printed: one line with the name, foldrix's min/median/max,
// the peer's min/median/max and the ratio of the medians (foldrix / peer).
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct Spread {
    double min = 0, median = 0, max = 0;
};

// Median of an even count: the mean of the two middle values.
Spread spreadOf(std::vector<double> values);

void printFigureHeader();
void printFigure(const std::string& name, const std::vector<double>& ours, const std::string& peer,
                 const std::vector<double>& theirs, int decimals = 1);

// Milliseconds since `start` on the steady clock.
double msSince(std::chrono::steady_clock::time_point start);

// Writes the file system of `folder` back to the disk (syncfs), so a copy is
// timed to its data on the disk, not to the page cache; throws on failure.
void syncFolder(const std::string& folder);

// In a child process: becomes the program (an argument vector, searched
// along PATH) in `folder` when given; exit code 127 when it cannot.
[[noreturn]] void execInFolder(const std::vector<std::string>& argv, const std::string& folder);

// Runs a program (an argument vector) to its end, in `folder` when given;
// its standard output goes to the file `output` when given. Throws when it
// fails: an exit code above 1 (1 is an answer for comm and its like).
void runToEnd(const std::vector<std::string>& argv, const std::string& output = "", const std::string& folder = "");

// A bench's main: runs `figure`, and reports what it threw as "program: why"
// on standard error (exit code 1), after what was printed so far.
int runReportingFailure(const char* program, int (*figure)(int, char**), int argc, char** argv);
