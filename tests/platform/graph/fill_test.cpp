#include "graph_fixture.h"

namespace graph_test {
namespace {

class FillTest : public GraphTest {
protected:
    // The 8 colours of screen row y from x.
    std::vector<int> Row(int x, int y) const
    {
        std::vector<int> row;
        for (int i = 0; i < 8; ++i) {
            row.push_back(At(x + i, y));
        }
        return row;
    }
    static std::vector<int> Expand(uint8_t bits, int color)
    {
        std::vector<int> row;
        for (int i = 7; i >= 0; --i) {
            row.push_back(((bits >> i) & 1) != 0 ? color : 0);
        }
        return row;
    }
};

struct PatternCase {
    int style;
    uint8_t row0;
    uint8_t row3;
};

TEST_F(FillTest, BarFillsOpaquelyWithThePredefinedPatterns)
{
    const std::vector<PatternCase> cases = {
            { 0, 0x00, 0x00},
            { 1, 0xFF, 0xFF},
            { 2, 0xFF, 0x00},
            { 3, 0x01, 0x08},
            { 4, 0xE0, 0x07},
            { 5, 0xF0, 0x1E},
            { 6, 0xA5, 0xB4},
            { 7, 0xFF, 0x88},
            { 8, 0x81, 0x18},
            { 9, 0xCC, 0x33},
            {10, 0x80, 0x00},
            {11, 0x88, 0x00},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.style);
        Fill(9);
        graphics.SetFillStyle(c.style, 5);
        graphics.Bar(16, 8, 39, 23);
        EXPECT_EQ(Row(16, 8), Expand(c.row0, 5));
        EXPECT_EQ(Row(24, 16), Expand(c.row0, 5)); // the pattern repeats every 8 pixels
        EXPECT_EQ(Row(32, 11), Expand(c.row3, 5));
        EXPECT_EQ(At(15, 8), 9); // no border, nothing outside
        EXPECT_EQ(At(40, 8), 9);
        EXPECT_EQ(At(16, 7), 9);
        EXPECT_EQ(At(16, 24), 9);
    }
}

TEST_F(FillTest, BarUsesTheUserPatternAndAnyCornerOrder)
{
    const graph::FillPatternType pattern = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
    graphics.SetFillPattern(pattern, 12);
    EXPECT_EQ(graphics.GetFillSettings().pattern, graph::UserFill);
    graphics.Bar(23, 15, 0, 0);
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(Row(8, y), Expand(pattern[static_cast<std::size_t>(y & 7)], 12)) << y;
    }
}

TEST_F(FillTest, BarIsClippedToTheViewport)
{
    graphics.SetViewPort(100, 100, 109, 104, true);
    graphics.Bar(-30000, -30000, 30000, 30000);
    EXPECT_EQ(Lit().size(), 50u);
    EXPECT_EQ(At(100, 100), 15);
    EXPECT_EQ(At(109, 104), 15);
}

class FloodFillTest : public FillTest {
protected:
    void SetUp() override
    {
        FillTest::SetUp();
        graphics.SetColor(15);
        graphics.Rectangle(10, 10, 30, 30);
    }
};

TEST_F(FloodFillTest, FillsTheInsideUpToTheBorder)
{
    graphics.SetFillStyle(graph::SolidFill, 4);
    graphics.FloodFill(20, 20, 15);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            const bool inside = x > 10 && x < 30 && y > 10 && y < 30;
            const bool border = !inside && x >= 10 && x <= 30 && y >= 10 && y <= 30;
            ASSERT_EQ(At(x, y), inside ? 4 : (border ? 15 : 0)) << x << "," << y;
        }
    }
}

TEST_F(FloodFillTest, ASeedOnTheBorderColourDoesNothing)
{
    const std::vector<uint8_t> before = Frame();
    graphics.SetFillStyle(graph::SolidFill, 4);
    graphics.FloodFill(10, 20, 15);
    EXPECT_EQ(Frame(), before);
}

TEST_F(FloodFillTest, ASeedOutsideFillsTheExteriorUpToTheViewport)
{
    graphics.SetViewPort(0, 0, 99, 99, true);
    graphics.SetFillStyle(graph::SolidFill, 4);
    graphics.FloodFill(50, 50, 15);
    EXPECT_EQ(At(0, 0), 4);
    EXPECT_EQ(At(99, 99), 4);
    EXPECT_EQ(At(20, 20), 0);  // the inside is not reached
    EXPECT_EQ(At(10, 10), 15); // the border stays
    EXPECT_EQ(At(100, 50), 0); // nothing outside the viewport
    EXPECT_EQ(At(50, 100), 0);
}

