// FloodFill: an iterative span fill that marks the pixels it takes in the border colour.
//
// While the fill runs, every pixel it has taken and not yet painted shows the border colour, so a
// pixel is blocked exactly when the frame shows the border colour there: one test on the frame,
// and no map to build or clear. A run can be painted with the fill pattern as soon as every pixel
// beside it is taken or in the border colour, for then no scan reaches it again whatever colour
// the pattern gives it; the rows inside a straight stretch (a corridor, an open area) are painted
// so, in the one write that takes them. The other runs are listed and painted once the region is
// complete, so a pattern that paints the border colour, or paints colour 0 into a region of
// colour 0, cannot make the fill run again over its own pixels: every pixel is taken at most once
// and the fill always ends. The work follows the pixels taken and the pixels beside them that
// are looked at; nothing is done for a whole row or for the whole viewport.
//
// Memory is the list of marked runs and a stack of seeds, which holds each pixel at most twice
// (pushed from the row above and from the row below); both are kept for the next fill.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graph/graph_state.h"
#include "pc/machine.h"

namespace graph {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the eight-pixel scans take the first pixel from the low byte");

constexpr uint64_t EveryByte = 0x0101010101010101ULL;
constexpr uint64_t LowBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr uint64_t HighBits = 0x8080808080808080ULL;

// 0x80 in the byte of each of the eight pixels from p on that shows the border colour
// (border_bytes holds it in every byte), 0 in the others. Exact in every byte, so that the first
// and the last mark can both be taken.
uint64_t BorderBytes(const uint8_t* p, uint64_t border_bytes)
{
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    v ^= border_bytes;
    return ~(((v & LowBits) + LowBits) | v | LowBits);
}

// What ends a scan: a pixel in the border colour, or one in any other colour.
enum class Stop { AtBorder, AtOpen };

template<Stop S> bool Stops(uint8_t pixel, uint8_t border)
{
    return (pixel == border) == (S == Stop::AtBorder);
}

template<Stop S> uint64_t StopBytes(const uint8_t* p, uint64_t border_bytes)
{
    const uint64_t marks = BorderBytes(p, border_bytes);
    return S == Stop::AtBorder ? marks : marks ^ HighBits;
}

#if defined(__SSE2__)
// A bit for each of the 32 pixels from p on that stops the scan, the first pixel's in bit 0
// (borders holds the border colour in every byte).
template<Stop S> uint32_t StopBits32(const uint8_t* p, __m128i borders)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const auto bits =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, borders))) |
            (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, borders))) << 16);
    return S == Stop::AtBorder ? bits : ~bits;
}
#endif

// Pixels looked at one by one before a scan goes 32 (with SSE2) or eight at a time: most runs
// are short. The eight-pixel steps take what is left of a long scan.
constexpr int ShortScan = 4;

// The first x in [x, limit] whose pixel stops the scan, or a value above limit.
template<Stop S>
int ScanRight(const uint8_t* row, int x, int limit, uint8_t border, uint64_t border_bytes)
{
    for (int n = 0; n < ShortScan; ++n, ++x) {
        if (x > limit || Stops<S>(row[x], border)) {
            return x;
        }
    }
#if defined(__SSE2__)
    const __m128i borders = _mm_set1_epi8(static_cast<char>(border));
    for (; x + 32 <= limit + 1; x += 32) {
        const uint32_t stops = StopBits32<S>(row + x, borders);
        if (stops != 0) {
            return x + std::countr_zero(stops);
        }
    }
#endif
    for (; x + 8 <= limit + 1; x += 8) {
        const uint64_t stops = StopBytes<S>(row + x, border_bytes);
        if (stops != 0) {
            return x + std::countr_zero(stops) / 8;
        }
    }
    for (; x <= limit; ++x) {
        if (Stops<S>(row[x], border)) {
            return x;
        }
    }
    return x;
}

