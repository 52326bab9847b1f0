#pragma once

#include <string>
#include <vector>

#include "frame_view.h"

namespace frontends {

// The frame as character cells, scaled to columns x (2 * rows) pixels: each cell is the upper
// half block U+2580 with the upper pixel's colour as its 24-bit foreground and the lower pixel's
// as its background. One string per row, with colours set only where they change and the
// attributes reset at the end of the row; no cursor movement.
std::vector<std::string>
RenderHalfBlockRows(const IndexedImage& frame, const Palette16& palette, int columns, int rows);

} // namespace frontends
