// The polyline "l": the points of a polygon joined in order, without the closing side, in the
// drawing colour, line pattern, thickness and write mode: the library's open polyline, which
// draws its sides as the polygon outline does (thick corners, each joint changed once under
// XOR).
#include <algorithm>
#include <array>

#include "../commands.h"
#include "../reader.h"
#include "../viewer.h"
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
    viewer.graphics.DrawPolyline(count, points.data());
}

} // namespace ripshow::complete
