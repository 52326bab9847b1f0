// Lines, line-to, rectangles: Bresenham over the clipped part, the line pattern MSB first from
// the start point, thickness 1 or 3, copy or XOR.
#include <utility>

#include "graph/graph_state.h"

namespace graph {

namespace {

detail::Painter LinePainter(detail::Context& c)
{
    const detail::State& s = c.state;
    return detail::Painter(c, s.color, s.write_mode == XORPut, detail::Clip(s));
}

void StyledLine(const detail::State& s, detail::Painter& painter, int x1, int y1, int x2, int y2)
{
    detail::DrawLine(painter,
                     int64_t{s.viewport.x1} + x1,
                     int64_t{s.viewport.y1} + y1,
                     int64_t{s.viewport.x1} + x2,
                     int64_t{s.viewport.y1} + y2,
                     detail::LinePattern(s),
                     s.thickness);
}

} // namespace

void Graph::Line(int x1, int y1, int x2, int y2)
{
    detail::Painter painter = LinePainter(*m_context);
    StyledLine(m_context->state, painter, x1, y1, x2, y2);
}

void Graph::LineTo(int x, int y)
{
    detail::State& s = m_context->state;
    Line(s.cp_x, s.cp_y, x, y);
    s.cp_x = x;
    s.cp_y = y;
    s.cp_fraction = 0;
}

void Graph::LineRel(int dx, int dy)
{
    const detail::State& s = m_context->state;
    LineTo(s.cp_x + dx, s.cp_y + dy);
}

void Graph::Rectangle(int x1, int y1, int x2, int y2)
{
    // One painter for the four sides, so that under XOR the corners change once.
    const detail::State& s = m_context->state;
    detail::Painter painter = LinePainter(*m_context);
    StyledLine(s, painter, x1, y1, x2, y1);
    StyledLine(s, painter, x2, y1, x2, y2);
    StyledLine(s, painter, x2, y2, x1, y2);
    StyledLine(s, painter, x1, y2, x1, y1);
    for (const auto& [x, y] :
         {std::pair(x1, y1), std::pair(x2, y1), std::pair(x2, y2), std::pair(x1, y2)}) {
        detail::ThickCorner(painter,
                            int64_t{s.viewport.x1} + x,
                            int64_t{s.viewport.y1} + y,
                            detail::LinePattern(s),
                            s.thickness);
    }
}

} // namespace graph
