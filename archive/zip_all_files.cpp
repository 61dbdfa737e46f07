// Zip > All Files: every file of a chosen directory matching a wildcard
// goes into a new zip file.
#include <string>

#include "archive/archive.h"
#include "archive/archive_screens.h"
#include "base/config.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "selector/selector.h"
#include "toolkit/menu.h"

namespace {

constexpr const char* kAllFiles = "*.*";

// With the advanced options on, "*.*" or a typed wildcard from the pick
// list; else "*.*". False when the user gives up.
bool chooseWildcard(std::string* wildcard) {
    *wildcard = kAllFiles;
    if (!advancedOptions) return true;
    // The first entry is null. Choice 1 is "*.*" and choice 2 is "Select"; any other result, such
    // as Esc, gives up.
    static const char* const kItems[] = {nullptr, "*.*", "Select"};
    Tmenu list;
    list.define(2, kItems, 27, 6, 11, 0, 3, 15, 1, 1, 0);
    const int choice = list.run();
    list.close();
    // Choice 1 keeps "*.*" and returns true. Any other result except 2 returns false.
    if (choice != 2) return choice == 1;

    Twindow box;
    box.define(20, 8, 60, 14, 0, 4, 1, 0);
    box.open();
    printMessageLines(box, {{1, "Enter wildcard", 14},
                            {2, "Example any*.* zips all files", 14},
                            {3, "with the first 3 letters \"any\".", 14},
                            {4, "ESC aborts", 14}});
    const bool entered = editShortName(34, 13, wildcard);
    box.close();
    // A wildcard that was entered but is empty falls back to "*.*".
    if (entered && wildcard->empty()) *wildcard = kAllFiles;
    return entered;
}

// The chosen file's folder, up to and including its last backslash, and the wildcard.
std::string sourcePattern(const std::string& chosenFile, const std::string& wildcard) {
    // rfind gives npos when there is no backslash, and npos + 1 wraps to 0, leaving the wildcard
    // alone. For example, "C:\SRC\alpha.txt" with "a*.*" gives "C:\SRC\a*.*".
    return chosenFile.substr(0, chosenFile.rfind('\\') + 1) + wildcard;
}

// Asks first for the folder that will hold the zip, then for a file in the folder to zip. Returns
// false when either selector returns non-zero.
bool chooseFolders(const std::string& name, const std::string& wildcard, char* zipFolder, char* chosenFile) {
    const std::string where = "Select where to create " + name;
    if (selectPath(kSelectDirectory, zipFolder, "Zip all Files", where.c_str()) != 0) return false;
    const std::string what = "Select drive and directory to zip. Wildcard to use = " + wildcard;
    return selectPath(kSelectFile, chosenFile, "Zip all Files", what.c_str()) == 0;
}

// Throws away typed-ahead keys, closes the name screen's background window and returns 0 for
// zipAllFiles.
int giveUp(Twindow& background) {
    flushKeyboard();
    background.close();
    return 0;
}

}  // namespace

int zipAllFiles() {
    DosPlaceGuard place;
    std::string wildcard;
    // No background window is open yet at this step, so only the keyboard is flushed.
    if (!chooseWildcard(&wildcard)) {
        flushKeyboard();
        return 0;
    }
    static const char* const kNameLines[4] = {
        "Enter the name of the file you want to make.",
        "If no extension name is given \".ZIP\" is assumed.",
        "If no file name is given the default name is \"NONAME.ZIP\".",
        "Press ESC to abort.",
    };
    Twindow background;
    std::string name;
    char zipFolder[kPathBufferBytes], chosenFile[kPathBufferBytes];
    if (!enterZipName(background, "Zip all", 24, kNameLines, &name) ||
        !chooseFolders(name, wildcard, zipFolder, chosenFile))
        return giveUp(background);

    // The zip path and the source pattern reach runZipCommand as two separate arguments. The tests
    // type names containing > and blanks to check that nothing is redirected or split.
    runZipCommand({zipPathIn(zipFolder, name), sourcePattern(chosenFile, wildcard)}, 15, 50, 70, {{1, "DONE ZIPING"}, {2, "PRESS ANY"}, {3, "KEY"}}, true);
    return 1;
}
