// Circles, arcs, ellipses, filled ellipses, pie slices and sectors: the midpoint ellipse over
// one quadrant mirrored four ways, angle sweeps tested with cross products, fills by rows.
//
// Angles are degrees counter-clockwise from three o'clock; a sweep runs from the start angle
// counter-clockwise to the end angle, through 360 when the start is the larger. Equal angles
// draw nothing; angles a whole turn apart draw the whole figure. On an ellipse the angle is the
// parametric one: the point at angle t is (rx cos t, ry sin t) from the centre.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "graph/graph_state.h"
#include "pc/machine.h"

namespace graph {

namespace {

// The ratio of a pixel's width to its height on the 4:3 screen (640 x 350), times 10000: the
// y radius of a circle is its x radius times this, so that it looks round.
constexpr int AspectX = 7292;
constexpr int AspectY = 10000;
// Radii are limited so that the midpoint arithmetic stays far inside 64 bits.
constexpr int MaxRadius = 16383;

int ClampRadius(int radius)
{
    return std::min(std::abs(radius), MaxRadius);
}

int AspectRadius(int radius)
{
    const int r = ClampRadius(radius);
    return (r * AspectX + AspectY / 2) / AspectY;
}

constexpr double Pi = 3.14159265358979323846;

struct Sweep {
    bool full = true;
    double start_x = 1.0;
    double start_y = 0.0;
    double end_x = 1.0;
    double end_y = 0.0;
    int start_deg = 0;
    int end_deg = 0;
    bool wide = false; // more than half a turn

    // True when the direction (vx, vy) (y up) lies in the sweep, edges included.
    bool Contains(double vx, double vy) const
    {
        if (full || (vx == 0.0 && vy == 0.0)) {
            return true;
        }
        if (!wide) {
            return AfterStart(vx, vy) && BeforeEnd(vx, vy);
        }
        // Outside only when strictly inside the complementary sweep from end to start.
        return !(PastEnd(vx, vy) && BeforeStart(vx, vy));
    }

