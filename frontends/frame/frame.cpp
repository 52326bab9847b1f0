/*
 * Copies the adapter's pixels and the sixteen attribute palette registers into plain data, so that
 * the result no longer changes with the machine.
 */
#include "frame.h"

namespace frontends {

Palette16 CurrentPalette(const pc::Machine& machine)
{
    Palette16 palette{};
    for (int i = 0; i < 16; ++i) {
        palette[static_cast<std::size_t>(i)] = pc::EgaColorToRgb888(
                static_cast<uint8_t>(machine.attribute.PaletteRegister(i) & 0x3F));
    }
    return palette;
}

IndexedImage CaptureFrame(const pc::Machine& machine)
{
    IndexedImage image;
    image.width = pc::EgaGraphics::Width;
    image.height = pc::EgaGraphics::Height;
    const uint8_t* pixels = machine.ega.Pixels();
    image.indexes.assign(pixels, pixels + static_cast<std::size_t>(image.width * image.height));
    // Four bits are kept, so that each index is below 16 and has an entry in the palette.
    for (uint8_t& index : image.indexes) {
        index &= 15;
    }
    image.palette = CurrentPalette(machine);
    return image;
}

} // namespace frontends
