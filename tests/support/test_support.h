// Helpers for tests: read the grid back, make real temp folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Characters of `length` cells from (column, row).
std::string screenText(int column, int row, int length);
// The whole 80-character row.
std::string screenRow(int row);
uint8_t attrAt(int column, int row);
uint8_t charAt(int column, int row);
// Attribute from colours, as the writers store it.
constexpr uint8_t attrOf(int foreground, int background) {
    return static_cast<uint8_t>(foreground + 16 * background);
}
// Every row, one line each, for failure messages.
std::string screenDump();

// $TMPDIR, or /tmp when it is not set.
std::string tempBase();

// A real folder under $TMPDIR, removed with everything in it on destruction,
// or when the process ends should a test leave through exit().
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Creates parent folders as needed; returns the full path.
    std::string write(const std::string& relative, const std::string& content) const;
    std::string mkdir(const std::string& relative) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    std::string path_;
};

// Maps the drives (a FOLDRIX_DRIVES text such as "C=/tmp/x;D=/tmp/y"); the
// test fails when the map is refused.
void mapDrives(const std::string& driveMap);

// Folder of the built binaries (build/), from the environment CTest sets, else
// the current folder's parent.
std::string buildDir();
std::string sourceDir();

// A slow program for wait screens: a shell script `name` in `dir` that makes
// the file `name`.started, sleeps half a second and then runs `then` with
// its own arguments ("cat > FILE", "exec /usr/bin/unzip \"$@\""). Its path.
std::string slowProgram(const TempDir& dir, const std::string& name, const std::string& then);

class HeadlessConsole;
// Runs body; once `started` holds (asked from another thread, as body
// works or blocks), reads `row` as the terminal shows it at that moment.
// "" when it never held.
std::string rowShownWhen(const HeadlessConsole& console, const std::function<bool()>& started, int row,
                         const std::function<void()>& body);
// The same, once the slow program's marker file appears.
std::string rowShownWhileBlocked(const HeadlessConsole& console, const std::string& marker, int row,
                                 const std::function<void()>& body);
// A test for rowShownWhen: true from the first deletion in `folder` on.
std::function<bool()> deletionSeenIn(const std::string& folder);
