/*
 * Runs a private tmux server for end-to-end tests and reads back what its pane shows. The
 * constructor makes a folder holding the server's socket and configuration, then starts a detached
 * session running argv; every later call goes through tmux(), which adds -S and -f and runs the
 * tmux binary through run() in a forked child. Screen reads come from capture-pane: cells() parses
 * its escape-coded output into styled Cell rows through parseCapture and applySgr, padded to the
 * pane's size. The wait helpers poll every 50 ms until a check on the screen or a pane format
 * holds or time runs out. The destructor kills the server and removes the folder.
 */
#include "tests/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/test_support.h"
#include "console/cp437.h"
#include "console/terminal.h"

extern char** environ;

namespace {

// Each session has its own socket and so its own server, so one fixed session name serves every
// target.
constexpr const char* kSessionName = "e2e";
constexpr int kPollIntervalMs = 50;

// Reads to end of file, retrying reads broken by a signal; any other error ends the loop and
// returns what was read so far.
std::string readAll(int fd) {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return out;
        }
    }
}

// Runs argv (no shell) with a UTF-8 locale; its standard output and error.
// COLORTERM stays out: the server's panes would inherit it from the
// terminal the tests run in (a test sets it as an option).
std::string run(const std::vector<std::string>& argv, int* status) {
    // TMUX is dropped so tmux does not take itself to be inside another session; LC_ALL is dropped
    // so the single value appended below is the only one.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "TMUX=", 5) == 0 || std::strncmp(*e, "LC_ALL=", 7) == 0 ||
            std::strncmp(*e, "COLORTERM=", 10) == 0)
            continue;
        envStrings.emplace_back(*e);
    }
    envStrings.emplace_back("LC_ALL=C.UTF-8");  // tmux wants a UTF-8 locale
    std::vector<char*> envp;
    // envp and cargs point into envStrings and args, which live until execvpe in the child, since
    // fork copies this frame.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) {
        if (status) *status = -1;
        return "pipe failed";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Output and errors share one pipe, so a failed command's message comes back as its
        // output; stdin is /dev/null so tmux cannot read the tests' terminal.
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, STDIN_FILENO);
        execvpe(cargs[0], cargs.data(), envp.data());
        // Reached only when exec fails; 127 is the shell's code for a command not run, and _exit
        // skips the atexit handlers the child inherited from the test process.
        _exit(127);
    }
    // The parent closes its write end, or readAll would never see end of file.
    close(out[1]);
    std::string output = readAll(out[0]);
    close(out[0]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1, the same as a failed pipe.
    if (status) *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return output;
}

// A socket path must fit sockaddr_un's 108 bytes.
constexpr size_t kLongestSocketBase = 64;

// A folder of the session's own for the server's socket and configuration, so
// ending the session leaves nothing behind (tmux keeps a killed server's socket
// file). Empty when it cannot be made.
std::string makeSessionFolder() {
    // The fallback keeps the socket path short: 64 bytes plus "/foldrix-e2e-XXXXXX" (19) plus
    // "/socket" (7) is 90, under 108.
    std::string base = tempBase();
    if (base.size() > kLongestSocketBase) base = "/tmp";
    std::string folder = base + "/foldrix-e2e-XXXXXX";
    // mkdtemp fills in the Xs inside folder's own buffer and creates the directory; on failure it
    // returns null and the result is empty.
    return mkdtemp(folder.data()) ? folder : "";
}

bool writeFile(const std::string& path, const std::string& text) {
    // O_EXCL makes this fail if the file already exists; only the owner may read it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A short write or a failed close both count as failure.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

// The check runs before the deadline test, so a condition that already holds succeeds even with a
// timeout of 0.
bool pollUntil(int timeoutMs, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
    }
}

// ANSI colour order against the PC's: 1 red/blue, 3 yellow/cyan, 4 blue/red, 6 cyan/brown.
// A colour of the VGA palette (as foldrix draws the DOS colours on a
// 256-colour terminal, or exactly in RGB) counts as the DOS colour it shows.
int ansiToDos(int ansi) {
    // Maps ANSI order to DOS order, keeping the bright bit: ANSI 1 (red) gives 4, ANSI 12 gives
    // kMap[4] + 8 = 9.
    static const int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Runs only for 256-colour indexes and RGB values; once a match sets ansi to a VGA index below
    // 16, the loop condition ends the search.
    for (int vga = 0; vga < 16 && ansi > 15; ++vga) {
        const uint32_t rgb = dosColorRgb(ansiToDosColor(vga));
        const int exact = static_cast<int>(TmuxSession::Cell::kRgb | rgb);
        const int nudged = directColour(rgb, 256) | TmuxSession::Cell::kRgb;  // black, dark blue: a step of green
        if (vgaColourIndex(vga) == ansi || ansi == exact || ansi == nudged) ansi = vga;
    }
    // Default colour (-1) and colours matching no VGA entry give -1.
    if (ansi < 0 || ansi > 15) return -1;
    return kMap[ansi & 7] + (ansi & 8);
}

