// One file operation run whole through its real screens on the headless
// console, for the crash-at-every-step test to kill at each call that
// changes the disk. Drives: C: the home, D: the source, E: the target.
//
//   crash_probe copy|move|move-all|newfiles-move|settings HOME SOURCE TARGET [copy-moves] [named-temps]
//
// "copy-moves": moves copy and delete, as across file systems; "named-temps":
// temporary files have names, as on file systems without unnamed ones.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/home.h"
#include "fileops/file_transfer.h"
#include "fileops/fileops.h"
#include "newfiles/new_files_actions.h"
#include "newfiles/new_files_screen.h"
#include "dos/committed_file.h"
#include "console/console.h"
#include "dos/dos.h"
#include "console/headless.h"
#include "tests/support/test_support.h"

namespace {

// The keys of each operation: the selector's choices, Y at the question,
// a key for the ending's message.
std::vector<int> keysOf(const std::string& scenario) {
    const int tab = 9, enter = 13;
    if (scenario == "move-all") return {'d', tab, enter, 'e', 'x', 'y', 'x'};
    if (scenario == "newfiles-move") return {'0', enter, 'e', 'x', 'y'};
    if (scenario == "settings") return {};
    return {'d', enter, 'e', 'x', 'y'};
}

void moveFirstNewFile() {
    NewFiles files;
    files.names = {"A.DAT"};
    files.moved = {false};
    files.downloadFolder = "D:\\DL";
    NewFilesScreen screen(files);
    screen.firstDisplay();
    moveNewFile(screen);
}

int saveNewSettings() {
    const char* const texts[kConfigFieldCount] = {"ON", "SWAP_XMS", "C:\\NEW", "C:\\NEW\\GET.EXE", "C:\\DL", "C:\\W"};
    return writeConfigFile(texts);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: crash_probe SCENARIO HOME SOURCE TARGET [copy-moves]\n");
        return 2;
    }
    const std::string scenario = argv[1];
    std::string error;
    const std::string drives = std::string("C=") + argv[2] + ";D=" + argv[3] + ";E=" + argv[4];
    if (!dosInitDrives(drives.c_str(), &error) || !setHomeDirFromHost(argv[2], &error)) {
        std::fprintf(stderr, "crash_probe: %s\n", error.c_str());
        return 2;
    }
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "copy-moves") == 0) useRenameForMoves(false);
        if (std::strcmp(argv[i], "named-temps") == 0) CommittedFile::useUnnamedFiles(false);
    }
    HeadlessConsole console;
    console.keys(keysOf(scenario));
    const bool waiting = runUntilKeysRunOut([&] {
        if (scenario == "copy") copyFile();
        else if (scenario == "move") moveFile();
        else if (scenario == "move-all") moveAllFiles();
        else if (scenario == "newfiles-move") moveFirstNewFile();
        else if (scenario == "settings") saveNewSettings();
    });
    if (waiting || console.keysLeft() != 0) {
        std::fprintf(stderr, "crash_probe: %s did not take its keys as planned\n%s", scenario.c_str(),
                     screenDump().c_str());
        return 1;
    }
    return 0;
}
