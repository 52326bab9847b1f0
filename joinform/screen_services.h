#pragma once

#include <cstdint>

#include "joinform/screens.h"

namespace joinform {

// The one screen save buffer, filled by SaveScreen and read by RestoreScreen.
extern ScreenImage SavedScreen;

// Hides the hardware cursor (cursor type 2607h).
void HideCursor();
// Shows the cursor as a thin underline (cursor type 0506h).
void ShowCursor();
// Sets the current video mode again: the screen is cleared, the cursor homed and shown in the
// mode's own shape, and the default palette reloaded at full brightness.
void ResetVideoMode();
// Puts the page 0 cursor at a 1-based column and row of the whole screen; the console's next
// Write starts there.
void BiosGotoXY(uint8_t column, uint8_t row);
// Waits for a key and returns its character code; an extended key gives a single 0.
uint8_t BiosReadKey();
// The character in the cell under the page 0 cursor.
uint8_t ReadCharAtCursor();
// Copies the text screen (colour or monochrome, by the CRT controller's base port) to
// SavedScreen, and back.
void SaveScreen();
void RestoreScreen();

// Copies a whole image to the colour text display memory (segment B800h), as the program shows
// its screens.
void CopyToDisplay(const ScreenImage& image);

// Clears the save buffer for a new run.
void ResetScreenServices();

} // namespace joinform
