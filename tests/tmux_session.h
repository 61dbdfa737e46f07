// A program running in a real terminal for end-to-end tests: a detached tmux
// session of its own (own server, its socket and configuration in a temp folder
// of its own that goes with the session), exactly 80x25 unless told otherwise.
//
// Adding tests: put them in tests/<area>_e2e_test.cpp and, in tests/CMakeLists.txt,
//   target_sources(e2e_tests PRIVATE <area>_e2e_test.cpp)
//   add_dependencies(e2e_tests <the binaries they run>)
// CTest runs them with FOLDRIX_BUILD_DIR set, so buildDir() (from
// tests/support/test_support.h) finds the binaries.
//
// Use:
//   TmuxSession s({buildDir() + "/foldrix"});       // argv, no shell involved
//   ASSERT_TRUE(s.started()) << s.error();
//   ASSERT_TRUE(s.waitForText("Main menu")) << s.screenDump();
//   s.sendKeys({"Down", "Enter"});                  // tmux key names
//   s.typeText("hello");                            // literal text
//   EXPECT_EQ(s.textAt(5, 3, 10), "...");           // column 5, row 3: 1-based
//   TmuxSession::Cell c = s.cell(2, 3);             // glyph (UTF-8) and colours
//   EXPECT_EQ(c.dosForeground(), 14);               // colours in PC numbers
//   EXPECT_EQ(s.waitForExit(), 0);                  // exit status, 128 + n for signal n
//
// Options: another size, TERM ("screen" for an 8-colour terminal), working
// folder, extra environment. tmux itself runs with LC_ALL=C.UTF-8, which the
// pane inherits unless the options set it.
//
// The session keeps a dead pane on screen (remain-on-exit), so what the program
// left behind can be read after it ended; the destructor ends the tmux server
// and removes its folder. Set TMUX_SESSION_KEEP=1 to leave the server running
// for a look (tmux -S <socket()> attach).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TmuxOptions {
    int columns = 80;
    int rows = 25;
    std::string term = "tmux-256color";  // TERM inside the pane
    std::string workDir;                  // empty: the current folder
    std::vector<std::pair<std::string, std::string>> environment;  // added to the pane's
};

class TmuxSession {
public:
    using Options = TmuxOptions;

    // One cell as tmux holds it. Colours are terminal colour numbers (ANSI order,
    // 8-15 bright, up to 255), kRgb | 0xRRGGBB for a direct colour, -1 for the
    // terminal's default.
    struct Cell {
        static constexpr int kRgb = 1 << 24;
        std::string glyph = " ";
        int foreground = -1;
        int background = -1;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
        bool underline = false;
        bool italic = false;
        // PC colour numbers (1 blue, 4 red, 8-15 bright; bold counts as bright),
        // or -1 for the default colour.
        int dosForeground() const;
        int dosBackground() const;
    };

    explicit TmuxSession(const std::vector<std::string>& argv, const Options& options = Options());
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    const std::string& socket() const { return socket_; }  // the server's socket path
    const std::string& folder() const { return folder_; }  // holds the socket and configuration

    // Keys by tmux name: "Enter", "Escape", "Up", "F1", "C-c", "BSpace", "a".
    void sendKeys(const std::vector<std::string>& keys);
    void typeText(const std::string& text);
    void resize(int columns, int rows);

    // Polls the screen until the text appears anywhere on it.
    bool waitForText(const std::string& text, int timeoutMs = 5000);
    // Polls (every 50 ms) until the condition holds.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    // Polls the screen until the text is gone.
    bool waitForTextGone(const std::string& text, int timeoutMs = 5000);

    // The visible screen, one string per row (UTF-8, trailing blanks kept).
    std::vector<std::string> screenLines();
    std::string rowText(int row);
    // The glyphs of `length` cells from (column, row).
    std::string textAt(int column, int row, int length);
    std::string screenDump();
    Cell cell(int column, int row);
    std::vector<std::vector<Cell>> cells();

    // A tmux format of the pane, e.g. "#{cursor_x}".
    std::string paneFormat(const std::string& format);
    bool alternateScreen();
    bool cursorVisible();
    int panePid();

    // Waits for the program to end: its exit status, 128 + n when signal n
    // ended it, nothing on timeout.
    std::optional<int> waitForExit(int timeoutMs = 5000);

    // The pane's raw capture with colour escapes (for parsing tests).
    std::string captureWithEscapes();

private:
    std::string tmux(const std::vector<std::string>& args, int* status = nullptr);

    std::string folder_;
    std::string socket_;
    std::string configPath_;
    std::string error_;
    bool started_ = false;
};

// Parses tmux's "capture-pane -p -e" output into cells; exposed for its tests.
std::vector<std::vector<TmuxSession::Cell>> parseCapture(const std::string& capture);
