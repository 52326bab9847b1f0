// FillPoly's inside against a reference that tries every edge on every row, over random
// polygons, viewports and fill patterns with a fixed seed; the outline is drawn as DrawPoly draws
// it, so the reference draws it with DrawPoly.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "graph_fixture.h"

namespace graph_test {
namespace {

// Rows sampled at pixel centres; an edge covers the half-open range of rows from its upper to
// its lower end; spans between pairs of sorted crossings, from ceil to floor.
void ReferenceFillInside(std::vector<uint8_t>& frame,
                         const std::vector<graph::PointType>& points,
                         int vx,
                         int vy,
                         int cx1,
                         int cy1,
                         int cx2,
                         int cy2,
                         const graph::FillPatternType& pattern,
                         int color)
{
    const int n = static_cast<int>(points.size());
    int min_y = points[0].y;
    int max_y = points[0].y;
    for (const graph::PointType& p : points) {
        min_y = std::min<int>(min_y, p.y);
        max_y = std::max<int>(max_y, p.y);
    }
    const int top = std::max({vy + min_y, cy1, 0});
    const int bottom = std::min({vy + max_y, cy2, 349});
    for (int sy = top; sy <= bottom; ++sy) {
        const double y = sy - vy;
        std::vector<double> crossings;
        for (int i = 0; i < n; ++i) {
            const graph::PointType& a = points[static_cast<std::size_t>(i)];
            const graph::PointType& b = points[static_cast<std::size_t>((i + 1) % n)];
            if (a.y == b.y) {
                continue;
            }
            const double ya = a.y;
            const double yb = b.y;
            if ((y >= ya && y < yb) || (y >= yb && y < ya)) {
                crossings.push_back(a.x + (y - ya) * (b.x - a.x) / (yb - ya));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const double from = std::ceil(crossings[k]);
            const double to = std::floor(crossings[k + 1]);
            if (from > to) {
                continue;
            }
            const int x1 = std::max({vx + static_cast<int>(from), cx1, 0});
            const int x2 = std::min({vx + static_cast<int>(to), cx2, 639});
            for (int x = x1; x <= x2; ++x) {
                const bool on =
                        ((pattern[static_cast<std::size_t>(sy & 7)] >> (7 - (x & 7))) & 1) != 0;
                frame[static_cast<std::size_t>(sy * 640 + x)] =
                        static_cast<uint8_t>(on ? color : 0);
            }
        }
    }
}

class FillPolyReferenceTest : public GraphTest {};

TEST_F(FillPolyReferenceTest, RandomPolygonsFillTheReferencePixels)
{
    std::mt19937_64 rng(4242);
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    Scribble();
    for (int n = 0; n < 2000; ++n) {
        int vx1 = 0;
        int vy1 = 0;
        int vx2 = 639;
        int vy2 = 349;
        bool clip = true;
        if (pick(0, 2) != 0) {
            vx1 = pick(0, 639);
            vy1 = pick(0, 349);
            vx2 = pick(vx1, 639);
            vy2 = pick(vy1, 349);
            clip = pick(0, 3) != 0;
        }
        graphics.SetViewPort(vx1, vy1, vx2, vy2, clip);
        graph::FillPatternType pattern{};
        for (uint8_t& row : pattern) {
            row = static_cast<uint8_t>(pick(0, 255));
        }
        const int color = pick(0, 15);
        graphics.SetFillPattern(pattern, color);
        graphics.SetColor(pick(0, 15));
        ASSERT_EQ(graphics.GraphResult(), graph::grOk);
        // Few or many vertices, near the screen or far beyond it, with repeated points and
        // horizontal edges.
        const int range = pick(0, 3) == 0 ? 32000 : 700;
        std::vector<graph::PointType> points(
                static_cast<std::size_t>(pick(0, 3) == 0 ? pick(20, 120) : pick(1, 8)));
        for (graph::PointType& p : points) {
            p.x = static_cast<int16_t>(pick(-range / 8, range));
            p.y = static_cast<int16_t>(
                    pick(0, 4) == 0 && &p != points.data() ? (&p - 1)->y : pick(-range / 8, range));
        }
        // The inside by the reference, then the outline as DrawPoly draws it.
        const std::vector<uint8_t> original = Frame();
        std::vector<uint8_t> inside = original;
        ReferenceFillInside(inside,
                            points,
                            vx1,
                            vy1,
                            clip ? vx1 : 0,
                            clip ? vy1 : 0,
                            clip ? vx2 : 639,
                            clip ? vy2 : 349,
                            pattern,
                            color);
        std::memcpy(machine.ega.Pixels(), inside.data(), inside.size());
        graphics.DrawPoly(static_cast<int>(points.size()), points.data());
        const std::vector<uint8_t> expected = Frame();
        std::memcpy(machine.ega.Pixels(), original.data(), original.size());
        graphics.FillPoly(static_cast<int>(points.size()), points.data());
        ASSERT_TRUE(Frame() == expected) << "polygon " << n << " of " << points.size() << " points";
    }
}

} // namespace
} // namespace graph_test
