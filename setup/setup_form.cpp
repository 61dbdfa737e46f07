/*
 * Builds and edits the Setup window shared by the Setup screen and the first run. kFieldPlaces
 * gives each of the six fields its place, width and case, and kLabels gives the text beside them.
 * openSetupWindow runs before defineSetupFields, which draws the fields. Editing goes through
 * editPathText or editUnderHelpBox, and saveSetupFields closes the window before passing the
 * fields' texts to writeConfigFile.
 */
#include "setup/setup_form.h"

#include <string>

#include "console/console.h"
#include "toolkit/message.h"

namespace {

struct FieldPlace {
    // upperCase is passed to Tstring::define; it is 0 only for field 4, the full program name,
    // which the tests save exactly as typed.
    int column, row, maxLength, upperCase;
};
// Column and row of each field's first character; field 1's width of kSetupSwapLength is replaced
// by the caller's swapLength, which is 12 or 13.
constexpr FieldPlace kFieldPlaces[kConfigFieldCount] = {
    {33, 6, 3, 1}, {22, 8, kSetupSwapLength, 1}, {32, 10, 43, 1},
    {16, 13, 59, 0}, {27, 15, 48, 1}, {28, 17, 47, 1},
};

struct Label {
    int row;
    const char* text;
};
constexpr Label kLabels[] = {
    {6, "1 Enable advanced options"},
    {8, "2 Set swapping"},
    {10, "3 Path for COMM. software"},
    {12, "4 Full path and name for COMM. software must include"},
    {13, "extension"},
    {15, "5 Default Dload path"},
    {17, "6 Default work path"},
};

// 22 blanks cover the longer marker, "<----------- Changing" at 21 characters, as well as the
// 18-character one.
constexpr int kMarkerBlanks = 22;

constexpr const char* kSwapKeywords[] = {"SWAP_DISK", "SWAP_XMS", "SWAP_EMS", "SWAP_EXT", "SWAP_ANY"};
constexpr int kSwapKeywordCount = sizeof kSwapKeywords / sizeof kSwapKeywords[0];

}  // namespace

void openSetupWindow(SetupForm& form) {
    form.window.define(4, 5, 75, 24, 0, 3, 1, 0);
    form.window.setTitle(" Setup Menu ");
    form.window.open();
    for (const Label& label : kLabels) putText(6, label.row, 14, 3, label.text);
}

void defineSetupFields(SetupForm& form, int swapLength, const char* const texts[kConfigFieldCount]) {
    for (int i = 0; i < kConfigFieldCount; ++i) {
        const FieldPlace& place = kFieldPlaces[i];
        Tstring& field = form.fields[i];
        field.define(place.column, place.row, i == kSwapModeField ? swapLength : place.maxLength, place.upperCase);
        field.setColors(14, 0);
        field.setText(texts[i]);
        field.show();
    }
}

EndingKeys editPathText(Tstring& field) {
    const std::string before = field.text();
    field.editNavigate();
    const EndingKeys keys{field.escapePressed() != 0, field.upPressed() != 0, field.downPressed() != 0};
    // DFT.DBF holds blank-separated words: a blank would shift every later setting.
    if (std::string(field.text()).find(' ') != std::string::npos) {
        // Puts back the text from before the edit: typing "C:\A B.EXE" over "C:\COMM" brings back
        // "C:\COMM". An empty earlier text is named "its text" in the notice.
        replaceFieldText(field, before.c_str());
        showNotice({"A path holds no blanks:", "the field keeps " + (before.empty() ? std::string("its text") : before)});
    }
    return keys;
}

int editPathField(Tstring& field, int previous, int next) {
    const EndingKeys keys = editPathText(field);
    if (keys.up) return previous;
    if (keys.escape) return kSaveAndLeave;
    // Down, Enter and Tab all reach this line and go to next.
    return next;
}

void replaceFieldText(Tstring& field, const char* text) {
    field.setText(text);
    field.setFillDrawn(0);  // a shorter text must not leave the old one's tail
    field.show();
}

const char* nextSwapKeyword(int* counter) {
    *counter = (*counter + 1) % kSwapKeywordCount;
    return kSwapKeywords[*counter];
}

int saveSetupFields(SetupForm& form) {
    form.window.close();
    const char* texts[kConfigFieldCount];
    for (int i = 0; i < kConfigFieldCount; ++i) texts[i] = form.fields[i].text();
    return writeConfigFile(texts);
}

void editUnderHelpBox(Tstring& field, const HelpBox& help) {
    hideCursor();
    // The marker is drawn beside the field before the box opens; a null marker skips it.
    if (help.marker) putText(help.markerColumn, help.markerRow, 1, 3, help.marker);
    Twindow box;
    box.define(help.x1, help.y1, help.x2, help.y2, 14, help.background, 1, 0);
    box.open();
    printMessageLines(box, {{1, help.lines[0]}, {2, help.lines[1]}, {3, help.lines[2]}});
    // The marker is left in place after the edit; only leaveHelpedField wipes it, so a Tab that
    // repeats the edit keeps it showing.
    field.editNavigate();
    box.close();
}

int leaveHelpedField(const HelpBox& help, int next) {
    showCursor();
    // Blanks over the marker's place, in the window's colours.
    if (help.marker) putText(help.markerColumn, help.markerRow, 3, 3, std::string(kMarkerBlanks, ' ').c_str());
    return next;
}
