#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

// One DAC entry: three 6-bit intensities, 0 to 63.
struct Rgb666 {
    uint8_t red6 = 0;
    uint8_t green6 = 0;
    uint8_t blue6 = 0;
    friend bool operator==(const Rgb666&, const Rgb666&) = default;
};

// Converts a 6-bit intensity to 8 bits so that 0 gives 0, 21 gives 0x55, 42 gives 0xAA and 63
// gives 0xFF: the bit pattern is repeated into the low bits.
constexpr uint8_t Intensity6To8(uint8_t value6)
{
    return static_cast<uint8_t>(((value6 & 0x3F) << 2) | ((value6 & 0x3F) >> 4));
}

// The VGA DAC: 256 colour look-up entries behind three ports.
class Dac {
public:
    static constexpr int EntryCount = 256;
    static constexpr uint16_t ReadIndexPort = 0x3C7;
    static constexpr uint16_t WriteIndexPort = 0x3C8;
    static constexpr uint16_t DataPort = 0x3C9;

    Dac();

    // Port 3C7h: the next three data reads return this entry's red, green and blue.
    void SetReadIndex(uint8_t index);
    // Port 3C8h: the next three data writes set this entry's red, green and blue.
    void SetWriteIndex(uint8_t index);
    // Port 3C9h, write: one component; the third one commits the entry and moves to the next.
    void WriteData(uint8_t value);
    // Port 3C9h, read: one component; the third one moves to the next entry.
    uint8_t ReadData();

    const Rgb666& Entry(int index) const
    {
        return m_entries[static_cast<std::size_t>(index & 0xFF)];
    }
    void SetEntry(int index, Rgb666 value);

    // The colours that a mode set loads: the 64 EGA colours in entries 0 to 63, black above.
    void LoadDefaultPalette();

    // Grows by one on every change of an entry, so that a front end can tell a fade step.
    uint32_t Generation() const { return m_generation; }

private:
    std::array<Rgb666, EntryCount> m_entries{};
    uint8_t m_read_index = 0;
    uint8_t m_write_index = 0;
    int m_read_component = 0;
    int m_write_component = 0;
    std::array<uint8_t, 3> m_pending{};
    uint32_t m_generation = 0;
};

} // namespace pc
