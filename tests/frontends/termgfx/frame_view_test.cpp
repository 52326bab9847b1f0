/*
 * Checks the picture code's scaling and fitting arithmetic, and the palette and pixels read back
 * from a machine. The index tables are compared with positions computed separately in floating
 * point, the fitted and letterboxed sizes with literal 4:3 results. The last test draws the known
 * frame into a machine first, so it rests on the drawing helpers as well as on the capture.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "termgfx/frame_view.h"
#include "test_frames.h"

namespace {

TEST(FrameView, EnlargingKeepsEveryPixelUnderItsOwnCentre)
{
    // The window's scaling: each output position takes the source position under its centre.
    const frontends::Size sizes[] = {
            { 640, 480},
            { 960, 720},
            {1000, 750},
            { 641, 351},
            {1280, 960}
    };
    for (const frontends::Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const std::vector<int> columns = frontends::NearestSourceIndexes(640, size.width);
        const std::vector<int> rows = frontends::NearestSourceIndexes(350, size.height);
        ASSERT_EQ(columns.size(), static_cast<std::size_t>(size.width));
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(size.height));
        for (int y = 0; y < 350; ++y) {
            // The output row that holds the centre of source row y. At height 480, row 1 has its
            // centre at 1.5 * 480 / 350 = 2.06, so output row 2 must show it. The sizes listed are
            // no smaller than 640 x 350, so no two source rows compete for one output row.
            const int sy = static_cast<int>(std::floor((y + 0.5) * size.height / 350.0));
            ASSERT_EQ(rows[static_cast<std::size_t>(sy)], y) << "row " << y;
        }
        for (int x = 0; x < 640; ++x) {
            const int sx = static_cast<int>(std::floor((x + 0.5) * size.width / 640.0));
            ASSERT_EQ(columns[static_cast<std::size_t>(sx)], x) << "column " << x;
        }
    }
}

TEST(FrameView, FitKeepsTheFourByThreeShape)
{
    struct Case {
        int max_width;
        int max_height;
        double pixel_aspect;
        frontends::Size expected;
    };
    // With 80 x 46 the height decides: 46 * 4 / 3 = 61.3, so 61 wide. At aspect 0.9 the width
    // shrinks by the same factor, 61.3 * 0.9 = 55.2, so 55. Limits of zero still give 1 x 1, never
    // an empty picture.
    const Case cases[] = {
            { 960,  720, 1.0, {960, 720}},
            {1000,  600, 1.0, {800, 600}},
            { 800, 1000, 1.0, {800, 600}},
            {  80,   46, 1.0,   {61, 46}}, // half blocks in 80 x 23 cells of 1:2
            {  80,  100, 1.0,   {80, 60}},
            {  80,   46, 0.9,   {55, 46}}, // cells of 10 x 18: half blocks 0.9 times as tall as wide
            {   1,    1, 1.0,     {1, 1}},
            {   0,    0, 1.0,     {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.max_width << " x " << c.max_height << " aspect " << c.pixel_aspect);
        EXPECT_EQ(frontends::FitScreenShape(c.max_width, c.max_height, c.pixel_aspect), c.expected);
    }
}

TEST(FrameView, LetterboxCentresThePicture)
{
    EXPECT_EQ(frontends::LetterboxRect(960, 720), (frontends::Rect{0, 0, 960, 720}));
    // An 800 x 600 picture leaves 200 columns over, 100 on either side; in 800 x 900 it leaves 300
    // rows, 150 above and 150 below.
    EXPECT_EQ(frontends::LetterboxRect(1000, 600), (frontends::Rect{100, 0, 800, 600}));
    EXPECT_EQ(frontends::LetterboxRect(800, 900), (frontends::Rect{0, 150, 800, 600}));
}

TEST(FrameView, PaletteComesFromThePaletteRegisters)
{
    pc::Machine machine;
    DrawKnownFrame(machine);
    const frontends::Palette16 palette = frontends::CurrentPalette(machine);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(palette[static_cast<std::size_t>(i)],
                  pc::EgaColorToRgb888(KnownPaletteRegister(i)))
                << i;
    }
    EXPECT_EQ(frontends::CaptureFrame(machine).indexes, KnownImage(640, 350).indexes);
}

} // namespace
