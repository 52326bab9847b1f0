// GetImage and PutImage against a reference that takes and sets one pixel at a time, over
// random rectangles, viewports, frames and images with a fixed seed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace graph_test {
namespace {

using FrameBytes = std::vector<uint8_t>;

// Corners are inclusive screen coordinates. The defaults, the whole screen with clipping on, are
// what RandomView uses when it picks no rectangle.
struct View {
    int x1 = 0;
    int y1 = 0;
    int x2 = 639;
    int y2 = 349;
    bool clip = true;
};

bool OnScreen(int64_t x, int64_t y)
{
    return x >= 0 && x <= 639 && y >= 0 && y <= 349;
}

// Builds a six-byte header (width less one, height less one, low byte first, then two zero bytes)
// followed by the rows, each stored as four planes of row_bytes bytes. An 8 by 8 image takes 6 + 1
// * 4 * 8 = 38 bytes. The view supplies just the origin: its far corner and clip flag don't limit
// what is read.
std::vector<uint8_t>
ReferenceGetImage(const FrameBytes& frame, const View& view, int x1, int y1, int x2, int y2)
{
    const int64_t left = int64_t{view.x1} + std::min(x1, x2);
    const int64_t top = int64_t{view.y1} + std::min(y1, y2);
    const int width = std::abs(x2 - x1) + 1;
    const int height = std::abs(y2 - y1) + 1;
    const int row_bytes = (width + 7) / 8;
    std::vector<uint8_t> out(static_cast<std::size_t>(6 + row_bytes * 4 * height), 0);
    out[0] = static_cast<uint8_t>((width - 1) & 0xFF);
    out[1] = static_cast<uint8_t>((width - 1) >> 8);
    out[2] = static_cast<uint8_t>((height - 1) & 0xFF);
    out[3] = static_cast<uint8_t>((height - 1) >> 8);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const int64_t sx = left + c;
            const int64_t sy = top + r;
            const uint8_t color =
                    OnScreen(sx, sy) ? frame[static_cast<std::size_t>(sy * 640 + sx)] : 0;
            for (int p = 0; p < 4; ++p) {
                if (((color >> p) & 1) != 0) {
                    // Plane p holds bit p of the colour, and the leftmost pixel is the top bit of
                    // its byte. Column 10 lands in byte 1 of the plane row under mask 0x80 >> 2 =
                    // 0x20.
                    out[static_cast<std::size_t>(6 + (r * 4 + p) * row_bytes + c / 8)] |=
                            static_cast<uint8_t>(0x80 >> (c & 7));
                }
            }
        }
    }
    return out;
}

// Decodes the layout ReferenceGetImage writes and changes the frame in place. Header bytes 4 and 5
// are not read.
void ReferencePutImage(FrameBytes& frame,
                       const View& view,
                       int x,
                       int y,
                       const std::vector<uint8_t>& image,
                       int mode)
{
    const int width = (image[0] | (image[1] << 8)) + 1;
    const int height = (image[2] | (image[3] << 8)) + 1;
    const int row_bytes = (width + 7) / 8;
    // Turning clipping off widens the limits to the screen, but the viewport's corner stays the
    // origin for x and y.
    const int64_t cx1 = view.clip ? view.x1 : 0;
    const int64_t cy1 = view.clip ? view.y1 : 0;
    const int64_t cx2 = view.clip ? view.x2 : 639;
    const int64_t cy2 = view.clip ? view.y2 : 349;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const int64_t sx = int64_t{view.x1} + x + c;
            const int64_t sy = int64_t{view.y1} + y + r;
            // This check also keeps the frame index below in range, as the viewport lies within
            // the screen.
            if (sx < cx1 || sx > cx2 || sy < cy1 || sy > cy2) {
                continue;
            }
            uint8_t color = 0;
            for (int p = 0; p < 4; ++p) {
                if ((image[static_cast<std::size_t>(6 + (r * 4 + p) * row_bytes + c / 8)] &
                     (0x80 >> (c & 7))) != 0) {
                    color = static_cast<uint8_t>(color | (1 << p));
                }
            }
            uint8_t& pixel = frame[static_cast<std::size_t>(sy * 640 + sx)];
            switch (mode) {
            case graph::XORPut: pixel = static_cast<uint8_t>(pixel ^ color); break;
            case graph::OrPut: pixel = static_cast<uint8_t>(pixel | color); break;
            case graph::AndPut: pixel = static_cast<uint8_t>(pixel & color); break;
            // The mask keeps the inverted colour to four bits: 5 becomes 10. The old pixel plays
            // no part.
            case graph::NotPut: pixel = static_cast<uint8_t>(~color & 15); break;
            // Takes in copy mode and a mode without a case of its own; the test draws modes from 0
            // to 5.
            default: pixel = color; break;
            }
        }
    }
}

