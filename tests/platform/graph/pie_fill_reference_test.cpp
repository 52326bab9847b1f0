// Sector's fill against the angle test applied to every pixel, over random centres (on and far
// off the screen), radii up to the largest, angles (the axes, equal, through 360), viewports and
// patterns, with a fixed seed.
#include <cmath>
#include <string>

#include "graph_fixture.h"

namespace graph_test {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Ground = 14;
constexpr int Outline = 15;

// The library's sweep of a pie slice's fill, stated pixel by pixel: the edges are the
// directions of the two radii's end pixels when neither is the centre, else the exact angles
// in the ellipse's parametric form.
struct PixelRule {
    bool empty = false;
    bool full = false;
    bool by_pixels = false;
    bool wide = false;
    double start_x = 1;
    double start_y = 0;
    double end_x = 1;
    double end_y = 0;
    int rx = 0;
    int ry = 0;

    static void Unit(int degrees, double& x, double& y)
    {
        const double exact[4][2] = {
                { 1,  0},
                { 0,  1},
                {-1,  0},
                { 0, -1}
        };
        if (degrees % 90 == 0) {
            x = exact[degrees / 90][0];
            y = exact[degrees / 90][1];
            return;
        }
        x = std::cos(degrees * Pi / 180.0);
        y = std::sin(degrees * Pi / 180.0);
    }

    PixelRule(int start, int end, int x_radius, int y_radius)
        : rx(x_radius)
        , ry(y_radius)
    {
        if (start == end) {
            empty = true;
            return;
        }
        const int s = ((start % 360) + 360) % 360;
        const int e = ((end % 360) + 360) % 360;
        if (s == e) {
            full = true;
            return;
        }
        Unit(s, start_x, start_y);
        Unit(e, end_x, end_y);
        const int span = e > s ? e - s : e - s + 360;
        wide = span > 180;
        const int sx = static_cast<int>(std::lround(rx * start_x));
        const int sy = static_cast<int>(std::lround(ry * start_y));
        const int ex = static_cast<int>(std::lround(rx * end_x));
        const int ey = static_cast<int>(std::lround(ry * end_y));
        by_pixels = (sx != 0 || sy != 0) && (ex != 0 || ey != 0);
        if (by_pixels) {
            start_x = sx;
            start_y = sy;
            end_x = ex;
            end_y = ey;
            const int64_t turn = int64_t{sx} * ey - int64_t{sy} * ex;
            if (turn != 0) {
                wide = turn < 0;
            }
        }
    }

    // Whether the pixel (dx, dy) from the centre (y up) lies in the sweep.
    bool Holds(int dx, int dy) const
    {
        if (empty) {
            return false;
        }
        double vx = dx;
        double vy = dy;
        if (!by_pixels && rx != 0 && ry != 0) {
            vx = static_cast<double>(dx) * ry;
            vy = static_cast<double>(dy) * rx;
        }
        if (full || (vx == 0 && vy == 0)) {
            return true;
        }
        const double tolerance = 1e-9 * (std::fabs(vx) + std::fabs(vy));
        if (!wide) {
            return start_x * vy - start_y * vx >= -tolerance &&
                   vx * end_y - vy * end_x >= -tolerance;
        }
        return !(end_x * vy - end_y * vx > tolerance && vx * start_y - vy * start_x > tolerance);
    }
};

class PieFillReferenceTest : public GraphTest {
protected:
    int Next(int range)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return static_cast<int>((m_seed >> 8) % static_cast<uint32_t>(range));
    }
    int Angle()
    {
        switch (Next(4)) {
        case 0: return 90 * Next(9);
        default: return Next(720);
        }
    }

private:
    uint32_t m_seed = 777;
};

TEST_F(PieFillReferenceTest, SectorFillsMatchTheAngleTestOfEachPixel)
{
    for (int round = 0; round < 400; ++round) {
        const int vx1 = Next(2) == 0 ? 0 : Next(300);
        const int vy1 = Next(2) == 0 ? 0 : Next(150);
        const int vx2 = Next(2) == 0 ? 639 : vx1 + Next(640 - vx1);
        const int vy2 = Next(2) == 0 ? 349 : vy1 + Next(350 - vy1);
        const bool huge = Next(2) == 0;
        const int rx = huge ? 1000 + Next(15384) : Next(300);
        const int ry = huge ? 1000 + Next(15384) : Next(300);
        const int range = huge ? 40000 : 900;
        const int x = Next(range) - range / 2 + 320;
        const int y = Next(range) - range / 2 + 175;
        const int start = Angle();
        const int end = Next(8) == 0 ? start : Angle();
        const std::string trace = "round " + std::to_string(round) + ": Sector(" +
                                  std::to_string(x) + ", " + std::to_string(y) + ", " +
                                  std::to_string(start) + ", " + std::to_string(end) + ", " +
                                  std::to_string(rx) + ", " + std::to_string(ry) + ")";
        SCOPED_TRACE(trace);

        graphics.SetViewPort(vx1, vy1, vx2, vy2, true);
        graphics.SetColor(Outline);
        // The whole ellipse, whose rows give the span each row of the sector is cut from.
        Fill(Ground);
        graphics.SetFillStyle(graph::SolidFill, 1);
        graphics.FillEllipse(x, y, rx, ry);
        const std::vector<uint8_t> disk = Frame();

        Fill(Ground);
        const int style = 1 + Next(11);
        const int color = 1 + Next(13);
        graphics.SetFillStyle(style, color);
        graphics.Sector(x, y, start, end, rx, ry);
        const std::vector<uint8_t> actual = Frame();

        Fill(Ground);
        graphics.SetViewPort(0, 0, 639, 349, true);
        graphics.Bar(0, 0, 639, 349);
        const std::vector<uint8_t> pattern = Frame();

        const PixelRule rule(start, end, rx, ry);
        const int cx = vx1 + x;
        const int cy = vy1 + y;
        for (int sy = 0; sy < 350; ++sy) {
            for (int sx = 0; sx < 640; ++sx) {
                const std::size_t at = static_cast<std::size_t>(sy * 640 + sx);
                if (actual[at] == Outline) {
                    continue; // the arc and the radii, drawn over the fill
                }
                const bool inside = disk[at] != Ground && rule.Holds(sx - cx, cy - sy);
                ASSERT_EQ(actual[at], inside ? pattern[at] : Ground) << sx << "," << sy;
            }
        }
    }
}

} // namespace
} // namespace graph_test
