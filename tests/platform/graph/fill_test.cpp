#include <algorithm>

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

// A plain model of FloodFill: the 4-connected region of pixels other than border around the
// seed (screen coordinates) within the viewport, searched pixel by pixel on 'before', each pixel
// of it taking its colour from 'barred' (the frame after a Bar of the same style over the
// viewport).
std::vector<uint8_t> ModelFill(const std::vector<uint8_t>& before,
                               const std::vector<uint8_t>& barred,
                               const graph::ClipRect& viewport,
                               int seed_x,
                               int seed_y,
                               int border)
{
    std::vector<uint8_t> expected = before;
    std::vector<std::pair<int, int>> todo;
    std::vector<bool> seen(before.size(), false);
    auto visit = [&](int x, int y) {
        const std::size_t at = static_cast<std::size_t>(y * 640 + x);
        if (viewport.Contains(x, y) && !seen[at] && before[at] != border) {
            seen[at] = true;
            todo.emplace_back(x, y);
        }
    };
    visit(seed_x, seed_y);
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        const std::size_t at = static_cast<std::size_t>(y * 640 + x);
        expected[at] = barred[at];
        visit(x - 1, y);
        visit(x + 1, y);
        visit(x, y - 1);
        visit(x, y + 1);
    }
    return expected;
}

class FloodFillModelTest : public FloodFillTest {
protected:
    int Next(int range)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return static_cast<int>((m_seed >> 8) % static_cast<uint32_t>(range));
    }
    // Sets the viewport and the fill style, fills from (sx, sy) of the viewport and checks the
    // frame against the model.
    void FillAndCompare(const graph::ClipRect& viewport, int sx, int sy, int border)
    {
        graphics.SetViewPort(viewport.x1, viewport.y1, viewport.x2, viewport.y2, true);
        const std::vector<uint8_t> before = Frame();
        graphics.Bar(0, 0, viewport.x2 - viewport.x1, viewport.y2 - viewport.y1);
        const std::vector<uint8_t> barred = Frame();
        std::copy(before.begin(), before.end(), machine.ega.Pixels());
        const std::vector<uint8_t> expected =
                ModelFill(before, barred, viewport, viewport.x1 + sx, viewport.y1 + sy, border);
        graphics.FloodFill(sx, sy, border);
        ASSERT_TRUE(Frame() == expected);
    }
    // One of the library's twelve patterns or a random user pattern, in a random colour.
    void RandomFillStyle()
    {
        const int color = Next(16);
        if (Next(4) == 0) {
            graph::FillPatternType pattern{};
            for (uint8_t& row : pattern) {
                row = static_cast<uint8_t>(Next(256));
            }
            graphics.SetFillPattern(pattern, color);
        } else {
            graphics.SetFillStyle(Next(12), color);
        }
    }
    graph::ClipRect RandomViewport()
    {
        graph::ClipRect r;
        r.x1 = Next(3) == 0 ? 0 : Next(320);
        r.y1 = Next(3) == 0 ? 0 : Next(175);
        r.x2 = Next(3) == 0 ? 639 : r.x1 + Next(640 - r.x1);
        r.y2 = Next(3) == 0 ? 349 : r.y1 + Next(350 - r.y1);
        return r;
    }

private:
    uint32_t m_seed = 2024;
};

// Fills one after another over a random scene, each checked against the model on the frame as it
// was before that fill: state kept from an earlier fill, or a row looked at after the fill
// painted it, would show here.
TEST_F(FloodFillModelTest, SuccessiveFillsMatchAPlainRegionSearch)
{
    Fill(0);
    for (int i = 0; i < 300; ++i) {
        graphics.SetColor(Next(4) == 0 ? 15 : Next(16));
        graphics.Line(Next(640), Next(350), Next(640), Next(350));
    }
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const graph::ClipRect viewport = RandomViewport();
        const int border = Next(3) == 0 ? Next(16) : 15;
        RandomFillStyle();
        FillAndCompare(viewport,
                       Next(viewport.x2 - viewport.x1 + 1),
                       Next(viewport.y2 - viewport.y1 + 1),
                       border);
    }
}

