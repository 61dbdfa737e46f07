// The Setup window both the Setup screen and the first run show: its labels,
// its six fields, the swap keywords Tab steps through, and the way a path
// field's edit moves on round the ring. Internal to setup/.
#pragma once

#include "base/config.h"
#include "toolkit/field.h"
#include "toolkit/window.h"

// Field 1's room: the Setup screen keeps 12, the first run gives it 13.
constexpr int kSetupSwapLength = 12;
constexpr int kFirstRunSwapLength = 13;

// Where an edit goes next: a field number, or save and leave.
constexpr int kSaveAndLeave = -1;

struct SetupForm {
    Twindow window;
    Tstring fields[kConfigFieldCount];
};

// Opens the Setup window with its title and labels.
void openSetupWindow(SetupForm& form);
// Defines the six fields (yellow on black), puts the texts in and shows them.
void defineSetupFields(SetupForm& form, int swapLength, const char* const texts[kConfigFieldCount]);
// Edits a path field: Up goes to `previous`, Esc saves, Down, Enter and Tab go
// to `next`.
// The keys that ended a field's edit, read before anything redraws it.
struct EndingKeys {
    bool escape, up, down;
};
// Edits a path field; a text with a blank is refused with a notice and the
// field keeps what it held.
EndingKeys editPathText(Tstring& field);
int editPathField(Tstring& field, int previous, int next);
// Sets a field's text and shows it with its whole width redrawn.
void replaceFieldText(Tstring& field, const char* text);

// The keyword after `counter` (0 SWAP_DISK .. 4 SWAP_ANY, going round);
// advances the counter.
const char* nextSwapKeyword(int* counter);

// The box of centred lines shown while a Tab-switched field is edited, and
// the marker beside the field (none when marker is null).
struct HelpBox {
    int x1, y1, x2, y2, background;
    const char* lines[3];
    int markerColumn, markerRow;
    const char* marker;
};
// Hides the cursor, draws the marker and the box, edits the field and closes
// the box again whatever key ended the edit.
void editUnderHelpBox(Tstring& field, const HelpBox& help);
// Leaving the field for another one: the cursor back, the marker wiped.
int leaveHelpedField(const HelpBox& help, int next);

// Closes the window and writes the six texts to DFT.DBF: 0 on success.
int saveSetupFields(SetupForm& form);
