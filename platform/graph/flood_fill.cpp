// FloodFill: an iterative span fill that marks the pixels it takes in the border colour.
//
// While the fill runs, every pixel it has taken shows the border colour, so a pixel is blocked
// exactly when the frame shows the border colour there: one test on the frame, and no map to
// build or clear. The runs taken are listed and painted with the fill pattern once the region is
// complete, so a pattern that paints the border colour, or paints colour 0 into a region of
// colour 0, cannot make the fill run again over its own pixels: every pixel is taken at most once
// and the fill always ends. The work follows the pixels taken and the pixels beside them that
// are looked at; nothing is done for a whole row or for the whole viewport.
//
// Memory is the list of runs and a stack of seeds, which holds each pixel at most twice (pushed
// from the row above and from the row below); both are kept for the next fill.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Pixels looked at one by one before a scan goes eight at a time: most runs are short.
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

// Paints the pixels taken with the pattern, each in the colour the pattern gives its place.
void PaintSpans(uint8_t* frame,
                const ClipRect& area,
                const std::vector<detail::FloodSpan>& spans,
                const FillPatternType& pattern,
                int fill_color)
{
    const uint8_t color = static_cast<uint8_t>(fill_color & 15);
    std::array<std::array<uint8_t, 8>, 8> colors{};
    for (std::size_t r = 0; r < 8; ++r) {
        for (std::size_t c = 0; c < 8; ++c) {
            colors[r][c] = ((pattern[r] >> (7 - c)) & 1) != 0 ? color : 0;
        }
    }
    // Runs of up to this many pixels are painted from the table; longer ones a row at a time.
    constexpr int ShortRun = 16;
    for (const detail::FloodSpan& span : spans) {
        if (span.left == span.right) {
            // A column: its pixels take the pattern's bits of one place in each row.
            std::array<uint8_t, 8> column{};
            for (std::size_t r = 0; r < 8; ++r) {
                column[r] = colors[r][static_cast<std::size_t>(span.left & 7)];
            }
            uint8_t* at = frame + span.top * detail::ScreenWidth + span.left;
            for (int y = span.top; y <= span.bottom; ++y, at += detail::ScreenWidth) {
                *at = column[static_cast<std::size_t>(y & 7)];
            }
            continue;
        }
        for (int y = span.top; y <= span.bottom; ++y) {
            if (span.right - span.left >= ShortRun) {
                detail::FillSpan(frame, area, y, span.left, span.right, pattern, fill_color);
                continue;
            }
            uint8_t* row = frame + y * detail::ScreenWidth;
            const std::array<uint8_t, 8>& repeat = colors[static_cast<std::size_t>(y & 7)];
            for (int x = span.left; x <= span.right; ++x) {
                row[x] = repeat[static_cast<std::size_t>(x & 7)];
            }
        }
    }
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

    detail::FloodScratch& scratch = m_context->flood;
    std::vector<detail::FloodSeed>& stack = scratch.stack;
    std::vector<detail::FloodSpan>& spans = scratch.spans;
    stack.clear();
    spans.clear();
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
            // ends: such a row has nothing new beside it in the row behind, which was just
            // taken, so it is taken whole without a seed (corridors, and open areas).
            int row_y = seed.y;
            int ahead = row_y + step;
            if (left == right) {
                // A corridor one pixel wide: three pixels to look at and one to take per row.
                const int last = step > 0 ? area.y2 : area.y1;
                const std::ptrdiff_t stride = step * detail::ScreenWidth;
                const bool wall_left = left == area.x1;
                const bool wall_right = right == area.x2;
                uint8_t* at = row + left;
                for (; row_y != last; row_y = ahead, ahead += step) {
                    uint8_t* next = at + stride;
                    if (next[0] == region.border || (!wall_left && next[-1] != region.border) ||
                        (!wall_right && next[1] != region.border)) {
                        break;
                    }
                    next[0] = region.border;
                    at = next;
                }
            }
            for (; ahead >= area.y1 && ahead <= area.y2; row_y = ahead, ahead += step) {
                uint8_t* next = region.Row(ahead);
                if ((left > area.x1 && next[left - 1] != region.border) ||
                    (right < area.x2 && next[right + 1] != region.border) ||
                    region.BorderRight(next, left, right) <= right) {
                    break;
                }
                std::memset(next + left, region.border, static_cast<std::size_t>(right - left + 1));
            }
            spans.push_back(detail::FloodSpan{static_cast<int16_t>(std::min(seed.y, row_y)),
                                              static_cast<int16_t>(std::max(seed.y, row_y)),
                                              static_cast<int16_t>(left),
                                              static_cast<int16_t>(right)});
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
    // Each pixel taken was scanned and marked, then painted.
    uint64_t work = 1;
    for (const detail::FloodSpan& span : spans) {
        work += 1 + 2 * static_cast<uint64_t>(span.bottom - span.top + 1) *
                            static_cast<uint64_t>(span.right - span.left + 1);
    }
    m_context->pixel_work += work;
    PaintSpans(region.frame, area, spans, detail::CurrentFillPattern(s), s.fill_color);
    FrameChanged();
}

} // namespace graph
