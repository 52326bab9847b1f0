// The polyline "l": the points of a polygon joined in order, without the closing side, in the
// drawing colour, line pattern, thickness and write mode. It draws as the library's polygon
// outline does, with one painter for every side, so that under XOR each joint changes once.
#include <algorithm>
#include <array>

#include "../commands.h"
#include "../reader.h"
#include "../viewer.h"
#include "graph/graph_state.h"
#include "state.h"

namespace ripshow::complete {

void DrawPolyline(Viewer& viewer)
{
    const int count = std::min<int>(viewer.command.ReadParam(0, 2), PointListCapacity);
    if (count <= 0) {
        return;
    }
    std::array<graph::PointType, PointListCapacity> points{};
    for (int j = 0; j < count; ++j) {
        points[static_cast<std::size_t>(j)].x =
                static_cast<int16_t>(viewer.command.ReadParam(4 * j + 2, 2));
        points[static_cast<std::size_t>(j)].y =
                static_cast<int16_t>(viewer.command.ReadParam(4 * j + 4, 2));
    }
    const graph::detail::State& s = graph::detail::Lib();
    {
        graph::detail::Painter painter(
                s.color, s.write_mode == graph::XORPut, graph::detail::Clip());
        const uint16_t pattern = graph::detail::LinePattern();
        const auto x = [&](int i) {
            return int64_t{s.viewport.x1} + points[static_cast<std::size_t>(i)].x;
        };
        const auto y = [&](int i) {
            return int64_t{s.viewport.y1} + points[static_cast<std::size_t>(i)].y;
        };
        if (count == 1) {
            graph::detail::DrawLine(painter, x(0), y(0), x(0), y(0), pattern, s.thickness);
        }
        for (int i = 0; i + 1 < count; ++i) {
            graph::detail::DrawLine(painter, x(i), y(i), x(i + 1), y(i + 1), pattern, s.thickness);
        }
    }
    FrameChanged();
}

} // namespace ripshow::complete
