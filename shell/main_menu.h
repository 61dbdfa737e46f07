// The main screen: four push buttons (File, Zip, Unzip, Move) and the key line.
#pragma once

// Runs the main menu until File > Exit; returns 0.
int runMainMenu();
// Draws the main window with its divider, title, key line and buttons.
void drawMainScreen();
// Row 25 of the main screen: the four keys, black on yellow.
void drawMainKeyLine();
