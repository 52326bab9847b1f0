#include <cmath>

#include "graph_fixture.h"

namespace graph_test {
namespace {

class PolygonsTest : public GraphTest {};

std::vector<graph::PointType> Points(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<graph::PointType> points;
    for (const auto& [x, y] : list) {
        points.push_back(graph::PointType{static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
    return points;
}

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

TEST_F(PolygonsTest, SelfIntersectingStarLeavesItsCentreByTheEvenOddRule)
{
    std::vector<std::pair<int, int>> star;
    std::vector<graph::PointType> points;
    for (int k = 0; k < 5; ++k) {
        const double a = (90.0 + 144.0 * k) * 3.14159265358979 / 180.0;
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

TEST_F(PolygonsTest, NoPointsDrawNothing)
{
    graphics.DrawPoly(0, nullptr);
    graphics.FillPoly(0, nullptr);
    EXPECT_TRUE(Lit().empty());
}

} // namespace
} // namespace graph_test