    // The half-plane tests that Contains combines. Along a row (vy fixed) each holds on one
    // side of a point and not on the other, and each holds or fails at (0, 0) as Contains
    // does, so a row's part of the sweep is found from where each test changes.
    static double Tolerance(double vx, double vy) { return 1e-9 * (std::fabs(vx) + std::fabs(vy)); }
    bool AfterStart(double vx, double vy) const
    {
        return start_x * vy - start_y * vx >= -Tolerance(vx, vy);
    }
    bool BeforeEnd(double vx, double vy) const
    {
        return vx * end_y - vy * end_x >= -Tolerance(vx, vy);
    }
    bool PastEnd(double vx, double vy) const { return end_x * vy - end_y * vx > Tolerance(vx, vy); }
    bool BeforeStart(double vx, double vy) const
    {
        return vx * start_y - vy * start_x > Tolerance(vx, vy);
    }
};

// The x in [lo, hi] where a test that holds on one side of a point of the row and fails on the
// other holds: [first, last], empty when first > last. Found by bisection, from the ends.
struct Interval {
    int first = 0;
    int last = -1;
};
template<typename Test> Interval HoldsOn(int lo, int hi, Test test)
{
    const bool at_lo = test(lo);
    const bool at_hi = test(hi);
    if (at_lo == at_hi) {
        return at_lo ? Interval{lo, hi} : Interval{lo, lo - 1};
    }
    // The test changes between a and b: it gives at_lo at a and at_hi at b.
    int a = lo;
    int b = hi;
    while (b - a > 1) {
        const int mid = a + (b - a) / 2;
        (test(mid) == at_lo ? a : b) = mid;
    }
    return at_lo ? Interval{lo, a} : Interval{b, hi};
}

int NormaliseDegrees(int degrees)
{
    return ((degrees % 360) + 360) % 360;
}

void UnitVector(int degrees, double& x, double& y)
{
    // Exact values on the axes, so that points there are never lost to rounding.
    switch (degrees) {
    case 0:
        x = 1;
        y = 0;
        return;
    case 90:
        x = 0;
        y = 1;
        return;
    case 180:
        x = -1;
        y = 0;
        return;
    case 270:
        x = 0;
        y = -1;
        return;
    default: break;
    }
    x = std::cos(degrees * Pi / 180.0);
    y = std::sin(degrees * Pi / 180.0);
}

// Nothing when the angles are equal.
std::optional<Sweep> MakeSweep(int start_angle, int end_angle)
{
    if (start_angle == end_angle) {
        return std::nullopt;
    }
    Sweep sweep;
    sweep.start_deg = NormaliseDegrees(start_angle);
    sweep.end_deg = NormaliseDegrees(end_angle);
    if (sweep.start_deg == sweep.end_deg) {
        return sweep; // a whole turn
    }
    sweep.full = false;
    UnitVector(sweep.start_deg, sweep.start_x, sweep.start_y);
    UnitVector(sweep.end_deg, sweep.end_x, sweep.end_y);
    const int span = sweep.end_deg > sweep.start_deg ? sweep.end_deg - sweep.start_deg
                                                     : sweep.end_deg - sweep.start_deg + 360;
    sweep.wide = span > 180;
    return sweep;
}

// Calls point(x, y) for the points of the first quadrant (x right, y up) of the ellipse, from
// (0, ry) to (rx, 0), each once.
template<typename Point> void QuadrantPoints(int rx, int ry, Point point)
{
    if (ry == 0) {
        for (int x = 0; x <= rx; ++x) {
            point(x, 0);
        }
        return;
    }
    const int64_t rx2 = int64_t{rx} * rx;
    const int64_t ry2 = int64_t{ry} * ry;
    int64_t x = 0;
    int64_t y = ry;
    int64_t px = 0;
    int64_t py = 2 * rx2 * y;
    // Decision values are kept four times their real value so that they stay integers.
    int64_t p = 4 * ry2 - 4 * rx2 * ry + rx2;
    while (px < py) {
        point(static_cast<int>(x), static_cast<int>(y));
        ++x;
        px += 2 * ry2;
        if (p < 0) {
            p += 4 * (ry2 + px);
        } else {
            --y;
            py -= 2 * rx2;
            p += 4 * (ry2 + px - py);
        }
    }
    p = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
    while (y >= 0) {
        point(static_cast<int>(x), static_cast<int>(y));
        --y;
        py -= 2 * rx2;
        if (p > 0) {
            p += 4 * (rx2 - py);
        } else {
            ++x;
            px += 2 * ry2;
            p += 4 * (rx2 - py + px);
        }
    }
}

// The direction of an ellipse point for the angle test: its parametric angle.
void Direction(int x, int y, int rx, int ry, double& vx, double& vy)
{
    if (rx == 0 || ry == 0) {
        vx = x;
        vy = y;
    } else {
        vx = static_cast<double>(x) * ry;
        vy = static_cast<double>(y) * rx;
    }
}

// The outline of the part of the ellipse in the sweep, centred on (cx, cy) in screen
// coordinates. Only points whose rows can be visible are tested.
void Outline(
        detail::Painter& painter, int cx, int cy, int rx, int ry, const Sweep& sweep, int thickness)
{
    const ClipRect& bounds = painter.Bounds();
    const auto plot = [&](int x, int y) {
        const int sx = cx + x;
        const int sy = cy - y;
        if (sx < bounds.x1 - 1 || sx > bounds.x2 + 1 || sy < bounds.y1 - 1 || sy > bounds.y2 + 1) {
            return;
        }
        if (thickness >= 3) {
            painter.PutBlock(sx, sy);
        } else {
            painter.Put(sx, sy);
        }
    };
    const auto put = [&](int x, int y) {
        painter.AddWork(1);
        double vx = 0;
        double vy = 0;
        Direction(x, y, rx, ry, vx, vy);
        if (sweep.Contains(vx, vy)) {
            plot(x, y);
        }
    };
    // The two end points of a partial sweep, rounded, are always drawn: the ellipse pixels next
    // to an end can all lie a fraction of a degree outside the sweep, which would leave a gap
    // where two arcs meet.
    if (!sweep.full) {
        for (const int degrees : {sweep.start_deg, sweep.end_deg}) {
            double ux = 0;
            double uy = 0;
            UnitVector(degrees, ux, uy);
            plot(static_cast<int>(std::lround(rx * ux)), static_cast<int>(std::lround(ry * uy)));
        }
    }
    QuadrantPoints(rx, ry, [&](int x, int y) {
        put(x, y);
        if (x != 0) {
            put(-x, y);
        }
        if (y != 0) {
            put(x, -y);
            if (x != 0) {
                put(-x, -y);
            }
        }
    });
}

// The half widths of the ellipse's rows: row dy (0 to ry, from the centre) spans -w..w.
std::vector<int> HalfWidths(int rx, int ry)
{
    std::vector<int> widths(static_cast<std::size_t>(ry) + 1, 0);
    QuadrantPoints(rx, ry, [&](int x, int y) {
        int& w = widths[static_cast<std::size_t>(y)];
        w = std::max(w, x);
    });
    return widths;
}

// Fills the inside of the ellipse (its outline rows included) within the sweep with the fill
// pattern, a span of each row at a time; always replaces. A partial sweep's edges are the pixel
// directions of its two radii (edges_by_pixels), so that the fill meets the lines drawn along them.
void FillArea(detail::Context& c,
              int cx,
              int cy,
              int rx,
              int ry,
              const Sweep& sweep,
              bool edges_by_pixels)
{
    const detail::State& s = c.state;
    const ClipRect clip = detail::Clip(s);
    const FillPatternType pattern = detail::CurrentFillPattern(s);
    const std::vector<int> widths = HalfWidths(rx, ry);
    c.pixel_work += static_cast<uint64_t>(rx) + static_cast<uint64_t>(ry);
    const int top = std::max({cy - ry, clip.y1, 0});
    const int bottom = std::min({cy + ry, clip.y2, detail::ScreenHeight - 1});
    const int left_limit = std::max(clip.x1, 0);
    const int right_limit = std::min(clip.x2, detail::ScreenWidth - 1);
    uint8_t* frame = c.machine.ega.Pixels();
    for (int sy = top; sy <= bottom; ++sy) {
        const int dy = cy - sy;
        const int w = widths[static_cast<std::size_t>(std::abs(dy))];
        if (sweep.full) {
            c.pixel_work +=
                    detail::FillSpan(frame, clip, sy, cx - w, cx + w, pattern, s.fill_color);
            continue;
        }
        const int x1 = std::max(cx - w, left_limit);
        const int x2 = std::min(cx + w, right_limit);
        if (x1 > x2) {
            continue;
        }
        // The direction of pixel sx of this row, as the angle test takes it.
        const auto direction = [&](int sx, double& vx, double& vy) {
            vx = sx - cx;
            vy = dy;
            if (!edges_by_pixels) {
                Direction(sx - cx, dy, rx, ry, vx, vy);
            }
        };
        const auto test = [&](bool (Sweep::*half)(double, double) const) {
            return [&, half](int sx) {
                double vx = 0;
                double vy = 0;
                direction(sx, vx, vy);
                return (sweep.*half)(vx, vy);
            };
        };
        const auto fill = [&](int from, int to) {
            if (from <= to) {
                c.pixel_work += detail::FillSpan(frame, clip, sy, from, to, pattern, s.fill_color);
            }
        };
        if (!sweep.wide) {
            const Interval after = HoldsOn(x1, x2, test(&Sweep::AfterStart));
            const Interval before = HoldsOn(x1, x2, test(&Sweep::BeforeEnd));
            fill(std::max(after.first, before.first), std::min(after.last, before.last));
        } else {
            // The sweep leaves out the pixels past the end and before the start.
            const Interval past = HoldsOn(x1, x2, test(&Sweep::PastEnd));
            const Interval before = HoldsOn(x1, x2, test(&Sweep::BeforeStart));
            const int out_first = std::max(past.first, before.first);
            const int out_last = std::min(past.last, before.last);
            if (out_first > out_last) {
                fill(x1, x2);
            } else {
                fill(x1, out_first - 1);
                fill(out_last + 1, x2);
            }
        }
    }
}

// The point of the ellipse at an angle, from the centre, y up.
void PointAt(int degrees, int rx, int ry, int& x, int& y)
{
    double ux = 0;
    double uy = 0;
    UnitVector(degrees, ux, uy);
    x = static_cast<int>(std::lround(rx * ux));
    y = static_cast<int>(std::lround(ry * uy));
}

// Curves are always drawn in copy mode: the write mode applies to lines, rectangles, polygon
// outlines and text only.
detail::Painter OutlinePainter(detail::Context& c)
{
    return detail::Painter(c, c.state.color, false, detail::Clip(c.state));
}

void DrawArc(detail::Context& c, int x, int y, int start_angle, int end_angle, int rx, int ry)
{
    const std::optional<Sweep> sweep = MakeSweep(start_angle, end_angle);
    if (!sweep) {
        return;
    }
    const detail::State& s = c.state;
    detail::Painter painter = OutlinePainter(c);
    Outline(painter, s.viewport.x1 + x, s.viewport.y1 + y, rx, ry, *sweep, s.thickness);
}

void DrawPie(detail::Context& c, int x, int y, int start_angle, int end_angle, int rx, int ry)
{
    const std::optional<Sweep> sweep = MakeSweep(start_angle, end_angle);
    if (!sweep) {
        return;
    }
    const detail::State& s = c.state;
    const int cx = s.viewport.x1 + x;
    const int cy = s.viewport.y1 + y;
    // The ends of the two radii. The fill is bounded by the directions of these pixels rather
    // than by the exact angles, which the rounded radius lines would leave gaps beside.
    int start_x = 0;
    int start_y = 0;
    int end_x = 0;
    int end_y = 0;
    PointAt(sweep->start_deg, rx, ry, start_x, start_y);
    PointAt(sweep->end_deg, rx, ry, end_x, end_y);
    Sweep fill_sweep = *sweep;
    const bool edges_by_pixels =
            !sweep->full && (start_x != 0 || start_y != 0) && (end_x != 0 || end_y != 0);
    if (edges_by_pixels) {
        fill_sweep.start_x = start_x;
        fill_sweep.start_y = start_y;
        fill_sweep.end_x = end_x;
        fill_sweep.end_y = end_y;
        // Rounding can carry a sweep of about half a turn across it.
        const int64_t turn = int64_t{start_x} * end_y - int64_t{start_y} * end_x;
        if (turn != 0) {
            fill_sweep.wide = turn < 0;
        }
    }
    FillArea(c, cx, cy, rx, ry, fill_sweep, edges_by_pixels);
    detail::Painter painter = OutlinePainter(c);
    Outline(painter, cx, cy, rx, ry, *sweep, s.thickness);
    if (!sweep->full) {
        // The two radii, solid whatever the line style.
        detail::DrawLine(
                painter, cx, cy, int64_t{cx} + start_x, int64_t{cy} - start_y, 0xFFFF, s.thickness);
        detail::DrawLine(
                painter, cx, cy, int64_t{cx} + end_x, int64_t{cy} - end_y, 0xFFFF, s.thickness);
    }
}

} // namespace

void Graph::Circle(int x, int y, int radius)
{
    DrawArc(*m_context, x, y, 0, 360, ClampRadius(radius), AspectRadius(radius));
}

void Graph::Arc(int x, int y, int start_angle, int end_angle, int radius)
{
    DrawArc(*m_context, x, y, start_angle, end_angle, ClampRadius(radius), AspectRadius(radius));
}

void Graph::Ellipse(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius)
{
    DrawArc(*m_context, x, y, start_angle, end_angle, ClampRadius(x_radius), ClampRadius(y_radius));
}

void Graph::FillEllipse(int x, int y, int x_radius, int y_radius)
{
    DrawPie(*m_context, x, y, 0, 360, ClampRadius(x_radius), ClampRadius(y_radius));
}

void Graph::PieSlice(int x, int y, int start_angle, int end_angle, int radius)
{
    DrawPie(*m_context, x, y, start_angle, end_angle, ClampRadius(radius), AspectRadius(radius));
}

void Graph::Sector(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius)
{
    DrawPie(*m_context, x, y, start_angle, end_angle, ClampRadius(x_radius), ClampRadius(y_radius));
}

} // namespace graph
