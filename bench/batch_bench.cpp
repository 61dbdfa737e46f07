// make bench: work over many files against the tools that do the same,
// measured side by side in turns (docs/bench.md says what each figure means).
//
//   batch_bench copyall <work folder> [rounds [rounds file]]
//                                                  Copy all, three name styles, and its growth, vs cp -r
//   batch_bench zip <work folder> [rounds]         Zip's wildcard expansion of 4,000 files, vs zip
//   batch_bench newfiles <folder> [rounds]         the new-files scans, vs ls -f | sort | comm
//   batch_bench into <big folder> [rounds]         one file copied into a big folder, vs cp
//
// foldrix runs its real operations in this process on the headless console:
// the same code as on a terminal, without the drawing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosted/pkware.h"
#include "base/config.h"
#include "bench/figures.h"
#include "fileops/file_transfer.h"
#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "newfiles/download_scan.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/headless.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

void mapDrives(const std::string& map) {
    std::string error;
    if (!dosInitDrives(map.c_str(), &error)) fail(error);
}


// ---- Copy all --------------------------------------------------------------------------

std::string styledName(const std::string& style, int i) {
    char name[64];
    if (style == "upper") std::snprintf(name, sizeof name, "F%07d.TXT", i);
    else if (style == "lower") std::snprintf(name, sizeof name, "f%07d.txt", i);
    else std::snprintf(name, sizeof name, "a long file name %07d.text", i);
    return name;
}

// work/<style>-<count>/SRC holds the files, made once (the stamp says whole).
std::string sourceSet(const std::string& work, const std::string& style, int count) {
    const std::string set = work + "/" + style + "-" + std::to_string(count);
    if (fs::exists(set + ".complete")) return set;
    fs::create_directories(set + "/SRC");
    const std::string kib(1024, 'x');
    for (int i = 0; i < count; ++i) std::ofstream(set + "/SRC/" + styledName(style, i)) << kib;
    std::ofstream(set + ".complete") << count << "\n";
    return set;
}

// Move > Copy all with *.*, from D:\SRC (D's only folder) into E:\, keys as
// a user gives them to the two selectors.
double foldrixCopyAll(const std::string& set, const std::string& target) {
    fs::create_directories(target);
    mapDrives("C=" + set + ";D=" + set + ";E=" + target);
    dosMakeCurrent("C:\\");
    advancedOptions = 0;
    HeadlessConsole console;
    console.keys({'d', key::Tab, key::Enter, 'e', 'x'});
    const auto start = Clock::now();
    runUntilKeysRunOut([] { copyAllFiles(); });
    syncFolder(target);
    const double ms = msSince(start);
    if (console.keysLeft() != 0) fail("Copy all did not take its keys");
    return ms;
}

double cpCopyAll(const std::string& set, const std::string& target) {
    const auto start = Clock::now();
    runToEnd({"cp", "-r", set + "/SRC", target});
    syncFolder(target);
    return msSince(start);
}

size_t filesIn(const std::string& folder) {
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// Returns foldrix's rounds, for a line against another peer.
std::vector<double> copyAllFigure(const std::string& work, const std::string& style, int count, int rounds,
                                  const std::string& name) {
    const std::string set = sourceSet(work, style, count);
    const std::string ours = work + "/out-foldrix", theirs = work + "/out-cp";
    std::vector<double> foldrix, cp;
    for (int round = 0; round < rounds; ++round) {
        fs::remove_all(ours);
        fs::remove_all(theirs);
        syncFolder(work);
        foldrix.push_back(foldrixCopyAll(set, ours));
        cp.push_back(cpCopyAll(set, theirs));
        if (filesIn(ours) != static_cast<size_t>(count) || filesIn(theirs) != static_cast<size_t>(count))
            fail("a copy of " + set + " is not whole");
    }
    fs::remove_all(ours);
    fs::remove_all(theirs);
    printFigure(name, foldrix, "cp -r", cp);
    return foldrix;
}

// With a rounds file, foldrix's rounds of each style go there too, a line
// "rounds <style> <ms>..." each, for the line against mc (scripts/bench.sh).
int runCopyAll(const std::string& work, int rounds, const std::string& roundsFile) {
    std::ofstream kept;
    if (!roundsFile.empty()) kept.open(roundsFile);
    for (const char* style : {"upper", "lower", "long"}) {
        const std::vector<double> ms =
            copyAllFigure(work, style, 5000, rounds, std::string("Copy all 5,000 files, ") + style + " names (ms)");
        kept << "rounds " << style;
        for (double round : ms) kept << " " << round;
        kept << std::endl;  // each style kept as soon as it is measured
    }
    for (int count : {1000, 2500, 10000})
        copyAllFigure(work, "lower", count, rounds, "  growth: Copy all " + std::to_string(count) + " files (ms)");
    return 0;
}

// ---- Zip's wildcard --------------------------------------------------------------------

int runZip(const std::string& work, int rounds) {
    const std::string set = sourceSet(work, "lower", 4000);
    mapDrives("C=" + set + ";E=" + work);
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> argv;
        std::string error;
        const auto start = Clock::now();
        if (!translatePkware({"pkzip", "E:\\OUT.ZIP", "C:\\SRC\\*.*"}, &argv, &error)) fail(error);
        ours.push_back(msSince(start));
        if (argv.size() != 4 + 4000) fail("the wildcard did not give 4,000 files");
        argv[3] = work + "/zip-peer.zip";
        argv.insert(argv.begin() + 1, "-q");
        const auto zipStart = Clock::now();
        runToEnd(argv);
        theirs.push_back(msSince(zipStart));
        fs::remove(work + "/zip-peer.zip");
    }
    printFigure("Zip > All Files, 4,000 files: to zip (ms)", ours, "zip", theirs);
    return 0;
}

