#include "hosted/launcher.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "hosted/command_line.h"
#include "hosted/extracted_links.h"
#include "hosted/pkware.h"
#include "console/console.h"
#include "dos/dos.h"
#include "hosted/hosted_console.h"
#include "toolkit/message.h"

namespace {

struct SwapSettings {
    std::string directory;
    int types = 255;
};

SwapSettings& swapSettings() {
    static SwapSettings settings;
    return settings;
}

// ---- finding programs ---------------------------------------------------------------

bool endsWithNoCase(const std::string& text, const char* ending) {
    const size_t n = std::strlen(ending);
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

// The names a program may have on the host: as given, and without a DOS
// program ending.
std::vector<std::string> programNames(const std::string& name) {
    std::vector<std::string> names = {name};
    if (endsWithNoCase(name, ".EXE") || endsWithNoCase(name, ".COM")) names.push_back(name.substr(0, name.size() - 4));
    return names;
}

bool isExecutableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A program in a host folder: its name as given or in lower case, or with
// `anyCase` spelt in any case at all (which takes reading the folder).
std::string findInFolder(const std::string& folder, const std::string& name, bool anyCase) {
    if (!anyCase) {
        for (const std::string& spelling : {name, lowerCase(name)})
            if (isExecutableFile(folder + "/" + spelling)) return folder + "/" + spelling;
        return "";
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) return "";
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
        const std::string candidate = folder + "/" + entry->d_name;
        if (isExecutableFile(candidate)) {
            found = candidate;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::vector<std::string> pathFolders() {
    const char* path = std::getenv("PATH");
    const std::string text = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        folders.push_back(end > start ? text.substr(start, end - start) : ".");
        start = end + 1;
    }
    return folders;
}

// Along PATH, names spelt as given or in lower case first; only then any case.
std::string findOnPath(const std::string& name) {
    const std::vector<std::string> folders = pathFolders();
    for (bool anyCase : {false, true})
        for (const std::string& folder : folders)
            for (const std::string& candidate : programNames(name)) {
                const std::string found = findInFolder(folder, candidate, anyCase);
                if (!found.empty()) return found;
            }
    return "";
}

bool looksLikeDosPath(const std::string& word) {
    return word.find('\\') != std::string::npos ||
           (word.size() >= 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0])));
}

// A program named by a DOS path, or by a bare name in the current directory.
std::string findInDosWorld(const std::string& word) {
    for (const std::string& candidate : programNames(word)) {
        std::string host;
        if (dosHostPath(candidate.c_str(), &host) == DOS_OK && isExecutableFile(host)) return host;
    }
    return "";
}

bool isCommandInterpreter(const std::string& word) { return dosProgramName(word) == "COMMAND"; }

std::string interactiveShell() {
    for (const char* variable : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        const std::string program = value;
        const std::string found = program.find('/') != std::string::npos ? (isExecutableFile(program) ? program : "")
                                                                         : findOnPath(program);
        if (!found.empty()) return found;
    }
    return "/bin/sh";
}

// Host path of the program a command's first word names; empty when there is none.
std::string resolveProgram(const std::string& word) {
    if (word[0] == '/') return isExecutableFile(word) ? word : "";
    if (isCommandInterpreter(word)) return interactiveShell();
    const std::string here = findInDosWorld(word);
    if (!here.empty() || looksLikeDosPath(word)) return here;
    return findOnPath(word);
}

// A word the child gets as a host path: a DOS path, or the name of an entry
// of the current directory. Switches and other words stay as they are.
std::string hostArgument(const std::string& word) {
    if (word[0] == '-' || word[0] == '/') return word;
    std::string host;
    if (dosHostPath(word.c_str(), &host) != DOS_OK) return word;
    struct stat st;
    return looksLikeDosPath(word) || lstat(host.c_str(), &st) == 0 ? host : word;
}

// The child's argument vector; false when there is no such program, or a
// pkzip/pkunzip command the stand-in does not offer (*error says which).
bool childArguments(const std::vector<std::string>& words, std::vector<std::string>* argv, std::string* error) {
    if (isPkwareProgram(words[0])) {
        if (!translatePkware(words, argv, error)) return false;
        const std::string& name = (*argv)[0];
        const std::string program = name[0] == '/' ? (isExecutableFile(name) ? name : "") : findOnPath(name);
        if (program.empty()) {
            *error = "Cannot find " + (*argv)[0] + ", which serves " + words[0];
            return false;
        }
        (*argv)[0] = program;
        return true;
    }
    const std::string program = resolveProgram(words[0]);
    if (program.empty()) {
        *error = "Bad command or file name: " + words[0];
        return false;
    }
    *argv = {program};
    for (size_t i = 1; i < words.size(); ++i) argv->push_back(hostArgument(words[i]));
    return true;
}

