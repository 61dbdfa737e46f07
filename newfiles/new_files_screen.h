// The screen of the new-files manager: the "New files" background, the list
// window paged 16 entries at a time, the number dialog and its field, and
// the new files themselves (names, moved marks, the download folder). Owned
// by one run of runNewFilesManager; every window is closed when it goes.
#pragma once

#include <string>
#include <vector>

#include "toolkit/field.h"
#include "toolkit/window.h"

struct NewFiles {
    std::vector<std::string> names;  // the list's entries, numbered from 0
    std::vector<bool> moved;         // shown as "MOVED" and no longer acted on
    std::string downloadFolder;      // full DOS path, as the scans saw it
    int count() const { return static_cast<int>(names.size()); }
    // The entry's name, or "MOVED" once it was moved away.
    std::string shown(int entry) const;
    // Makes the download folder current (its drive, "\", the folder).
    void enterDownloadFolder() const;
};

constexpr int kEntriesPerPage = 16;
// The list window's "+" and the dialog's scroll hints show from this many on.
constexpr int kScrollHintsFrom = 15;

class NewFilesScreen {
public:
    explicit NewFilesScreen(NewFiles& files);
    ~NewFilesScreen();
    NewFilesScreen(const NewFilesScreen&) = delete;
    NewFilesScreen& operator=(const NewFilesScreen&) = delete;

    NewFiles& files() { return files_; }
    int page() const { return page_; }

    // The background and the list window with page 1.
    void firstDisplay();
    // The redraw after most actions: page 1, the dialog closed, the field empty.
    void listFromPageOne();
    // Closes the list window and the background.
    void closeList();
    // Closes the list window alone.
    void closeListWindow();
    // The number dialog with `second` on its row 2 ("Number to unzip" ...):
    // an entry that is in the list and was not moved, or -1 (Esc, or a
    // number refused with a message). The dialog is left open on a number.
    int askNumber(const char* second);
    void closeDialog();
    // The dialog window alone, for "Print File List".
    Twindow& dialog() { return dialog_; }

private:
    void drawPageOne();
    void drawPage(int page, const char* format);
    void heading();
    void scrollUp();
    void scrollDown();
    bool refused(int entry);

    NewFiles& files_;
    Twindow background_, list_, dialog_;
    Tnumeral field_;
    int page_ = 0;
};
