/*
 * Checks image sizes, saving and drawing on small cases whose results can be worked out by hand.
 * The tests share a pattern: prepare the screen, size a buffer with ImageSize, fill it with
 * GetImage, then draw it with PutImage and compare pixels with a copy of the frame taken just
 * before the draw. Sizing comes first because GetImage is handed just a pointer, with no buffer
 * length.
 */
#include "graph_fixture.h"

namespace graph_test {
namespace {

class ImagesTest : public GraphTest {};

struct SizeCase {
    int x1, y1, x2, y2;
    int expected;
};

TEST_F(ImagesTest, ImageSizeFollowsThePlaneLayoutAndRefusesSixtyFourK)
{
    // A row takes (width + 7) / 8 bytes for each of four planes, and the header adds 6. Nine
    // pixels need 2 bytes a plane: 2 * 4 + 6 = 14. At 640 wide, 204 rows give 80 * 4 * 204 + 6 =
    // 65286, while 205 rows give 65606, too much for 16 bits, and the result is 0.
    const std::vector<SizeCase> cases = {
            {    10,  10,    17,  17,    38},
            {    17,  17,    10,  10,    38},
            {     0,   0,     0,   0,    10},
            {     0,   0,     8,   0,    14},
            {     0,   0,   639, 203, 65286},
            {   639, 203,     0,   0, 65286},
            {     0,   0,   639, 204,     0},
            {     0,   0,   639, 349,     0},
            {-20000,   0, 20000,   3,     0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + "-" +
                     std::to_string(c.x2) + "," + std::to_string(c.y2));
        EXPECT_EQ(graphics.ImageSize(c.x1, c.y1, c.x2, c.y2), c.expected);
    }
}

// What one pixel should become. For colours 0 to 15, 15 - source inverts the four bits.
uint8_t Apply(int mode, uint8_t source, uint8_t old)
{
    switch (mode) {
    case graph::XORPut: return static_cast<uint8_t>(source ^ old);
    case graph::OrPut: return static_cast<uint8_t>(source | old);
    case graph::AndPut: return static_cast<uint8_t>(source & old);
    case graph::NotPut: return static_cast<uint8_t>(15 - source);
    default: return source;
    }
}

TEST_F(ImagesTest, GetAndPutRoundTripInAllFiveModes)
{
    constexpr int W = 13;
    constexpr int H = 7;
    for (int mode = graph::CopyPut; mode <= graph::NotPut; ++mode) {
        SCOPED_TRACE(mode);
        // Redrawn for each mode, so that the previous mode's output doesn't feed into this one.
        Scribble();
        std::vector<uint8_t> image(graphics.ImageSize(3, 4, 3 + W - 1, 4 + H - 1));
        ASSERT_EQ(image.size(), static_cast<std::size_t>((W + 7) / 8 * 4 * H + 6));
        graphics.GetImage(3, 4, 3 + W - 1, 4 + H - 1, image.data());
        const std::vector<uint8_t> before = Frame();
        graphics.PutImage(50, 60, image.data(), mode);
        // The window reaches at least five pixels beyond the 13 by 7 image on each side, so pixels
        // around it are checked to be unchanged.
        for (int y = 55; y < 75; ++y) {
            for (int x = 45; x < 70; ++x) {
                const uint8_t old = before[static_cast<std::size_t>(y * 640 + x)];
                const bool inside = x >= 50 && x < 50 + W && y >= 60 && y < 60 + H;
                // The image went from (3, 4) to (50, 60), so a drawn pixel's source lies 47 to the
                // left and 56 up: (50, 60) comes from (3, 4).
                const uint8_t expected =
                        inside ? Apply(mode,
                                       before[static_cast<std::size_t>((y - 56) * 640 + (x - 47))],
                                       old)
                               : old;
                ASSERT_EQ(At(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST_F(ImagesTest, CornersInEitherOrderGiveTheSameImage)
{
    Scribble();
    const uint16_t size = graphics.ImageSize(3, 4, 20, 9);
    std::vector<uint8_t> a(size);
    // The buffers start with different contents, so a byte that GetImage left unwritten would make
    // them differ.
    std::vector<uint8_t> b(size, 0xEE);
    std::vector<uint8_t> c(size, 0x11);
    graphics.GetImage(3, 4, 20, 9, a.data());
    graphics.GetImage(20, 9, 3, 4, b.data());
    graphics.GetImage(3, 9, 20, 4, c.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

TEST_F(ImagesTest, ImagesAreRelativeToTheViewportAndClippedToIt)
{
    Scribble();
    std::vector<uint8_t> image(graphics.ImageSize(0, 0, 9, 9));
    graphics.SetViewPort(100, 100, 199, 199, true);
    graphics.GetImage(0, 0, 9, 9, image.data());
    const std::vector<uint8_t> before = Frame();
    // Viewport (95, 95) is screen (195, 195). The viewport ends at 199, so 5 by 5 of the 10 by 10
    // pixels appear.
    graphics.PutImage(95, 95, image.data(), graph::CopyPut);
    for (int y = 190; y < 210; ++y) {
        for (int x = 190; x < 210; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * 640 + x);
            const bool drawn = x >= 195 && x <= 199 && y >= 195 && y <= 199;
            const uint8_t expected =
                    drawn ? before[static_cast<std::size_t>((y - 95) * 640 + (x - 95))]
                          : before[at];
            ASSERT_EQ(At(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(ImagesTest, OffScreenPartsReadAsZeroAndAreNeverWritten)
{
    Fill(7);
    std::vector<uint8_t> image(graphics.ImageSize(-4, -4, 3, 3));
    graphics.GetImage(-4, -4, 3, 3, image.data());
    // Cleared so that the 7s found below can have come only from the image.
    Fill(0);
    graphics.PutImage(0, 0, image.data(), graph::CopyPut);
    EXPECT_EQ(At(0, 0), 0); // came from (-4, -4)
    EXPECT_EQ(At(3, 3), 0); // from (-1, -1)
    EXPECT_EQ(At(4, 4), 7);
    EXPECT_EQ(At(7, 7), 7);
    EXPECT_EQ(At(8, 8), 0);
    // The first call leaves a 4 by 4 corner of the image on the screen; the second lies wholly
    // outside it.
    graphics.PutImage(636, 346, image.data(), graph::CopyPut);
    graphics.PutImage(-30000, 30000, image.data(), graph::XORPut);
}

} // namespace
} // namespace graph_test
