/*
 * Checks polygon outlines, open polylines and polygon fills by drawing them and reading back the
 * screen. Points turns literal pairs into the point array the drawing calls take, and the results
 * are compared with computed pixel sets, single pixels or a second frame drawn another way.
 * Closing, clipping, the even-odd fill and the joints between sides are covered, with XOR used to
 * reveal pixels drawn twice. Write mode and line style stay set between calls, so a test that
 * changes them affects its later draws.
 */
#include <cmath>

#include "graph_fixture.h"

namespace graph_test {
namespace {

class PolygonsTest : public GraphTest {};

// Braced initialisation rejects narrowing from int, hence the casts; coordinates must fit in 16
// bits. Callers keep the returned vector in a variable because the drawing calls take a pointer
// into it.
std::vector<graph::PointType> Points(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<graph::PointType> points;
    for (const auto& [x, y] : list) {
        points.push_back(graph::PointType{static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
    return points;
}

// Three points are given and three sides expected; the left side, from (10, 20) back to (10, 10),
// is the one DrawPoly adds. Each side has 11 pixels, and the set merges the shared vertices.
TEST_F(PolygonsTest, DrawPolyClosesTheOutline)
{
    const auto triangle = Points({
            {10, 10},
            {20, 10},
            {10, 20}
    });
    graphics.DrawPoly(3, triangle.data());
    PixelSet expected;
    for (int i = 0; i <= 10; ++i) {
        expected.insert({10 + i, 10});
        expected.insert({10, 10 + i});
        expected.insert({20 - i, 10 + i});
    }
    EXPECT_EQ(Lit(), expected) << Describe(Lit());
}

// The first point is repeated at the end, so the side that closes the outline has no length. It
// must not change (10, 10) again, or XOR would clear it. The perimeter is 4 * 10 = 40 pixels, and
// a second identical draw removes them all.
TEST_F(PolygonsTest, XorOutlineChangesSharedVerticesOnce)
{
    graphics.SetWriteMode(graph::XORPut);
    const auto square = Points({
            {10, 10},
            {20, 10},
            {20, 20},
            {10, 20},
            {10, 10}
    });
    graphics.DrawPoly(5, square.data());
    EXPECT_EQ(Lit().size(), 40u);
    EXPECT_EQ(At(10, 10), 15);
    EXPECT_EQ(At(20, 20), 15);
    graphics.DrawPoly(5, square.data());
    EXPECT_TRUE(Lit().empty());
}

TEST_F(PolygonsTest, FillPolyFillsTheInsideAndOutlinesInTheLineColour)
{
    graphics.SetColor(15);
    graphics.SetFillStyle(graph::SolidFill, 4);
    const auto square = Points({
            {10, 10},
            {30, 10},
            {30, 30},
            {10, 30}
    });
    graphics.FillPoly(4, square.data());
    // The inside runs from 11 to 29 because the outline, in colour 15, covers the border at 10 and
    // 30.
    for (int y = 11; y <= 29; ++y) {
        for (int x = 11; x <= 29; ++x) {
            ASSERT_EQ(At(x, y), 4) << x << "," << y;
        }
    }
    for (int i = 10; i <= 30; ++i) {
        EXPECT_EQ(At(i, 10), 15);
        EXPECT_EQ(At(i, 30), 15);
        EXPECT_EQ(At(10, i), 15);
        EXPECT_EQ(At(30, i), 15);
    }
    EXPECT_EQ(At(31, 20), 0);
    EXPECT_EQ(At(9, 20), 0);
}

// Steps of 144 degrees visit every second corner of a pentagon, so the sides cross. Row 100 meets
// them near x = 73, 84, 116 and 127: two lie left of the centre, an even count, so it stays empty.
// On row 60 one side lies left of x = 100, an odd count, so that pixel is filled.
TEST_F(PolygonsTest, SelfIntersectingStarLeavesItsCentreByTheEvenOddRule)
{
    std::vector<std::pair<int, int>> star;
    std::vector<graph::PointType> points;
    for (int k = 0; k < 5; ++k) {
        const double a = (90.0 + 144.0 * k) * 3.14159265358979 / 180.0;
        // The sine is subtracted because y grows downwards on the screen, which puts the first
        // point at the top, (100, 50).
        points.push_back(
                graph::PointType{static_cast<int16_t>(std::lround(100 + 50 * std::cos(a))),
                                 static_cast<int16_t>(std::lround(100 - 50 * std::sin(a)))});
    }
    graphics.SetColor(15);
    graphics.SetFillStyle(graph::SolidFill, 4);
    graphics.FillPoly(5, points.data());
    EXPECT_EQ(At(100, 100), 0); // inside twice: not filled
    EXPECT_EQ(At(100, 95), 0);
    EXPECT_EQ(At(100, 60), 4); // the top point, inside once
    EXPECT_EQ(At(100, 45), 0); // above the star
}

// The outline lies far outside the viewport, so just the fill shows. XOR on a ground of 1 would
// give 1 ^ 6 = 7; expecting 6 proves the fill is copied, and the 1 beyond column and row 49 proves
// it is clipped.
TEST_F(PolygonsTest, FillPolyIsClippedAndIgnoresWriteModeForItsInside)
{
    graphics.SetViewPort(0, 0, 49, 49, true);
    graphics.SetWriteMode(graph::XORPut);
    graphics.SetFillStyle(graph::SolidFill, 6);
    const auto big = Points({
            {-1000, -1000},
            { 1000, -1000},
            { 1000,  1000},
            {-1000,  1000}
    });
    Fill(1);
    graphics.FillPoly(4, big.data());
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(At(x, y), (x < 50 && y < 50) ? 6 : 1) << x << "," << y;
        }
    }
}

// A count of zero must return before the pointer is read, since it is null here.
TEST_F(PolygonsTest, NoPointsDrawNothing)
{
    graphics.DrawPoly(0, nullptr);
    graphics.DrawPolyline(0, nullptr);
    graphics.FillPoly(0, nullptr);
    EXPECT_TRUE(Lit().empty());
}

TEST_F(PolygonsTest, DrawPolylineLeavesTheClosingSideOpen)
{
    const auto corner = Points({
            {10, 10},
            {20, 10},
            {10, 20}
    });
    // Two sides of 11 pixels share (20, 10), so 21 are lit; column 10 between its two end points
    // must stay dark.
    graphics.DrawPolyline(3, corner.data());
    PixelSet expected;
    for (int i = 0; i <= 10; ++i) {
        expected.insert({10 + i, 10});
        expected.insert({20 - i, 10 + i});
    }
    EXPECT_EQ(Lit(), expected) << Describe(Lit());
}

TEST_F(PolygonsTest, DrawPolylineOfOnePointDrawsThatPoint)
{
    graphics.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth);
    const auto point = Points({
            {30, 40}
    });
    graphics.DrawPolyline(1, point.data());
    // A thick point spreads across like a line, without a corner block.
    EXPECT_EQ(Lit(),
              (PixelSet{
                      {30, 39},
                      {30, 40},
                      {30, 41}
    }))
            << Describe(Lit());
}

// DrawPoly is the polyline through its points and back to the first, thick corners, line
// patterns and XOR included, so the complete command set's polyline and polygon agree.
TEST_F(PolygonsTest, DrawPolyIsThePolylineClosed)
{
    // A shape with the state to draw it in. Both draws of a case run under the same state, so a
    // difference can come only from how the outline is closed.
    struct Case {
        const char* name;
        std::vector<graph::PointType> points;
        int line_style;
        int thickness;
        int write_mode;
    };
    // The last point lies left of the screen, so two of the sides, the closing one among them,
    // also go through clipping.
    const auto zigzag = Points({
            { 30,  40},
            {120,  40},
            { 60, 110},
            {200, 150},
            {-20, 200}
    });
    // Two long sides one row apart at their left end share many pixels near (400, 100). Under XOR
    // both calls must treat that overlap alike, not just the vertices.
    const auto spike = Points({
            {300, 100},
            {400, 100},
            {300, 101}
    });
    const std::vector<Case> cases = {
            {   "thin zigzag", zigzag,  graph::SolidLn,  graph::NormWidth, graph::CopyPut},
            {  "thick zigzag", zigzag,  graph::SolidLn, graph::ThickWidth, graph::CopyPut},
            { "dotted zigzag", zigzag, graph::DottedLn, graph::ThickWidth, graph::CopyPut},
            {    "xor zigzag", zigzag,  graph::SolidLn, graph::ThickWidth,  graph::XORPut},
            {"xor thin spike",  spike,  graph::SolidLn,  graph::NormWidth,  graph::XORPut},
            {  "dashed spike",  spike, graph::DashedLn, graph::ThickWidth,  graph::XORPut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics.SetLineStyle(c.line_style, 0, c.thickness);
        graphics.SetWriteMode(c.write_mode);
        // XOR results depend on what was there before, so the frame is set up anew before each of
        // the two draws; the comparison relies on Scribble giving the same picture both times.
        Scribble();
        graphics.DrawPoly(static_cast<int>(c.points.size()), c.points.data());
        const std::vector<uint8_t> poly = Frame();
        std::vector<graph::PointType> closed = c.points;
        closed.push_back(c.points.front());
        Scribble();
        graphics.DrawPolyline(static_cast<int>(closed.size()), closed.data());
        EXPECT_EQ(Frame(), poly);
    }
}

// The horizontal side covers rows 9 to 11 from x = 10, and the vertical one columns 9 to 11 from y
// = 10, so neither reaches (9, 9).
TEST_F(PolygonsTest, ThickPolylineJointsGetTheirOuterCornerAndXorChangesThemOnce)
{
    const auto elbow = Points({
            {30, 10},
            {10, 10},
            {10, 30}
    });
    graphics.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth);
    graphics.DrawPolyline(3, elbow.data());
    EXPECT_EQ(At(9, 9), 15); // only the corner block reaches the joint's outer pixel
    const PixelSet copied = Lit();
    Fill(0);
    graphics.SetWriteMode(graph::XORPut);
    graphics.DrawPolyline(3, elbow.data());
    // The sides overlap at columns and rows 10 to 11. If those pixels were changed once by each
    // side they would return to 0 and be missing from this set.
    EXPECT_EQ(Lit(), copied);
    graphics.DrawPolyline(3, elbow.data());
    EXPECT_TRUE(Lit().empty());
}

} // namespace
} // namespace graph_test
