/*
 * Turns pixel coordinates into display-memory offsets and bit masks and programs the adapter's
 * registers around each access. Drawing sets up the registers, then for each display byte does a
 * read that loads the latches and a write under a bit mask, and at the end puts back write mode 0
 * and mask 0xFF. The raster operation is state held in the adapter: SetRasterOp chooses it, and
 * the pixel and line drawers apply it without setting it. Both drawers raise graphics_generation
 * once per call, while a palette change is reported through ScreenChanged.
 */
#include "direct_ega.h"

#include <cstdlib>
#include <utility>

#include "pc/attribute_controller.h"
#include "pc/bios.h"
#include "pc/ega_graphics.h"
#include "platform.h"

namespace ripshow {

namespace {

constexpr uint16_t GraphicsPort = pc::EgaGraphics::IndexPort;
constexpr uint16_t AttributePort = pc::AttributeController::Port;
constexpr int InputStatusOffset = 6;
constexpr uint8_t PaletteInUse = 0x20;

void WriteGraphics(pc::Machine& machine, int index, uint8_t value)
{
    machine.OutWord(GraphicsPort, static_cast<uint16_t>(index | (value << 8)));
}

// A read of the display byte (loading the latches) and a write to it under the given bit mask.
void WriteMasked(pc::Machine& machine, uint16_t offset, uint8_t mask)
{
    // DrawLineDirect calls this with set/reset enabled on all four planes, so the byte written
    // back does not decide the colour. The read still matters: the latches supply the pixels
    // outside the mask.
    WriteGraphics(machine, pc::EgaGraphics::BitMask, mask);
    const uint8_t old = machine.ega.ReadMemory(offset);
    machine.ega.WriteMemory(offset, old);
}

// The product is cut to 16 bits, so a negative row wraps: with 80 bytes a row, y = -1 gives 65456,
// which is 80 below 65536.
uint16_t RowOffset(pc::Machine& machine, int y)
{
    const uint16_t row_length = machine.DataWord(pc::bios_data::ScreenColumns);
    return static_cast<uint16_t>(static_cast<uint16_t>(y) * row_length);
}

// The byte of column x as the adapter addresses it: x taken as an unsigned 16-bit number.
uint16_t ByteOfColumn(int x)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(x) >> 3);
}

// The leftmost pixel of a byte is its highest bit: x = 10 is bit 2 from the left of byte 1, mask
// 0x20.
uint8_t MaskOfColumn(int x)
{
    return static_cast<uint8_t>(0x80 >> (static_cast<uint16_t>(x) & 7));
}

} // namespace

// With 80 bytes a row, (10, 2) gives offset 2 * 80 + 1 = 161 and mask 0x20.
PixelLocation PixelAddress(pc::Machine& machine, int x, int y)
{
    return PixelLocation{static_cast<uint16_t>(RowOffset(machine, y) + ByteOfColumn(x)),
                         MaskOfColumn(x)};
}

void SetPaletteRegister(pc::Machine& machine, uint8_t reg, uint8_t value)
{
    // Port 3C0h takes index and data in turn, so the status read before each index write is what
    // makes the adapter take that byte as an index.
    const uint16_t input_status =
            static_cast<uint16_t>(machine.DataWord(pc::bios_data::CrtcBase) + InputStatusOffset);
    // An interrupt handler touching the same port between index and data would upset their order.
    machine.interrupts_enabled = false;
    (void)machine.In(input_status);
    machine.Out(AttributePort, reg);
    machine.Out(AttributePort, value);
    (void)machine.In(input_status);
    // An index with bit 5 set gives the palette back to the display; without it the screen would
    // stay blank.
    machine.Out(AttributePort, PaletteInUse);
    machine.interrupts_enabled = true;
    machine.ScreenChanged();
}

void SetRasterOp(pc::Machine& machine, uint8_t value)
{
    const uint8_t modes[3] = {0x00, 0x02, 0x03};
    // The drawers never write the function select register, so the value set here stays in force
    // for them until the next call. They set their own write mode, so the mode left behind here
    // does not affect them.
    for (uint8_t mode : modes) {
        WriteGraphics(machine, pc::EgaGraphics::Mode, mode);
        WriteGraphics(machine, pc::EgaGraphics::DataRotate, value);
    }
}

void PutPixelDirect(pc::Machine& machine, int x, int y, uint8_t color)
{
    const PixelLocation at = PixelAddress(machine, x, y);
    WriteGraphics(machine, pc::EgaGraphics::BitMask, at.mask);
    // In write mode 2 the low four bits of the written byte are the colour, one bit for each
    // plane. The read that follows must come before the write, or the other seven pixels of the
    // byte would be filled from stale latches.
    WriteGraphics(machine, pc::EgaGraphics::Mode, 0x02);
    (void)machine.ega.ReadMemory(at.offset);
    machine.ega.WriteMemory(at.offset, color);
    WriteGraphics(machine, pc::EgaGraphics::BitMask, 0xFF);
    WriteGraphics(machine, pc::EgaGraphics::Mode, 0x00);
    ++machine.graphics_generation;
}

