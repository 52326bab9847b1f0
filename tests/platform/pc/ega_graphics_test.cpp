/*
 * Exercises planar EGA memory, where one address covers eight pixels and each of four planes holds
 * one bit of their colours. Most tests set registers, read an address to load the latches, write
 * to the same address and then look at single pixels. The read has to come first, because
 * masked-off pixels and raster operations take their old values from the latches.
 */
#include <gtest/gtest.h>

#include "pc/ega_graphics.h"

namespace {

using pc::EgaGraphics;

TEST(EgaGraphics, ReadLoadsLatchesFromThePlanes)
{
    EgaGraphics ega;
    ega.SetPixel(8, 0, 0x5);  // byte 1, bit 7, planes 0 and 2
    ega.SetPixel(15, 0, 0xA); // byte 1, bit 0, planes 1 and 3
    ega.WriteRegister(EgaGraphics::ReadMapSelect, 2);
    EXPECT_EQ(ega.ReadMemory(1), 0x80);
    EXPECT_EQ(ega.Latch(0), 0x80);
    EXPECT_EQ(ega.Latch(1), 0x01);
    EXPECT_EQ(ega.Latch(2), 0x80);
    EXPECT_EQ(ega.Latch(3), 0x01);
}

TEST(EgaGraphics, WriteModeTwoWithBitMaskChangesOnePixel)
{
    EgaGraphics ega;
    for (int x = 0; x < 8; ++x) {
        ega.SetPixel(x, 1, 3);
    }
    ega.WriteRegister(EgaGraphics::Mode, 2);
    ega.WriteRegister(EgaGraphics::BitMask, 0x10); // x = 3
    (void)ega.ReadMemory(80);
    // Address 80 is the start of row 1. The seven pixels outside the mask keep colour 3 because
    // the read put them in the latches.
    ega.WriteMemory(80, 0x0C);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(ega.Pixel(x, 1), x == 3 ? 0x0C : 3) << x;
    }
}

TEST(EgaGraphics, RasterOperationsCombineWithTheLatches)
{
    struct Case {
        int function;
        int expected;
    };
    // With 0xC in the latches and 0x6 written, the results are 0x6, 0x4, 0xE and 0xA.
    for (auto c : {
                 Case{0x00,       0x6},
                 Case{0x08, 0x6 & 0xC},
                 Case{0x10, 0x6 | 0xC},
                 Case{0x18, 0x6 ^ 0xC}
    }) {
        SCOPED_TRACE(c.function);
        EgaGraphics ega;
        ega.SetPixel(0, 0, 0xC);
        ega.WriteRegister(EgaGraphics::DataRotate, static_cast<uint8_t>(c.function));
        ega.WriteRegister(EgaGraphics::Mode, 2);
        ega.WriteRegister(EgaGraphics::BitMask, 0x80);
        (void)ega.ReadMemory(0);
        ega.WriteMemory(0, 0x6);
        EXPECT_EQ(ega.Pixel(0, 0), c.expected);
        EXPECT_EQ(ega.Pixel(1, 0), 0);
    }
}

TEST(EgaGraphics, WriteModeZeroTakesSetResetForEnabledPlanes)
{
    EgaGraphics ega;
    ega.WriteRegister(EgaGraphics::SetReset, 0x9);
    ega.WriteRegister(EgaGraphics::EnableSetReset, 0xF);
    ega.WriteRegister(EgaGraphics::BitMask, 0xF0);
    (void)ega.ReadMemory(2);
    // Set/reset is enabled for all four planes, so the zero byte written here does not reach the
    // pixels; the mask 0xF0 lets x = 16 to 19 take colour 9.
    ega.WriteMemory(2, 0x00);
    for (int x = 16; x < 24; ++x) {
        EXPECT_EQ(ega.Pixel(x, 0), x < 20 ? 9 : 0) << x;
    }
}

TEST(EgaGraphics, WriteModeThreeMasksWithTheWrittenByte)
{
    EgaGraphics ega;
    ega.WriteRegister(EgaGraphics::SetReset, 0x7);
    ega.WriteRegister(EgaGraphics::Mode, 3);
    (void)ega.ReadMemory(0);
    // 0x81 has bits 7 and 0 set, which select x = 0 and x = 7.
    ega.WriteMemory(0, 0x81);
    EXPECT_EQ(ega.Pixel(0, 0), 7);
    EXPECT_EQ(ega.Pixel(7, 0), 7);
    EXPECT_EQ(ega.Pixel(3, 0), 0);
}

TEST(EgaGraphics, AccessPastTheFrameIsDropped)
{
    EgaGraphics ega;
    ega.WriteRegister(EgaGraphics::Mode, 2);
    ega.WriteMemory(EgaGraphics::PlaneBytes, 0xF);
    ega.WriteMemory(0xFFFF, 0xF);
    EXPECT_EQ(ega.ReadMemory(EgaGraphics::PlaneBytes), 0);
    EXPECT_EQ(ega.Pixel(639, 349), 0);
}

} // namespace
