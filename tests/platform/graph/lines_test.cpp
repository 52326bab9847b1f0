/*
 * Draws lines, rectangles and a closed outline through the fixture's graphics object, then
 * compares the pixels that changed with sets written out by hand or built by simple loops. Line
 * style, write mode and viewport persist between calls, so tests that draw in several rounds
 * refill the screen and set that state again before the next round. Comparing whole sets catches
 * stray pixels as well as missing ones. The XOR tests add what a set comparison under plain
 * copying cannot show: whether a pixel was drawn twice.
 */
#include "graph_fixture.h"

namespace graph_test {
namespace {

class LinesTest : public GraphTest {};

// One line and the pixels it must light. The set has no order, so a line and its reverse can share
// the same expectation.
struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    PixelSet expected;
};

// Exact halves decide the tie cases. From (0, 0) to (4, 2) the ideal y at x = 1 is 0.5 and the
// pixel is (1, 1); "steep rising" has ideal x 1.5 on row 1 and takes 1, stepping away from its
// upper end at x = 2. Swapping the end points must not change which way a tie goes.
TEST_F(LinesTest, LinesPlotTheNearestPixelsInEveryDirection)
{
    const std::vector<LineCase> cases = {
            {          "shallow", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
            { "shallow reversed", 4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
            {"shallow low slope", 0, 0, 3, 1,         {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
            {            "steep", 0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
            {   "steep reversed", 2, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
            {     "steep rising", 0, 4, 2, 0, {{2, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}}},
            {         "diagonal", 5, 5, 8, 2,         {{5, 5}, {6, 4}, {7, 3}, {8, 2}}},
            {       "horizontal", 6, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
            {         "vertical", 3, 1, 3, 4,         {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
            {            "point", 7, 7, 7, 7,                                 {{7, 7}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(0);
        graphics.Line(c.x1, c.y1, c.x2, c.y2);
        const PixelSet lit = Lit();
        EXPECT_EQ(lit, c.expected) << Describe(lit);
        // Lit compares positions; this also pins the colour, 15, at the end the line was started
        // from.
        EXPECT_EQ(At(c.x1, c.y1), 15);
    }
}

// A clipped line must light the same pixels as the unclipped one. Restarting the rounding at the
// point where the line enters the viewport could shift its steps by a pixel.
TEST_F(LinesTest, ClippingKeepsTheLinesOwnPixelsInsideTheViewport)
{
    graphics.Line(0, 0, 639, 100);
    graphics.Line(600, 0, 37, 349);
    const PixelSet whole = Lit();
    Fill(0);
    graphics.SetViewPort(100, 20, 300, 80, true);
    // Coordinates are relative to the viewport's corner, so these are the two lines above moved by
    // (-100, -20): 539 + 100 = 639 and 80 + 20 = 100. The second line is still near column 471 on
    // row 80, right of the viewport, and so must add nothing.
    graphics.Line(-100, -20, 539, 80);
    graphics.Line(500, -20, -63, 329);
    PixelSet expected;
    for (const Pixel& p : whole) {
        if (p.first >= 100 && p.first <= 300 && p.second >= 20 && p.second <= 80) {
            expected.insert(p);
        }
    }
    // Without this, a viewport that no line crosses would let the comparison pass on two empty
    // sets.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Lit(), expected);
}

TEST_F(LinesTest, ClippingOffLetsLinesLeaveTheViewportButNotTheScreen)
{
    // With clipping off the viewport still moves the origin: x from -5 to 30 becomes 5 to 40, and
    // y = 5 becomes row 15. With clipping on, the same call keeps columns 10 to 20, both borders
    // included.
    graphics.SetViewPort(10, 10, 20, 20, false);
    graphics.Line(-5, 5, 30, 5);
    PixelSet expected;
    for (int x = 5; x <= 40; ++x) {
        expected.insert({x, 15});
    }
    EXPECT_EQ(Lit(), expected);
    Fill(0);
    graphics.SetViewPort(10, 10, 20, 20, true);
    graphics.Line(-5, 5, 30, 5);
    expected.clear();
    for (int x = 10; x <= 20; ++x) {
        expected.insert({x, 15});
    }
    EXPECT_EQ(Lit(), expected);
}

// A horizontal line on row 0 and the columns its pattern leaves lit; user is the 16-bit pattern
// for the UserBitLn case and 0 for the others.
struct PatternCase {
    const char* name;
    int style;
    uint16_t user;
    int x1, x2;
    std::vector<int> lit_x;
};

// The pattern advances one bit per pixel from the first point given, so direction matters here,
// unlike for solid lines. Dotted lights steps 2 and 3 of every four; drawn from 15 down to 0,
// those steps fall on columns 13 and 12. For 0x8001 the set bits are steps 0 and 15, then 16 and
// 31 after the wrap, then 32.
TEST_F(LinesTest, LinePatternsRunMsbFirstFromTheStartPoint)
{
    const std::vector<PatternCase> cases = {
            {               "dotted",  graph::DottedLn,      0,  0, 15,         {2, 3, 6, 7, 10, 11, 14, 15}},
            {      "dotted reversed",  graph::DottedLn,      0, 15,  0,           {0, 1, 4, 5, 8, 9, 12, 13}},
            {               "dashed",  graph::DashedLn,      0,  0, 15,  {3, 4, 5, 6, 7, 11, 12, 13, 14, 15}},
            {               "center",  graph::CenterLn,      0,  0, 15, {3, 4, 5, 6, 10, 11, 12, 13, 14, 15}},
            {"user repeats every 16", graph::UserBitLn, 0x8001,  0, 40,                  {0, 15, 16, 31, 32}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(0);
        graphics.SetLineStyle(c.style, c.user, graph::NormWidth);
        graphics.Line(c.x1, 0, c.x2, 0);
        PixelSet expected;
        for (int x : c.lit_x) {
            expected.insert({x, 0});
        }
        EXPECT_EQ(Lit(), expected) << Describe(Lit());
    }
}

// A mostly horizontal line gains a row above and below, a vertical one a column on either side.
// The ends are not lengthened: x stays within 5 to 10, giving 6 * 3 = 18 pixels.
TEST_F(LinesTest, ThickLinesSpreadAcrossTheirMinorAxis)
{
    graphics.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth);
    graphics.Line(5, 5, 10, 5);
    PixelSet expected;
    for (int x = 5; x <= 10; ++x) {
        for (int y = 4; y <= 6; ++y) {
            expected.insert({x, y});
        }
    }
    EXPECT_EQ(Lit(), expected);

    Fill(0);
    graphics.Line(20, 10, 20, 12);
    expected.clear();
    for (int y = 10; y <= 12; ++y) {
        for (int x = 19; x <= 21; ++x) {
            expected.insert({x, y});
        }
    }
    EXPECT_EQ(Lit(), expected);
}

// The three pixels across the line share one pattern bit, so dotted gives full columns at steps 2,
// 3, 6 and 7 instead of moving the pattern on within a column.
TEST_F(LinesTest, ThickPatternedLinesKeepThePattern)
{
    graphics.SetLineStyle(graph::DottedLn, 0, graph::ThickWidth);
    graphics.Line(0, 5, 7, 5);
    PixelSet expected;
    for (int x : {2, 3, 6, 7}) {
        for (int y = 4; y <= 6; ++y) {
            expected.insert({x, y});
        }
    }
    EXPECT_EQ(Lit(), expected);
}

TEST_F(LinesTest, XorTwiceRestoresTheFrame)
{
    Scribble();
    const std::vector<uint8_t> before = Frame();
    graphics.SetWriteMode(graph::XORPut);
    graphics.SetColor(9);
    // Both passes must draw exactly the same things for the second to undo the first, so the style
    // is put back to thin solid before the loop repeats, and MoveTo fixes where LineTo starts.
    for (int pass = 0; pass < 2; ++pass) {
        graphics.Line(3, 300, 600, 7);
        graphics.SetLineStyle(graph::DashedLn, 0, graph::ThickWidth);
        graphics.Line(10, 10, 10, 200);
        graphics.Rectangle(50, 50, 150, 120);
        graphics.SetLineStyle(graph::SolidLn, 0, graph::NormWidth);
        graphics.MoveTo(400, 300);
        graphics.LineTo(420, 20);
        graphics.LineRel(-5, 50);
        if (pass == 0) {
            // Guards against drawing calls that do nothing, which would also leave the frame equal
            // to the start.
            EXPECT_NE(Frame(), before);
        }
    }
    EXPECT_EQ(Frame(), before);
}

// A corner drawn by both of its sides would be XORed twice, return to 0 and drop out of the set.
// The outline is 5 * 2 + 2 * 2 = 14 pixels.
TEST_F(LinesTest, XorRectangleChangesEachCornerOnce)
{
    graphics.SetWriteMode(graph::XORPut);
    graphics.Rectangle(2, 2, 6, 5);
    PixelSet expected;
    for (int x = 2; x <= 6; ++x) {
        expected.insert({x, 2});
        expected.insert({x, 5});
    }
    for (int y = 3; y <= 4; ++y) {
        expected.insert({2, y});
        expected.insert({6, y});
    }
    EXPECT_EQ(Lit(), expected) << Describe(Lit());
    for (const Pixel& p : expected) {
        EXPECT_EQ(At(p.first, p.second), 15);
    }
}

// Thick sides spread across their own direction only; where two meet, the outer corner pixel
// is drawn as well, for rectangles and polygon outlines alike, and under XOR it changes once.
TEST_F(LinesTest, ThickRectanglesAndPolygonsKeepTheirOuterCorners)
{
    // The same corners as the Rectangle call, with the first point not repeated, since DrawPoly
    // closes the outline itself.
    const graph::PointType box[4] = {
            {10, 10},
            {20, 10},
            {20, 18},
            {10, 18}
    };
    for (int shape = 0; shape < 2; ++shape) {
        SCOPED_TRACE(shape == 0 ? "Rectangle" : "DrawPoly");
        Fill(0);
        // The previous shape leaves XORPut set, so copying has to be selected again.
        graphics.SetWriteMode(graph::CopyPut);
        graphics.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth);
        if (shape == 0) {
            graphics.Rectangle(10, 10, 20, 18);
        } else {
            graphics.DrawPoly(4, box);
        }
        // Sides centred on 10 and 20, and on 10 and 18, each cover one pixel to either side. That
        // is a 13 by 11 block less its 7 by 5 inside, 108 pixels with the corners.
        PixelSet ring;
        for (int y = 9; y <= 19; ++y) {
            for (int x = 9; x <= 21; ++x) {
                if (x <= 11 || x >= 19 || y <= 11 || y >= 17) {
                    ring.insert({x, y});
                }
            }
        }
        EXPECT_EQ(Lit(), ring) << Describe(Lit());
        // A ground of 1 tells XOR from copying: one change gives 1 ^ 15 = 14, a copy gives 15, and
        // two changes give back 1.
        Fill(1);
        graphics.SetWriteMode(graph::XORPut);
        if (shape == 0) {
            graphics.Rectangle(10, 10, 20, 18);
        } else {
            graphics.DrawPoly(4, box);
        }
        EXPECT_EQ(Lit(1), ring);
        EXPECT_EQ(At(9, 9), 1 ^ 15);
    }
}

TEST_F(LinesTest, RectangleCornersInAnyOrderAndDegenerateOnes)
{
    // Opposite corners given in reverse order must still make the 14-pixel outline. With equal y
    // values the rectangle collapses to one row, columns 2 to 9, which is 8 pixels.
    graphics.Rectangle(6, 5, 2, 2);
    EXPECT_EQ(Lit().size(), 14u);
    Fill(0);
    graphics.Rectangle(2, 7, 9, 7);
    EXPECT_EQ(Lit().size(), 8u);
}

TEST_F(LinesTest, LineToMovesTheCurrentPositionAndLineDoesNot)
{
    graphics.MoveTo(10, 20);
    graphics.Line(0, 0, 5, 5);
    EXPECT_EQ(graphics.GetX(), 10);
    EXPECT_EQ(graphics.GetY(), 20);
    graphics.LineTo(30, 40);
    EXPECT_EQ(graphics.GetX(), 30);
    EXPECT_EQ(graphics.GetY(), 40);
    EXPECT_EQ(At(10, 20), 15);
    EXPECT_EQ(At(30, 40), 15);
    // LineRel starts where LineTo ended, (30, 40), so it must finish at (20, 40).
    graphics.LineRel(-10, 0);
    EXPECT_EQ(graphics.GetX(), 20);
    EXPECT_EQ(At(20, 40), 15);
}

// The extents test the arithmetic: from -32768 to 32767 is 65535, more than a signed 16-bit value
// holds, and an overflow would bend or lose the line.
TEST_F(LinesTest, HugeLinesTouchOnlyTheirOnScreenPixels)
{
    graphics.Line(0, 0, 30000, -30000);
    EXPECT_EQ(Lit(),
              (PixelSet{
                      {0, 0}
    }));
    Fill(0);
    graphics.Line(320, 175, 30320, -29825);
    graphics.Line(-32768, 100, 32767, 100);
    const PixelSet lit = Lit();
    EXPECT_EQ(lit.count({0, 100}), 1u);
    EXPECT_EQ(lit.count({639, 100}), 1u);
    for (const Pixel& p : lit) {
        EXPECT_TRUE(p.second == 100 || p.first - 320 == 175 - p.second)
                << p.first << "," << p.second;
    }
    // The diagonal runs from (320, 175) to the top edge at (495, 0): 176 pixels, plus 640.
    EXPECT_EQ(lit.size(), 176u + 640u - 1u);
    Fill(0);
    graphics.SetViewPort(600, 300, 639, 349, true);
    // Relative to the viewport this diagonal passes through its origin, so on screen it enters at
    // (600, 300).
    graphics.Line(-30000, -30000, 30000, 30000);
    for (const Pixel& p : Lit()) {
        EXPECT_GE(p.first, 600);
        EXPECT_GE(p.second, 300);
    }
}

} // namespace
} // namespace graph_test