// ---- messages -----------------------------------------------------------------------

bool fitsCommandTail(const std::string& text) {
    if (text.size() <= kMaxCommandTail) return true;
    showNotice({"Command line too long:", std::to_string(text.size()) + " characters, at most " +
                                               std::to_string(kMaxCommandTail)});
    return false;
}

// ---- redirection --------------------------------------------------------------------

// A file named by <, > or >>, opened through the DOS world like every other
// file (read-only files hold, pipes and devices are refused, no wildcards);
// the child gets the host descriptor behind the handle.
class Redirection {
public:
    Redirection() = default;
    ~Redirection() {
        if (handle_ >= 0) dosClose(handle_);
    }
    Redirection(const Redirection&) = delete;
    Redirection& operator=(const Redirection&) = delete;
    int fd() const { return handle_ >= 0 ? dosHostDescriptor(handle_) : -1; }

    // <: an existing file. False, with the message lines, when it cannot be opened.
    bool openInput(const std::string& dosPath, std::vector<std::string>* message) {
        if (dosPath.empty()) return true;
        const int rc = dosOpen(dosPath.c_str(), DOS_READ, &handle_);
        return succeeded(rc, dosPath, isMissing(rc) ? "File not found" : "Access denied", message);
    }

    // > empties the file or makes it; >> writes after its end, making it when missing.
    bool openOutput(const std::string& dosPath, bool append, std::vector<std::string>* message) {
        if (dosPath.empty()) return true;
        int rc = append ? dosOpen(dosPath.c_str(), DOS_WRITE, &handle_) : DOS_FILE_NOT_FOUND;
        if (rc == DOS_FILE_NOT_FOUND) rc = dosCreate(dosPath.c_str(), &handle_);
        if (rc == DOS_OK && append) lseek(fd(), 0, SEEK_END);
        return succeeded(rc, dosPath, rc == DOS_ACCESS_DENIED ? "Access denied" : "File creation error", message);
    }

private:
    static bool isMissing(int rc) { return rc == DOS_FILE_NOT_FOUND || rc == DOS_PATH_NOT_FOUND; }

    static bool succeeded(int rc, const std::string& dosPath, const char* failure,
                          std::vector<std::string>* message) {
        if (rc == DOS_OK) return true;
        *message = {failure, dosPath};
        return false;
    }

    int handle_ = -1;
};

int runWords(const std::vector<std::string>& words, int stdinFd, int stdoutFd, std::string* error) {
    HostedChild child;
    if (!childArguments(words, &child.argv, error)) return -1;
    child.workDir = dosCurrentHostDir();
    child.stdinFd = stdinFd;
    child.stdoutFd = stdoutFd;
    const ExtractedLinks links(extractionFolder(child.argv));
    // What the caller drew (a wait note) is on the terminal before the child
    // starts: one whose output goes to a file draws nothing while it runs.
    presentScreen();
    const int exitCode = runHosted(child);
    links.makePlain();
    return exitCode;
}

}  // namespace

void initSwapping(const char* swapDirectory, int swapTypes) {
    swapSettings().directory = swapDirectory ? swapDirectory : "";
    swapSettings().types = swapTypes;
}

const std::string& swapDirectory() { return swapSettings().directory; }
int swapTypes() { return swapSettings().types; }

int runProgram(const char* program, const std::vector<std::string>& arguments) {
    std::string tail;
    for (const std::string& argument : arguments) tail += (tail.empty() ? "" : " ") + argument;
    if (!fitsCommandTail(tail)) return -1;
    if (!program || !*program) return -1;
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string error;
    return runWords(words, -1, -1, &error);
}

int runCommand(const char* commandLine) {
    const std::string line = commandLine ? commandLine : "";
    if (!fitsCommandTail(line)) return -1;
    CommandLine parsed;
    std::string error;
    if (!parseCommandLine(line, &parsed, &error)) {
        showNotice({error});
        return -1;
    }
    if (parsed.words.empty()) return 0;
    Redirection input, output;
    std::vector<std::string> message;
    if (!input.openInput(parsed.input, &message) || !output.openOutput(parsed.output, parsed.append, &message)) {
        showNotice(message);
        return -1;
    }
    const int code = runWords(parsed.words, input.fd(), output.fd(), &error);
    if (code == -1 && !error.empty()) showNotice({error});
    return code;
}