// ---- the new-files scans ----------------------------------------------------------------

double foldrixScans(const std::string& folder) {
    mapDrives("C=" + folder);
    dosMakeCurrent("C:\\");
    const auto start = Clock::now();
    const FolderScan before = scanCurrentFolder();
    const FolderScan after = scanCurrentFolder();
    bool more = false;
    findNewFiles(before.names, after.names, &more);
    const double ms = msSince(start);
    if (after.total == 0) fail("no files in " + folder);
    return ms;
}

// ls -f | sort before, ls -f | sort | comm -13 after, through files in /tmp.
double peerScans(const std::string& folder, const std::string& scratch) {
    const std::string listed = scratch + "/listed", before = scratch + "/before", after = scratch + "/after";
    const auto start = Clock::now();
    runToEnd({"ls", "-f", folder}, listed);
    runToEnd({"sort", "-o", before, listed});
    runToEnd({"ls", "-f", folder}, listed);
    runToEnd({"sort", "-o", after, listed});
    runToEnd({"comm", "-13", before, after}, scratch + "/new");
    return msSince(start);
}

int runNewFiles(const std::string& folder, int rounds) {
    char pattern[] = "/tmp/foldrix-batch-bench-XXXXXX";
    if (!mkdtemp(pattern)) fail("no scratch folder");
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(foldrixScans(folder));
        theirs.push_back(peerScans(folder, pattern));
    }
    fs::remove_all(pattern);
    printFigure("new-files scans, " + std::to_string(filesIn(folder)) + " files (ms)", ours, "ls|sort|comm", theirs);
    return 0;
}

// ---- one file into a big folder -----------------------------------------------------------

// Move > Copy's steps once the folders are chosen: the checks, the overwrite
// test and the copy. The selector has listed the destination just before,
// as it does when the user chooses it.
double foldrixCopyInto(const std::string& folder, const std::string& from) {
    mapDrives("C=" + from + ";D=" + folder);
    DosFindData listed;
    for (int rc = dosFindFirst("D:\\*.*", dosattr::Directory | dosattr::NamesOnly, &listed); rc == DOS_OK;
         rc = dosFindNext(&listed))
        dosFindFoldersOnly(&listed);
    const auto start = Clock::now();
    SourceFile file;
    SingleFile chosen;
    if (checkSingleFile("C:\\NEWFILE.TXT", "D:\\", false, &file, &chosen) != SingleFileCheck::Ready)
        fail("copy refused");
    if (!chosen.delivery.clashes.empty()) fail("the file is there already");
    if (deliverFile(file.handle(), chosen.delivery, false, kTransferChunk, nullptr) != TransferResult::Done)
        fail("copy failed");
    const double ms = msSince(start);
    fs::remove(folder + "/NEWFILE.TXT");
    return ms;
}

double cpInto(const std::string& folder, const std::string& from) {
    const auto start = Clock::now();
    runToEnd({"cp", from + "/NEWFILE.TXT", folder + "/"});
    const double ms = msSince(start);
    fs::remove(folder + "/NEWFILE.TXT");
    return ms;
}

int runInto(const std::string& folder, int rounds) {
    char pattern[] = "/tmp/foldrix-batch-bench-XXXXXX";
    if (!mkdtemp(pattern)) fail("no scratch folder");
    std::ofstream(std::string(pattern) + "/NEWFILE.TXT") << "hello\n";
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(foldrixCopyInto(folder, pattern));
        theirs.push_back(cpInto(folder, pattern));
    }
    fs::remove_all(pattern);
    printFigure("one file copied into " + std::to_string(filesIn(folder)) + " files (ms)", ours, "cp", theirs);
    return 0;
}

int runFigure(int argc, char** argv) {
    if (argc < 3) fail("usage: batch_bench copyall|zip|newfiles|into <folder> [rounds [rounds file]]");
    const std::string figure = argv[1];
    const std::string folder = fs::absolute(argv[2]).string();
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    fs::create_directories(folder);
    if (figure == "copyall") return runCopyAll(folder, rounds, argc > 4 ? argv[4] : "");
    if (figure == "zip") return runZip(folder, rounds);
    if (figure == "newfiles") return runNewFiles(folder, rounds);
    if (figure == "into") return runInto(folder, rounds);
    fail("unknown figure " + figure);
}

}  // namespace

int main(int argc, char** argv) { return runReportingFailure("batch_bench", runFigure, argc, argv); }
