#include "hosted/pkware.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>

#include "hosted/archive_format.h"
#include "hosted/command_line.h"
#include "dos/dos.h"
#include "dos/dos_names.h"

namespace {

// unzip's switch before the folder it extracts into.
constexpr const char* kExtractInto = "-d";

bool isOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

std::string withZipExtension(const std::string& path) {
    const std::string name = path.substr(dosNameStart(path));
    return name.find('.') == std::string::npos ? path + ".ZIP" : path;
}

bool hostPathOf(const std::string& dosPath, std::string* host, std::string* error) {
    if (dosHostPath(dosPath.c_str(), host) == DOS_OK) return true;
    *error = "Invalid drive or path: " + dosPath;
    return false;
}

// unzip takes a zip name that is missing or a folder as NAME.zip or
// NAME.ZIP, zip makes FOLDER.zip beside a folder, and a pipe would keep either
// waiting: a zip name goes to them only when it is a plain file, or for pkzip
// a file still to be made.
bool usableZipFile(const std::string& dosPath, bool mayBeNew, const char* program, std::string* error) {
    uint8_t attrib = 0;
    const int rc = dosGetAttributes(dosPath.c_str(), &attrib);
    if (rc == DOS_OK && (attrib & (dosattr::Directory | dosattr::System)) == 0) return true;
    if (rc != DOS_OK && mayBeNew) return true;
    *error = std::string(program) + (rc == DOS_OK ? " cannot use as a zip file: " : " cannot find zip file ") + dosPath;
    return false;
}

// unzip reads the last name of its zip file argument as a pattern (`*`, `?`,
// `[set]`, `\` escaping the next character) and opens the folder before it as
// written. Each of those characters goes as a set of itself, so the pattern
// matches the file chosen and none of its neighbours.
std::string literalForUnzip(const std::string& hostPath) {
    const size_t nameStart = hostPath.rfind('/') + 1;  // 0 when there is no folder
    std::string out = hostPath.substr(0, nameStart);
    for (char c : hostPath.substr(nameStart)) {
        if (c == '\\') out += "[\\\\]";  // inside a set too, the backslash escapes
        else if (c == '*' || c == '?' || c == '[') out += std::string("[") + c + "]";
        else out += c;
    }
    return out;
}

// Host paths of the ordinary files a DOS pattern matches, in directory order:
// the folder is resolved once, each file is the host name the search met.
std::vector<std::string> expandPattern(const std::string& pattern) {
    std::vector<std::string> files;
    std::string folder;
    if (dosHostPath((pattern.substr(0, dosNameStart(pattern)) + ".").c_str(), &folder) != DOS_OK) return files;
    if (folder.back() != '/') folder += '/';
    DosFindData found;
    for (int rc = dosFindFirst(pattern.c_str(), dosattr::Archive, &found); rc == DOS_OK; rc = dosFindNext(&found))
        files.push_back(folder + found.host);
    return files;
}

struct Split {
    std::vector<std::string> options;  // upper case
    std::vector<std::string> names;
};

Split splitArguments(const std::vector<std::string>& words) {
    Split split;
    for (size_t i = 1; i < words.size(); ++i) {
        if (isOption(words[i])) split.options.push_back(dosUpper(words[i]));
        else split.names.push_back(words[i]);
    }
    return split;
}

bool onlyOptions(const Split& split, const std::vector<std::string>& allowed, const char* program, std::string* error) {
    for (const std::string& option : split.options)
        if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
            *error = std::string(program) + " option " + option + " is not available";
            return false;
        }
    return true;
}

// foldrix-unpack beside the program (a build tree), in its libexec folder
// (an install), else along PATH; empty when there is none.
std::string unpackProgram() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        const std::string program(self, static_cast<size_t>(n));
        const std::string folder = program.substr(0, program.rfind('/'));
        for (const std::string& candidate : {folder + "/foldrix-unpack", folder + "/../libexec/foldrix/foldrix-unpack",
                                             folder + "/../foldrix-unpack"})
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "foldrix-unpack";
}

