// Move > Delete all: every ordinary file of a chosen directory that matches a
// wildcard, only when advanced options are on.
#include <string>
#include <vector>

#include "base/config.h"
#include "fileops/fileops.h"
#include "fileops/fileops_common.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"

namespace {

void showAdvancedOptionsNotice() {
    Twindow notice;
    defineShadowed(notice, 10, 10, 70, 20, 14, 4);
    showMessage(notice, {{1, "This selection cannot be used until: \"ENABLE ADVANCED"},
                                      {2, "OPTIONS from the SETUP SELECTION of the FILE MENU\" is"},
                                      {3, "set to \"ON\". Please use caution when deleting multiple"},
                                      {4, "files. NOTE: Enabling advanced options will display"},
                                      {5, "different submenus in various other selections."},
                                      {7, "Press any key to continue.", 1}});
}

// "D:\WORK" + "*.TMP" -> "D:\WORK\*.TMP"; a root already ends in a backslash.
std::string targetText(const std::string& folder, const std::string& wildcard) {
    return folder.size() > 3 ? folder + "\\" + wildcard : folder + wildcard;
}

struct Listed {
    std::string name;
    DosEntry entry;
};

// The files first, then the deletions: deleting while the search walks the
// folder must not make it skip or repeat a name. Each is the entry found:
// whatever takes its name meanwhile stays.
std::vector<Listed> matchingFiles(const std::string& wildcard) {
    std::vector<Listed> files;
    DosFindData found;
    for (int rc = dosFindFirst(wildcard.c_str(), dosattr::Archive, &found); rc == DOS_OK; rc = dosFindNext(&found)) {
        Listed file{found.name, {}};
        if (dosLookUp(found.name, &file.entry) == DOS_OK) files.push_back(std::move(file));
    }
    return files;
}

void deleteEach(Twindow& window, const std::vector<Listed>& files) {
    PacedFrames pacing;  // thousands of names a second: the eye sees 60
    for (const Listed& file : files) {
        window.printCentered(4, 14, 4, std::string(34, ' ').c_str());
        printHighlighted(window, 4, file.name);
        presentScreen();
        dosDeleteEntry(file.entry);  // a file that cannot go stays, without a message
    }
}

}  // namespace

int deleteAllFiles() {
    DosPlaceGuard place;
    if (!advancedOptions) {
        showAdvancedOptionsNotice();
        return 0;
    }
    std::string wildcard;
    if (!chooseWildcard("Example any*.* deletes all files", false, &wildcard)) return 0;
    const std::string prompt = "Select drive & directory to delete files from. Wildcard to use = " + wildcard;
    char folder[kPathBufferBytes];
    if (selectPath(kSelectDirectory, folder, "Del all files", prompt.c_str())) return 0;

    Twindow window;
    defineShadowed(window, 10, 10, 70, 17, 0, 4);
    window.open();
    printMessageLines(window, centredLines({{2, "Are you sure you want to delete"},
                                            {3, "ALL FILES IN DIRECTORY"},
                                            {5, "(Y)es or (N)o"}}));
    printHighlighted(window, 4, fitInside(window, targetText(folder, wildcard)));
    const bool yes = readYesNo();
    window.clearInside();
    printMessageLines(window, centredLines({{3, "Deleting"}}));
    if (yes) {
        place.keepDrive(driveOfPath(folder));
        dosMakeCurrent(folder);
        deleteEach(window, matchingFiles(wildcard));
    }
    window.close();
    return 0;
}
