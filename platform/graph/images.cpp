// ImageSize, GetImage and PutImage, and the row operations they share with callers that
// draw colour indexes of their own.
//
// Image layout (the library's own), exactly ImageSize bytes:
//   bytes 0-1   width - 1, little-endian
//   bytes 2-3   height - 1, little-endian
//   bytes 4-5   0
//   then for each row, top first, four planes (bit 0 of the colour index first) of
//   (width + 7) / 8 bytes each, bit 7 of a byte the leftmost of its eight pixels.
// Pixels of the rectangle that lie off the screen are taken as colour 0.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Byte k of Spread(b) is bit 7 - k of b: the eight pixels of a plane byte, leftmost first.
constexpr std::array<uint64_t, 256> SpreadTable()
{
    std::array<uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned k = 0; k < 8; ++k) {
            table[b] |= uint64_t{(b >> (7 - k)) & 1} << (8 * k);
        }
    }
    return table;
}
constexpr std::array<uint64_t, 256> Spread = SpreadTable();

// Bit p of each of eight pixels (byte k of 'pixels' the k-th from the left) as a plane byte.
uint8_t PlaneByte(uint64_t pixels, int p)
{
    const uint64_t bits = (pixels >> p) & 0x0101010101010101u;
    // Each bit lands on its own place; only the bit of pixel k reaches bit 63 - k.
    return static_cast<uint8_t>((bits * 0x8040201008040201u) >> 56);
}

// Eight pixels as one word, byte k the k-th from the left.
uint64_t Load8(const uint8_t* pixels)
{
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, pixels, sizeof v);
    } else {
        for (int k = 0; k < 8; ++k) {
            v |= uint64_t{pixels[k]} << (8 * k);
        }
    }
    return v;
}

void Store8(uint8_t* pixels, uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(pixels, &v, sizeof v);
    } else {
        for (int k = 0; k < 8; ++k) {
            pixels[k] = static_cast<uint8_t>(v >> (8 * k));
        }
    }
}

// Applies a bytewise operation to a row of screen pixels and image colours, eight at a time.
template<typename Op>
void CombineRow(const uint8_t* source, uint8_t* screen, std::ptrdiff_t count, Op op)
{
    std::ptrdiff_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Store8(screen + i, op(Load8(source + i), Load8(screen + i)));
    }
    for (; i < count; ++i) {
        screen[i] = static_cast<uint8_t>(op(source[i], screen[i]));
    }
}

void WriteHeader(int width, int height, uint8_t* out)
{
    out[0] = static_cast<uint8_t>((width - 1) & 0xFF);
    out[1] = static_cast<uint8_t>((width - 1) >> 8);
    out[2] = static_cast<uint8_t>((height - 1) & 0xFF);
    out[3] = static_cast<uint8_t>((height - 1) >> 8);
    out[4] = 0;
    out[5] = 0;
}

// Plane bytes b_lo to b_hi of one image row from its colours, eight to a byte.
void PackRow(const uint8_t* colors, int row_bytes, int64_t b_lo, int64_t b_hi, uint8_t* row)
{
    for (int64_t b = b_lo; b <= b_hi; ++b) {
        const uint64_t pixels = Load8(colors + 8 * b);
        for (int p = 0; p < Planes; ++p) {
            row[p * row_bytes + b] = PlaneByte(pixels, p);
        }
    }
}

} // namespace

void CombinePixels(int bit_blt, const uint8_t* source, uint8_t* screen, std::ptrdiff_t count)
{
    constexpr uint64_t Low = 0x0F0F0F0F0F0F0F0Fu;
    switch (bit_blt) {
    case XORPut:
        CombineRow(source, screen, count, [](uint64_t a, uint64_t b) { return (a ^ b) & Low; });
        break;
    case OrPut:
        CombineRow(source, screen, count, [](uint64_t a, uint64_t b) { return (a | b) & Low; });
        break;
    case AndPut:
        CombineRow(source, screen, count, [](uint64_t a, uint64_t b) { return a & b & Low; });
        break;
    case NotPut:
        CombineRow(source, screen, count, [](uint64_t a, uint64_t) { return ~a & Low; });
        break;
    default: std::memmove(screen, source, static_cast<std::size_t>(count)); break;
    }
}

void PixelsToImage(int width, int height, const uint8_t* pixels, void* bitmap)
{
    uint8_t* out = static_cast<uint8_t*>(bitmap);
    WriteHeader(width, height, out);
    const int row_bytes = (width + 7) / 8;
    // One row of colours, whole plane bytes wide; the padding past the last pixel stays 0.
    std::vector<uint8_t> colors(static_cast<std::size_t>(row_bytes) * 8, 0);
    uint8_t* data = out + HeaderBytes;
    for (int r = 0; r < height; ++r) {
        std::memcpy(colors.data(),
                    pixels + static_cast<std::ptrdiff_t>(r) * width,
                    static_cast<std::size_t>(width));
        PackRow(colors.data(),
                row_bytes,
                0,
                row_bytes - 1,
                data + static_cast<std::ptrdiff_t>(r) * row_bytes * Planes);
    }
}

