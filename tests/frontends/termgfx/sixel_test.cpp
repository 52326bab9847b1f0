/*
 * Encodes pictures as sixels, decodes the bytes again and compares each pixel's colour with the
 * one its palette index stands for. ExpectDecodesTo holds that comparison, and the tests feed it
 * small images, a scaled frame and, where the ripshow core is built in, a real picture. Two
 * further tests look at the encoded text for shared registers and counted runs, and at the
 * rounding of colour levels to percent.
 */
#include <gtest/gtest.h>

#include "sixel_decoder.h"
#include "termgfx/sixel.h"
#include "test_frames.h"

namespace {

using frontends::IndexedImage;
using frontends::Palette16;

// Every pixel decodes to a register whose colour is the colour of the pixel's index.
void ExpectDecodesTo(const std::string& bytes,
                     const IndexedImage& expected,
                     const Palette16& palette)
{
    // The ASSERT macros leave this function alone, not the test that called it, so a caller's loop
    // goes on to its next case.
    std::string error;
    const auto decoded = DecodeSixel(bytes, &error);
    ASSERT_TRUE(decoded.has_value()) << error;
    // The terminator must be the very last thing sent, or the rest would show up as text.
    EXPECT_EQ(decoded->length, bytes.size()) << "bytes after the image";
    ASSERT_EQ(decoded->width, expected.width);
    ASSERT_EQ(decoded->height, expected.height);
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const int reg = decoded->pixels[static_cast<std::size_t>(y * expected.width + x)];
            const pc::Rgb888& want = palette[expected.At(x, y)];
            // Colours are compared, not register numbers, since indexes that look alike may share
            // a register. Percent is the unit the image carries them in.
            const std::array<int, 3> want_percent = {frontends::SixelPercent(want.red8),
                                                     frontends::SixelPercent(want.green8),
                                                     frontends::SixelPercent(want.blue8)};
            // A drawn pixel's register is sure to be in the map, because the decoder refuses to
            // select one that is not defined; at() is not reached for -1.
            if (reg < 0 || decoded->registers.at(reg) != want_percent) {
                // Five failures are enough to see a pattern; the others are counted and reported
                // as a total.
                if (++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") register " << reg;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Sixel, SmallImagesDecodeBackExactly)
{
    struct Case {
        int width;
        int height;
    };
    // Heights on and off the six-row bands, a single column, a single row.
    const Case cases[] = {
            { 1,  1},
            { 1,  7},
            {13,  6},
            {13,  5},
            {40, 13},
            {97, 12},
            { 3,  1}
    };
    // 13 rows make two full bands and a third with a single row, 7 rows make one band and a single
    // row.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const IndexedImage image = KnownImage(c.width, c.height);
        ExpectDecodesTo(frontends::EncodeSixelImage(image, KnownPalette()), image, KnownPalette());
    }
}

TEST(Sixel, TheFrameScaledToATerminalDecodesBackExactly)
{
    const IndexedImage frame = KnownImage(640, 350);
    const Palette16 palette = KnownPalette();
    // Sizes that stretch the rows alone, shrink the width while stretching the height, enlarge
    // both and shrink both.
    const frontends::Size targets[] = {
            { 640, 480},
            { 587, 440},
            {1280, 960},
            { 320, 240}
    };
    for (const frontends::Size& target : targets) {
        SCOPED_TRACE(testing::Message() << target.width << " x " << target.height);
        // Encoding to a target must give the same pixels as scaling to the nearest ones first.
        ExpectDecodesTo(frontends::EncodeSixel(frame, palette, target),
                        frontends::ScaleNearest(frame, target.width, target.height),
                        palette);
    }
}

TEST(Sixel, ColoursShownAlikeShareARegisterAndLongRunsAreCounted)
{
    // The default palette at mode set: indexes 0 and 8 differ, so make two alike.
    Palette16 palette = KnownPalette();
    palette[7] = palette[2];
    IndexedImage image;
    image.width = 100;
    image.height = 6;
    image.pixels.assign(600, 2);
    // The right half gets index 7, which now has the colour of index 2, so the whole band looks
    // uniform.
    for (int x = 50; x < 100; ++x) {
        for (int y = 0; y < 6; ++y) {
            image.pixels[static_cast<std::size_t>(y * 100 + x)] = 7;
        }
    }
    const std::string bytes = frontends::EncodeSixelImage(image, palette);
    // One register for both, one run over the whole width.
    EXPECT_NE(bytes.find("#2!100~"), std::string::npos) << bytes;
    // Register 7 is neither defined nor selected. Had the indexes been kept apart, the band would
    // have been split into two runs of 50.
    EXPECT_EQ(bytes.find("#7"), std::string::npos) << bytes;
    ExpectDecodesTo(bytes, image, palette);
}

TEST(Sixel, PercentagesCoverTheEgaLevels)
{
    EXPECT_EQ(frontends::SixelPercent(0x00), 0);
    // 0x55 is 85 of 255, or 33.3 percent; 0xAA is 170, or 66.7, which shows that the value is
    // rounded, not cut off.
    EXPECT_EQ(frontends::SixelPercent(0x55), 33);
    EXPECT_EQ(frontends::SixelPercent(0xAA), 67);
    EXPECT_EQ(frontends::SixelPercent(0xFF), 100);
}

} // namespace

#ifdef HAVE_RIPSHOW_CORE
#include <cstdio>

#include "headless/headless_host.h"
#include "ripshow/ripshow.h"

namespace {

TEST(Sixel, TheDemoPictureDecodesBackExactly)
{
    const std::string demo = std::string(PROJECT_SOURCE_DIR) + "/RIP/DEMO.RIP";
    pc::Machine machine;
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine.host = &host;
    ASSERT_EQ(
            ripshow::RenderPicture(machine, std::string(PROJECT_BINARY_DIR) + "/bin/ripshow", demo),
            0)
            << host.ConsoleOutput();
    // The drawing is done, and the host is detached; the frame and the palette are read from the
    // machine itself.
    machine.host = nullptr;
    const frontends::IndexedImage frame = frontends::CaptureFrame(machine.ega);
    const frontends::Palette16 palette = frontends::CurrentPalette(machine);
    // The sizes of a terminal of 80 x 24 cells of 10 x 20 pixels, of 8 x 16 pixels, and of a
    // large one.
    const frontends::Size targets[] = {
            { 587, 440},
            { 469, 352},
            {1280, 960}
    };
    for (const frontends::Size& target : targets) {
        SCOPED_TRACE(testing::Message() << target.width << " x " << target.height);
        const std::string bytes = frontends::EncodeSixel(frame, palette, target);
        ExpectDecodesTo(
                bytes, frontends::ScaleNearest(frame, target.width, target.height), palette);
        std::printf("DEMO.RIP as a %d x %d sixel image: %zu bytes\n",
                    target.width,
                    target.height,
                    bytes.size());
    }
}

} // namespace
#endif
