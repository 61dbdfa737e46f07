#include "base/home.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/dos.h"

char homeDir[kHomeDirBytes] = "";

void homeDirFromProgramPath(const char* programPath, char* out) {
    size_t end = std::strlen(programPath);
    while (end > 0 && programPath[end] != '\\') --end;
    if (end > kHomeDirBytes - 1) end = kHomeDirBytes - 1;
    std::memcpy(out, programPath, end);
    out[end] = '\0';
}

bool setHomeDirFromHost(const std::string& hostFolder, std::string* error) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::canonical(hostFolder, ec);
    if (ec) {
        *error = "the home folder " + hostFolder + " cannot be found: " + ec.message();
        return false;
    }
    std::string dos;
    if (!dosFromHostPath(folder.string(), &dos)) {
        *error = "the home folder " + folder.string() +
                 " lies outside every drive, or its DOS path is longer than 79 characters;"
                 " map a drive over it in FOLDRIX_DRIVES or set FOLDRIX_HOME";
        return false;
    }
    while (dos.size() > 2 && dos.back() == '\\') dos.pop_back();
    // Settings and help files are reached by making the home current.
    if (dos.size() > kDosMaxDirectoryPath) {
        *error = "the home folder " + folder.string() + " is " + dos + " on its drive, deeper than the " +
                 std::to_string(kDosMaxDirectoryPath) +
                 " characters a DOS current directory may hold; map a drive nearer to it in"
                 " FOLDRIX_DRIVES or set FOLDRIX_HOME";
        return false;
    }
    // The path of the program inside that folder, cut back as DOS start-up does.
    homeDirFromProgramPath((dos + "\\FOLDRIX.EXE").c_str(), homeDir);
    return true;
}

std::string programHostFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    path[length] = '\0';
    return std::filesystem::path(path).parent_path().string();
}

namespace {

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string perUserFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/foldrix";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/foldrix";
}

}  // namespace

std::string shippedFilesFolder() {
    const std::string beside = programHostFolder();
    if (isFile(beside + "/" + kShippedMarker)) return beside;
    return std::filesystem::path(beside).parent_path().string() + "/share/foldrix";
}

bool chooseHomeFolder(std::string* folder, std::string* error) {
    const char* set = std::getenv("FOLDRIX_HOME");
    if (set && *set) {
        *folder = set;
        return true;
    }
    const std::string beside = programHostFolder();
    if (isFile(beside + "/" + kShippedMarker) && access(beside.c_str(), W_OK) == 0) {
        *folder = beside;
        return true;
    }
    *folder = perUserFolder();
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    if (ec || access(folder->c_str(), W_OK) != 0) {
        *error = "cannot make the home folder " + *folder + ": " +
                 (ec ? ec.message() : std::string("not writable")) +
                 "; set FOLDRIX_HOME to a folder you can write to";
        return false;
    }
    return true;
}

std::string shippedFilePath(const char* name) {
    std::string host;
    const std::string inHome = std::string(homeDir) + "\\" + name;  // homeDir "C:" is a root
    if (dosHostPath(inHome.c_str(), &host) == DOS_OK && isFile(host)) return inHome;
    std::string dos;
    const std::string shipped = shippedFilesFolder() + "/" + name;
    if (isFile(shipped) && dosFromHostPath(shipped, &dos)) return dos;
    return "";
}

HomeDirVisit::HomeDirVisit() {
    const int homeDrive = std::toupper(static_cast<unsigned char>(homeDir[0])) - 'A';
    if (homeDrive != dosGetDrive()) guard_.keepDrive(homeDrive);
    dosMakeCurrent(homeDir);
}