// Draws in write mode 0 with the colour supplied by set/reset. Under XOR a pixel written twice
// would return to its old colour, so each branch below is built to touch a pixel once.
void DrawLineDirect(pc::Machine& machine, int x1, int y1, int x2, int y2, uint8_t color)
{
    WriteGraphics(machine, pc::EgaGraphics::SetReset, color);
    WriteGraphics(machine, pc::EgaGraphics::EnableSetReset, 0x0F);
    WriteGraphics(machine, pc::EgaGraphics::Mode, 0x00);

    if (x1 == x2) {
        // Vertical line or single point: one bit mask for every row.
        WriteGraphics(machine, pc::EgaGraphics::BitMask, MaskOfColumn(x1));
        const int top = y1 < y2 ? y1 : y2;
        const int bottom = y1 < y2 ? y2 : y1;
        for (int y = top; y <= bottom; ++y) {
            const uint16_t offset = static_cast<uint16_t>(RowOffset(machine, y) + ByteOfColumn(x1));
            (void)machine.ega.ReadMemory(offset);
            // The value has no effect, because set/reset is enabled on all four planes.
            machine.ega.WriteMemory(offset, 0xFF);
        }
    } else {
        // Both ends are swapped together so that x runs upwards; the direction of y is then
        // carried by y_step alone.
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (y1 == y2) {
            // Horizontal line, a display byte at a time.
            const uint16_t row = RowOffset(machine, y1);
            const int first_byte = x1 >> 3;
            const int last_byte = x2 >> 3;
            // The end masks trim the partial bytes. From x = 3 to 12 they are 0x1F for byte 0 and
            // 0xF8 for byte 1; from 2 to 5 both apply to the one byte, 0x3F & 0xFC = 0x3C.
            const uint8_t first_mask = static_cast<uint8_t>(0xFF >> (x1 & 7));
            const uint8_t last_mask = static_cast<uint8_t>(0xFF << (7 - (x2 & 7)));
            for (int b = first_byte; b <= last_byte; ++b) {
                uint8_t mask = 0xFF;
                if (b == first_byte) {
                    mask &= first_mask;
                }
                if (b == last_byte) {
                    mask &= last_mask;
                }
                // The 13-bit cut gives a negative column the same byte as ByteOfColumn: b = -1
                // becomes 8191.
                WriteMasked(machine, static_cast<uint16_t>(row + (b & 0x1FFF)), mask);
            }
        } else {
            // General line by Bresenham's decision value; ties go to the x axis.
            const int dx = x2 - x1;
            const int dy = std::abs(y2 - y1);
            const int y_step = y2 > y1 ? 1 : -1;
            const bool x_major = dy <= dx;
            const int major = x_major ? dx : dy;
            const int minor = x_major ? dy : dx;
            // From (0, 0) to (4, 2) d starts at 0 and the pixels are (0,0), (1,1), (2,1), (3,2),
            // (4,2): d = 0 already takes the minor step.
            int d = 2 * minor - major;
            int x = x1;
            int y = y1;
            if (x_major) {
                // Neighbouring pixels of one row in one display byte go out in one write.
                uint16_t pending_offset =
                        static_cast<uint16_t>(RowOffset(machine, y) + ByteOfColumn(x));
                uint8_t pending_mask = MaskOfColumn(x);
                for (int step = 0; step < major; ++step) {
                    ++x;
                    if (d >= 0) {
                        y += y_step;
                        d += 2 * minor - 2 * major;
                    } else {
                        d += 2 * minor;
                    }
                    const uint16_t offset =
                            static_cast<uint16_t>(RowOffset(machine, y) + ByteOfColumn(x));
                    // A step to another row changes the offset too, so a mask never mixes rows.
                    // The five pixels of the example above go out as three writes, with masks
                    // 0x80, 0x60 and 0x18.
                    if (offset == pending_offset) {
                        pending_mask = static_cast<uint8_t>(pending_mask | MaskOfColumn(x));
                    } else {
                        WriteMasked(machine, pending_offset, pending_mask);
                        pending_offset = offset;
                        pending_mask = MaskOfColumn(x);
                    }
                }
                // The loop writes a byte when it leaves it, so the last one is still waiting here.
                WriteMasked(machine, pending_offset, pending_mask);
            } else {
                // Each step changes the row, so nothing can be gathered; the start pixel goes out
                // before the loop.
                WriteMasked(machine,
                            static_cast<uint16_t>(RowOffset(machine, y) + ByteOfColumn(x)),
                            MaskOfColumn(x));
                for (int step = 0; step < major; ++step) {
                    y += y_step;
                    if (d >= 0) {
                        ++x;
                        d += 2 * minor - 2 * major;
                    } else {
                        d += 2 * minor;
                    }
                    WriteMasked(machine,
                                static_cast<uint16_t>(RowOffset(machine, y) + ByteOfColumn(x)),
                                MaskOfColumn(x));
                }
            }
        }
    }

    WriteGraphics(machine, pc::EgaGraphics::SetReset, 0x00);
    // Left enabled, set/reset would replace the data of later writes in mode 0.
    WriteGraphics(machine, pc::EgaGraphics::EnableSetReset, 0x00);
    WriteGraphics(machine, pc::EgaGraphics::BitMask, 0xFF);
    ++machine.graphics_generation;
}

} // namespace ripshow
