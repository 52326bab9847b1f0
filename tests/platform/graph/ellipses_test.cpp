#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace graph_test {
namespace {

class EllipsesTest : public GraphTest {
protected:
    struct Box {
        int x1 = 10000, y1 = 10000, x2 = -1, y2 = -1;
    };
    static Box Bounds(const PixelSet& pixels)
    {
        Box b;
        for (const auto& [x, y] : pixels) {
            b.x1 = std::min(b.x1, x);
            b.y1 = std::min(b.y1, y);
            b.x2 = std::max(b.x2, x);
            b.y2 = std::max(b.y2, y);
        }
        return b;
    }
};

TEST_F(EllipsesTest, CircleIsSymmetricAndCorrectedForTheAspectRatio)
{
    graphics.Circle(320, 175, 100);
    const PixelSet lit = Lit();
    const Box b = Bounds(lit);
    // x radius 100, y radius 100 * 0.7292 = 73.
    EXPECT_EQ(b.x1, 220);
    EXPECT_EQ(b.x2, 420);
    EXPECT_EQ(b.y1, 175 - 73);
    EXPECT_EQ(b.y2, 175 + 73);
    const double ratio = (b.x2 - b.x1 + 1.0) / (b.y2 - b.y1 + 1.0);
    EXPECT_NEAR(ratio, 10000.0 / 7292.0, 0.02);
    for (const auto& [x, y] : lit) {
        EXPECT_EQ(lit.count({640 - x, y}), 1u) << x << "," << y;
        EXPECT_EQ(lit.count({x, 350 - y}), 1u) << x << "," << y;
    }
    // A closed curve: every pixel has a neighbour on either side along the curve.
    for (const auto& [x, y] : lit) {
        int neighbours = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                neighbours += (dx != 0 || dy != 0) && lit.count({x + dx, y + dy}) != 0 ? 1 : 0;
            }
        }
        EXPECT_GE(neighbours, 2) << x << "," << y;
    }
}

TEST_F(EllipsesTest, EllipseTakesItsRadiiAsGiven)
{
    graphics.Ellipse(100, 100, 0, 360, 30, 30);
    const Box b = Bounds(Lit());
    EXPECT_EQ(b.x2 - b.x1, 60);
    EXPECT_EQ(b.y2 - b.y1, 60);
}

struct ArcCase {
    const char* name;
    int start, end;
    bool right, left, top, bottom;  // which of the four axis points are drawn
    int min_x, max_x, min_y, max_y; // limits of every drawn pixel (screen)
};

TEST_F(EllipsesTest, ArcsRunCounterClockwiseFromThreeOClock)
{
    // Centre (320, 175), radius 50: x radius 50, y radius 36.
    const std::vector<ArcCase> cases = {
            {     "first quadrant",   0,  90,  true, false,  true, false, 320, 370, 139, 175},
            {    "second quadrant",  90, 180, false,  true,  true, false, 270, 320, 139, 175},
            {     "third quadrant", 180, 270, false,  true, false,  true, 270, 320, 175, 211},
            {    "fourth quadrant", 270, 360,  true, false, false,  true, 320, 370, 175, 211},
            {"wrap from 270 to 90", 270,  90,  true, false,  true,  true, 320, 370, 139, 211},
            {         "whole turn",   0, 360,  true,  true,  true,  true, 270, 370, 139, 211},
            { "angles past a turn", 360, 450,  true, false,  true, false, 320, 370, 139, 175},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(0);
        graphics.Arc(320, 175, c.start, c.end, 50);
        const PixelSet lit = Lit();
        EXPECT_EQ(lit.count({370, 175}) != 0, c.right);
        EXPECT_EQ(lit.count({270, 175}) != 0, c.left);
        EXPECT_EQ(lit.count({320, 139}) != 0, c.top);
        EXPECT_EQ(lit.count({320, 211}) != 0, c.bottom);
        const Box b = Bounds(lit);
        EXPECT_GE(b.x1, c.min_x);
        EXPECT_LE(b.x2, c.max_x);
        EXPECT_GE(b.y1, c.min_y);
        EXPECT_LE(b.y2, c.max_y);
    }
}

