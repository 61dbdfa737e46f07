// foldrix: the drives, the home directory and the screen are set up here;
// everything after that is start-up proper.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/home.h"
#include "base/program_end.h"
#include "dos/committed_file.h"
#include "dos/dos.h"
#include "console/terminal.h"
#include "shell/command_line.h"
#include "shell/detached_console.h"
#include "shell/startup.h"

namespace {

constexpr int kSetupErrorExitCode = 2;

int setupError(const std::string& message) {
    std::fprintf(stderr, "foldrix: %s\n", message.c_str());
    return kSetupErrorExitCode;
}

}  // namespace

// ncurses (libtinfo) keeps a screen it made for a terminal type it then
// rejects; the sanitizer build should not fail the program for that.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }

int main(int argc, char** argv) {
    // A file-size limit fails the write that meets it, which ends that copy
    // with its disk-error message, instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    const CommandLineAnswer answer = readCommandLine(argc, argv);
    if (answer != CommandLineAnswer::Run) return answerCommandLine(answer, unknownOption(argc, argv));
    std::string error;
    if (!dosInitDrives(std::getenv("FOLDRIX_DRIVES"), &error)) return setupError(error);
    std::string home;
    if (!chooseHomeFolder(&home, &error)) return setupError(error);
    if (!setHomeDirFromHost(home, &error)) return setupError(error);
    CommittedFile::removeLeftovers(home);

    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        if (!terminalStart(&error)) return setupError(error);
        setTerminalRestorer(terminalShutdown);
    } else {
        // Without a terminal the settings are still checked, so a corrupt
        // DFT.DBF is reported; the first wait for a key ends the program.
        startDetachedConsole();
    }
    const int exitCode = runFoldrix(argc, argv);
    endProgram(exitCode);
}
