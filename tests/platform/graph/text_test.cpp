/*
 * Checks text output by comparing sets of lit pixels with sets built from the font table or from
 * an earlier drawing. A plain drawing usually serves as the pattern, and the test derives from it
 * what scaling, turning or justifying must give. Fill(0) has to come between drawings, since Lit
 * collects everything on the frame. Other tests cover the position after text, clipping, write
 * mode, and how font numbers and font files are found.
 */
#include <filesystem>

#include "graph/bitmap_font.h"
#include "graph_fixture.h"

namespace graph_test {
namespace {

// Relative subtracts a reference point from each lit pixel, so that texts drawn at different
// places can be compared as equal sets.
class TextTest : public GraphTest {
protected:
    // The pixels of the text relative to a reference point.
    PixelSet Relative(int x0, int y0) const
    {
        PixelSet relative;
        for (const auto& [x, y] : Lit()) {
            relative.insert({x - x0, y - y0});
        }
        return relative;
    }
};

TEST_F(TextTest, SizeOneDrawsTheFontCellsBelowAndRightOfThePoint)
{
    // The escape has to end the string: a hex escape takes in every hex digit that follows it.
    graphics.OutTextXY(100, 50, "A\xDB");
    PixelSet expected;
    for (int k = 0; k < 2; ++k) {
        const auto& glyph = graph::BitmapFont8x8[k == 0 ? 'A' : 0xDB];
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                // The top bit of a row is its leftmost pixel: column 0 is read with a shift of 7,
                // column 7 with a shift of 0.
                if ((glyph[static_cast<std::size_t>(r)] >> (7 - c)) & 1) {
                    expected.insert({k * 8 + c, r});
                }
            }
        }
    }
    EXPECT_EQ(Relative(100, 50), expected);
    // Code page 437 DBh is the full block.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(At(108 + c, 50 + r), 15);
        }
    }
}

TEST_F(TextTest, LargerSizesScaleEveryPixelToABlock)
{
    graphics.OutTextXY(10, 10, "Rip!");
    // The size 1 drawing is the pattern from which all larger sizes are predicted.
    const PixelSet one = Relative(10, 10);
    for (int size = 2; size <= 10; ++size) {
        SCOPED_TRACE(size);
        Fill(0);
        graphics.SetTextStyle(graph::DefaultFont, graph::HorizDir, size);
        graphics.OutTextXY(5, 20, "Rip!");
        PixelSet expected;
        for (const auto& [x, y] : one) {
            for (int i = 0; i < size; ++i) {
                for (int j = 0; j < size; ++j) {
                    // Limits the expected set to the 640 columns of the screen. The widest case,
                    // size 10, reaches 5 + 31 * 10 + 9 = 324.
                    if (5 + x * size + j < 640) {
                        // Each pixel becomes a block of size by size: at size 4, pixel (3, 2)
                        // covers x 12 to 15 and y 8 to 11.
                        expected.insert({x * size + j, y * size + i});
                    }
                }
            }
        }
        EXPECT_EQ(Relative(5, 20), expected);
        EXPECT_EQ(graphics.TextWidth("Rip!"), 32 * size);
        EXPECT_EQ(graphics.TextHeight("Rip!"), 8 * size);
    }
}

TEST_F(TextTest, WidthAtSizeTwoIsTwiceSizeOne)
{
    const int one = graphics.TextWidth("Hello");
    graphics.SetTextStyle(graph::DefaultFont, graph::HorizDir, 2);
    EXPECT_EQ(one, 40);
    EXPECT_EQ(graphics.TextWidth("Hello"), 2 * one);
}

TEST_F(TextTest, VerticalTextIsTurnedCounterClockwiseReadingUpward)
{
    graphics.OutTextXY(0, 0, "Go");
    const PixelSet horizontal = Lit();
    for (int size : {1, 3}) {
        SCOPED_TRACE(size);
        Fill(0);
        graphics.SetTextStyle(graph::DefaultFont, graph::HorizDir, size);
        graphics.OutTextXY(0, 0, "Go");
        const PixelSet flat = Lit();
        Fill(0);
        graphics.SetTextStyle(graph::DefaultFont, graph::VertDir, size);
        graphics.OutTextXY(200, 300, "Go");
        PixelSet expected;
        for (const auto& [x, y] : flat) {
            // A quarter turn about the reference point: steps to the right become steps up, and
            // steps down become steps to the right. Pixel (5, 2) lands on (202, 295).
            expected.insert({200 + y, 300 - x});
        }
        EXPECT_EQ(Lit(), expected);
    }
    // Guards against an empty pass: if nothing were drawn, the sets compared above would all be
    // empty and equal.
    EXPECT_FALSE(horizontal.empty());
}

TEST_F(TextTest, OutTextMovesThePositionForHorizontalTextOnly)
{
    graphics.MoveTo(10, 10);
    graphics.OutText("AB");
    // Two cells of 8 pixels: 10 + 16 = 26. The size 3 letter below adds 24 more, giving 50.
    EXPECT_EQ(graphics.GetX(), 26);
    EXPECT_EQ(graphics.GetY(), 10);
    graphics.SetTextStyle(graph::DefaultFont, graph::HorizDir, 3);
    graphics.OutText("C");
    EXPECT_EQ(graphics.GetX(), 50);
    graphics.SetTextStyle(graph::DefaultFont, graph::VertDir, 1);
    graphics.OutText("DEF");
    EXPECT_EQ(graphics.GetX(), 50);
    EXPECT_EQ(graphics.GetY(), 10);
    graphics.OutTextXY(300, 300, "GH");
    EXPECT_EQ(graphics.GetX(), 50);
}