// One-pixel corridors against the screen's edges and the viewport's, where the pixels read
// beside a corridor's pixel lie outside the viewport or the row. An open row crosses each
// corridor near one end, so that the fill turns out of it, and seeds above and below it walk the
// corridor in both directions.
TEST_F(FloodFillModelTest, CorridorsAtTheEdgesMatchAPlainRegionSearch)
{
    struct EdgeCase {
        int column;
        graph::ClipRect viewport;
    };
    const std::vector<EdgeCase> cases = {
            {  0,    {0, 0, 639, 349}},
            {  1,    {0, 0, 639, 349}},
            {  2,    {0, 0, 639, 349}},
            {637,    {0, 0, 639, 349}},
            {638,    {0, 0, 639, 349}},
            {639,    {0, 0, 639, 349}},
            {100,  {100, 0, 300, 349}},
            {300,  {100, 0, 300, 349}},
            {300, {300, 20, 300, 300}},
            {639,  {639, 0, 639, 349}},
    };
    for (const EdgeCase& c : cases) {
        for (const bool open_at_top : {true, false}) {
            for (const int seed_y : {0, 175, 349}) {
                SCOPED_TRACE("column " + std::to_string(c.column) +
                             (open_at_top ? " top" : " bottom") + " seed " +
                             std::to_string(seed_y));
                Fill(6);
                uint8_t* frame = machine.ega.Pixels();
                // Border everywhere but the column and one row across the screen at its open end.
                const int open_row = open_at_top ? 3 : 346;
                for (int y = 0; y < 350; ++y) {
                    for (int x = 0; x < 640; ++x) {
                        if (x != c.column && y != open_row) {
                            frame[y * 640 + x] = 9;
                        }
                    }
                }
                RandomFillStyle();
                const int sy = std::clamp(seed_y, c.viewport.y1, c.viewport.y2) - c.viewport.y1;
                FillAndCompare(c.viewport, c.column - c.viewport.x1, sy, 9);
            }
        }
    }
}

// Mazes whose corridors are one to three pixels wide, in both directions, joined or apart, and
// speckle whose regions are single pixels and short runs: the shapes where a span fill goes
// straight along a corridor, turns back into rows it has passed, or meets a run that widens.
TEST_F(FloodFillModelTest, MazesMatchAPlainRegionSearch)
{
    enum class Maze { Columns, Rows, Grid, Speckle };
    for (const Maze maze : {Maze::Columns, Maze::Rows, Maze::Grid, Maze::Speckle}) {
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE("maze " + std::to_string(static_cast<int>(maze)) + " round " +
                         std::to_string(round));
            const int border = Next(16);
            const int ground = (border + 1 + Next(15)) & 15;
            Fill(ground);
            uint8_t* frame = machine.ega.Pixels();
            const auto wall = [&](int x, int y) {
                frame[y * 640 + x] = static_cast<uint8_t>(border);
            };
            const int width = 1 + Next(3);
            if (maze == Maze::Columns || maze == Maze::Rows) {
                // Walls every width + 1 pixels, each with a gap at one end or the other, or none.
                const bool columns = maze == Maze::Columns;
                const int length = columns ? 350 : 640;
                for (int at = 0; at < (columns ? 640 : 350); at += width + 1) {
                    const int gap = Next(3);
                    for (int along = 0; along < length; ++along) {
                        if ((gap == 1 && along == 0) || (gap == 2 && along == length - 1)) {
                            continue;
                        }
                        columns ? wall(at, along) : wall(along, at);
                    }
                }
            } else if (maze == Maze::Grid) {
                // A grid of cells with walls knocked through at random.
                for (int y = 0; y < 350; ++y) {
                    for (int x = 0; x < 640; ++x) {
                        const bool on_x = x % (width + 1) == 0;
                        const bool on_y = y % (width + 1) == 0;
                        if ((on_x && on_y) || ((on_x || on_y) && Next(3) != 0)) {
                            wall(x, y);
                        }
                    }
                }
            } else {
                for (int y = 0; y < 350; ++y) {
                    for (int x = 0; x < 640; ++x) {
                        if (Next(100) < 35 + 5 * width) {
                            wall(x, y);
                        }
                    }
                }
            }
            const graph::ClipRect viewport = RandomViewport();
            RandomFillStyle();
            // Most fills from a pixel that is open, for a region to fill.
            int sx = 0;
            int sy = 0;
            for (int tries = 0; tries < 20; ++tries) {
                sx = Next(viewport.x2 - viewport.x1 + 1);
                sy = Next(viewport.y2 - viewport.y1 + 1);
                if (frame[(viewport.y1 + sy) * 640 + viewport.x1 + sx] != border) {
                    break;
                }
            }
            FillAndCompare(viewport, sx, sy, border);
        }
    }
}

} // namespace
} // namespace graph_test
