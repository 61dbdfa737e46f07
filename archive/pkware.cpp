/*
 * Turns a pkzip or pkunzip command, given as words, into the argv of the host's zip or unzip.
 * translatePkware checks the program word, and splitArguments sorts the other words into
 * upper-cased options and names. translateZip or translateUnzip then checks the allowed options
 * and name counts, maps DOS paths to host paths with dosHostPath, and builds argv. Each failure
 * returns false with its message in *error.
 */
#include "archive/pkware.h"

#include <algorithm>

#include "archive/command_line.h"
#include "platform/dos.h"
#include "platform/dos_names.h"

namespace {

// A lone "-" counts as a name, not an option.
bool isOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

std::string withZipExtension(const std::string& path) {
    // Only the part from dosNameStart on is searched for a dot, so "X" becomes "X.ZIP" while
    // "X.ZIP" stays as it is.
    const std::string name = path.substr(dosNameStart(path));
    return name.find('.') == std::string::npos ? path + ".ZIP" : path;
}

bool hostPathOf(const std::string& dosPath, std::string* host, std::string* error) {
    if (dosHostPath(dosPath.c_str(), host) == DOS_OK) return true;
    *error = "Invalid drive or path: " + dosPath;
    return false;
}

// unzip reads its zip file argument as a pattern; a host name holding
// pattern characters must match only itself.
std::string literalForUnzip(const std::string& path) {
    std::string out;
    for (char c : path) {
        // Each pattern character becomes a one-character bracket class, e.g. "a*b.zip" gives
        // "a[*]b.zip".
        if (c == '*' || c == '?' || c == '[') out += std::string("[") + c + "]";
        else out += c;
    }
    return out;
}

// Host paths of the ordinary files a DOS pattern matches, in directory order.
std::vector<std::string> expandPattern(const std::string& pattern) {
    std::vector<std::string> files;
    // found.name holds only the name, so the pattern's folder part is put back in front of it.
    const std::string folder = pattern.substr(0, dosNameStart(pattern));
    DosFindData found;
    for (int rc = dosFindFirst(pattern.c_str(), dosattr::Archive, &found); rc == DOS_OK; rc = dosFindNext(&found)) {
        std::string host;
        // A match whose host path cannot be found is skipped without an error.
        if (dosHostPath((folder + found.name).c_str(), &host) == DOS_OK) files.push_back(host);
    }
    return files;
}

struct Split {
    std::vector<std::string> options;  // upper case
    std::vector<std::string> names;
};

Split splitArguments(const std::vector<std::string>& words) {
    Split split;
    // Starts at 1 to skip the program word. Options may stand anywhere, and the names keep their
    // order.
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

bool translateUnzip(const Split& split, std::vector<std::string>* argv, std::string* error) {
    // Options were upper-cased, so "-v" passes as "-V".
    if (!onlyOptions(split, {"-V"}, "PKUNZIP", error)) return false;
    if (split.names.empty()) {
        *error = "PKUNZIP needs a zip file name";
        return false;
    }
    // -V is the only option that can be left here, so any option means listing.
    const bool list = !split.options.empty();
    // Listing takes only the zip file. Extracting takes the zip file and an optional destination.
    if (split.names.size() > (list ? 1u : 2u)) {
        *error = "PKUNZIP takes a zip file and a directory only";
        return false;
    }
    std::string zip;
    if (!hostPathOf(withZipExtension(split.names[0]), &zip, error)) return false;
    if (list) {
        *argv = {"unzip", "-v", literalForUnzip(zip)};
        return true;
    }
    // Without a second name, files go into the current directory's host path.
    std::string destination = dosCurrentHostDir();
    if (split.names.size() == 2 && !hostPathOf(split.names[1], &destination, error)) return false;
    // No -o or -n: unzip asks before it overwrites, and the user answers.
    *argv = {"unzip", "-j", literalForUnzip(zip), "-d", destination};
    return true;
}

bool translateZip(const Split& split, std::vector<std::string>* argv, std::string* error) {
    // "-a" from Add File passes too, as it is upper-cased, and is not passed on to zip.
    if (!onlyOptions(split, {"-A"}, "PKZIP", error)) return false;
    if (split.names.empty()) {
        *error = "PKZIP needs a zip file name";
        return false;
    }
    // The zip file is made under the name given, which DOS could not create
    // with wildcards in it.
    const std::string zipName = withZipExtension(split.names[0]);
    // Only the name part is checked. Wildcards in the folder part are left to hostPathOf.
    if (dosHasWildcards(zipName.substr(dosNameStart(zipName)))) {
        *error = "PKZIP takes no wildcards in a zip file name";
        return false;
    }
    std::string zip;
    if (!hostPathOf(zipName, &zip, error)) return false;
    *argv = {"zip", "-j", "-nw", zip};
    for (size_t i = 1; i < split.names.size(); ++i) {
        const std::string& name = split.names[i];
        if (dosHasWildcards(name)) {
            // A pattern that matches nothing adds no files and is no error.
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

bool translatePkware(const std::vector<std::string>& words, std::vector<std::string>* argv, std::string* error) {
    if (words.empty() || !isPkwareProgram(words[0])) {
        *error = "not a pkzip or pkunzip command";
        return false;
    }
    const Split split = splitArguments(words);
    // isPkwareProgram already passed, so any word that is not PKZIP is PKUNZIP.
    return dosProgramName(words[0]) == "PKZIP" ? translateZip(split, argv, error) : translateUnzip(split, argv, error);
}
