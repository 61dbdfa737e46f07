// Unzip > View: pkunzip -v lists the zip file into view.txt in the home
// directory; the listing is paged 21 lines at a time and then deleted.
#include <string>

#include "archive/archive.h"
#include "archive/archive_screens.h"
#include "hosted/launcher.h"
#include "base/home.h"
#include "console/console.h"
#include "dos/dos.h"
#include "dos/dos_place.h"
#include "selector/selector.h"
#include "toolkit/message.h"
#include "toolkit/text_lines.h"

namespace {

constexpr size_t kListingLineChars = 77;  // the rest of a longer line is the next row
constexpr int kFirstListingRow = 2;
constexpr int kLastListingRow = 22;  // 21 lines a page

// homeDir has no trailing backslash, also at a root ("C:").
std::string listingPath() { return std::string(homeDir) + "\\view.txt"; }

// Runs the listing with a wait note in the status bar. A view.txt left from
// before goes first, so the listing is a new file and never written through
// whatever stood there. False when the command did not run.
bool makeListing(const std::string& command, const std::string& listing) {
    Twindow status;
    status.define(1, 22, 80, 24, 0, 4, 0, 0);
    status.open();
    showWaitMessage(status, {{1, "Please wait, getting information"}});
    dosDelete(listing.c_str());
    const bool ran = runCommand(command.c_str()) != -1;
    status.close();
    return ran;
}

// Fills one page; false once the listing has nothing more.
bool fillListingPage(Twindow& viewer, TextLines& lines) {
    for (int row = kFirstListingRow; row <= kLastListingRow; ++row) {
        viewer.printAt(1, row, 14, 1, lines.next().c_str());
        if (lines.atEnd()) return false;
    }
    return true;
}

// Every key shows the next page; the key after the last page ends. A
// listing that cannot be read is one empty page.
void pageListing(Twindow& viewer, const std::string& listing) {
    TextLines lines(listing.c_str(), kListingLineChars);
    for (bool more = true; more;) {
        viewer.clearInside();
        more = lines.isOpen() && fillListingPage(viewer, lines);
        readKeyPress();
    }
}

}  // namespace

int viewZipFile() {
    DosPlaceGuard place;
    char zip[kPathBufferBytes];
    if (!chooseZipFile(" View zip ", "Select drive and zip file to view", zip)) return 0;
    const std::string listing = listingPath();
    const std::string command = "pkunzip " + std::string(zip) + " -v >" + listing;
    if (!commandFits(command, kViewCommandBytes)) return 1;

    Twindow viewer;
    viewer.define(1, 1, 80, 24, 14, 1, 0, 0);
    viewer.open();
    const bool listed = makeListing(command, listing);
    writeHintLine(27, "Viewing zip record(s)");
    pageListing(viewer, listed ? listing : "");
    dosDelete(listing.c_str());
    viewer.close();
    return 1;
}
