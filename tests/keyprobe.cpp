// keyprobe LOG [app] [mouse] [sgr]: a program that records every byte its
// terminal sends it. It puts the terminal in raw mode, asks for the modes
// named (app: application cursor keys and keypad; mouse: click reports; sgr:
// their SGR encoding), prints "probe ready" and appends what it reads to LOG
// until its terminal closes.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void say(const std::string& text) { (void)!write(STDOUT_FILENO, text.data(), text.size()); }

std::string modesAskedFor(int argc, char** argv) {
    std::string controls;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "app") == 0) controls += "\x1b[?1h\x1b=";
        if (std::strcmp(argv[i], "mouse") == 0) controls += "\x1b[?1000h";
        if (std::strcmp(argv[i], "sgr") == 0) controls += "\x1b[?1006h";
    }
    return controls;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: keyprobe LOG [app] [mouse] [sgr]\n");
        return 2;
    }
    const int log = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) return 1;
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return 1;
    cfmakeraw(&modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    say(modesAskedFor(argc, argv) + "probe ready");
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) return 0;
        (void)!write(log, buffer, static_cast<size_t>(got));
    }
}