// Archives that are not zip files go to foldrix-unpack, which serves each
// kind with its own tool: the same command line, another program.
bool translateOtherArchive(const std::string& zip, bool list, const std::string& destination,
                           std::vector<std::string>* argv) {
    const ArchiveKind kind = archiveKindOfFile(zip);
    if (kind == ArchiveKind::Zip || kind == ArchiveKind::Unknown) return false;
    *argv = list ? std::vector<std::string>{unpackProgram(), "l", zip}
                 : std::vector<std::string>{unpackProgram(), "x", zip, destination};
    return true;
}

bool translateUnzip(const Split& split, std::vector<std::string>* argv, std::string* error) {
    if (!onlyOptions(split, {"-V"}, "PKUNZIP", error)) return false;
    if (split.names.empty()) {
        *error = "PKUNZIP needs a zip file name";
        return false;
    }
    const bool list = !split.options.empty();
    if (split.names.size() > (list ? 1u : 2u)) {
        *error = "PKUNZIP takes a zip file and a directory only";
        return false;
    }
    const std::string zipName = withZipExtension(split.names[0]);
    std::string zip;
    if (!hostPathOf(zipName, &zip, error) || !usableZipFile(zipName, false, "PKUNZIP", error)) return false;
    std::string destination = dosCurrentHostDir();
    if (!list && split.names.size() == 2 && !hostPathOf(split.names[1], &destination, error)) return false;
    if (translateOtherArchive(zip, list, destination, argv)) return true;
    if (list) {
        *argv = {"unzip", "-v", literalForUnzip(zip)};
        return true;
    }
    // No -o or -n: unzip asks before it overwrites, and the user answers.
    *argv = {"unzip", "-j", literalForUnzip(zip), kExtractInto, destination};
    return true;
}

bool translateZip(const Split& split, std::vector<std::string>* argv, std::string* error) {
    if (!onlyOptions(split, {"-A"}, "PKZIP", error)) return false;
    if (split.names.empty()) {
        *error = "PKZIP needs a zip file name";
        return false;
    }
    // The zip file is made under the name given, which DOS could not create
    // with wildcards in it.
    const std::string zipName = withZipExtension(split.names[0]);
    if (dosHasWildcards(zipName.substr(dosNameStart(zipName)))) {
        *error = "PKZIP takes no wildcards in a zip file name";
        return false;
    }
    std::string zip;
    if (!hostPathOf(zipName, &zip, error) || !usableZipFile(zipName, true, "PKZIP", error)) return false;
    *argv = {"zip", "-j", "-nw", zip};
    for (size_t i = 1; i < split.names.size(); ++i) {
        const std::string& name = split.names[i];
        if (dosHasWildcards(name)) {
            for (const std::string& file : expandPattern(name)) argv->push_back(file);
        } else {
            std::string file;
            if (!hostPathOf(name, &file, error)) return false;
            argv->push_back(file);
        }
    }
    return true;
}

}  // namespace

bool isPkwareProgram(const std::string& word) {
    const std::string name = dosProgramName(word);
    return name == "PKZIP" || name == "PKUNZIP";
}

std::string extractionFolder(const std::vector<std::string>& argv) {
    for (size_t i = 1; i + 1 < argv.size(); ++i)
        if (argv[i] == kExtractInto) return argv[i + 1];
    return "";
}

bool translatePkware(const std::vector<std::string>& words, std::vector<std::string>* argv, std::string* error) {
    if (words.empty() || !isPkwareProgram(words[0])) {
        *error = "not a pkzip or pkunzip command";
        return false;
    }
    const Split split = splitArguments(words);
    return dosProgramName(words[0]) == "PKZIP" ? translateZip(split, argv, error) : translateUnzip(split, argv, error);
}
