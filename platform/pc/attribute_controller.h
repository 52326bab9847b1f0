#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

// The EGA/VGA attribute controller behind port 3C0h.
//
//   port 3C0h write  first the index, then the data; a flip-flop alternates between the two
//   input status     reading port 3DAh (colour) or 3BAh (mono) puts the flip-flop to "index"
//
//   index byte   bit 5     palette address source: 0 while the palette is being changed (the
//                          display blanks), 1 while the display uses the palette
//                bits 0-4  register index
//
//   register     0x00-0x0F palette: the 6-bit colour shown for colour index 0 to 15
//                0x10      mode control (bit 3: attribute bit 7 blinks instead of brightening
//                          the background; bit 0: graphics mode)
//                0x11      overscan colour
//                0x12      colour plane enable
//                0x13      horizontal panning
//                0x14      colour select (VGA)
class AttributeController {
public:
    static constexpr uint16_t Port = 0x3C0;
    static constexpr int PaletteSize = 16;
    static constexpr int ModeControl = 0x10;
    static constexpr int OverscanColor = 0x11;
    static constexpr int ColorPlaneEnable = 0x12;
    static constexpr int HorizontalPanning = 0x13;
    static constexpr int ColorSelect = 0x14;

    AttributeController();

    // A write to port 3C0h: an index or a data byte, by the flip-flop.
    void WritePort(uint8_t value);
    // The side effect of reading the input status port.
    void ResetFlipFlop() { m_expect_data = false; }
    bool ExpectsData() const { return m_expect_data; }

    uint8_t Register(int index) const;
    uint8_t PaletteRegister(int index) const
    {
        return m_registers[static_cast<std::size_t>(index & 15)];
    }
    void SetPaletteRegister(int index, uint8_t value);
    // False between an index write with bit 5 clear and the write that sets it again.
    bool PaletteInUse() const { return m_palette_in_use; }
    bool BlinkEnabled() const { return (m_registers[ModeControl] & 0x08) != 0; }

    // The registers as a text mode set leaves them (blink on) or as mode 10h leaves them.
    void LoadTextModeDefaults();
    void LoadGraphicsModeDefaults();

    // Grows by one on every change, so that a front end can tell that colours changed.
    uint32_t Generation() const { return m_generation; }

private:
    std::array<uint8_t, 0x15> m_registers{};
    uint8_t m_index = 0;
    bool m_expect_data = false;
    bool m_palette_in_use = true;
    uint32_t m_generation = 0;
};

} // namespace pc
