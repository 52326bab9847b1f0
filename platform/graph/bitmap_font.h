#pragma once

#include <array>
#include <cstdint>

namespace graph {

// The library's 8 x 8 font in code page 437 order: 8 rows per character, top row first, bit 7
// the leftmost pixel. Generated at build time by tools/bitmapfont.
extern const std::array<std::array<uint8_t, 8>, 256> BitmapFont8x8;

} // namespace graph
