/*
 * Models the graphics controller by translating between bytes on four bit planes and a frame
 * stored as one colour index per pixel. A read gathers eight pixels into the latches, and a later
 * write merges CPU data with those latches under the current registers and turns the result back
 * into eight pixels. Writes that must preserve neighbouring pixels therefore depend on a read of
 * the same offset just before.
 */
#include "ega_graphics.h"

#include <algorithm>

namespace pc {

namespace {

uint8_t RotateRight(uint8_t value, int count)
{
    count &= 7;
    // A count of 0 shifts by 0 both ways and returns the value unchanged; 01h rotated by 1 gives
    // 80h.
    return static_cast<uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

uint8_t Combine(EgaGraphics::RasterOp op, uint8_t data, uint8_t latch)
{
    switch (op) {
    case EgaGraphics::RasterOp::Replace: return data;
    case EgaGraphics::RasterOp::And: return static_cast<uint8_t>(data & latch);
    case EgaGraphics::RasterOp::Or: return static_cast<uint8_t>(data | latch);
    case EgaGraphics::RasterOp::Xor: return static_cast<uint8_t>(data ^ latch);
    }
    return data;
}

} // namespace

EgaGraphics::EgaGraphics()
    : m_pixels(static_cast<size_t>(Width * Height), 0)
{
    ResetRegisters();
}

void EgaGraphics::WriteRegister(int index, uint8_t value)
{
    // The index port accepts any byte, so the range is checked here, and data for a register that
    // does not exist is dropped.
    if (index >= 0 && index < static_cast<int>(m_registers.size())) {
        m_registers[static_cast<size_t>(index)] = value;
    }
}

uint8_t EgaGraphics::Register(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_registers.size())) {
        return 0;
    }
    return m_registers[static_cast<size_t>(index)];
}

uint8_t EgaGraphics::ReadMemory(uint32_t offset)
{
    if (offset >= static_cast<uint32_t>(PlaneBytes)) {
        m_latches = {};
        return 0;
    }
    const uint8_t* row = &m_pixels[static_cast<size_t>(offset) * 8];
    // The latches are reloaded in both read modes. A leftmost pixel of colour 5 sets bit 7 in
    // planes 0 and 2.
    m_latches = {};
    for (int bit = 0; bit < 8; ++bit) {
        uint8_t color = row[bit];
        uint8_t mask = static_cast<uint8_t>(0x80 >> bit);
        for (int plane = 0; plane < 4; ++plane) {
            if (color & (1 << plane)) {
                m_latches[static_cast<size_t>(plane)] |= mask;
            }
        }
    }
    if (m_registers[Mode] & 0x08) {
        // Read mode 1: a 1 bit for every pixel that matches the colour compare register on
        // the planes that colour don't care selects.
        uint8_t care = m_registers[ColorDontCare] & 0x0F;
        uint8_t compare = m_registers[ColorCompare] & 0x0F;
        uint8_t result = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // With a care mask of 0 every pixel matches and the result is FFh.
            if (((row[bit] ^ compare) & care) == 0) {
                result |= static_cast<uint8_t>(0x80 >> bit);
            }
        }
        return result;
    }
    return m_latches[m_registers[ReadMapSelect] & 3];
}

void EgaGraphics::WriteMemory(uint32_t offset, uint8_t value)
{
    if (offset >= static_cast<uint32_t>(PlaneBytes)) {
        return;
    }
    const RasterOp op = CurrentRasterOp();
    const int rotate = m_registers[DataRotate] & 7;
    const uint8_t set_reset = m_registers[SetReset];
    const uint8_t enable = m_registers[EnableSetReset];
    uint8_t mask = m_registers[BitMask];
    std::array<uint8_t, 4> planes{};
    for (int plane = 0; plane < 4; ++plane) {
        // The latches are used as the last read left them and are not changed here, so one read
        // can serve several writes.
        const uint8_t latch = m_latches[static_cast<size_t>(plane)];
        const uint8_t plane_set = (set_reset >> plane) & 1 ? 0xFF : 0x00;
        uint8_t data = 0;
        uint8_t plane_mask = mask;
        switch (WriteMode()) {
        case 0:
            data = (enable >> plane) & 1 ? plane_set : RotateRight(value, rotate);
            data = Combine(op, data, latch);
            break;
        case 1:
            // Mode 1 ignores the CPU byte, function and bit mask, which copies eight pixels from
            // the offset last read.
            data = latch;
            plane_mask = 0xFF;
            break;
        // Bits 0-3 of the CPU byte are a colour: value 5 with bit mask 80h and replace sets the
        // leftmost pixel to 5 and takes the other seven from the latches.
        case 2: data = Combine(op, (value >> plane) & 1 ? 0xFF : 0x00, latch); break;
        default: // 3
            // In mode 3 the rotated CPU byte narrows the bit mask, and the colour comes from
            // set/reset whatever the enable register holds.
            plane_mask = static_cast<uint8_t>(mask & RotateRight(value, rotate));
            data = Combine(op, plane_set, latch);
            break;
        }
        planes[static_cast<size_t>(plane)] =
                static_cast<uint8_t>((data & plane_mask) | (latch & ~plane_mask));
    }
    uint8_t* row = &m_pixels[static_cast<size_t>(offset) * 8];
    for (int bit = 0; bit < 8; ++bit) {
        uint8_t bit_mask = static_cast<uint8_t>(0x80 >> bit);
        uint8_t color = 0;
        for (int plane = 0; plane < 4; ++plane) {
            if (planes[static_cast<size_t>(plane)] & bit_mask) {
                color |= static_cast<uint8_t>(1 << plane);
            }
        }
        row[bit] = color;
    }
}

void EgaGraphics::Clear(uint8_t color)
{
    std::fill(m_pixels.begin(), m_pixels.end(), static_cast<uint8_t>(color & 15));
}

void EgaGraphics::ResetRegisters()
{
    m_registers = {};
    // With a bit mask of 0, writes in modes 0, 2 and 3 would only put the latches back.
    m_registers[BitMask] = 0xFF;
    m_registers[ColorDontCare] = 0x0F;
    m_registers[Miscellaneous] = 0x05;
    m_latches = {};
    m_index = 0;
}

} // namespace pc
