/*
 * Drives the display adapter's colour table through its I/O ports and checks what the table then
 * holds. Components pass through port 0x3C9 after an index has been sent to 0x3C8 for writing or
 * to 0x3C7 for reading. Each test builds its own machine or table, so none depends on what another
 * left behind. The later tests compare the default palette with the colour conversion functions
 * and check those functions against arithmetic on the colour's bits.
 */
#include <gtest/gtest.h>

#include "pc/dac.h"
#include "pc/ega_colors.h"
#include "pc/machine.h"

namespace {

TEST(Dac, WriteIndexAdvancesAfterThreeComponents)
{
    pc::Machine machine;
    machine.Out(0x3C8, 10);
    for (int v : {1, 2, 3, 4, 5, 6}) {
        machine.Out(0x3C9, static_cast<uint8_t>(v));
    }
    EXPECT_EQ(machine.dac.Entry(10), (pc::Rgb666{1, 2, 3}));
    EXPECT_EQ(machine.dac.Entry(11), (pc::Rgb666{4, 5, 6}));
}

TEST(Dac, EntryIsCommittedOnlyByTheThirdComponent)
{
    pc::Machine machine;
    const pc::Rgb666 before = machine.dac.Entry(1);
    machine.Out(0x3C8, 1);
    machine.Out(0x3C9, 63);
    machine.Out(0x3C9, 63);
    EXPECT_EQ(machine.dac.Entry(1), before);
    machine.Out(0x3C9, 63);
    EXPECT_EQ(machine.dac.Entry(1), (pc::Rgb666{63, 63, 63}));
}

TEST(Dac, ReadIndexReturnsComponentsInOrderAndWraps)
{
    pc::Machine machine;
    machine.dac.SetEntry(255, {7, 8, 9});
    machine.dac.SetEntry(0, {10, 11, 12});
    // Entry 255 gives 7, 8, 9; the index then steps past the end to entry 0, which gives 10, 11,
    // 12.
    machine.Out(0x3C7, 255);
    std::vector<int> got;
    for (int i = 0; i < 6; ++i) {
        got.push_back(machine.In(0x3C9));
    }
    EXPECT_EQ(got, (std::vector<int>{7, 8, 9, 10, 11, 12}));
}

TEST(Dac, DefaultPaletteHoldsTheSixtyFourEgaColours)
{
    pc::Dac dac;
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dac.Entry(i), pc::EgaColorToRgb666(static_cast<uint8_t>(i)));
    }
    // 20 is binary 010100: bit 2 gives red 42 and bit 4 gives green 21.
    EXPECT_EQ(dac.Entry(20), (pc::Rgb666{42, 21, 0})); // brown
    EXPECT_EQ(dac.Entry(63), (pc::Rgb666{63, 63, 63}));
}

TEST(EgaColors, EveryColourMapsToTheUsualRgb)
{
    for (int c = 0; c < 64; ++c) {
        SCOPED_TRACE(c);
        pc::Rgb888 rgb = pc::EgaColorToRgb888(static_cast<uint8_t>(c));
        auto expect = [c](int primary, int secondary) {
            return ((c >> primary) & 1) * 0xAA + ((c >> secondary) & 1) * 0x55;
        };
        EXPECT_EQ(rgb.red8, expect(2, 5));
        EXPECT_EQ(rgb.green8, expect(1, 4));
        EXPECT_EQ(rgb.blue8, expect(0, 3));
    }
}

TEST(EgaColors, SixBitIntensitiesWidenExactly)
{
    EXPECT_EQ(pc::Intensity6To8(0), 0);
    EXPECT_EQ(pc::Intensity6To8(21), 0x55);
    EXPECT_EQ(pc::Intensity6To8(42), 0xAA);
    EXPECT_EQ(pc::Intensity6To8(63), 0xFF);
    // Strict growth means that no two 6-bit intensities widen to the same byte.
    for (int v = 1; v < 64; ++v) {
        EXPECT_GT(pc::Intensity6To8(static_cast<uint8_t>(v)),
                  pc::Intensity6To8(static_cast<uint8_t>(v - 1)));
    }
}

} // namespace
