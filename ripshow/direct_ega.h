#pragma once

#include <cstdint>

#include "pc/machine.h"

// The viewer's four operations that go past the graphics library to the adapter: each is the
// port and display-memory sequence that it sends to the EGA of the machine it is given.
//
//   port 3CEh (one 16-bit write: index in the low byte, value in the high byte)
//     0 set/reset   1 enable set/reset   3 function select (bits 3-4: 00 replace, 11 XOR)
//     5 mode (write mode 0, 2 or 3)      8 bit mask
//   port 3C0h       attribute controller: index (bit 5 clear while the palette changes), data
//   input status    CRT controller base (word 0040:0063) + 6; a read resets the 3C0h flip-flop
//   A000h           display memory; row length = word 0040:004A (80 in mode 10h)
//
// Display-memory offsets are formed in 16 bits without clipping, as on the adapter: a pixel
// right of column 639 lands on the next row, and an offset past the 350 rows of the frame is
// dropped by the display model.
namespace ripshow {

struct PixelLocation {
    uint16_t offset = 0;
    uint8_t mask = 0;
};

// Byte offset y * row length + x div 8 (16-bit) and bit mask 80h >> (x mod 8).
PixelLocation PixelAddress(pc::Machine& machine, int x, int y);
// Palette register reg shows EGA colour value; runs with interrupts disabled.
void SetPaletteRegister(pc::Machine& machine, uint8_t reg, uint8_t value);
// Function select := value (bits 4 and 3 give the raster operation); leaves write mode 3.
void SetRasterOp(pc::Machine& machine, uint8_t value);
// Pixel (x, y) := op(colour, old) through write mode 2.
void PutPixelDirect(pc::Machine& machine, int x, int y, uint8_t color);
// Every pixel of the line from (x1, y1) to (x2, y2) := op(colour, old), each exactly once.
void DrawLineDirect(pc::Machine& machine, int x1, int y1, int x2, int y2, uint8_t color);

} // namespace ripshow
