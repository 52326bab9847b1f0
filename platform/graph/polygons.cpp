// Polygon outlines and filled polygons (scanline, even-odd rule).
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "graph/graph_state.h"

namespace graph {

namespace {

// The sides from each point to the next of count points, one painter for all of them so that
// under XOR each joint changes once, and the thick corner at the start of each side; a single
// point draws that point. point(i) gives point i in screen coordinates.
template<typename Point> void Polyline(detail::Context& c, int count, Point point)
{
    const detail::State& s = c.state;
    detail::Painter painter(c, s.color, s.write_mode == XORPut, detail::Clip(s));
    const uint16_t pattern = detail::LinePattern(s);
    const auto [x0, y0] = point(0);
    if (count == 1) {
        detail::DrawLine(painter, x0, y0, x0, y0, pattern, s.thickness);
        return;
    }
    for (int i = 0; i + 1 < count; ++i) {
        const auto [xa, ya] = point(i);
        const auto [xb, yb] = point(i + 1);
        detail::DrawLine(painter, xa, ya, xb, yb, pattern, s.thickness);
        detail::ThickCorner(painter, xa, ya, pattern, s.thickness);
    }
}

// Point i of the list in screen coordinates.
std::pair<int64_t, int64_t> OnScreen(const detail::State& s, const PointType& point)
{
    return {int64_t{s.viewport.x1} + point.x, int64_t{s.viewport.y1} + point.y};
}

void Outline(detail::Context& c, int num_points, const PointType* points)
{
    if (num_points <= 0 || points == nullptr) {
        return;
    }
    // The closing side is drawn only when the last point is not the first already: the outline
    // is the polyline through the points and back to the first.
    const PointType& first = points[0];
    const PointType& last = points[num_points - 1];
    const bool closed = num_points > 1 && last.x == first.x && last.y == first.y;
    const int count = num_points == 1 || closed ? num_points : num_points + 1;
    Polyline(c, count, [&](int i) { return OnScreen(c.state, points[i % num_points]); });
}

} // namespace

void Graph::DrawPoly(int num_points, const PointType* points)
{
    Outline(*m_context, num_points, points);
}

void Graph::DrawPolyline(int num_points, const PointType* points)
{
    if (num_points <= 0 || points == nullptr) {
        return;
    }
    Polyline(*m_context, num_points, [&](int i) { return OnScreen(m_context->state, points[i]); });
}

void Graph::FillPoly(int num_points, const PointType* points)
{
    if (num_points <= 0 || points == nullptr) {
        return;
    }
    const detail::State& s = m_context->state;
    const ClipRect clip = detail::Clip(s);
    const FillPatternType pattern = detail::CurrentFillPattern(s);
    uint8_t* frame = m_context->machine.ega.Pixels();
    int min_y = points[0].y;
    int max_y = points[0].y;
    for (int i = 1; i < num_points; ++i) {
        min_y = std::min<int>(min_y, points[i].y);
        max_y = std::max<int>(max_y, points[i].y);
    }
    const int top = std::max({s.viewport.y1 + min_y, clip.y1, 0});
    const int bottom = std::min({s.viewport.y1 + max_y, clip.y2, detail::ScreenHeight - 1});
    // The edges that are not horizontal, by their upper end. Rows are sampled at pixel centres
    // of y; an edge covers the half-open range of rows from its upper to its lower end, so
    // shared vertices count once. Only the edges covering a row are tried on it.
    struct Edge {
        int upper;
        int lower;
        int ax;
        int dx;
        double ya;
        double yb;
    };
    std::vector<Edge> edges;
    edges.reserve(static_cast<std::size_t>(num_points));
    for (int i = 0; i < num_points; ++i) {
        const PointType& a = points[i];
        const PointType& b = points[i + 1 < num_points ? i + 1 : 0];
        if (a.y != b.y) {
            edges.push_back(Edge{std::min<int>(a.y, b.y),
                                 std::max<int>(a.y, b.y),
                                 a.x,
                                 b.x - a.x,
                                 static_cast<double>(a.y),
                                 static_cast<double>(b.y)});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) {
        return e.upper < f.upper;
    });
    std::vector<const Edge*> active;
    std::size_t next = 0;
    std::vector<double> crossings;
    for (int sy = top; sy <= bottom; ++sy) {
        const int row = sy - s.viewport.y1;
        while (next < edges.size() && edges[next].upper <= row) {
            active.push_back(&edges[next++]);
        }
        std::erase_if(active, [row](const Edge* e) { return e->lower <= row; });
        const double y = row;
        m_context->pixel_work += 1 + active.size();
        crossings.clear();
        for (const Edge* e : active) {
            crossings.push_back(e->ax + (y - e->ya) * e->dx / (e->yb - e->ya));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const double from = std::ceil(crossings[k]);
            const double to = std::floor(crossings[k + 1]);
            if (from > to) {
                continue;
            }
            m_context->pixel_work += detail::FillSpan(frame,
                                                      clip,
                                                      sy,
                                                      s.viewport.x1 + static_cast<int>(from),
                                                      s.viewport.x1 + static_cast<int>(to),
                                                      pattern,
                                                      s.fill_color);
        }
    }
    Outline(*m_context, num_points, points);
}

} // namespace graph
