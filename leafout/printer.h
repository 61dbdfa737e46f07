// The printer leafout writes to: FOLDRIX_PRN (a path to append to, or
// "|command" to pipe into), else "lp -o raw" when lp is on PATH.
#pragma once

#include <string>
#include <vector>

// The exit code of a run whose file was not printed whole.
constexpr int kLeafoutFailedExit = 1;

class Printer {
public:
    Printer() = default;
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Sends the bytes unchanged. When the printer cannot take them the user
    // is asked Abort, Retry, Ignore; Abort ends the program.
    void send(const std::string& bytes);
    // Ends the job; a piped job is handed to its command here, and a command
    // that fails is treated like a printer that cannot be written.
    void finish();
    // Some of the job was dropped at the user's Ignore.
    bool dropped() const { return dropped_; }

private:
    enum class Kind { Unresolved, None, File, Command };
    enum class Fault { NotReady, WriteFault, OutOfPaper };
    struct Failure {
        Fault fault;
        std::string reason;
    };

    void resolve();
    bool tryWrite(const std::string& bytes, size_t& done, Failure& failure);
    bool tryRunCommand(Failure& failure);
    bool openFile(Failure& failure);
    bool openSpool(Failure& failure);
    void handle(const Failure& failure, bool& retry);
    std::string commandText() const;

    Kind kind_ = Kind::Unresolved;
    std::string path_;
    std::vector<std::string> command_;
    std::string unavailable_;  // why there is no printer
    int fd_ = -1;              // the file printer, or the spool of a piped job
    bool spooled_ = false;
    bool dropped_ = false;
};
