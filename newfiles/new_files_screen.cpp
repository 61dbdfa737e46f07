/*
 * Draws and drives the new-files screen. The constructor only defines the background, list and
 * dialog windows and the number field; firstDisplay or listFromPageOne opens them and paints page
 * 1. askNumber runs the dialog's field in a loop, and its up and down keys page the list through
 * scrollUp and scrollDown, which share page_ with heading and the draw methods. refused then
 * checks the typed number against the list and its moved marks, and the destructor closes any
 * window still open.
 */
#include "newfiles/new_files_screen.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "dos/dos.h"
#include "toolkit/message.h"

namespace {

constexpr int kFirstEntryRow = 3;
constexpr int kPlusRow = 19;
constexpr int kFieldColumn = 25, kFieldRow = 9;
// A list longer than two-digit numbers reach gets a third digit.
constexpr int kTwoDigitEntries = 100;

// The text is cut to fit 48 bytes, so a long name is shortened rather than overflowing.
std::string formatted(const char* format, int number, const std::string& name) {
    char text[48];
    std::snprintf(text, sizeof text, format, number, name.c_str());
    return text;
}

}  // namespace

std::string NewFiles::shown(int entry) const { return moved[entry] ? "MOVED" : names[entry]; }

void NewFiles::enterDownloadFolder() const { dosMakeCurrent(downloadFolder.c_str()); }

NewFilesScreen::NewFilesScreen(NewFiles& files) : files_(files) {
    background_.define(1, 1, 80, 25, 14, 1, 0, 0);
    background_.setTitle("New files");
    list_.define(50, 3, 70, 23, 0, 4, 0, 0);
    dialog_.define(10, 6, 30, 12, 0, 4, 1, 0);
    // Numbers run from 0, so 100 entries end at 99 and still need two digits; from 101 entries on,
    // the field takes three.
    field_.define(kFieldColumn, kFieldRow, files.count() > kTwoDigitEntries ? 3 : 2, 0);
    field_.setColors(14, 0);
}

NewFilesScreen::~NewFilesScreen() {
    closeDialog();
    closeList();
}

void NewFilesScreen::firstDisplay() {
    background_.open();
    list_.open();
    drawPageOne();
}

void NewFilesScreen::listFromPageOne() {
    hideCursor();
    if (!background_.isOpen()) background_.open();
    // An open list window is cleared and reused instead of being opened a second time.
    if (list_.isOpen()) list_.clearInside();
    else list_.open();
    drawPageOne();
    closeDialog();
    field_.clear();
    field_.setFillDrawn(0);
}

void NewFilesScreen::closeListWindow() {
    if (list_.isOpen()) list_.close();
}

void NewFilesScreen::closeList() {
    closeListWindow();
    if (background_.isOpen()) background_.close();
}

void NewFilesScreen::closeDialog() {
    if (dialog_.isOpen()) dialog_.close();
}

void NewFilesScreen::heading() {
    list_.drawDivider(0, 0, 2);
    char text[32];
    std::snprintf(text, sizeof text, "New files page %d", page_ + 1);
    list_.printAt(2, 1, 0, 4, text);
}

void NewFilesScreen::drawPageOne() {
    page_ = 0;
    heading();
    // Page 1 holds at most 16 entries (0 to 15) and puts three spaces after the number, while the
    // other pages use two.
    for (int i = 0; i < files_.count() && i < kEntriesPerPage; ++i)
        list_.printAt(2, kFirstEntryRow + i, 1, 4, formatted("%d   %s", i, files_.shown(i)).c_str());
    // The "+" goes on row 19, below the 16 entry rows that run from row 3 to row 18.
    if (files_.count() >= kScrollHintsFrom) list_.printAt(2, kPlusRow, 14, 4, "+");
}

void NewFilesScreen::drawPage(int page, const char* format) {
    list_.clearInside();
    page_ = page;
    heading();
    // For example, page_ 1 gives first 16, so entries 16 to 31 fill rows 3 to 18.
    const int first = kEntriesPerPage * page_;
    for (int i = first; i < files_.count() && i < first + kEntriesPerPage; ++i)
        list_.printAt(2, kFirstEntryRow + i - first, 1, 4, formatted(format, i, files_.shown(i)).c_str());
}

void NewFilesScreen::scrollUp() {
    // Nothing scrolls when the list fits on one page or page 1 is already shown.
    if (files_.count() <= kEntriesPerPage || page_ == 0) return;
    drawPage(page_ - 1, "%d  %s");
    list_.printAt(2, kPlusRow, 14, 4, "+");
}

void NewFilesScreen::scrollDown() {
    // With 20 files on page_ 1, the next page would start at 32, which is at or past 20, so it
    // stays put.
    if (files_.count() <= kEntriesPerPage || kEntriesPerPage * (page_ + 1) >= files_.count()) return;
    drawPage(page_ + 1, "%d  %s");
    // page_ is already the new page here, so with 40 files on page_ 1 lastShown is min(32, 40) - 1
    // = 31, and 8 entries remain, so "+" is drawn; with 33 files only 1 remains and there is no
    // "+".
    const int lastShown = std::min(kEntriesPerPage * (page_ + 1), files_.count()) - 1;
    if (files_.count() - 1 - lastShown >= 2) list_.printAt(2, kPlusRow, 14, 4, "+");
}

bool NewFilesScreen::refused(int entry) {
    // Only an entry that is in range and not moved is accepted; anything else closes the dialog
    // and explains why.
    if (entry >= 0 && entry < files_.count() && !files_.moved[entry]) return false;
    closeDialog();
    const std::string number = std::to_string(entry);
    if (entry >= 0 && entry < files_.count()) showNotice({"File number " + number + " was moved", "Nothing was done"});
    else showNotice({"There is no file number " + number, "Nothing was done"});
    return true;
}

int NewFilesScreen::askNumber(const char* second) {
    dialog_.open();
    dialog_.printCentered(1, 14, 4, "Enter the file");
    dialog_.printCentered(2, 14, 4, second);
    dialog_.printAt(3, 3, 14, 4, "--------->");
    if (files_.count() >= kScrollHintsFrom) {
        dialog_.printCentered(4, 14, 4, "downarrow/uparrow");
        dialog_.printCentered(5, 14, 4, "Scrolls file list");
    }
    field_.clear();
    field_.show();
    field_.setFillDrawn(0);
    // Each pass edits with the cursor shown and ends on Enter, Esc or an arrow key.
    for (;;) {
        showCursor();
        field_.editNavigate();
        hideCursor();
        if (field_.enterPressed()) break;
        if (field_.escapePressed()) {
            closeDialog();
            return -1;
        }
        if (field_.upPressed()) scrollUp();
        if (field_.downPressed()) scrollDown();
    }
    const int entry = field_.asInt();
    return refused(entry) ? -1 : entry;
}
