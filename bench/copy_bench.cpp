// make bench: Move > Copy's transfer against plain cp (both copy with
// copy_file_range), the same large file on the same disk, in turns, several
// rounds, each written back to the disk before its time ends (docs/bench.md);
// then Move's two ways: a move by copy, on the disk before its source goes,
// against cp and rm, and a move within one file system against mv.
//   copy_bench <work folder> [rounds] [megabytes]
// The file is made once and kept in the work folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "fileops/file_transfer.h"
#include "fileops/fileops_common.h"
#include "dos/dos.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes that do not compress or repeat, so no layer can shortcut them.
void makeBigFile(const std::string& path, size_t megabytes) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == megabytes << 20) return;
    std::fprintf(stderr, "Creating a %zu MB file in %s (once) ...\n", megabytes, path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    std::vector<uint64_t> block((1 << 20) / sizeof(uint64_t));
    uint64_t state = 88172645463325252ull;
    for (size_t mb = 0; mb < megabytes; ++mb) {
        for (uint64_t& word : block) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            word = state;
        }
        if (write(fd, block.data(), 1 << 20) != (1 << 20)) throw std::runtime_error("cannot write " + path);
    }
    close(fd);
}


// C:\NAME into C:\OUT by Move > Copy's or Move's own delivery; its time in ms,
// to the end of `settle` (a sync of the copy, or nothing).
double timeDelivery(const std::string& name, bool move, const std::function<void()>& settle) {
    dosMakeCurrent("C:\\");
    SourceFile source(name);
    if (!source.isOpen()) throw std::runtime_error("cannot open C:\\" + name);
    const auto start = Clock::now();
    Delivery delivery;
    if (planDelivery(source.entry(), name, "C:\\OUT", &delivery) != DOS_OK)
        throw std::runtime_error("cannot plan the delivery into C:\\OUT");
    const TransferResult result = deliverFile(source.handle(), delivery, move, kTransferChunk, nullptr);
    settle();
    const double ms = msSince(start);
    if (result != TransferResult::Done) throw std::runtime_error("foldrix's delivery of " + name + " failed");
    return ms;
}

double timeFoldrixCopy(const std::string& folder) {
    const double ms = timeDelivery("BIG.DAT", false, [&] { syncFolder(folder + "/OUT"); });
    unlink((folder + "/OUT/BIG.DAT").c_str());
    return ms;
}

double timeCp(const std::string& folder) {
    const std::string from = folder + "/BIG.DAT", to = folder + "/OUT/CP.DAT";
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("cp", "cp", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    syncFolder(folder + "/OUT");
    const double ms = msSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cp failed");
    unlink(to.c_str());
    return ms;
}

// A child program's run, in milliseconds; it must succeed.
double timeProgram(std::vector<std::string> args) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = msSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return ms;
}

// C:\MOVE.DAT into C:\OUT by Move's own delivery: renamed, or copied (the
// copy synced, with its folder, before the source goes).
double timeFoldrixMove(const std::string& folder, bool rename) {
    timeProgram({"cp", folder + "/BIG.DAT", folder + "/MOVE.DAT"});
    const bool previous = useRenameForMoves(rename);
    const double ms = timeDelivery("MOVE.DAT", true, [] {});
    useRenameForMoves(previous);
    unlink((folder + "/OUT/MOVE.DAT").c_str());
    return ms;
}

// What a move by copy costs without the sync: cp, then rm.
double timeCpRm(const std::string& folder) {
    timeProgram({"cp", folder + "/BIG.DAT", folder + "/MOVE.DAT"});
    const double ms = timeProgram({"cp", folder + "/MOVE.DAT", folder + "/OUT/MOVE.DAT"}) +
                      timeProgram({"rm", folder + "/MOVE.DAT"});
    unlink((folder + "/OUT/MOVE.DAT").c_str());
    return ms;
}

double timeMv(const std::string& folder) {
    timeProgram({"cp", folder + "/BIG.DAT", folder + "/MOVE.DAT"});
    const double ms = timeProgram({"mv", folder + "/MOVE.DAT", folder + "/OUT/MOVE.DAT"});
    unlink((folder + "/OUT/MOVE.DAT").c_str());
    return ms;
}

// Ours and theirs in turns, `rounds` times each.
void measureInTurns(int rounds, const std::function<double()>& ours, const std::function<double()>& theirs,
                    std::vector<double>* oursOut, std::vector<double>* theirsOut) {
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) theirsOut->push_back(theirs()), oursOut->push_back(ours());
        else oursOut->push_back(ours()), theirsOut->push_back(theirs());
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2) throw std::runtime_error("usage: copy_bench <work folder> [rounds] [megabytes]");
        mkdir(argv[1], 0755);
        char absolute[PATH_MAX];
        if (!realpath(argv[1], absolute)) throw std::runtime_error(std::string("no folder ") + argv[1]);
        const std::string folder = absolute;
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
        const size_t megabytes = argc > 3 ? static_cast<size_t>(std::atol(argv[3])) : 512;
        mkdir((folder + "/OUT").c_str(), 0755);
        makeBigFile(folder + "/BIG.DAT", megabytes);
        std::string error;
        if (!dosInitDrives(("C=" + folder).c_str(), &error)) throw std::runtime_error(error);
        std::vector<double> ours, theirs;
        timeCp(folder);  // both read a warm source
        syncFolder(folder);
        for (int round = 0; round < rounds; ++round) {
            if (round % 2) theirs.push_back(timeCp(folder)), ours.push_back(timeFoldrixCopy(folder));
            else ours.push_back(timeFoldrixCopy(folder)), theirs.push_back(timeCp(folder));
        }
        printFigure("copy a " + std::to_string(megabytes) + " MB file, same disk, synced (ms)", ours, "cp", theirs, 0);
        std::vector<double> durable, cpRm, renamed, mv;
        measureInTurns(rounds, [&] { return timeFoldrixMove(folder, false); }, [&] { return timeCpRm(folder); },
                       &durable, &cpRm);
        printFigure("move by copy, synced before the source goes (ms)", durable, "cp+rm", cpRm, 0);
        measureInTurns(rounds, [&] { return timeFoldrixMove(folder, true); }, [&] { return timeMv(folder); },
                       &renamed, &mv);
        printFigure("move within one file system, a rename (ms)", renamed, "mv", mv, 2);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copy_bench: %s\n", e.what());
        return 1;
    }
}