// The last x in [limit, x] whose pixel stops the scan, or a value below limit.
template<Stop S>
int ScanLeft(const uint8_t* row, int x, int limit, uint8_t border, uint64_t border_bytes)
{
    for (int n = 0; n < ShortScan; ++n, --x) {
        if (x < limit || Stops<S>(row[x], border)) {
            return x;
        }
    }
#if defined(__SSE2__)
    const __m128i borders = _mm_set1_epi8(static_cast<char>(border));
    for (; x - 31 >= limit; x -= 32) {
        const uint32_t stops = StopBits32<S>(row + x - 31, borders);
        if (stops != 0) {
            return x - std::countl_zero(stops);
        }
    }
#endif
    for (; x - 7 >= limit; x -= 8) {
        const uint64_t stops = StopBytes<S>(row + x - 7, border_bytes);
        if (stops != 0) {
            return x - 7 + (63 - std::countl_zero(stops)) / 8;
        }
    }
    for (; x >= limit; --x) {
        if (Stops<S>(row[x], border)) {
            return x;
        }
    }
    return x;
}

// One fill's view of the frame: the viewport it stays in and the border colour.
struct Region {
    uint8_t* frame = nullptr;
    ClipRect area{};
    uint8_t border = 0;
    uint64_t border_bytes = 0;

    uint8_t* Row(int y) const { return frame + y * detail::ScreenWidth; }
    int OpenRight(const uint8_t* row, int x, int limit) const
    {
        return ScanRight<Stop::AtOpen>(row, x, limit, border, border_bytes);
    }
    int BorderRight(const uint8_t* row, int x, int limit) const
    {
        return ScanRight<Stop::AtBorder>(row, x, limit, border, border_bytes);
    }
    int BorderLeft(const uint8_t* row, int x, int limit) const
    {
        return ScanLeft<Stop::AtBorder>(row, x, limit, border, border_bytes);
    }
};

// Pushes a seed for every run of open pixels of row y between left and right, whose parent is
// the run from parent_left to parent_right of row parent_y.
void PushRuns(std::vector<detail::FloodSeed>& stack,
              const Region& region,
              int y,
              int left,
              int right,
              int parent_y,
              int parent_left,
              int parent_right)
{
    const uint8_t* row = region.Row(y);
    int x = left;
    for (;;) {
        x = region.OpenRight(row, x, right);
        if (x > right) {
            return;
        }
        stack.push_back(detail::FloodSeed{x, y, parent_y, parent_left, parent_right});
        x = region.BorderRight(row, x + 1, right) + 1;
    }
}

// The fill pattern's colours by place, and the writes of them into the frame.
class PatternPaint {
public:
    PatternPaint(uint8_t* frame,
                 const ClipRect& area,
                 const FillPatternType& pattern,
                 int fill_color)
        : m_frame(frame)
        , m_area(area)
        , m_pattern(pattern)
        , m_fill_color(fill_color)
    {
        const uint8_t color = static_cast<uint8_t>(fill_color & 15);
        for (std::size_t r = 0; r < 8; ++r) {
            for (std::size_t c = 0; c < 8; ++c) {
                m_colors[r][c] = ((pattern[r] >> (7 - c)) & 1) != 0 ? color : 0;
            }
        }
    }

    // Row y from left to right.
    void Row(int y, int left, int right) const
    {
        if (right - left >= ShortRun) {
            detail::FillSpan(m_frame, m_area, y, left, right, m_pattern, m_fill_color);
            return;
        }
        uint8_t* row = m_frame + y * detail::ScreenWidth;
        const std::array<uint8_t, 8>& repeat = m_colors[static_cast<std::size_t>(y & 7)];
        for (int x = left; x <= right; ++x) {
            row[x] = repeat[static_cast<std::size_t>(x & 7)];
        }
    }

    // The colours of column x, row y in the low byte and the rows after it in the bytes above,
    // so that rotating by 8 bits steps a row down (right) or up (left).
    uint64_t Column(int x, int y) const
    {
        uint64_t column = 0;
        for (std::size_t r = 0; r < 8; ++r) {
            column |= uint64_t{m_colors[r][static_cast<std::size_t>(x & 7)]} << (8 * r);
        }
        return std::rotr(column, 8 * (y & 7));
    }

private:
    // Runs of up to this many pixels are painted from the table; longer ones by FillSpan.
    static constexpr int ShortRun = 16;