uint16_t Graph::ImageSize(int x1, int y1, int x2, int y2)
{
    const int64_t width = std::llabs(int64_t{x2} - x1) + 1;
    const int64_t height = std::llabs(int64_t{y2} - y1) + 1;
    const int64_t size = FullSize(width, height);
    return size > 0xFFFF ? 0 : static_cast<uint16_t>(size);
}

void Graph::GetImage(int x1, int y1, int x2, int y2, void* bitmap) const
{
    if (bitmap == nullptr || ImageSize(x1, y1, x2, y2) == 0) {
        return;
    }
    const detail::State& s = m_context->state;
    const int64_t left = int64_t{s.viewport.x1} + std::min(x1, x2);
    const int64_t top = int64_t{s.viewport.y1} + std::min(y1, y2);
    const int width = std::abs(x2 - x1) + 1;
    const int height = std::abs(y2 - y1) + 1;
    const int row_bytes = (width + 7) / 8;
    uint8_t* out = static_cast<uint8_t*>(bitmap);
    WriteHeader(width, height, out);
    uint8_t* data = out + HeaderBytes;
    std::fill(data, data + static_cast<std::ptrdiff_t>(row_bytes) * Planes * height, uint8_t{0});
    // The columns on the screen; pixels off it stay colour 0.
    const int64_t c_lo = std::max<int64_t>(0, -left);
    const int64_t c_hi = std::min<int64_t>(width - 1, detail::ScreenWidth - 1 - left);
    if (c_lo > c_hi) {
        return;
    }
    m_context->pixel_work += static_cast<uint64_t>(c_hi - c_lo + 1) * static_cast<uint64_t>(height);
    const uint8_t* frame = m_context->machine.ega.Pixels();
    const int64_t b_lo = c_lo / 8;
    const int64_t b_hi = c_hi / 8;
    // One row of colours, whole plane bytes wide, zero off the screen.
    std::vector<uint8_t> colors(static_cast<std::size_t>(row_bytes) * 8, 0);
    for (int r = 0; r < height; ++r) {
        const int64_t sy = top + r;
        if (sy < 0 || sy >= detail::ScreenHeight) {
            continue;
        }
        std::memcpy(colors.data() + c_lo,
                    frame + sy * detail::ScreenWidth + left + c_lo,
                    static_cast<std::size_t>(c_hi - c_lo + 1));
        PackRow(colors.data(),
                row_bytes,
                b_lo,
                b_hi,
                data + static_cast<std::ptrdiff_t>(r) * row_bytes * Planes);
    }
}

void Graph::PutImage(int x, int y, const void* bitmap, int bit_blt)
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
    const detail::State& s = m_context->state;
    const ClipRect clip = detail::Clip(s);
    const int64_t left = int64_t{s.viewport.x1} + x;
    const int64_t top = int64_t{s.viewport.y1} + y;
    const int row_bytes = (width + 7) / 8;
    // The image columns and rows inside the clip rectangle and the screen.
    const int64_t c_lo = std::max<int64_t>(0, std::max(clip.x1, 0) - left);
    const int64_t c_hi =
            std::min<int64_t>(width - 1, std::min(clip.x2, detail::ScreenWidth - 1) - left);
    const int64_t r_lo = std::max<int64_t>(0, std::max(clip.y1, 0) - top);
    const int64_t r_hi =
            std::min<int64_t>(height - 1, std::min(clip.y2, detail::ScreenHeight - 1) - top);
    if (c_lo <= c_hi && r_lo <= r_hi) {
        m_context->pixel_work +=
                static_cast<uint64_t>(c_hi - c_lo + 1) * static_cast<uint64_t>(r_hi - r_lo + 1);
        uint8_t* frame = m_context->machine.ega.Pixels();
        const uint8_t* data = in + HeaderBytes;
        const int64_t b_lo = c_lo / 8;
        const int64_t b_hi = c_hi / 8;
        std::vector<uint8_t> colors(static_cast<std::size_t>(row_bytes) * 8);
        for (int64_t r = r_lo; r <= r_hi; ++r) {
            const uint8_t* row = data + r * row_bytes * Planes;
            for (int64_t b = b_lo; b <= b_hi; ++b) {
                const uint64_t pixels = Spread[row[b]] | Spread[row[row_bytes + b]] << 1 |
                                        Spread[row[2 * row_bytes + b]] << 2 |
                                        Spread[row[3 * row_bytes + b]] << 3;
                Store8(colors.data() + 8 * b, pixels);
            }
            CombinePixels(bit_blt,
                          colors.data() + c_lo,
                          frame + (top + r) * detail::ScreenWidth + left + c_lo,
                          static_cast<std::ptrdiff_t>(c_hi - c_lo + 1));
        }
    }
    FrameChanged();
}

} // namespace graph