TEST_F(FloodFillTest, DiagonalGapsDoNotLeak)
{
    // A diamond of single diagonal steps: 4-connected filling stays inside.
    Fill(0);
    graphics.Line(50, 40, 60, 50);
    graphics.Line(60, 50, 50, 60);
    graphics.Line(50, 60, 40, 50);
    graphics.Line(40, 50, 50, 40);
    graphics.SetFillStyle(graph::SolidFill, 2);
    graphics.FloodFill(50, 50, 15);
    EXPECT_EQ(At(50, 50), 2);
    EXPECT_EQ(At(50, 39), 0);
    EXPECT_EQ(At(0, 0), 0);
}

TEST_F(FloodFillTest, APatternThatPaintsTheBorderColourStillEnds)
{
    graphics.SetFillStyle(7, 15); // hatch in the border colour
    graphics.FloodFill(20, 20, 15);
    // Row 16 is pattern row 0 (all set), row 17 row 1 (88h).
    for (int x = 11; x <= 29; ++x) {
        EXPECT_EQ(At(x, 16), 15) << x;
        EXPECT_EQ(At(x, 17), (x % 8 == 0 || x % 8 == 4) ? 15 : 0) << x;
    }
    EXPECT_EQ(At(40, 40), 0);
}

TEST_F(FloodFillTest, FillingARegionWithItsOwnColourEnds)
{
    graphics.SetFillStyle(graph::EmptyFill, 0);
    graphics.FloodFill(20, 20, 15);
    graphics.SetFillStyle(graph::SolidFill, 0);
    graphics.FloodFill(200, 200, 15);
    EXPECT_EQ(At(20, 20), 0);
    EXPECT_EQ(At(10, 10), 15);
}

TEST_F(FloodFillTest, FillsAMazeWithRunsInBothDirections)
{
    // A comb whose teeth hang from the top and rise from the bottom, so the fill has to turn
    // back into rows it has passed.
    Fill(0);
    graphics.SetViewPort(0, 0, 99, 49, true);
    for (int x = 5; x < 95; x += 10) {
        graphics.Line(x, 0, x, 40);
        graphics.Line(x + 5, 9, x + 5, 49);
    }
    graphics.SetFillStyle(graph::SolidFill, 3);
    graphics.FloodFill(0, 0, 15);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_NE(At(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(FloodFillTest, SeedsOutsideTheViewportDoNothing)
{
    graphics.SetViewPort(100, 100, 200, 200, true);
    graphics.FloodFill(-1, 5, 15);
    graphics.FloodFill(5, 101, 15);
    EXPECT_EQ(Lit().size(), 80u);
}

// Fills one after another over a random scene, each checked against a plain 4-connected region
// search on the frame as it was before that fill, painted as Bar paints the same style: a map
// kept from an earlier fill, or made after the fill painted a row, would show here.
TEST_F(FloodFillTest, SuccessiveFillsMatchAPlainRegionSearch)
{
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    Fill(0);
    for (int i = 0; i < 300; ++i) {
        graphics.SetColor(next(4) == 0 ? 15 : next(16));
        graphics.Line(next(640), next(350), next(640), next(350));
    }
    for (int round = 0; round < 40; ++round) {
        const int x1 = next(320);
        const int y1 = next(175);
        const int x2 = x1 + 20 + next(300);
        const int y2 = y1 + 10 + next(170);
        graphics.SetViewPort(x1, y1, x2, y2, true);
        const int border = next(3) == 0 ? next(16) : 15;
        graphics.SetFillStyle(next(12), next(16));
        const int sx = next(x2 - x1 + 1);
        const int sy = next(y2 - y1 + 1);

        const std::vector<uint8_t> before = Frame();
        graphics.Bar(0, 0, x2 - x1, y2 - y1);
        const std::vector<uint8_t> barred = Frame();
        std::copy(before.begin(), before.end(), machine.ega.Pixels());

        std::vector<uint8_t> expected = before;
        std::vector<std::pair<int, int>> todo;
        std::vector<bool> seen(before.size(), false);
        auto visit = [&](int x, int y) {
            const std::size_t at = static_cast<std::size_t>(y * 640 + x);
            if (x >= x1 && x <= x2 && y >= y1 && y <= y2 && !seen[at] && before[at] != border) {
                seen[at] = true;
                todo.emplace_back(x, y);
            }
        };
        visit(x1 + sx, y1 + sy);
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            expected[static_cast<std::size_t>(y * 640 + x)] =
                    barred[static_cast<std::size_t>(y * 640 + x)];
            visit(x - 1, y);
            visit(x + 1, y);
            visit(x, y - 1);
            visit(x, y + 1);
        }
        graphics.FloodFill(sx, sy, border);
        ASSERT_TRUE(Frame() == expected) << "round " << round;
    }
}

} // namespace
} // namespace graph_test
