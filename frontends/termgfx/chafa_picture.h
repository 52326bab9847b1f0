#pragma once

#include <string>
#include <vector>

#include "frame_view.h"
#include "picture_modes.h"

namespace frontends {

// The frame drawn by chafa into columns x rows character cells (block, border and space
// symbols, each cell's colours the area-weighted mean of the pixels it covers), one string per
// row: the SGR colours of the depth, the symbols in UTF-8, and a reset at the end, so that each
// row can be sent on its own. With Charset::Cp437 only the code page's own shades, box drawing
// characters and blocks are used, written as code page 437 bytes.
std::vector<std::string> RenderSymbolRows(const IndexedImage& frame,
                                          const Palette16& palette,
                                          int columns,
                                          int rows,
                                          ColorMode depth,
                                          Charset charset = Charset::Utf8);

// The frame as one image in the given image protocol (kitty, iTerm2 or sixel), scaled by area
// sampling to fill columns x rows cells of cell_px pixels each. The kitty image goes deflated,
// carries the id image_id, so that sending the next picture with the same id replaces this one,
// and asks for no answer. The iTerm2 image is a PNG file: the frame itself as a 4-bit palette
// image when the cells hold at least its pixels (the terminal enlarges it), else the frame
// scaled down to the cells' pixels in RGB.
std::string RenderImage(const IndexedImage& frame,
                        const Palette16& palette,
                        PictureProtocol protocol,
                        int columns,
                        int rows,
                        Size cell_px,
                        int image_id);

} // namespace frontends
