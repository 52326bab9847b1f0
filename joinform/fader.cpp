#include "joinform/fader.h"

namespace joinform {

namespace {

// VGA DAC ports: writing 3C7h selects the entry that the next three reads of 3C9h return,
// writing 3C8h the entry that the next three writes of 3C9h set (red, green, blue).
constexpr uint16_t DacReadIndexPort = 0x3C7;
constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;

constexpr uint8_t Scale(uint8_t level, uint8_t component)
{
    // A 16-bit product divided without remainder: level 63 gives the component back exactly.
    const auto product = static_cast<uint16_t>(level * component);
    return static_cast<uint8_t>(product / 63U);
}

} // namespace

Fader::Fader(pc::Machine& machine, Console& console)
    : m_machine(machine)
    , m_console(console)
{}

void Fader::ReadDacEntry(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    m_machine.Out(DacReadIndexPort, index);
    red = m_machine.In(DacDataPort);
    green = m_machine.In(DacDataPort);
    blue = m_machine.In(DacDataPort);
}

void Fader::WriteDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue)
{
    m_machine.Out(DacWriteIndexPort, index);
    m_machine.Out(DacDataPort, red);
    m_machine.Out(DacDataPort, green);
    m_machine.Out(DacDataPort, blue);
}

void Fader::SavePalette()
{
    for (int index = 0; index < 256; ++index) {
        DacEntry& entry = DacPalette[static_cast<std::size_t>(index)];
        ReadDacEntry(static_cast<uint8_t>(index), entry.red, entry.green, entry.blue);
    }
}

void Fader::SetPaletteLevel(uint8_t level)
{
    for (int index = 0; index < 256; ++index) {
        const DacEntry& saved = DacPalette[static_cast<std::size_t>(index)];
        const uint8_t red = Scale(level, saved.red);
        const uint8_t green = Scale(level, saved.green);
        const uint8_t blue = Scale(level, saved.blue);
        WriteDacEntry(static_cast<uint8_t>(index), red, green, blue);
    }
}

void Fader::FadeIn(uint8_t step_ms)
{
    for (int level = 0; level <= 63; ++level) {
        SetPaletteLevel(static_cast<uint8_t>(level));
        m_console.Delay(step_ms);
    }
}

void Fader::FadeOut(uint8_t step_ms)
{
    for (int level = 63; level >= 0; --level) {
        SetPaletteLevel(static_cast<uint8_t>(level));
        m_console.Delay(step_ms);
    }
}

} // namespace joinform
