// The printer device PRN of the program. FOLDRIX_PRN names it: a path (a
// device or a file) the bytes are appended to, or "|command words" whose
// standard input gets the whole job when it is finished (the words run as
// an argument vector, never through a shell). Unset or empty: "lp -o raw"
// when lp is on PATH, else there is no printer. Bytes go out unchanged.
//
// Failures are device errors, answered through the critical-error handler:
// code 2 (not ready) when the printer cannot be opened or started, 9 (out
// of paper) when a disk is full, 10 (write fault) for other write errors and
// a command that fails. While a command prints, Ctrl-] typed three times
// ends it, as it ends a hosted child; the job cut off is a write fault. Retry tries again; ignore drops what failed and goes
// on; abort ends the program, as the DOS layer's abort does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class PrinterStream {
public:
    PrinterStream() = default;
    ~PrinterStream();  // finishes the job
    PrinterStream(const PrinterStream&) = delete;
    PrinterStream& operator=(const PrinterStream&) = delete;

    void write(const char* bytes, size_t count);
    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
    // Ends the job: a command printer is started with the job here.
    void finish();

private:
    enum class Kind { Unresolved, None, File, Command };
    void resolve();
    int open();                                   // 0, or the device error code
    int put(const char* bytes, size_t count, size_t* done);  // 0, or the device error code
    int runCommand();                             // 0, or the device error code

    Kind kind_ = Kind::Unresolved;
    std::string path_;
    std::vector<std::string> command_;
    int fd_ = -1;  // the file, or the spool of a command's job
};
