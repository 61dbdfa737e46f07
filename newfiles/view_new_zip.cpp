// "View Zip File": pkunzip -v lists the chosen new file into view1.txt in the
// home directory; the listing is paged 20 lines at a time and then deleted.
#include <string>

#include "hosted/launcher.h"
#include "base/home.h"
#include "fileops/fileops_common.h"
#include "newfiles/new_files_actions.h"
#include "console/console.h"
#include "dos/dos.h"
#include "toolkit/text_lines.h"

namespace {

constexpr size_t kListingLineChars = 77;
constexpr int kFirstListingRow = 3, kLastListingRow = 22;

// homeDir has no trailing backslash, also at a root ("C:").
std::string listingPath() { return std::string(homeDir) + "\\view1.txt"; }

void showWaitNote(Twindow& dialog) {
    dialog.clearInside();
    dialog.printCentered(2, 14, 4, "Plesae wait,");
    dialog.printCentered(3, 14, 4, "getting");
    dialog.printCentered(4, 14, 4, "Zip information");
}

void drawViewTop(Twindow& viewer, const std::string& title) {
    viewer.clearInside();
    viewer.drawDivider(0, 0, 2);
    viewer.printCentered(1, 14, 1, title.c_str());
}

// Fills one page; false once the listing has nothing more.
bool fillListingPage(Twindow& viewer, TextLines& lines) {
    for (int row = kFirstListingRow; row <= kLastListingRow; ++row) {
        if (lines.atEnd()) return false;
        viewer.printAt(1, row, 14, 1, lines.next().c_str());
    }
    return !lines.atEnd();
}

// A listing that cannot be read is one page with the title alone.
void pageListing(Twindow& viewer, const std::string& title, const std::string& listing) {
    TextLines lines(listing.c_str(), kListingLineChars);
    for (bool more = true; more;) {
        drawViewTop(viewer, title);
        more = lines.isOpen() && fillListingPage(viewer, lines);
        readKeyPress();
    }
}

}  // namespace

void viewNewZipFile(NewFilesScreen& screen) {
    const int entry = screen.askNumber("Number to view");
    if (entry < 0) return screen.listFromPageOne();
    hideCursor();
    showWaitNote(screen.dialog());
    screen.closeListWindow();
    const NewFiles& files = screen.files();
    const std::string name = files.names[entry];
    const std::string listing = listingPath();
    files.enterDownloadFolder();
    // A view1.txt left from before goes first: the listing is always a new file.
    dosDelete(listing.c_str());
    const bool listed = runCommand(("pkunzip " + name + " -v >" + listing).c_str()) != -1;
    screen.closeDialog();

    Twindow viewer;
    viewer.define(1, 1, 80, 25, 14, 1, 0, 0);
    viewer.open();
    const std::string title =
        fitInside(viewer, "Viewing " + dosJoinPath(files.downloadFolder, name) + " any key advances page");
    pageListing(viewer, title, listed ? listing : "");
    dosDelete(listing.c_str());
    files.enterDownloadFolder();
    viewer.close();
    screen.listFromPageOne();
}
