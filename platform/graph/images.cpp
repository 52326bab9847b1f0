// ImageSize, GetImage and PutImage.
//
// Image layout (the library's own), exactly ImageSize bytes:
//   bytes 0-1   width - 1, little-endian
//   bytes 2-3   height - 1, little-endian
//   bytes 4-5   0
//   then for each row, top first, four planes (bit 0 of the colour index first) of
//   (width + 7) / 8 bytes each, bit 7 of a byte the leftmost of its eight pixels.
// Pixels of the rectangle that lie off the screen are taken as colour 0.
#include <algorithm>
#include <cstdlib>

#include "graph/graph_state.h"
#include "pc/machine.h"

namespace graph {

namespace {

constexpr int HeaderBytes = 6;
constexpr int Planes = 4;

int64_t FullSize(int64_t width, int64_t height)
{
    return (width + 7) / 8 * Planes * height + HeaderBytes;
}

uint8_t Combine(int bit_blt, uint8_t source, uint8_t old)
{
    switch (bit_blt) {
    case XORPut: return static_cast<uint8_t>(source ^ old);
    case OrPut: return static_cast<uint8_t>(source | old);
    case AndPut: return static_cast<uint8_t>(source & old);
    case NotPut: return static_cast<uint8_t>(~source & 15);
    default: return source;
    }
}

} // namespace

uint16_t ImageSize(int x1, int y1, int x2, int y2)
{
    const int64_t width = std::llabs(int64_t{x2} - x1) + 1;
    const int64_t height = std::llabs(int64_t{y2} - y1) + 1;
    const int64_t size = FullSize(width, height);
    return size > 0xFFFF ? 0 : static_cast<uint16_t>(size);
}

void GetImage(int x1, int y1, int x2, int y2, void* bitmap)
{
    if (bitmap == nullptr || ImageSize(x1, y1, x2, y2) == 0) {
        return;
    }
    const detail::State& s = detail::Lib();
    const int left = s.viewport.x1 + std::min(x1, x2);
    const int top = s.viewport.y1 + std::min(y1, y2);
    const int width = std::abs(x2 - x1) + 1;
    const int height = std::abs(y2 - y1) + 1;
    const int row_bytes = (width + 7) / 8;
    uint8_t* out = static_cast<uint8_t*>(bitmap);
    out[0] = static_cast<uint8_t>((width - 1) & 0xFF);
    out[1] = static_cast<uint8_t>((width - 1) >> 8);
    out[2] = static_cast<uint8_t>((height - 1) & 0xFF);
    out[3] = static_cast<uint8_t>((height - 1) >> 8);
    out[4] = 0;
    out[5] = 0;
    const pc::EgaGraphics& ega = pc::Current().ega;
    const detail::ClipRect screen{};
    uint8_t* data = out + HeaderBytes;
    std::fill(data, data + static_cast<std::ptrdiff_t>(row_bytes) * Planes * height, uint8_t{0});
    for (int r = 0; r < height; ++r) {
        uint8_t* row = data + static_cast<std::ptrdiff_t>(r) * row_bytes * Planes;
        for (int c = 0; c < width; ++c) {
            const int sx = left + c;
            const int sy = top + r;
            const uint8_t color = screen.Contains(sx, sy) ? ega.Pixel(sx, sy) : 0;
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (c & 7));
            for (int p = 0; p < Planes; ++p) {
                if (((color >> p) & 1) != 0) {
                    row[p * row_bytes + c / 8] |= mask;
                }
            }
        }
    }
}

void PutImage(int x, int y, const void* bitmap, int bit_blt)
{
    if (bitmap == nullptr) {
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bitmap);
    const int width = (in[0] | (in[1] << 8)) + 1;
    const int height = (in[2] | (in[3] << 8)) + 1;
    if (FullSize(width, height) > 0xFFFF) {
        return;
    }
    const detail::State& s = detail::Lib();
    const detail::ClipRect clip = detail::Clip();
    const int left = s.viewport.x1 + x;
    const int top = s.viewport.y1 + y;
    const int row_bytes = (width + 7) / 8;
    pc::EgaGraphics& ega = pc::Current().ega;
    const uint8_t* data = in + HeaderBytes;
    for (int r = 0; r < height; ++r) {
        const int sy = top + r;
        if (sy < std::max(clip.y1, 0) || sy > std::min(clip.y2, detail::ScreenHeight - 1)) {
            continue;
        }
        const uint8_t* row = data + static_cast<std::ptrdiff_t>(r) * row_bytes * Planes;
        for (int c = 0; c < width; ++c) {
            const int sx = left + c;
            if (sx < std::max(clip.x1, 0) || sx > std::min(clip.x2, detail::ScreenWidth - 1)) {
                continue;
            }
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (c & 7));
            uint8_t color = 0;
            for (int p = 0; p < Planes; ++p) {
                if ((row[p * row_bytes + c / 8] & mask) != 0) {
                    color = static_cast<uint8_t>(color | (1 << p));
                }
            }
            ega.SetPixel(sx, sy, Combine(bit_blt, color, ega.Pixel(sx, sy)));
        }
    }
    detail::FrameChanged();
}

} // namespace graph
