// Command lines as the menus build them, through our interpreter's reading and
// the pkzip/pkunzip translation into Info-ZIP arguments, over a small drive C:
// in a temp folder. The bytes are the line; a line whose program is not pkzip
// or pkunzip is tried as the tail of both.
//
// Whatever the line: words and redirection names hold no blank and no
// redirection sign, and read back the same; a translated command has only the
// switches we put in it, every file name is a host path inside the drive (so
// none can be read as a switch), and the zip name unzip gets has no pattern
// character left that is not a set of itself.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosted/command_line.h"
#include "hosted/pkware.h"
#include "dos/dos.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxLine = 256;  // well past the longest command tail DOS takes

void require(bool condition) {
    if (!condition) std::abort();
}

// Drive C: a temp folder holding names that look like switches or patterns.
class Drive {
public:
    Drive() {
        char pattern[] = "/tmp/foldrix-fuzz-XXXXXX";
        require(mkdtemp(pattern) != nullptr);
        root_ = pattern;
        for (const char* name : {"DL/UTIL.ZIP", "DL/x[1].zip", "DL/x1.zip", "DL/a*b\\?.zip", "DL/-rf", "DL/-v.zip",
                                 "SRC/A.TXT", "SRC/-X.TXT", "SRC/b c.txt", "d[1]/u.zip"}) {
            fs::create_directories(fs::path(root_ + "/" + name).parent_path());
            std::ofstream(root_ + "/" + name) << "x";
        }
        std::string error;
        require(dosInitDrives(("C=" + root_).c_str(), &error));
        dosSetCriticalErrorHandler([](int, int) { return static_cast<int>(DOS_ACTION_IGNORE); });
    }
    ~Drive() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

const Drive& drive() {
    static const Drive instance;
    return instance;
}

bool hasSign(const std::string& word) { return word.find_first_of(" \t<>") != std::string::npos; }

void checkReading(const CommandLine& parsed) {
    std::string joined;
    for (const std::string& word : parsed.words) {
        require(!word.empty() && !hasSign(word));
        joined += word + " ";
    }
    require(!hasSign(parsed.input) && !hasSign(parsed.output));
    CommandLine again;
    std::string error;
    require(parseCommandLine(joined, &again, &error) && again.words == parsed.words);
    require(splitWords(joined) == parsed.words);
}

// A host path on drive C: the root or below it.
bool onDrive(const std::string& host) {
    const std::string& root = drive().root();
    return host == root || host.compare(0, root.size() + 1, root + "/") == 0;
}

// The zip name for unzip: its folder as it is, its last name with every
// pattern character given as a set of itself ([*] [?] [[] [\\]).
void checkZipPattern(const std::string& pattern) {
    const size_t nameStart = pattern.rfind('/') + 1;
    require(nameStart > 0 && onDrive(pattern.substr(0, nameStart - 1)));
    const std::string name = pattern.substr(nameStart);
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '[') {
            const bool set = name.compare(i, 3, "[*]") == 0 || name.compare(i, 3, "[?]") == 0 ||
                             name.compare(i, 3, "[[]") == 0;
            require(set || name.compare(i, 4, "[\\\\]") == 0);
            i += set ? 2 : 3;
        } else {
            require(c != '*' && c != '?' && c != '\\');
        }
    }
}

void checkTranslation(const std::vector<std::string>& argv) {
    require(!argv.empty());
    if (argv[0] == "unzip") {
        if (argv.size() == 3) {
            require(argv[1] == "-v");
        } else {
            require(argv.size() == 5 && argv[1] == "-j" && argv[3] == "-d" && onDrive(argv[4]));
        }
        checkZipPattern(argv[2]);
        return;
    }
    require(argv[0] == "zip" && argv.size() >= 4 && argv[1] == "-j" && argv[2] == "-nw");
    for (size_t i = 3; i < argv.size(); ++i) require(onDrive(argv[i]));
}

void translate(const std::vector<std::string>& words) {
    std::vector<std::string> argv;
    std::string error;
    if (translatePkware(words, &argv, &error)) checkTranslation(argv);
    else require(!error.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxLine) return 0;
    drive();
    dosMakeCurrent("C:\\");
    const std::string line(reinterpret_cast<const char*>(data), size);
    CommandLine parsed;
    std::string error;
    if (!parseCommandLine(line, &parsed, &error)) {
        require(!error.empty());
        return 0;
    }
    checkReading(parsed);
    if (parsed.words.empty()) return 0;
    if (isPkwareProgram(parsed.words[0])) {
        translate(parsed.words);
        return 0;
    }
    for (const char* program : {"pkzip", "pkunzip"}) {
        std::vector<std::string> words = {program};
        words.insert(words.end(), parsed.words.begin(), parsed.words.end());
        translate(words);
    }
    return 0;
}
