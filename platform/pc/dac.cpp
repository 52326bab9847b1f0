// The VGA DAC, ports 3C7h to 3C9h.
//
//   3C7h  write  read index: the entry that the next data reads return
//   3C8h  write  write index: the entry that the next data writes fill
//   3C9h  r/w    data: red, green, blue in turn, 6 bits each; after the third component the
//                index moves on to the next entry (wrapping from 255 to 0)
//
// A write entry is committed only when its third component arrives, as on the adapter.

#include "dac.h"

#include "ega_colors.h"

namespace pc {

Dac::Dac()
{
    LoadDefaultPalette();
}

void Dac::SetReadIndex(uint8_t index)
{
    m_read_index = index;
    m_read_component = 0;
}

void Dac::SetWriteIndex(uint8_t index)
{
    m_write_index = index;
    m_write_component = 0;
}

void Dac::WriteData(uint8_t value)
{
    m_pending[static_cast<size_t>(m_write_component)] = static_cast<uint8_t>(value & 0x3F);
    if (++m_write_component < 3) {
        return;
    }
    SetEntry(m_write_index, Rgb666{m_pending[0], m_pending[1], m_pending[2]});
    m_write_component = 0;
    ++m_write_index;
}

uint8_t Dac::ReadData()
{
    const Rgb666& entry = m_entries[m_read_index];
    uint8_t value = m_read_component == 0   ? entry.red6
                    : m_read_component == 1 ? entry.green6
                                            : entry.blue6;
    if (++m_read_component == 3) {
        m_read_component = 0;
        ++m_read_index;
    }
    return value;
}

void Dac::SetEntry(int index, Rgb666 value)
{
    value.red6 &= 0x3F;
    value.green6 &= 0x3F;
    value.blue6 &= 0x3F;
    Rgb666& entry = m_entries[static_cast<size_t>(index & 0xFF)];
    if (!(entry == value)) {
        entry = value;
        ++m_generation;
    }
}

void Dac::LoadDefaultPalette()
{
    for (int i = 0; i < EntryCount; ++i) {
        SetEntry(i, i < 64 ? EgaColorToRgb666(static_cast<uint8_t>(i)) : Rgb666{});
    }
    ++m_generation;
}

} // namespace pc