// Arcs whose end, rounded to a pixel, lies a fraction of a degree outside the sweep by its
// parametric angle; the first is a cloud outline of a real picture, which leaked a flood fill
// through the gap between two such arcs.
TEST_F(EllipsesTest, ArcEndPixelsAreDrawnWhereRoundingCrossesTheSweep)
{
    struct Case {
        int x, y, start, end, rx, ry;
    };
    const Case cases[] = {
            { 64, 171,  60, 153, 16,  9},
            {100, 100,  10,  47, 20,  7},
            {200, 100, 200, 331, 33, 12},
            {300, 200,  95, 170,  9, 25},
            {400, 200, 300,  20, 41, 17},
    };
    for (const Case& c : cases) {
        graphics.ClearDevice();
        graphics.Ellipse(c.x, c.y, c.start, c.end, c.rx, c.ry);
        const PixelSet lit = Lit();
        for (const int degrees : {c.start, c.end}) {
            const double t = degrees * 3.14159265358979323846 / 180.0;
            const int ex = c.x + static_cast<int>(std::lround(c.rx * std::cos(t)));
            const int ey = c.y - static_cast<int>(std::lround(c.ry * std::sin(t)));
            EXPECT_EQ(lit.count({ex, ey}), 1u)
                    << "ellipse at " << c.x << "," << c.y << " from " << c.start << " to " << c.end
                    << " radii " << c.rx << "," << c.ry << ": end at " << degrees << " degrees ("
                    << ex << "," << ey << ")";
        }
    }
}

TEST_F(EllipsesTest, EqualAnglesDrawNothing)
{
    graphics.Arc(320, 175, 45, 45, 50);
    graphics.Ellipse(320, 175, 90, 90, 50, 20);
    graphics.PieSlice(320, 175, 10, 10, 50);
    EXPECT_TRUE(Lit().empty());
}

TEST_F(EllipsesTest, HalfArcsMakeTheWholeCircle)
{
    graphics.Circle(200, 100, 40);
    const PixelSet whole = Lit();
    Fill(0);
    graphics.Arc(200, 100, 0, 180, 40);
    graphics.Arc(200, 100, 180, 360, 40);
    EXPECT_EQ(Lit(), whole);
}

TEST_F(EllipsesTest, PieSliceFillsItsSectorAndOutlinesIt)
{
    graphics.SetColor(14);
    graphics.SetFillStyle(graph::SolidFill, 2);
    graphics.SetLineStyle(graph::DottedLn, 0, graph::NormWidth);
    graphics.PieSlice(100, 100, 0, 90, 40);
    EXPECT_EQ(At(110, 95), 2);        // inside the slice
    EXPECT_EQ(At(90, 95), 0);         // the second quadrant stays empty
    EXPECT_EQ(At(110, 105), 0);       // and so does the fourth
    EXPECT_EQ(At(140, 100), 14);      // the arc's start
    EXPECT_EQ(At(100, 100 - 29), 14); // its end: y radius 40 * 0.7292 = 29
    // The radii are solid even with a dotted line style.
    for (int x = 100; x <= 140; ++x) {
        EXPECT_EQ(At(x, 100), 14) << x;
    }
    for (int y = 71; y <= 100; ++y) {
        EXPECT_EQ(At(100, y), 14) << y;
    }
}

TEST_F(EllipsesTest, SectorAndFillEllipseFillWithThePattern)
{
    graphics.SetFillStyle(graph::SolidFill, 4);
    graphics.FillEllipse(100, 100, 30, 20);
    EXPECT_EQ(At(100, 100), 4);
    EXPECT_EQ(At(129, 100), 4);
    EXPECT_EQ(At(130, 100), 15);
    EXPECT_EQ(At(100, 80), 15);
    EXPECT_EQ(At(131, 100), 0);
    EXPECT_EQ(At(100, 78), 0);

    Fill(0);
    graphics.Sector(300, 100, 270, 90, 30, 20); // the right half
    EXPECT_EQ(At(310, 90), 4);
    EXPECT_EQ(At(310, 110), 4);
    EXPECT_EQ(At(290, 100), 0);
}

TEST_F(EllipsesTest, ThickArcsAreThreePixelsWide)
{
    graphics.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth);
    graphics.Circle(320, 175, 50);
    EXPECT_EQ(At(369, 175), 15);
    EXPECT_EQ(At(370, 175), 15);
    EXPECT_EQ(At(371, 175), 15);
    EXPECT_EQ(At(368, 175), 0);
    EXPECT_EQ(At(372, 175), 0);
}

// The write mode applies to lines, rectangles, polygon outlines and text; curves, filled
// shapes and fills are drawn in copy mode whatever it is.
TEST_F(EllipsesTest, WriteModeLeavesCurvesAndFillsInCopyMode)
{
    graphics.SetColor(15);
    graphics.SetFillStyle(graph::SolidFill, 2);
    graphics.Bar(0, 0, 629, 349);
    graphics.SetWriteMode(graph::XORPut);
    graphics.Circle(320, 175, 50);
    EXPECT_EQ(At(370, 175), 15); // not 15 xor 2
    graphics.Arc(320, 175, 0, 90, 80);
    EXPECT_EQ(At(400, 175), 15);
    graphics.Ellipse(100, 100, 0, 360, 30, 20);
    EXPECT_EQ(At(130, 100), 15);
    graphics.SetFillStyle(graph::SolidFill, 4);
    graphics.PieSlice(500, 100, 0, 90, 40);
    EXPECT_EQ(At(540, 100), 15);
    EXPECT_EQ(At(510, 95), 4);
    graphics.Sector(500, 250, 0, 90, 40, 30);
    EXPECT_EQ(At(540, 250), 15);
    EXPECT_EQ(At(510, 245), 4);
    graphics.FillEllipse(100, 250, 30, 20);
    EXPECT_EQ(At(130, 250), 15);
    EXPECT_EQ(At(100, 250), 4);
    graphics.Bar(200, 300, 210, 310);
    EXPECT_EQ(At(205, 305), 4);
    // Lines still exclusive-or: 15 over the green bar gives 13.
    graphics.Line(0, 340, 100, 340);
    EXPECT_EQ(At(50, 340), 13);
    graphics.Rectangle(200, 20, 260, 60);
    EXPECT_EQ(At(230, 20), 13);
}

