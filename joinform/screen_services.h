#pragma once

#include <array>
#include <cstdint>

#include "joinform/platform.h"
#include "joinform/screens.h"

namespace joinform {

// The BIOS-level screen services of the program and its one screen save buffer, over the
// machine and the run time's Intr.
class ScreenServices {
public:
    ScreenServices(pc::Machine& machine, RunTime& run_time);

    // The one screen save buffer, filled by SaveScreen and read by RestoreScreen.
    ScreenImage SavedScreen{};

    // Hides the hardware cursor (cursor type 2607h).
    void HideCursor();
    // Shows the cursor as a thin underline (cursor type 0506h).
    void ShowCursor();
    // Sets the current video mode again: the screen is cleared, the cursor homed and shown in
    // the mode's own shape, and the default palette reloaded at full brightness.
    void ResetVideoMode();
    // Puts the page 0 cursor at a 1-based column and row of the whole screen; the console's
    // next Write starts there.
    void BiosGotoXY(uint8_t column, uint8_t row);
    // Waits for a key and returns its character code; an extended key gives a single 0.
    uint8_t BiosReadKey();
    // The character in the cell under the page 0 cursor.
    uint8_t ReadCharAtCursor();
    // Copies the text screen (colour or monochrome, by the CRT controller's base port) to
    // SavedScreen, and back.
    void SaveScreen();
    void RestoreScreen();

    // Copies a whole image to the colour text display memory (segment B800h), as the program
    // shows its screens.
    void CopyToDisplay(const ScreenImage& image);

private:
    void SetCursorType(uint16_t shape);
    // The display buffer that SaveScreen and RestoreScreen work on: B800h for a colour CRT
    // controller, B000h for any other.
    std::array<uint8_t, pc::Machine::TextBytes>& TextScreenBase();

    pc::Machine& m_machine;
    RunTime& m_run_time;
};

} // namespace joinform
