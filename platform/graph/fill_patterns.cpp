// The twelve predefined fill patterns, the user pattern, and Bar.
#include <algorithm>

#include "graph/graph_state.h"

namespace graph {

namespace {

// Rows top first, bit 7 the leftmost pixel of each group of eight.
constexpr std::array<FillPatternType, 12> PredefinedFills = {
        {
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // empty: background
 {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // solid
 {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, // lines
 {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // light slashes
 {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70}, // thick slashes
 {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1}, // thick backslashes
 {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B}, // light backslashes
 {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, // light hatch
 {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // heavy cross hatch
 {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}, // interleaving lines
 {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}, // widely spaced dots
 {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, // closely spaced dots
        }
};

} // namespace

namespace detail {

FillPatternType CurrentFillPattern(const State& s)
{
    if (s.fill_style == UserFill) {
        return s.user_fill;
    }
    return PredefinedFills[static_cast<std::size_t>(s.fill_style)];
}

} // namespace detail

void Graph::Bar(int x1, int y1, int x2, int y2)
{
    const detail::State& s = m_context->state;
    const int left = s.viewport.x1 + std::min(x1, x2);
    const int right = s.viewport.x1 + std::max(x1, x2);
    const ClipRect clip = detail::Clip(s);
    const int top = std::max(s.viewport.y1 + std::min(y1, y2), std::max(clip.y1, 0));
    const int bottom =
            std::min(s.viewport.y1 + std::max(y1, y2), std::min(clip.y2, detail::ScreenHeight - 1));
    const FillPatternType pattern = detail::CurrentFillPattern(s);
    uint8_t* frame = m_context->machine.ega.Pixels();
    for (int y = top; y <= bottom; ++y) {
        m_context->pixel_work +=
                detail::FillSpan(frame, clip, y, left, right, pattern, s.fill_color);
    }
    FrameChanged();
}

} // namespace graph
