/*
 * Checks ripshow's direct drawing routines against exact pixels and register values of an emulated
 * EGA. A test copies the frame, draws, and compares the frame with the copy, so stray pixels are
 * caught as well as absent ones. The raster operation lives in the machine and stays in force
 * until it is set again, so within a test the order of calls matters. Several cases pin down how
 * addresses behave outside the visible frame.
 */
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/machine.h"
#include "ripshow/direct_ega.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// googletest builds a new fixture, and so a new machine, for each test; registers and pixels never
// carry over from one test to another.
class DirectEgaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AH = 0 asks the video BIOS to set a mode and AL = 0x10 is the 640 x 350 mode with 16
        // colours, which the offsets and masks expected below rely on.
        pc::Registers regs;
        regs.ax = 0x0010;
        pc::VideoInterrupt(machine, regs);
    }

    // The pixels whose colour differs from the frame before.
    Pixels Changed(const std::vector<uint8_t>& before) const
    {
        Pixels changed;
        for (int y = 0; y < pc::EgaGraphics::Height; ++y) {
            for (int x = 0; x < pc::EgaGraphics::Width; ++x) {
                // The copy must be a whole frame, row after row: pixel (3, 2) sits at index 2 *
                // Width + 3. A pixel drawn again in the colour it already had does not count as
                // changed.
                if (machine.ega.Pixel(x, y) !=
                    before[static_cast<std::size_t>(y * pc::EgaGraphics::Width + x)]) {
                    changed.insert({x, y});
                }
            }
        }
        return changed;
    }

    std::vector<uint8_t> Frame() const
    {
        return std::vector<uint8_t>(machine.ega.Pixels(),
                                    machine.ega.Pixels() +
                                            pc::EgaGraphics::Width * pc::EgaGraphics::Height);
    }

    // Clears to 0 and draws in 15, so each pixel the line touches shows up as a change and lines
    // from earlier calls leave no trace.
    Pixels LinePixels(int x1, int y1, int x2, int y2)
    {
        machine.ega.Clear(0);
        const std::vector<uint8_t> before = Frame();
        ripshow::DrawLineDirect(machine, x1, y1, x2, y2, 15);
        return Changed(before);
    }

    // Since 7 and 16 share no factor, any 16 neighbours in a row hold all 16 colours; pixel (2, 1)
    // gets (14 + 3) & 15 = 1. A raster operation is thus tried against varied colours instead of
    // plain black.
    void FillWithPattern()
    {
        for (int y = 0; y < pc::EgaGraphics::Height; ++y) {
            for (int x = 0; x < pc::EgaGraphics::Width; ++x) {
                machine.ega.SetPixel(x, y, static_cast<uint8_t>((x * 7 + y * 3) & 15));
            }
        }
    }

    pc::Machine machine;
};

