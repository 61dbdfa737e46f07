// File > Setup: the six settings of DFT.DBF in fields; Tab switches the
// first two at once, every way out saves all six.
#include <string>

#include "hosted/launcher.h"
#include "base/config.h"
#include "base/home.h"
#include "console/console.h"
#include "dos/dos_place.h"
#include "setup/setup.h"
#include "setup/setup_form.h"

namespace {

constexpr HelpBox kAdvancedHelp = {11, 8, 50, 12, 4,
                                   {"Tab key changes advanced options.", "Up-Down arrows continues.",
                                    "ESC key saves and exits."},
                                   37, 6, "<-------- Changing"};
constexpr HelpBox kSwapHelp = {10, 10, 45, 14, 1,
                               {"Tab key changes swapping.", "Up-Down arrow continues.",
                                "ESC key saves and exits."},
                               35, 8, "<----------- Changing"};

struct SetupState {
    SetupForm form;
    int swapCounter = 0;  // SWAP_DISK whatever field 1 holds
};

void switchAdvancedOptions(Tstring& field) {
    advancedOptions = advancedOptions == 0 ? 1 : 0;
    replaceFieldText(field, advancedOptions ? "ON" : "OFF");
}

void switchSwapMode(Tstring& field, int* counter) {
    const char* keyword = nextSwapKeyword(counter);
    replaceFieldText(field, keyword);
    initSwapping(homeDir, swapTypesOf(keyword));  // the next program started uses it
}

int editAdvancedField(SetupState& state) {
    Tstring& field = state.form.fields[kAdvancedOptionsField];
    for (;;) {
        editUnderHelpBox(field, kAdvancedHelp);
        if (!field.tabPressed()) break;
        switchAdvancedOptions(field);
    }
    const bool escape = field.escapePressed(), up = field.upPressed();
    // Only the two words the next start reads as a setting.
    const std::string typed = field.text();
    if (typed != "ON" && typed != "OFF") replaceFieldText(field, advancedOptions ? "ON" : "OFF");
    if (escape) return kSaveAndLeave;
    return leaveHelpedField(kAdvancedHelp, up ? kWorkDirField : kSwapModeField);
}

int editSwapField(SetupState& state) {
    Tstring& field = state.form.fields[kSwapModeField];
    for (;;) {
        editUnderHelpBox(field, kSwapHelp);
        if (!field.tabPressed()) break;
        switchSwapMode(field, &state.swapCounter);
    }
    if (field.escapePressed()) return kSaveAndLeave;
    return leaveHelpedField(kSwapHelp, field.upPressed() ? kAdvancedOptionsField : kCommDirField);
}

// The last field closes the ring: Down goes round to the first, Enter and Tab save.
int editWorkDirField(SetupState& state) {
    const EndingKeys keys = editPathText(state.form.fields[kWorkDirField]);
    if (keys.up) return kDownloadDirField;
    if (keys.down) return kAdvancedOptionsField;
    return kSaveAndLeave;
}

int editField(SetupState& state, int number) {
    switch (number) {
    case kAdvancedOptionsField: return editAdvancedField(state);
    case kSwapModeField: return editSwapField(state);
    case kWorkDirField: return editWorkDirField(state);
    default: return editPathField(state.form.fields[number], number - 1, number + 1);
    }
}

void openSetupScreen(SetupState& state) {
    char words[kConfigFieldCount][kConfigTextBytes];
    const char* texts[kConfigFieldCount];
    for (int i = 0; i < kConfigFieldCount; ++i) {
        readConfigField(static_cast<int16_t>(i), words[i]);
        texts[i] = words[i];
    }
    openSetupWindow(state.form);
    putText(6, 21, 14, 3, "Uparrow/Downarrow edits");
    putText(6, 23, 14, 3, "ESC saves as default and exits");
    showCursor();
    defineSetupFields(state.form, kSetupSwapLength, texts);
}

}  // namespace

void runSetupScreen() {
    flushKeyboard();
    DosPlaceGuard place;
    SetupState state;
    openSetupScreen(state);
    for (int field = kAdvancedOptionsField; field != kSaveAndLeave;) field = editField(state, field);
    // A failed save keeps the old file whole; the screen closes as usual.
    saveSetupFields(state.form);
    hideCursor();
    flushKeyboard();
}