    uint8_t* m_frame;
    ClipRect m_area;
    FillPatternType m_pattern;
    int m_fill_color;
    std::array<std::array<uint8_t, 8>, 8> m_colors{};
};

// Follows a corridor one pixel wide from its taken pixel 'at' down (step 1) or up (step -1) for
// at most 'rows' rows, while the next row's pixel is open and its neighbours inside the viewport
// show the border colour: one load per row for the three pixels. The rows between the first and
// the last are painted; the last is marked. Returns the rows walked past the first.
int FollowCorridor(const Region& region, const PatternPaint& paint, uint8_t* at, int step, int rows)
{
    const auto offset = static_cast<int>(at - region.frame);
    const int x = offset % detail::ScreenWidth;
    const int y = offset / detail::ScreenWidth;
    // The four pixels loaded: x - 1 to x + 2, moved to stay in the row at its ends.
    const int base = std::clamp(x - 1, 0, detail::ScreenWidth - 4);
    const int centre = x - base;
    const uint32_t centre_mask = 0xFFu << (8 * centre);
    uint32_t side_mask = 0;
    if (x > region.area.x1) {
        side_mask |= 0xFFu << (8 * (centre - 1));
    }
    if (x < region.area.x2) {
        side_mask |= 0xFFu << (8 * (centre + 1));
    }
    const auto borders = static_cast<uint32_t>(region.border_bytes);
    const std::ptrdiff_t stride = step * detail::ScreenWidth;
    // The next row's three pixels XOR the border colour: 0 in the neighbours' bytes, not 0 in the
    // pixel's, while the corridor goes on.
    const auto next = [&](const uint8_t* pixel) {
        uint32_t v = 0;
        std::memcpy(&v, pixel + stride - centre, sizeof v);
        return v ^ borders;
    };
    if (rows <= 0 || (next(at) & side_mask) != 0 || (next(at) & centre_mask) == 0) {
        return 0;
    }
    at += stride;
    // The colours of the column from the first row painted, a byte a row.
    uint64_t colors = paint.Column(x, y + step);
    // A rotation by hand: std::rotr's count is unsigned in some standard libraries (wasm32).
    const unsigned turn = step > 0 ? 8U : 56U;
    int walked = 1;
    for (; walked < rows; ++walked) {
        const uint32_t v = next(at);
        if ((v & side_mask) != 0) [[unlikely]] {
            break;
        }
        if ((v & centre_mask) == 0) [[unlikely]] {
            break;
        }
        *at = static_cast<uint8_t>(colors);
        colors = (colors >> turn) | (colors << (64U - turn));
        at += stride;
    }
    *at = region.border;
    return walked;
}

} // namespace

