/*
 * Runs the main screen. One static MainScreen holds the window, the invalid-key window and four
 * buttons defined from the kButtons table. runMainMenu reads keys, folds the four lowercase menu
 * letters to uppercase and hands the matching table entry to runButton. While runMainMenu's
 * ClickScope is alive, a click on a button is pushed as that button's letter, so it takes the same
 * path as a key. Each menu's return value decides the redraw: nonzero redraws everything, the
 * frame and key line are drawn again after every menu, and 2 from the File menu ends the loop.
 */
#include "shell/main_menu.h"

#include <cstring>

#include "console/console.h"
#include "shell/menus.h"
#include "toolkit/button.h"
#include "toolkit/message.h"
#include "toolkit/window.h"

namespace {

constexpr const char* kKeyLine =
    "              (F)-file      (Z)-zip      (U)-unzip      (M)-move                ";

struct MenuButton {
    int key;
    int column;
    const char* label;
    int (*run)();
};
constexpr MenuButton kButtons[] = {
    {'F', 6, "File", runFileMenu},
    {'Z', 29, "Zip", runZipMenu},
    {'U', 49, "Unzip", runUnzipMenu},
    {'M', 70, "Move", runMoveMenu},
};
constexpr int kButtonCount = sizeof kButtons / sizeof kButtons[0];
// This is the value runFileMenu returns for Exit; runButton honours it only from the F button.
constexpr int kExitProgram = 2;

struct MainScreen {
    Twindow window;
    Twindow invalidKey;
    Tbutton buttons[kButtonCount];
};

MainScreen& mainScreen() {
    static MainScreen screen;
    return screen;
}

void defineMainScreen() {
    MainScreen& s = mainScreen();
    s.window.define(1, 1, 80, 24, 14, 1, 0, 0);
    s.invalidKey.define(30, 10, 50, 20, 14, 4, 1, 0);
    for (int i = 0; i < kButtonCount; ++i) s.buttons[i].define(kButtons[i].column, 3, kButtons[i].label, 1);
}

void drawReleased(Tbutton& button) { button.draw(1, 4, 0, 14); }

void showInvalidKey() {
    showMessage(mainScreen().invalidKey, {{1, " Invalid key.", 14, 2},
                                          {2, "Valid keys are:", 14, 2},
                                          {3, "\"F\" = File menu.", 14, 2},
                                          {4, "\"Z\" = Zip menu.", 14, 2},
                                          {5, "\"U\" = Unzip menu.", 14, 2},
                                          {6, "\"M\" = Move menu.", 14, 2},
                                          {8, "Press any key", 1},
                                          {9, " to continue.", 1}});
}

int foldMenuKey(int k) {
    switch (k) {
        // 'z' gives 122 - 97 + 65 = 90, which is 'Z'; other letters such as 'a' stay as they are
        // and reach the invalid-key window.
        case 'f': case 'z': case 'u': case 'm': return k - 'a' + 'A';
        default: return k;
    }
}

// Presses the button, runs its menu and redraws what the menu asks for.
// False when the program is to end.
bool runButton(int index) {
    MainScreen& s = mainScreen();
    Tbutton& button = s.buttons[index];
    button.drawPressed(1);
    // Keeps the pressed look on screen until Alt is released.
    while (isAltDown()) {
    }
    drawReleased(button);
    const int result = kButtons[index].run();
    if (kButtons[index].key == 'F' && result == kExitProgram) return false;
    if (result != 0) drawMainScreen();
    s.window.drawFrame();
    drawMainKeyLine();
    return true;
}

// A click on a button (its face or its shadow row) is its letter.
void clickOnButtons(int column, int row) {
    constexpr int kButtonRow = 3;
    if (row != kButtonRow && row != kButtonRow + 1) return;
    for (const MenuButton& button : kButtons) {
        const int width = static_cast<int>(std::strlen(button.label)) + 2;
        // The hit area runs from the button's column through column + width. For example, File at
        // column 6 with width 6 covers columns 6 to 12, which takes in its shadow, drawn one
        // column to the right.
        if (column >= button.column && column <= button.column + width) pushKeyCode(static_cast<uint8_t>(button.key));
    }
}

}  // namespace

void drawMainKeyLine() { putText(1, 25, 0, 14, kKeyLine); }

void drawMainScreen() {
    MainScreen& s = mainScreen();
    s.window.open();
    s.window.drawDivider(0, 1, 4);
    s.window.setFrameStyle(1);
    s.window.drawFrame();
    s.window.printCentered(1, 14, 1, "FOLDRIX 1.0 MAIN MENU ");
    drawMainKeyLine();
    for (Tbutton& button : s.buttons) drawReleased(button);
}

int runMainMenu() {
    ClickScope clicks(clickOnButtons);
    fillScreen(' ', 15, 0);
    defineMainScreen();
    hideCursor();
    drawMainScreen();
    for (;;) {
        while (!keyPressed()) {
        }
        const int k = foldMenuKey(readKey());
        int index = -1;
        // No two entries share a key, so at most one index matches.
        for (int i = 0; i < kButtonCount; ++i)
            if (kButtons[i].key == k) index = i;
        if (index < 0) {
            showInvalidKey();
            continue;
        }
        if (!runButton(index)) break;
    }
    MainScreen& s = mainScreen();
    if (s.window.isOpen()) s.window.close();
    fillScreen(' ', 15, 0);
    return 0;
}