// One SGR sequence's parameters applied to the running style.
void applySgr(const std::vector<int>& params, TmuxSession::Cell& style) {
    for (size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        // 0 resets every attribute and both colours to the default.
        if (p == 0) {
            style = TmuxSession::Cell{};
        } else if (p == 1) {
            style.bold = true;
        } else if (p == 3) {
            style.italic = true;
        } else if (p == 4) {
            style.underline = true;
        } else if (p == 23) {
            style.italic = false;
        } else if (p == 24) {
            style.underline = false;
        } else if (p == 5) {
            style.blink = true;
        } else if (p == 7) {
            style.reverse = true;
        } else if (p == 22) {
            style.bold = false;
        } else if (p == 25) {
            style.blink = false;
        } else if (p == 27) {
            style.reverse = false;
        } else if (p >= 30 && p <= 37) {
            style.foreground = p - 30;
        } else if (p >= 40 && p <= 47) {
            style.background = p - 40;
        } else if (p >= 90 && p <= 97) {
            style.foreground = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
            style.background = p - 100 + 8;
        } else if (p == 39) {
            style.foreground = -1;
        } else if (p == 49) {
            style.background = -1;
        } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
            int colour = -1;
            if (params[i + 1] == 5 && i + 2 < params.size()) {
                colour = params[i + 2];
                i += 2;
            } else if (params[i + 1] == 2 && i + 4 < params.size()) {
                colour = TmuxSession::Cell::kRgb | (params[i + 2] & 255) << 16 | (params[i + 3] & 255) << 8 |
                         (params[i + 4] & 255);
                i += 4;
            }
            (p == 38 ? style.foreground : style.background) = colour;
        }
    }
}

// A continuation byte or an invalid lead counts as one byte, so parsing always moves forward.
size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

// Bold stands for the DOS bright bit: ANSI red with bold gives 4 | 8 = 12.
int TmuxSession::Cell::dosForeground() const {
    const int dos = ansiToDos(foreground);
    return dos < 0 ? -1 : dos | (bold ? 8 : 0);
}

int TmuxSession::Cell::dosBackground() const { return ansiToDos(background); }

// Splits the capture at newlines into rows; each UTF-8 character becomes one cell with the current
// style. Escape sequences run to a final byte in 0x40–0x7E; only SGR ('m') is applied and others
// are skipped. Empty parameters read as 0, so ESC[m resets.
std::vector<std::vector<TmuxSession::Cell>> parseCapture(const std::string& capture) {
    std::vector<std::vector<TmuxSession::Cell>> rows(1);
    TmuxSession::Cell style;  // tmux carries the style from one line to the next
    for (size_t i = 0; i < capture.size();) {
        const char c = capture[i];
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            size_t end = i + 2;
            while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
            if (end < capture.size() && capture[end] == 'm') {
                std::vector<int> params;
                std::stringstream list(capture.substr(i + 2, end - i - 2));
                std::string item;
                while (std::getline(list, item, ';')) params.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
                if (params.empty()) params.push_back(0);
                applySgr(params, style);
            }
            i = end + 1;
        } else {
            // The min keeps a truncated character at the end of the capture inside the string.
            const size_t length = std::min(utf8Length(static_cast<unsigned char>(c)), capture.size() - i);
            TmuxSession::Cell cell = style;
            cell.glyph = capture.substr(i, length);
            rows.back().push_back(cell);
            i += length;
        }
    }
    // The capture ends with a newline, which leaves an empty last row.
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

TmuxSession::TmuxSession(const std::vector<std::string>& argv, const Options& options)
    : folder_(makeSessionFolder()) {
    // On any failure started_ stays false and error_ says why; the destructor still removes
    // whatever folder exists.
    if (folder_.empty()) {
        error_ = "cannot make the session's folder";
        return;
    }
    socket_ = folder_ + "/socket";
    configPath_ = folder_ + "/tmux.conf";
    // No status line, so the pane is the whole window; a dead pane stays to be read.
    const std::string config = "set -g status off\nset -g remain-on-exit on\nset -g default-terminal \"" +
                               options.term + "\"\n";
    // The folder is new, so O_EXCL in writeFile can only fail on a real error.
    if (!writeFile(configPath_, config)) {
        error_ = "cannot write the tmux configuration";
        return;
    }

    // -d leaves the session detached, and -x/-y size its window.
    std::vector<std::string> args = {"new-session", "-d", "-s", kSessionName, "-x", std::to_string(options.columns),
                                     "-y", std::to_string(options.rows)};
    if (!options.workDir.empty()) {
        args.push_back("-c");
        args.push_back(options.workDir);
    }
    for (const auto& [name, value] : options.environment) {
        args.push_back("-e");
        args.push_back(name + "=" + value);
    }
    args.push_back("--");
    // tmux hands a single word to the shell; through env it is always exec'd as is.
    if (argv.size() == 1) args.push_back("env");
    args.insert(args.end(), argv.begin(), argv.end());
    int status = 0;
    const std::string output = tmux(args, &status);
    // Success is judged only by tmux's exit status.
    started_ = status == 0;
    if (!started_) error_ = "tmux new-session failed: " + output;
}

