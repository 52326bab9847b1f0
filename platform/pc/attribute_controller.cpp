/*
 * Keeps a set of registers written through one port that takes index and data bytes in turn, with
 * direct palette writes and mode defaults changing the same array and advancing m_generation to
 * mark the change.
 */
#include "attribute_controller.h"

#include "ega_colors.h"

namespace pc {

AttributeController::AttributeController()
{
    LoadTextModeDefaults();
}

void AttributeController::WritePort(uint8_t value)
{
    if (!m_expect_data) {
        // Bit 5 travels with the index: 0x33 selects register 0x13 and sets m_palette_in_use.
        m_index = static_cast<uint8_t>(value & 0x1F);
        bool in_use = (value & 0x20) != 0;
        if (in_use != m_palette_in_use) {
            m_palette_in_use = in_use;
            ++m_generation;
        }
        m_expect_data = true;
        return;
    }
    m_expect_data = false;
    // Data for an index past the array is dropped, but the next byte is still taken as an index.
    if (m_index < m_registers.size()) {
        uint8_t stored = m_index < PaletteSize ? static_cast<uint8_t>(value & 0x3F) : value;
        if (m_registers[m_index] != stored) {
            m_registers[m_index] = stored;
            ++m_generation;
        }
    }
}

uint8_t AttributeController::Register(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_registers.size())) {
        return 0;
    }
    return m_registers[static_cast<size_t>(index)];
}

void AttributeController::SetPaletteRegister(int index, uint8_t value)
{
    // The index wraps, so 17 writes register 1.
    m_registers[static_cast<size_t>(index & 15)] = static_cast<uint8_t>(value & 0x3F);
    ++m_generation;
}

void AttributeController::LoadTextModeDefaults()
{
    for (int i = 0; i < PaletteSize; ++i) {
        m_registers[static_cast<size_t>(i)] = DefaultEgaPalette[i];
    }
    m_registers[ModeControl] = 0x0C;
    m_registers[OverscanColor] = 0x00;
    m_registers[ColorPlaneEnable] = 0x0F;
    m_registers[HorizontalPanning] = 0x08;
    m_registers[ColorSelect] = 0x00;
    m_palette_in_use = true;
    m_expect_data = false;
    ++m_generation;
}

void AttributeController::LoadGraphicsModeDefaults()
{
    // Must come first, or it would overwrite the two values below; its m_generation step covers
    // them too.
    LoadTextModeDefaults();
    m_registers[ModeControl] = 0x01;
    m_registers[HorizontalPanning] = 0x00;
}

} // namespace pc
