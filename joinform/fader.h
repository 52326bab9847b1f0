#pragma once

#include <array>
#include <cstdint>

#include "joinform/platform.h"

namespace joinform {

// One DAC entry as the fader keeps it: 6-bit red, green and blue.
struct DacEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The palette fades of the program, through the DAC's ports and the console's Delay.
class Fader {
public:
    Fader(pc::Machine& machine, Console& console);

    // The palette saved at start-up; every fade scales it. Filled once by SavePalette.
    std::array<DacEntry, 256> DacPalette{};

    // Reads one DAC entry through ports 3C7h and 3C9h.
    void ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);
    // Writes one DAC entry through ports 3C8h and 3C9h.
    void WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
    // Stores the 256 entries that the DAC holds now in DacPalette.
    void SavePalette();
    // Programs all 256 entries as DacPalette scaled by level / 63 (level 0 to 63), truncating.
    void SetPaletteLevel(uint8_t level);
    // Levels 0 to 63, each followed by a wait of step_ms milliseconds.
    void FadeIn(uint8_t step_ms);
    // Levels 63 to 0, each followed by a wait of step_ms milliseconds.
    void FadeOut(uint8_t step_ms);

    // The fader's start-up step: it has nothing to do.
    void InitFader() {}

private:
    pc::Machine& m_machine;
    Console& m_console;
};

} // namespace joinform