TmuxSession::~TmuxSession() {
    const char* keep = std::getenv("TMUX_SESSION_KEEP");
    // TMUX_SESSION_KEEP=1 leaves the server and folder in place for inspection.
    if (folder_.empty() || (keep && *keep == '1')) return;
    // The killed server's socket file stays, and remove_all takes it with the folder; the
    // error_code overload keeps the destructor from throwing.
    if (started_) tmux({"kill-server"});
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, int* status) {
    // -S sends every command to this session's server; -f only has an effect on a command that
    // starts the server.
    std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", configPath_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, status);
}

// Keys are tmux key names such as Enter, unlike typeText, whose -l sends the text literally.
void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", kSessionName};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void TmuxSession::typeText(const std::string& text) { tmux({"send-keys", "-t", kSessionName, "-l", text}); }

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::captureWithEscapes() {
    // -p prints to standard output, -e keeps colour and attribute sequences, -N keeps trailing
    // spaces.
    return tmux({"capture-pane", "-p", "-e", "-N", "-t", kSessionName});
}

std::vector<std::vector<TmuxSession::Cell>> TmuxSession::cells() {
    std::vector<std::vector<Cell>> all = parseCapture(captureWithEscapes());
    // Blank cells at the ends of rows may be left out: every row gets the full width.
    std::stringstream size(paneFormat("#{pane_width} #{pane_height}"));
    size_t width = 0, height = 0;
    size >> width >> height;
    // Padding uses default cells with an empty glyph; if display-message fails, both sizes read as
    // 0 and nothing is padded.
    all.resize(std::max(all.size(), height));
    for (auto& row : all) row.resize(std::max(row.size(), width));
    return all;
}

std::vector<std::string> TmuxSession::screenLines() {
    std::vector<std::string> lines;
    std::stringstream text(tmux({"capture-pane", "-p", "-N", "-t", kSessionName}));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::string TmuxSession::rowText(int row) {
    const std::vector<std::string> lines = screenLines();
    // Rows count from 1; a row outside the screen gives an empty string.
    return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row - 1)] : "";
}

std::string TmuxSession::textAt(int column, int row, int length) {
    const auto all = cells();
    std::string text;
    if (row < 1 || row > static_cast<int>(all.size())) return text;
    const auto& line = all[static_cast<size_t>(row - 1)];
    // Columns count from 1 and the loop stops at the first column past the row: textAt(3, 1, 4)
    // joins the glyphs of columns 3 to 6.
    for (int c = column; c < column + length && c >= 1 && c <= static_cast<int>(line.size()); ++c)
        text += line[static_cast<size_t>(c - 1)].glyph;
    return text;
}

std::string TmuxSession::screenDump() {
    std::string dump = "screen of tmux -S " + socket_ + ":\n";
    for (const std::string& line : screenLines()) dump += "|" + line + "|\n";
    return dump;
}

TmuxSession::Cell TmuxSession::cell(int column, int row) {
    const auto all = cells();
    if (row < 1 || row > static_cast<int>(all.size())) return Cell{};
    const auto& line = all[static_cast<size_t>(row - 1)];
    // Outside the pane a default Cell comes back, the same as a blank cell.
    if (column < 1 || column > static_cast<int>(line.size())) return Cell{};
    return line[static_cast<size_t>(column - 1)];
}

bool TmuxSession::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return pollUntil(timeoutMs, condition);
}

// Each poll takes a fresh capture; text is matched within one line only.
bool TmuxSession::waitForText(const std::string& text, int timeoutMs) {
    return pollUntil(timeoutMs, [&] {
        for (const std::string& line : screenLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    });
}

bool TmuxSession::waitForTextGone(const std::string& text, int timeoutMs) {
    return pollUntil(timeoutMs, [&] {
        for (const std::string& line : screenLines())
            if (line.find(text) != std::string::npos) return false;
        return true;
    });
}

std::string TmuxSession::paneFormat(const std::string& format) {
    std::string out = tmux({"display-message", "-p", "-t", kSessionName, format});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool TmuxSession::alternateScreen() { return paneFormat("#{alternate_on}") == "1"; }
bool TmuxSession::cursorVisible() { return paneFormat("#{cursor_flag}") == "1"; }
// An empty or non-numeric answer gives 0.
int TmuxSession::panePid() { return std::atoi(paneFormat("#{pane_pid}").c_str()); }

// Empty on timeout; a signal reports 128 plus its number in the shell's manner, so signal 9 gives
// 137.
std::optional<int> TmuxSession::waitForExit(int timeoutMs) {
    std::optional<int> result;
    pollUntil(timeoutMs, [&] {
        // The status is empty when a signal ended the program, and the other way round.
        std::stringstream fields(paneFormat("#{pane_dead}|#{pane_dead_status}|#{pane_dead_signal}"));
        std::string dead, status, signal;
        std::getline(fields, dead, '|');
        std::getline(fields, status, '|');
        std::getline(fields, signal, '|');
        if (dead != "1") return false;
        result = !signal.empty() ? 128 + std::atoi(signal.c_str()) : std::atoi(status.c_str());
        return true;
    });
    return result;
}