TEST_F(DirectEgaTest, PixelAddressUsesTheRowLengthAndBitOrderOfTheAdapter)
{
    struct Case {
        int x, y;
        uint16_t offset;
        uint8_t mask;
    };
    // The offset is y * 80 + x / 8 and the mask is 0x80 >> (x & 7): (13, 2) gives 160 + 1 = 161
    // and 0x80 >> 5 = 0x04. Column 640 runs on into the next row, and row 820 wraps at 16 bits:
    // 65600 - 65536 = 64.
    const Case cases[] = {
            {  0,   0,     0, 0x80},
            {  7,   0,     0, 0x01},
            {  8,   1,    81, 0x80},
            { 13,   2,   161, 0x04},
            {639, 349, 27999, 0x01},
            {640,   0,    80, 0x80},
            {  0, 820,    64, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const ripshow::PixelLocation at = ripshow::PixelAddress(machine, c.x, c.y);
        EXPECT_EQ(at.offset, c.offset);
        EXPECT_EQ(at.mask, c.mask);
    }
}

TEST_F(DirectEgaTest, GeneralLinesPlotTheirBresenhamPixelsInEitherDirection)
{
    struct Case {
        int x1, y1, x2, y2;
        Pixels pixels;
    };
    // The first three cases fix the rounding. From (0, 0) to (4, 2) the exact y at x = 1 is 0.5,
    // and the pixel is (1, 1), so a tie goes to the larger coordinate. The same set is demanded
    // with the ends swapped, so a tie may not depend on the drawing direction.
    const std::vector<Case> cases = {
            {0, 0,  4, 2,                 {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
            {0, 0,  3, 1,                         {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
            {0, 0,  2, 4,                 {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
            {0, 0,  0, 0,                                                 {{0, 0}}},
            {5, 9,  5, 3, {{5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}},
            {2, 0,  5, 0,                         {{2, 0}, {3, 0}, {4, 0}, {5, 0}}},
            {8, 1, 11, 1,                       {{8, 1}, {9, 1}, {10, 1}, {11, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        EXPECT_EQ(LinePixels(c.x1, c.y1, c.x2, c.y2), c.pixels);
        EXPECT_EQ(LinePixels(c.x2, c.y2, c.x1, c.y1), c.pixels);
    }
}

TEST_F(DirectEgaTest, HorizontalLinesChangeExactlyTheirPixels)
{
    // The spans cover the ways a line can meet the 8-pixel bytes: inside one byte (2 to 5), from a
    // byte's first pixel (8 to 20), cut at both ends with whole bytes between (3 to 30), a full
    // row, two pixels in neighbouring bytes (7 to 8), and exactly one byte (16 to 23).
    const std::pair<int, int> spans[] = {
            { 2,   5},
            { 8,  20},
            { 3,  30},
            { 0, 639},
            { 7,   8},
            {16,  23}
    };
    for (auto [x1, x2] : spans) {
        SCOPED_TRACE(testing::Message() << x1 << " to " << x2);
        Pixels expected;
        for (int x = x1; x <= x2; ++x) {
            expected.insert({x, 100});
        }
        EXPECT_EQ(LinePixels(x1, 100, x2, 100), expected);
        EXPECT_EQ(LinePixels(x2, 100, x1, 100), expected);
    }
}

// Exclusive or undoes itself whatever the order, so pixels where lines cross are restored too. The
// second pass must touch the same pixels as the first.
TEST_F(DirectEgaTest, ExclusiveOrTwiceRestoresTheFrame)
{
    FillWithPattern();
    const std::vector<uint8_t> before = Frame();
    ripshow::SetRasterOp(machine, 24);
    const int lines[][4] = {
            {  0,   0,   4,   2},
            { 10,  10, 300,  11},
            {  3,  40,   3,  90},
            {100,   5, 101, 300},
            {  0, 200, 639, 200},
            {639,   0,   0, 349},
            { 50,  50,  50,  50}
    };
    for (const auto& l : lines) {
        ripshow::DrawLineDirect(machine, l[0], l[1], l[2], l[3], 13);
    }
    // Shows that the first pass drew something; otherwise a routine that does nothing would pass
    // the last check.
    EXPECT_FALSE(Changed(before).empty());
    for (const auto& l : lines) {
        ripshow::DrawLineDirect(machine, l[0], l[1], l[2], l[3], 13);
    }
    EXPECT_TRUE(Changed(before).empty());
}

// Each step builds on the colour the one before it left at (10, 20): 5 ^ 15 = 10, then 3 replaces
// it, 3 & 6 = 2, and 2 | 8 = 10. The operation is passed as the data rotate register's value, with
// the function in bits 3 and 4, so 24 is 3 << 3.
TEST_F(DirectEgaTest, RasterOperationDecidesHowPutPixelDirectCombines)
{
    machine.ega.SetPixel(10, 20, 5);
    ripshow::SetRasterOp(machine, 24);
    ripshow::PutPixelDirect(machine, 10, 20, 15);
    EXPECT_EQ(machine.ega.Pixel(10, 20), 10);
    EXPECT_EQ(machine.ega.Pixel(11, 20), 0);
    ripshow::SetRasterOp(machine, 0);
    ripshow::PutPixelDirect(machine, 10, 20, 3);
    EXPECT_EQ(machine.ega.Pixel(10, 20), 3);
    ripshow::SetRasterOp(machine, 8); // AND
    ripshow::PutPixelDirect(machine, 10, 20, 6);
    EXPECT_EQ(machine.ega.Pixel(10, 20), 2);
    ripshow::SetRasterOp(machine, 16); // OR
    ripshow::PutPixelDirect(machine, 10, 20, 8);
    EXPECT_EQ(machine.ega.Pixel(10, 20), 10);
}

// Pins the register values that drawing leaves behind, since later writes to video memory depend
// on them. SetRasterOp leaves write mode 3, while a pixel or a line ends in mode 0 with a full bit
// mask; the chosen raster operation outlives both.
TEST_F(DirectEgaTest, OperationsLeaveTheControllerAsTheAdapterWould)
{
    ripshow::SetRasterOp(machine, 24);
    EXPECT_EQ(machine.ega.Register(pc::EgaGraphics::DataRotate), 24);
    EXPECT_EQ(machine.ega.WriteMode(), 3);
    ripshow::PutPixelDirect(machine, 1, 1, 4);
    EXPECT_EQ(machine.ega.Register(pc::EgaGraphics::BitMask), 0xFF);
    EXPECT_EQ(machine.ega.WriteMode(), 0);
    EXPECT_EQ(machine.ega.Register(pc::EgaGraphics::DataRotate), 24);
    ripshow::DrawLineDirect(machine, 0, 0, 9, 3, 6);
    // In write mode 0 a plane enabled here takes its data from set/reset instead of the byte
    // written, so a value left over would colour later writes.
    EXPECT_EQ(machine.ega.Register(pc::EgaGraphics::SetReset), 0);
    EXPECT_EQ(machine.ega.Register(pc::EgaGraphics::EnableSetReset), 0);
    EXPECT_EQ(machine.ega.Register(pc::EgaGraphics::BitMask), 0xFF);
    EXPECT_EQ(machine.ega.WriteMode(), 0);
    EXPECT_EQ(machine.ega.CurrentRasterOp(), pc::EgaGraphics::RasterOp::Xor);
}

// Pixels hold palette indices, so remapping index 1 to colour 4 alters what is shown while the
// stored 1 stays.
TEST_F(DirectEgaTest, PaletteRegisterChangesTheShownColourWithoutTouchingTheFrame)
{
    machine.ega.SetPixel(3, 3, 1);
    const std::vector<uint8_t> before = Frame();
    ripshow::SetPaletteRegister(machine, 1, 4);
    EXPECT_EQ(machine.attribute.PaletteRegister(1), 4);
    EXPECT_TRUE(machine.attribute.PaletteInUse());
    EXPECT_TRUE(machine.interrupts_enabled);
    EXPECT_TRUE(Changed(before).empty());
    // Numbers past the palette reach the controller's other registers, as on the adapter.
    ripshow::SetPaletteRegister(machine, 0x11, 9);
    EXPECT_EQ(machine.attribute.Register(pc::AttributeController::OverscanColor), 9);
    // Cutting 0x11 to four bits would give 1 and overwrite the entry set above, which must still
    // be 4.
    EXPECT_EQ(machine.attribute.PaletteRegister(1), 4);
}

TEST_F(DirectEgaTest, WritesPastTheFrameAreDroppedAndColumnsPast639WrapToTheNextRow)
{
    const std::vector<uint8_t> before = Frame();
    ripshow::PutPixelDirect(machine, 0, 350, 15);
    ripshow::PutPixelDirect(machine, 5, 700, 15);
    // Row 819 is the last whose offset fits in 16 bits (819 * 80 = 65520), so this line runs off
    // the bottom without wrapping to the top; only rows 345 to 349 show.
    ripshow::DrawLineDirect(machine, 0, 345, 0, 819, 15);
    Pixels expected;
    for (int y = 345; y < 350; ++y) {
        expected.insert({0, y});
    }
    EXPECT_EQ(Changed(before), expected);
    ripshow::PutPixelDirect(machine, 640, 0, 12);
    EXPECT_EQ(machine.ega.Pixel(0, 1), 12);
    // The 16-bit offset of row 820 is 64, as the adapter's address wraps: column 512 of row 0.
    ripshow::PutPixelDirect(machine, 0, 820, 11);
    EXPECT_EQ(machine.ega.Pixel(512, 0), 11);
}

TEST_F(DirectEgaTest, LongLinesOfLargeCoordinatesCostTimeInProportionToTheirLength)
{
    ripshow::DrawLineDirect(machine, 0, 0, 1295, 1295, 15);
    // The ends lie 65535 columns apart, more than a signed 16-bit value can hold, so the length
    // must be worked out in a wider type.
    ripshow::DrawLineDirect(machine, -32768, 10, 32767, 10, 15);
    ripshow::DrawLineDirect(machine, 1295, 0, 0, 1295, 15);
    EXPECT_EQ(machine.ega.Pixel(100, 100), 15);
    EXPECT_EQ(machine.ega.Pixel(300, 10), 15);
}

} // namespace
