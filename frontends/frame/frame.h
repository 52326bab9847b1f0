#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/ega_colors.h"
#include "pc/machine.h"

// The graphics screen as the front ends take it from the machine: one type and one capture for
// the PNG writer, the terminal view and the window.
namespace frontends {

// What the sixteen colour indexes show: each palette register's EGA colour in 8-bit RGB.
using Palette16 = std::array<pc::Rgb888, 16>;

// A 16-colour picture as the adapter holds it: one colour index (0 to 15) a pixel, row by row
// from the top-left pixel, and the colour that each index shows.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indexes;
    Palette16 palette{};

    uint8_t At(int x, int y) const { return indexes[static_cast<std::size_t>(y * width + x)]; }
    friend bool operator==(const IndexedImage&, const IndexedImage&) = default;
};

// The colours of the palette registers as they are now.
Palette16 CurrentPalette(const pc::Machine& machine);

// A copy of the machine's pc::EgaGraphics::Width x Height graphics frame, in the colours of its
// palette registers now.
IndexedImage CaptureFrame(const pc::Machine& machine);

} // namespace frontends
