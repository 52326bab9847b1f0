// FloodFill: an iterative span fill over a map of blocked pixels.
//
// The map holds one byte per pixel of the viewport: 1 for the border colour or a pixel already
// filled, 0 for a pixel still to fill. Filling marks pixels in the map, never in the frame's
// colours, so a pattern that paints the border colour, or paints colour 0 into a region of
// colour 0, cannot make the fill run again over its own pixels: every pixel is filled at most
// once and the fill always ends. Memory is the map (one frame) and a stack of run starts, which
// holds each pixel at most twice (pushed from the row above and from the row below).
//
// A row of the map is made from the frame the first time the fill looks at it, so that a small
// region costs its own rows, not the whole viewport. A row is always looked at before the fill
// paints it, so every map row still sees the frame as it was before the fill began.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graph/graph_state.h"
#include "pc/machine.h"

namespace graph {

namespace {

// The first x in [x, limit] whose map byte is 'want', or limit + 1.
int FindRight(const uint8_t* row, int x, int limit, uint8_t want)
{
    if (x > limit) {
        return x;
    }
    const void* found = std::memchr(row + x, want, static_cast<std::size_t>(limit - x + 1));
    return found == nullptr ? limit + 1
                            : static_cast<int>(static_cast<const uint8_t*>(found) - row);
}

// The last x in [limit, x] whose map byte is blocked, or limit - 1.
int FindBlockedLeft(const uint8_t* row, int x, int limit)
{
    if (x < limit) {
        return x;
    }
    const void* found = memrchr(row + limit, 1, static_cast<std::size_t>(x - limit + 1));
    return found == nullptr ? limit - 1
                            : static_cast<int>(static_cast<const uint8_t*>(found) - row);
}

// Sixteen bytes compared at once (a compiler vector, SIMD where the machine has it).
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Flags16 = signed char __attribute__((vector_size(16)));

// map[x] = 1 where row[x] is the border colour, 0 elsewhere, for x from x1 to x2.
void MarkBorder(const uint8_t* row, uint8_t* map, int x1, int x2, uint8_t border)
{
    Bytes16 spread{};
    Flags16 ones{};
    for (int i = 0; i < 16; ++i) {
        spread[i] = border;
        ones[i] = 1;
    }
    int x = x1;
    for (; x + 16 <= x2 + 1; x += 16) {
        Bytes16 pixels{};
        std::memcpy(&pixels, row + x, sizeof pixels);
        const Flags16 equal = (pixels == spread) & ones;
        std::memcpy(map + x, &equal, sizeof equal);
    }
    for (; x <= x2; ++x) {
        map[x] = row[x] == border ? 1 : 0;
    }
}

// A pixel to fill from, found in the row next to a filled run (the parent); the parent's row
// needs no second look where the parent run already covers it.
struct Seed {
    int x = 0;
    int y = 0;
    int parent_y = -1;
    int parent_left = 0;
    int parent_right = -1;
};

// Pushes a seed for every run of fillable pixels of row y between left and right.
// The parent is the run from parent_left to parent_right of row parent_y.
void PushRuns(std::vector<Seed>& stack,
              const uint8_t* row,
              int y,
              int left,
              int right,
              int parent_y,
              int parent_left,
              int parent_right)
{
    int i = left;
    for (;;) {
        i = FindRight(row, i, right, 0);
        if (i > right) {
            return;
        }
        stack.push_back(Seed{i, y, parent_y, parent_left, parent_right});
        i = FindRight(row, i, right, 1);
    }
}

} // namespace

void Graph::FloodFill(int x, int y, int border)
{
    const detail::State& s = m_context->state;
    const ClipRect area = s.viewport;
    const int sx = area.x1 + x;
    const int sy = area.y1 + y;
    if (!area.Contains(sx, sy)) {
        return;
    }
    const uint8_t border_color = static_cast<uint8_t>(border & 15);
    uint8_t* frame = m_context->machine.ega.Pixels();
    constexpr int W = detail::ScreenWidth;
    if (frame[sy * W + sx] == border_color) {
        return;
    }

    // The map starts half a page after a page boundary relative to the frame, so that reading a
    // frame row while writing the same map row does not make loads wait on unrelated stores
    // whose addresses match in their low 12 bits.
    constexpr std::size_t MapSkew = 2048 + 64;
    detail::FloodScratch& scratch = m_context->flood;
    std::vector<uint8_t>& blocked = scratch.blocked;
    if (blocked.empty()) {
        blocked.resize(static_cast<std::size_t>(detail::ScreenWidth * detail::ScreenHeight) + 4096);
        scratch.row_stamp.assign(static_cast<std::size_t>(detail::ScreenHeight), 0);
    }
    const std::size_t misalign = (reinterpret_cast<std::uintptr_t>(blocked.data()) -
                                  reinterpret_cast<std::uintptr_t>(frame)) &
                                 4095;
    uint8_t* map = blocked.data() + ((MapSkew - misalign) & 4095);
    // Which rows of the map this fill has made: a row is made when its stamp is this fill's.
    std::vector<uint32_t>& row_stamp = scratch.row_stamp;
    if (++scratch.fill_stamp == 0) {
        std::fill(row_stamp.begin(), row_stamp.end(), 0);
        scratch.fill_stamp = 1;
    }
    const uint32_t fill_stamp = scratch.fill_stamp;
    auto map_row = [&](int row) {
        uint32_t& stamp = row_stamp[static_cast<std::size_t>(row)];
        if (stamp != fill_stamp) {
            MarkBorder(frame + row * W, map + row * W, area.x1, area.x2, border_color);
            stamp = fill_stamp;
        }
        return map + row * W;
    };

    const FillPatternType pattern = detail::CurrentFillPattern(s);
    std::vector<Seed> stack;
    stack.reserve(1024);
    stack.push_back(Seed{sx, sy});
    while (!stack.empty()) {
        const Seed seed = stack.back();
        stack.pop_back();
        uint8_t* row = map_row(seed.y);
        if (row[seed.x] != 0) {
            continue;
        }
        const int left = FindBlockedLeft(row, seed.x, area.x1) + 1;
        const int right = FindRight(row, seed.x, area.x2, 1) - 1;
        std::memset(row + left, 1, static_cast<std::size_t>(right - left + 1));
        detail::FillSpan(frame, area, seed.y, left, right, pattern, s.fill_color);
        for (const int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < area.y1 || ny > area.y2) {
                continue;
            }
            const uint8_t* next = map_row(ny);
            if (ny == seed.parent_y) {
                // The parent run is filled already: look only past its ends.
                PushRuns(stack,
                         next,
                         ny,
                         left,
                         std::min(right, seed.parent_left - 1),
                         seed.y,
                         left,
                         right);
                PushRuns(stack,
                         next,
                         ny,
                         std::max(left, seed.parent_right + 1),
                         right,
                         seed.y,
                         left,
                         right);
            } else {
                PushRuns(stack, next, ny, left, right, seed.y, left, right);
            }
        }
    }
    FrameChanged();
}

} // namespace graph