TEST_F(TextTest, TextTakesColourAndWriteModeAndIsClipped)
{
    Scribble();
    const std::vector<uint8_t> before = Frame();
    graphics.SetWriteMode(graph::XORPut);
    graphics.SetColor(6);
    graphics.SetTextStyle(graph::DefaultFont, graph::HorizDir, 4);
    // Starts close to the corner so that the text, 32 pixels high at size 4, runs over both the
    // right and the bottom edge.
    graphics.OutTextXY(600, 330, "XOR text off the corner");
    // Without this, text that drew nothing at all would also pass the comparison after the second
    // drawing.
    EXPECT_NE(Frame(), before);
    graphics.OutTextXY(600, 330, "XOR text off the corner");
    EXPECT_EQ(Frame(), before);

    Fill(0);
    graphics.SetWriteMode(graph::CopyPut);
    graphics.SetViewPort(20, 20, 29, 29, true);
    // Relative to the viewport this starts at (17, 17) on the screen, and size 4 letters overrun
    // the 10 by 10 area on every side. Colour 6 and size 4 are still set from above.
    graphics.OutTextXY(-3, -3, "WWWW");
    EXPECT_FALSE(Lit().empty());
    for (const auto& [x, y] : Lit()) {
        EXPECT_TRUE(x >= 20 && x <= 29 && y >= 20 && y <= 29) << x << "," << y;
        EXPECT_EQ(At(x, y), 6);
    }
}

TEST_F(TextTest, JustificationMovesTheText)
{
    graphics.OutTextXY(100, 100, "ab");
    const PixelSet left_top = Relative(100, 100);
    Fill(0);
    graphics.SetTextJustify(graph::CenterText, graph::BottomText);
    graphics.OutTextXY(100, 100, "ab");
    // "ab" is 16 wide and 8 high. Centring moves it left by 8 and bottom alignment up by 8, hence
    // (92, 92); right alignment and vertical centring give 100 - 16 = 84 and 100 - 4 = 96.
    EXPECT_EQ(Relative(92, 92), left_top);
    Fill(0);
    graphics.SetTextJustify(graph::RightText, graph::CenterText);
    graphics.OutTextXY(100, 100, "ab");
    EXPECT_EQ(Relative(84, 96), left_top);
}

TEST_F(TextTest, AFontThatCannotBeReadDrawsInTheBitmapFont)
{
    graphics.OutTextXY(10, 10, "Same");
    const PixelSet bitmap = Lit();
    Fill(0);
    const int font = graphics.InstallUserFont("NOSUCHFN");
    ASSERT_GE(font, 5);
    graphics.SetTextStyle(font, graph::HorizDir, 1);
    EXPECT_EQ(graphics.GraphResult(), graph::grFontNotFound);
    // Unlike a refused value, the font number is kept even though an error is reported; only the
    // drawing falls back to the bitmap font.
    EXPECT_EQ(graphics.GetTextSettings().font, font);
    graphics.OutTextXY(10, 10, "Same");
    EXPECT_EQ(Lit(), bitmap);
}

TEST_F(TextTest, InstallUserFontNumbersNewNamesInOrder)
{
    EXPECT_EQ(graphics.InstallUserFont("TRIP"), graph::TriplexFont);
    EXPECT_EQ(graphics.InstallUserFont("goth"), graph::GothicFont);
    const int first = graphics.InstallUserFont("NEWA");
    ASSERT_GE(first, 5);
    // The first free number is not assumed to be 5. NEWB is tried only if NEWA left a number up to
    // 10 for it.
    if (first < 10) {
        EXPECT_EQ(graphics.InstallUserFont("NEWB"), first + 1);
    }
    // Names match whatever their case, and a known name gets its old number back instead of a new
    // one.
    EXPECT_EQ(graphics.InstallUserFont("newa"), first);
}

TEST_F(TextTest, StrokedFontsLoadFromTheInitGraphPath)
{
    const std::string dir = FONTS_DIR;
    if (!std::filesystem::exists(dir + "/TRIP.CHR")) {
        GTEST_SKIP() << "no stroked fonts built in " << dir;
    }
    int driver = graph::EGA;
    int mode = graph::EGAHi;
    // Starting again with this path tells the object where to look for font files, and also brings
    // back the default font for the comparison drawing.
    graphics.InitGraph(driver, mode, dir);
    graphics.OutTextXY(10, 10, "Triplex");
    const PixelSet bitmap = Lit();
    Fill(0);
    graphics.SetTextStyle(graph::TriplexFont, graph::HorizDir, 4);
    EXPECT_EQ(graphics.GraphResult(), graph::grOk);
    graphics.OutTextXY(10, 10, "Triplex");
    EXPECT_FALSE(Lit().empty());
    // Being different from the bitmap drawing shows that the stroked font was used and not the
    // fallback.
    EXPECT_NE(Lit(), bitmap);
    const int width4 = graphics.TextWidth("Triplex");
    graphics.SetTextStyle(graph::TriplexFont, graph::HorizDir, 8);
    // Only "wider" is asked for, because stroked sizes do not grow in proportion to their number
    // as bitmap sizes do.
    EXPECT_GT(graphics.TextWidth("Triplex"), width4);
}

} // namespace
} // namespace graph_test
