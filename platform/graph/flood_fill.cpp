// FloodFill: an iterative span fill over a map of blocked pixels.
//
// The map holds one byte per pixel of the viewport: 1 for the border colour or a pixel already
// filled, 0 for a pixel still to fill. Filling marks pixels in the map, never in the frame's
// colours, so a pattern that paints the border colour, or paints colour 0 into a region of
// colour 0, cannot make the fill run again over its own pixels: every pixel is filled at most
// once and the fill always ends. Memory is the map (one frame) and a stack of run starts, which
// holds each pixel at most twice (pushed from the row above and from the row below).
#include <cstring>
#include <vector>

#include "graph/graph_state.h"
#include "pc/machine.h"

namespace graph {

namespace {

constexpr uint64_t AllBlocked = 0x0101010101010101ULL;

uint64_t Load8(const uint8_t* p)
{
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first x in [x, limit] whose map byte is 'want', or limit + 1.
int FindRight(const uint8_t* row, int x, int limit, uint8_t want)
{
    const uint64_t skip = want != 0 ? 0 : AllBlocked; // words with no byte equal to want
    while (x <= limit) {
        if (x + 8 <= limit + 1 && Load8(row + x) == skip) {
            x += 8;
            continue;
        }
        if (row[x] == want) {
            return x;
        }
        ++x;
    }
    return limit + 1;
}

// The last x in [limit, x] whose map byte is blocked, or limit - 1.
int FindBlockedLeft(const uint8_t* row, int x, int limit)
{
    while (x >= limit) {
        if (x - 7 >= limit && Load8(row + x - 7) == 0) {
            x -= 8;
            continue;
        }
        if (row[x] != 0) {
            return x;
        }
        --x;
    }
    return limit - 1;
}

struct Seed {
    int x = 0;
    int y = 0;
};

} // namespace

void FloodFill(int x, int y, int border)
{
    const detail::State& s = detail::Lib();
    const detail::ClipRect area = s.viewport;
    const int sx = area.x1 + x;
    const int sy = area.y1 + y;
    if (!area.Contains(sx, sy)) {
        return;
    }
    const uint8_t border_color = static_cast<uint8_t>(border & 15);
    uint8_t* frame = pc::Current().ega.Pixels();
    constexpr int W = detail::ScreenWidth;
    if (frame[sy * W + sx] == border_color) {
        return;
    }

    static std::vector<uint8_t> blocked(static_cast<std::size_t>(detail::ScreenWidth * detail::ScreenHeight));
    uint8_t* map = blocked.data();
    for (int row = area.y1; row <= area.y2; ++row) {
        const uint8_t* src = frame + row * W;
        uint8_t* dst = map + row * W;
        for (int col = area.x1; col <= area.x2; ++col) {
            dst[col] = src[col] == border_color ? 1 : 0;
        }
    }

    const FillPatternType pattern = detail::CurrentFillPattern();
    std::vector<Seed> stack;
    stack.reserve(1024);
    stack.push_back(Seed{sx, sy});
    while (!stack.empty()) {
        const Seed seed = stack.back();
        stack.pop_back();
        uint8_t* row = map + seed.y * W;
        if (row[seed.x] != 0) {
            continue;
        }
        const int left = FindBlockedLeft(row, seed.x, area.x1) + 1;
        const int right = FindRight(row, seed.x, area.x2, 1) - 1;
        std::memset(row + left, 1, static_cast<std::size_t>(right - left + 1));
        detail::FillSpan(area, seed.y, left, right, pattern, s.fill_color);
        for (const int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < area.y1 || ny > area.y2) {
                continue;
            }
            const uint8_t* next = map + ny * W;
            int i = left;
            for (;;) {
                i = FindRight(next, i, right, 0);
                if (i > right) {
                    break;
                }
                stack.push_back(Seed{i, ny});
                i = FindRight(next, i, right, 1);
            }
        }
    }
    detail::FrameChanged();
}

} // namespace graph
