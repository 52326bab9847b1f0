#pragma once

#include <cstdint>

#include "pc/bios.h"
#include "pc/machine.h"
#include "termgfx/frame_view.h"

// Frames with detail at every scale: single-pixel checks, thin lines and blocks of all sixteen
// colours, in a palette that is not the default one.
inline uint8_t KnownPixel(int x, int y)
{
    if (y < 12) {
        return ((x + y) & 1) != 0 ? 15 : 0;
    }
    if (x % 97 == 3) {
        return 9;
    }
    if (y % 53 == 20) {
        return 12;
    }
    return static_cast<uint8_t>(((x / 40) + (y / 22) * 3) % 16);
}

inline uint8_t KnownPaletteRegister(int index)
{
    return static_cast<uint8_t>((index * 11 + 5) % 64);
}

inline frontends::IndexedImage KnownImage(int width, int height)
{
    frontends::IndexedImage image;
    image.width = width;
    image.height = height;
    image.indexes.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.indexes[static_cast<std::size_t>(y * width + x)] = KnownPixel(x, y);
        }
    }
    return image;
}

inline frontends::Palette16 KnownPalette()
{
    frontends::Palette16 palette{};
    for (int i = 0; i < 16; ++i) {
        palette[static_cast<std::size_t>(i)] = pc::EgaColorToRgb888(KnownPaletteRegister(i));
    }
    return palette;
}

// Puts the machine in the 640 x 350 graphics mode and draws the known frame and palette.
inline void DrawKnownFrame(pc::Machine& machine)
{
    pc::Registers regs;
    regs.ax = 0x0010;
    pc::VideoInterrupt(machine, regs);
    for (int y = 0; y < pc::EgaGraphics::Height; ++y) {
        for (int x = 0; x < pc::EgaGraphics::Width; ++x) {
            machine.ega.SetPixel(x, y, KnownPixel(x, y));
        }
    }
    for (int i = 0; i < 16; ++i) {
        machine.attribute.SetPaletteRegister(i, KnownPaletteRegister(i));
    }
}
