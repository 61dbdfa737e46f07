// The first run: instructions, a Setup pass over the default settings,
// DFT.DBF written, and the offer to add SET SWAPDIR= to an AUTOEXEC.BAT.
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/home.h"
#include "base/program_end.h"
#include "dos/committed_file.h"
#include "console/console.h"
#include "dos/dos.h"
#include "setup/setup.h"
#include "setup/setup_form.h"
#include "toolkit/message.h"

namespace {

constexpr HelpBox kSwapHelp = {10, 10, 45, 14, 1,
                               {"Tab key changes swapping.", "Up/Down arrow continues.",
                                "ESC key saves and exits."},
                               0, 0, nullptr};

void showInstructions() {
    const MessageLine lines[] = {
        {2, "The first time Foldrix is run, you must set the defaults."},
        {3, "Enter the specified information corresponding to the line"},
        {4, "preceding the input fields."},
        {5, "For right now you may press the ESC key to accept"},
        {6, "the default settings. Foldrix comes with ONLINE HELP "},
        {7, "NOTE: The full path and file name including extension must be"},
        {8, "entered for number \"4 Full path and name for COMM. software\""},
        {9, " Example:  C:\\ANY_DIRECTORY\\ANY.EXE"},
        {10, "To read the online help after filling out the next screen"},
        {11, "At FOLDRIX'S main menu, press \"F\" key for the"},
        {12, "file menu. Use the uparrow or downarrow key to select help,"},
        {13, "from the file menu selection box and press enter. Online help topics"},
        {14, "are then displayed. Select intro and press enter. The basic opperation"},
        {15, "is explained there. That's it, Have fun."},
        {21, "Press <ENTER> to continue.."},
    };
    Twindow window;
    window.define(4, 2, 79, 24, 14, 1, 0, 0);
    window.setTitle("Instructions");
    window.openExploding();
    printMessageLines(window, {std::begin(lines), std::end(lines)});
    readKeyPress();
    window.close();
}

// ---- the Setup pass ----------------------------------------------------------

struct FirstRunPass {
    SetupForm form;
    int swapCounter = 0;
};

// No swap mode is handed to the launcher here: start-up does that next.
int editSwapField(FirstRunPass& pass) {
    Tstring& field = pass.form.fields[kSwapModeField];
    for (;;) {
        editUnderHelpBox(field, kSwapHelp);
        if (!field.tabPressed()) break;
        replaceFieldText(field, nextSwapKeyword(&pass.swapCounter));
    }
    if (field.escapePressed()) return kSaveAndLeave;
    return leaveHelpedField(kSwapHelp, field.upPressed() ? kWorkDirField : kCommDirField);
}

// The ring runs 2, 3, 4, 5, 1: field 0 is shown but never edited.
int editField(FirstRunPass& pass, int number) {
    Tstring& field = pass.form.fields[number];
    switch (number) {
    case kSwapModeField: return editSwapField(pass);
    case kCommDirField: return editPathField(field, kSwapModeField, kCommProgramField);
    case kWorkDirField: {
        const EndingKeys keys = editPathText(field);
        if (keys.up) return kDownloadDirField;
        if (keys.down) return kSwapModeField;
        return kSaveAndLeave;
    }
    default: return editPathField(field, number - 1, number + 1);
    }
}

void runSetupPass(FirstRunPass& pass) {
    openSetupWindow(pass.form);
    putText(37, 6, 14, 4, "\"No change until setup is complete\"");
    putText(6, 20, 1, 3, "To accept the configuration above, press the ESC key");
    defineSetupFields(pass.form, kFirstRunSwapLength, kFirstRunDefaults);
    showCursor();
    for (int field = kCommDirField; field != kSaveAndLeave;) field = editField(pass, field);
    if (saveSetupFields(pass.form) != 0) endProgram(1, nullptr, "Cannot open output file.\n");
    hideCursor();
}

// ---- the AUTOEXEC.BAT offer ------------------------------------------------------

void showInBox(Twindow& box, const std::vector<MessageLine>& lines) {
    box.clearInside();
    printMessageLines(box, lines);
}

[[noreturn]] void abortFirstRun(Twindow& box) {
    box.close();
    dosMakeCurrent(homeDir);
    dosDelete((std::string(homeDir) + "\\DFT.DBF").c_str());
    restoreNormalScreen();
    endProgram(0, "\n\n\n\nSetup aborted please restart FOLDRIX.\n");
}

// The key as the messages show it: an extended key has no character.
char shownKey(int key) { return key > 0 && key < 256 ? static_cast<char>(key) : '?'; }

// A drive the user may name: a letter of a drive that is there.
bool isValidDrive(int key, int logicalDrives) {
    if (key >= 256 || !std::isalpha(key)) return false;
    const int drive = std::toupper(key) - 'A';
    return drive < logicalDrives && dosDriveExists(drive);
}

// Asks until a drive is confirmed; Esc aborts the first run.
int askForDrive(Twindow& box, int logicalDrives) {
    for (;;) {
        showInBox(box, {{1, "Press the drive letter"}, {2, "that contains your"}, {3, "AUTOEXEC.BAT file."},
                        {4, "Normally the AUTOEXEC.BAT file"},
                        {5, "is located in the root directory of C: drive."}});
        const int driveKey = readKeyPress();
        if (driveKey == key::Esc) abortFirstRun(box);
        const std::string shown(1, shownKey(driveKey));
        showInBox(box, {{2, "You entered " + shown + ", is this correct ?"}, {3, "(y)es or (n)o"},
                        {4, "FOLDRIX will look in " + shown + ":\\ for the"}, {5, "AUTOEXEC.BAT file"}});
        const int answer = readKeyPress();
        if (!isValidDrive(driveKey, logicalDrives)) {
            showInBox(box, {{2, "The drive letter you just"}, {3, "pressed is an invalid drive"}, {4, "letter."},
                            {6, "Press any key to start over."}});
            readKeyPress();
            continue;
        }
        if (answer == key::Esc) abortFirstRun(box);
        if (answer == 'y' || answer == 'Y') return std::toupper(driveKey) - 'A';
    }
}

// Copies the file into `out` a piece at a time (AUTOEXEC.BAT may be of any
// size); a file that is not there copies as empty. False when it is there
// and cannot be read, or the copy cannot be written.
bool copyInto(const std::string& path, CommittedFile& out) {
    int handle = -1;
    const int rc = dosOpen(path.c_str(), DOS_READ, &handle);
    if (rc == DOS_FILE_NOT_FOUND) return true;
    if (rc != DOS_OK) return false;
    char buffer[64 * 1024];
    size_t got = 0;
    int read = DOS_OK;
    bool written = true;
    while (written && (read = dosRead(handle, buffer, sizeof buffer, &got)) == DOS_OK && got > 0)
        written = out.write(buffer, got) == DOS_OK;
    dosClose(handle);
    return written && read == DOS_OK;
}

// The backup is a complete copy before the original changes; the new
// AUTOEXEC.BAT is the original streamed, the line appended, and put in place
// by rename. False when anything failed.
bool appendSwapLine(int drive) {
    const std::string root = std::string(1, static_cast<char>('A' + drive)) + ":\\";
    const std::string original = root + "autoexec.bat";
    CommittedFile batch, backup;
    // A file that cannot be replaced is found out before the backup is made.
    if (batch.create(original.c_str()) != DOS_OK) return false;
    if (backup.create((root + "autoexec.bak").c_str()) != DOS_OK || !copyInto(original, backup) ||
        backup.commit(true) != DOS_OK)
        return false;
    const std::string line = "\r\nSET SWAPDIR=" + std::string(homeDir);
    return copyInto(original, batch) && batch.write(line.data(), line.size()) == DOS_OK &&
           batch.commit(true) == DOS_OK;
}

void showWriteFailed(Twindow& box) {
    showInBox(box, {{1, "Your AUTOEXEC.BAT file could not be"}, {2, "changed; it has been left as it was."},
                    {3, "Add the line SET SWAPDIR=" + std::string(homeDir)}, {4, "yourself."},
                    {6, "Press any key."}});
    readKeyPress();
}

[[noreturn]] void endForReboot(Twindow& box) {
    box.close();
    restoreNormalScreen();
    endProgram(0, "\n\n\n\n\n\nReboot your computer and then restart FOLDRIX.\n");
}

void askToReboot(Twindow& box) {
    for (;;) {
        showInBox(box, {{1, "Your AUTOEXEC.BAT file has been modfied"}, {2, "You should exit and reboot your computer"},
                        {3, "for the changes to take effect"}, {4, "Do you wish to exit now"},
                        {5, "(y)es or (n)o ?"}});
        const int answer = std::toupper(readKey());
        if (answer == 'Y') endForReboot(box);
        if (answer == 'N') return;
    }
}

void offerAutoexecLine(Twindow& box, int logicalDrives) {
    box.define(10, 8, 68, 16, 14, 4, 0, 0);
    box.open();
    printMessageLines(box, {{1, "Your AUTOEXEC.BAT file needs to contain the"},
                            {2, "line SET SWAPDIR=" + std::string(homeDir)},
                            {3, "Do you wish FOLDRIX to modify your AUTOEXEC.BAT file ?"},
                            {4, "If yes FOLDRIX will make a backup of your current"},
                            {5, "AUTOEXEC.BAT file called AUTOEXEC.BAK"},
                            {6, "(y)es or (n)o ?"}});
    if (!readYesNo()) return;
    const int drive = askForDrive(box, logicalDrives);
    box.clearInside();
    showWaitMessage(box, {{3, "Working please wait."}});
    if (appendSwapLine(drive)) askToReboot(box);
    else showWriteFailed(box);
}

}  // namespace

void runFirstTimeSetup() {
    HomeDirVisit home;
    const int logicalDrives = dosLogicalDrives();
    fillScreen(' ', 15, 0);
    showInstructions();
    FirstRunPass pass;
    runSetupPass(pass);
    // Start-up draws its screens over the box.
    Twindow box;
    offerAutoexecLine(box, logicalDrives);
    flushKeyboard();
}
