#pragma once

#include <string>

#include "frame_view.h"

namespace frontends {

// A sixel image (DEC's bitmap format for terminals) of the frame scaled to target pixels:
// the device control string "ESC P 0;1;0 q", raster attributes giving square pixels and the size,
// sixteen colour registers, then one band of six pixel rows after another, each colour of a band
// run-length encoded, and the string terminator "ESC \". Colours that the palette shows alike
// share one register.
std::string EncodeSixel(const IndexedImage& frame, const Palette16& palette, Size target);
// The same for an image already at its final size.
std::string EncodeSixelImage(const IndexedImage& image, const Palette16& palette);

// A sixel colour register holds each channel as a percentage, 0 to 100.
int SixelPercent(uint8_t intensity8);

} // namespace frontends