// Pie slices and sectors, thin and thick, at a fixed seed: no pixel beside the fill is left in
// the background colour where the screen's edge cannot reach it without crossing the figure,
// so no hole is left between the fill and the outline. (Background that the outline alone
// closes in, between two radii close together, lies outside the slice.)
TEST_F(EllipsesTest, PieSlicesAndSectorsLeaveNoHolesInside)
{
    graphics.SetColor(15);
    graphics.SetFillStyle(graph::SolidFill, 4);
    graphics.PieSlice(320, 175, 30, 120, 100);
    EXPECT_NE(At(396, 143), 0);

    uint32_t state = 20240613;
    const auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < 120; ++i) {
        Fill(0);
        const bool sector = i % 2 == 1;
        const int thickness = i % 4 < 2 ? graph::NormWidth : graph::ThickWidth;
        graphics.SetLineStyle(graph::SolidLn, 0, thickness);
        const int x = 160 + next(320);
        const int y = 100 + next(150);
        const int start = next(360);
        const int end = next(360);
        const int rx = 5 + next(150);
        const int ry = 5 + next(95);
        std::string what = (sector ? "Sector(" : "PieSlice(") + std::to_string(x) + "," +
                           std::to_string(y) + "," + std::to_string(start) + "," +
                           std::to_string(end) + "," + std::to_string(rx);
        if (sector) {
            graphics.Sector(x, y, start, end, rx, ry);
            what += "," + std::to_string(ry);
        } else {
            graphics.PieSlice(x, y, start, end, rx);
        }
        what += ") thickness " + std::to_string(thickness);
        // Every background pixel that the edge of the screen reaches through background.
        std::vector<uint8_t> reached(640 * 350, 0);
        std::vector<std::pair<int, int>> todo;
        const auto visit = [&](int px, int py) {
            if (px < 0 || py < 0 || px >= 640 || py >= 350) {
                return;
            }
            uint8_t& r = reached[static_cast<size_t>(py * 640 + px)];
            if (r == 0 && At(px, py) == 0) {
                r = 1;
                todo.push_back({px, py});
            }
        };
        for (int px = 0; px < 640; ++px) {
            visit(px, 0);
            visit(px, 349);
        }
        for (int py = 0; py < 350; ++py) {
            visit(0, py);
            visit(639, py);
        }
        while (!todo.empty()) {
            const auto [px, py] = todo.back();
            todo.pop_back();
            visit(px + 1, py);
            visit(px - 1, py);
            visit(px, py + 1);
            visit(px, py - 1);
        }
        PixelSet holes;
        for (int py = 1; py < 349; ++py) {
            for (int px = 1; px < 639; ++px) {
                const bool beside_fill = At(px + 1, py) == 4 || At(px - 1, py) == 4 ||
                                         At(px, py + 1) == 4 || At(px, py - 1) == 4;
                if (At(px, py) == 0 && reached[static_cast<size_t>(py * 640 + px)] == 0 &&
                    beside_fill) {
                    holes.insert({px, py});
                }
            }
        }
        EXPECT_TRUE(holes.empty()) << what << ": " << Describe(holes);
    }
}

TEST_F(EllipsesTest, HugeCirclesTouchOnlyTheirOnScreenPixels)
{
    // Radius 1295 around the centre of the screen lies wholly off it.
    graphics.Circle(320, 175, 1295);
    EXPECT_TRUE(Lit().empty());
    graphics.Circle(-1000, 175, 1295);
    const PixelSet lit = Lit();
    EXPECT_FALSE(lit.empty());
    for (const auto& [x, y] : lit) {
        const double u = (x + 1000) / 1295.0;
        const double v = (y - 175) / 944.0;
        EXPECT_NEAR(u * u + v * v, 1.0, 0.01) << x << "," << y;
    }
    graphics.SetFillStyle(graph::SolidFill, 3);
    graphics.FillEllipse(320, 175, 1295, 1295);
    EXPECT_TRUE(Lit(3).empty()) << "every pixel is filled";
    graphics.Sector(30000, -30000, 0, 360, 1295, 1295);
    graphics.PieSlice(-32768, 32767, 0, 180, 32767);
}

} // namespace
} // namespace graph_test