void Graph::FloodFill(int x, int y, int border)
{
    const detail::State& s = m_context->state;
    Region region;
    region.frame = m_context->machine.ega.Pixels();
    region.area = s.viewport;
    region.border = static_cast<uint8_t>(border & 15);
    region.border_bytes = EveryByte * region.border;
    const ClipRect& area = region.area;
    const int sx = area.x1 + x;
    const int sy = area.y1 + y;
    if (!area.Contains(sx, sy) || region.Row(sy)[sx] == region.border) {
        return;
    }

    const PatternPaint paint(region.frame, area, detail::CurrentFillPattern(s), s.fill_color);
    detail::FloodScratch& scratch = m_context->flood;
    std::vector<detail::FloodSeed>& stack = scratch.stack;
    std::vector<detail::FloodSpan>& marked = scratch.marked;
    stack.clear();
    marked.clear();
    uint64_t taken = 0;
    stack.push_back(detail::FloodSeed{sx, sy});
    while (!stack.empty()) {
        detail::FloodSeed seed = stack.back();
        stack.pop_back();
        // Takes the seed's run, pushes the runs beside it in the row it came from, and goes on
        // into the first run of the row beyond without the stack: a corridor costs no pushes.
        for (;;) {
            uint8_t* row = region.Row(seed.y);
            if (row[seed.x] == region.border) {
                break;
            }
            const int left = region.BorderLeft(row, seed.x - 1, area.x1) + 1;
            const int right = region.BorderRight(row, seed.x + 1, area.x2) - 1;
            std::memset(row + left, region.border, static_cast<std::size_t>(right - left + 1));
            taken += static_cast<uint64_t>(right - left + 1);
            marked.push_back(detail::FloodSpan{static_cast<int16_t>(seed.y),
                                               static_cast<int16_t>(left),
                                               static_cast<int16_t>(right)});
            const int back = seed.parent_y == seed.y + 1 ? seed.y + 1 : seed.y - 1;
            const int step = seed.y - back;
            if (back >= area.y1 && back <= area.y2) {
                if (back == seed.parent_y) {
                    // The parent run is taken already: look only past its ends.
                    PushRuns(stack,
                             region,
                             back,
                             left,
                             std::min(right, seed.parent_left - 1),
                             seed.y,
                             left,
                             right);
                    PushRuns(stack,
                             region,
                             back,
                             std::max(left, seed.parent_right + 1),
                             right,
                             seed.y,
                             left,
                             right);
                } else {
                    PushRuns(stack, region, back, left, right, seed.y, left, right);
                }
            }
            // Straight on while the row ahead is open over exactly the same run, closed at both
            // ends. Such a row has nothing new beside it in the row behind, which was just taken,
            // so it is taken whole without a seed (corridors, and open areas). A row between two
            // such rows is painted at once, with no mark: every pixel beside it is taken or in the
            // border colour, so no scan can reach it and no seed names it. The last row is marked
            // and painted at the end with the seed's row, beside which seeds may still wait.
            const int rows = step > 0 ? area.y2 - seed.y : seed.y - area.y1;
            int walked = 0;
            if (left == right) {
                walked = FollowCorridor(region, paint, row + left, step, rows);
            } else {
                const auto width = static_cast<std::size_t>(right - left + 1);
                int row_y = seed.y;
                for (; walked < rows; ++walked) {
                    const int ahead = row_y + step;
                    uint8_t* next = region.Row(ahead);
                    if ((left > area.x1 && next[left - 1] != region.border) ||
                        (right < area.x2 && next[right + 1] != region.border) ||
                        region.BorderRight(next, left, right) <= right) {
                        break;
                    }
                    if (walked > 0) {
                        paint.Row(row_y, left, right);
                    }
                    row_y = ahead;
                }
                if (walked > 0) {
                    std::memset(region.Row(row_y) + left, region.border, width);
                }
            }
            const int row_y = seed.y + walked * step;
            taken += static_cast<uint64_t>(walked) * static_cast<uint64_t>(right - left + 1);
            if (walked > 0) {
                marked.push_back(detail::FloodSpan{static_cast<int16_t>(row_y),
                                                   static_cast<int16_t>(left),
                                                   static_cast<int16_t>(right)});
            }
            const int ahead = row_y + step;
            if (ahead < area.y1 || ahead > area.y2) {
                break;
            }
            const uint8_t* next = region.Row(ahead);
            const int first = region.OpenRight(next, left, right);
            if (first > right) {
                break;
            }
            PushRuns(stack,
                     region,
                     ahead,
                     region.BorderRight(next, first + 1, right) + 1,
                     right,
                     row_y,
                     left,
                     right);
            seed = detail::FloodSeed{first, ahead, row_y, left, right};
        }
    }
    for (const detail::FloodSpan& span : marked) {
        paint.Row(span.y, span.left, span.right);
    }
    // Each pixel taken was scanned and then written (marked and painted, or painted at once).
    m_context->pixel_work += 1 + 2 * taken;
    FrameChanged();
}

} // namespace graph