class ImageReferenceTest : public GraphTest {
protected:
    // GoogleTest builds a new fixture object per test, so the sequence restarts for each one and
    // doesn't depend on which tests ran before.
    std::mt19937_64 rng{5150};

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    void RandomFrame()
    {
        uint8_t* pixels = machine.ega.Pixels();
        for (int i = 0; i < 640 * 350; ++i) {
            pixels[i] = static_cast<uint8_t>(Pick(0, 15));
        }
    }
    // Two times in three a random rectangle, otherwise the full screen. The far corner is drawn
    // from the near one onwards, so the rectangle is never inverted and SetViewPort is expected to
    // accept it.
    View RandomView()
    {
        View view;
        if (Pick(0, 2) != 0) {
            view.x1 = Pick(0, 639);
            view.y1 = Pick(0, 349);
            view.x2 = Pick(view.x1, 639);
            view.y2 = Pick(view.y1, 349);
            view.clip = Pick(0, 3) != 0;
        }
        graphics.SetViewPort(view.x1, view.y1, view.x2, view.y2, view.clip);
        EXPECT_EQ(graphics.GraphResult(), graph::grOk);
        return view;
    }
    // A corner anywhere from well off the screen to well past it, or far out.
    int RandomCoordinate(int screen)
    {
        // The far range stops short of the int limits, leaving room for the offsets of up to 150
        // that the test adds.
        return Pick(0, 9) == 0 ? Pick(-2000000000, 2000000000) : Pick(-200, screen + 200);
    }
    FrameBytes FrameNow() const
    {
        return FrameBytes(machine.ega.Pixels(), machine.ega.Pixels() + 640 * 350);
    }
};

TEST_F(ImageReferenceTest, GetImageMatchesTheReferenceByteForByte)
{
    for (int n = 0; n < 3000; ++n) {
        if (n % 100 == 0) {
            RandomFrame();
        }
        const View view = RandomView();
        const int x1 = RandomCoordinate(640);
        const int y1 = RandomCoordinate(350);
        // At most 151 by 61 pixels, which is 6 + 19 * 4 * 61 = 4642 bytes, so ImageSize has no
        // cause to return 0.
        const int x2 = x1 + Pick(-150, 150);
        const int y2 = y1 + Pick(-60, 60);
        const uint16_t size = graphics.ImageSize(x1, y1, x2, y2);
        ASSERT_NE(size, 0);
        const std::vector<uint8_t> expected = ReferenceGetImage(FrameNow(), view, x1, y1, x2, y2);
        ASSERT_EQ(expected.size(), size);
        // The filler serves twice: the 16 extra bytes reveal an overrun, and a byte left unwritten
        // inside the image keeps 0xA5 and is compared with the reference.
        std::vector<uint8_t> image(size + 16, 0xA5);
        graphics.GetImage(x1, y1, x2, y2, image.data());
        // Nothing written past the image.
        EXPECT_EQ(std::count(image.begin() + size, image.end(), 0xA5), 16);
        image.resize(size);
        ASSERT_EQ(image, expected) << n << ": " << x1 << "," << y1 << "-" << x2 << "," << y2;
    }
}

TEST_F(ImageReferenceTest, PutImageMatchesTheReferenceInEveryMode)
{
    // Filled once; later images are drawn over the results of earlier ones, which the comparison
    // after each draw has already checked.
    RandomFrame();
    for (int n = 0; n < 3000; ++n) {
        const View view = RandomView();
        const int width = Pick(1, 200);
        const int height = Pick(1, 70);
        // Random plane bytes, the unused bits of each row's last byte included.
        std::vector<uint8_t> image(static_cast<std::size_t>(6 + (width + 7) / 8 * 4 * height));
        // The loop covers the header too, and the lines after it then set the real size. Bytes 4
        // and 5 stay random, so PutImage must not let them affect the result.
        for (uint8_t& byte : image) {
            byte = static_cast<uint8_t>(Pick(0, 255));
        }
        image[0] = static_cast<uint8_t>((width - 1) & 0xFF);
        image[1] = static_cast<uint8_t>((width - 1) >> 8);
        image[2] = static_cast<uint8_t>((height - 1) & 0xFF);
        image[3] = static_cast<uint8_t>((height - 1) >> 8);
        const int mode = Pick(0, 5);
        const int x = RandomCoordinate(640);
        const int y = RandomCoordinate(350);
        FrameBytes expected = FrameNow();
        ReferencePutImage(expected, view, x, y, image, mode);
        graphics.PutImage(x, y, image.data(), mode);
        // Compares the whole frame, so a stray write far from the image is caught as well.
        ASSERT_TRUE(std::memcmp(machine.ega.Pixels(), expected.data(), expected.size()) == 0)
                << n << ": " << width << "x" << height << " at " << x << "," << y << " mode "
                << mode;
    }
}

} // namespace
} // namespace graph_test
