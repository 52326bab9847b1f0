/*
 * Checks how port 3C0h takes index and data bytes by turns, using a machine's Out and In. The
 * first write picks a register, the next one fills it, and a read of port 3DAh makes the following
 * write an index again. Each test builds its own machine, so the turn and the registers start from
 * their defaults.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

TEST(AttributeController, InputStatusReadPutsFlipFlopToIndex)
{
    pc::Machine machine;
    machine.Out(0x3C0, 0x01); // index 1, palette blanked
    EXPECT_FALSE(machine.attribute.PaletteInUse());
    (void)machine.In(0x3DA);  // back to index before the data arrives
    machine.Out(0x3C0, 0x02); // index 2 instead
    machine.Out(0x3C0, 0x04); // data
    EXPECT_EQ(machine.attribute.PaletteRegister(2), 4);
    // The abandoned index 1 received no data, so its register keeps the default.
    EXPECT_EQ(machine.attribute.PaletteRegister(1), 1);
    (void)machine.In(0x3DA);
    machine.Out(0x3C0, 0x20);
    EXPECT_TRUE(machine.attribute.PaletteInUse());
}

TEST(AttributeController, MonochromeStatusPortIsIgnoredOnAColourAdapter)
{
    pc::Machine machine;
    machine.Out(0x3C0, 0x03);
    (void)machine.In(0x3BA);
    machine.Out(0x3C0, 0x3F); // still the data byte
    EXPECT_EQ(machine.attribute.PaletteRegister(3), 0x3F);
}

TEST(AttributeController, PaletteRegistersKeepSixBitsAndHighIndexesReachOtherRegisters)
{
    pc::Machine machine;
    machine.Out(0x3C0, 0x05);
    // Only the low six bits of FFh stay, giving 3Fh.
    machine.Out(0x3C0, 0xFF);
    EXPECT_EQ(machine.attribute.PaletteRegister(5), 0x3F);
    machine.Out(0x3C0, 0x11);
    machine.Out(0x3C0, 0x09);
    EXPECT_EQ(machine.attribute.Register(pc::AttributeController::OverscanColor), 9);
    machine.Out(0x3C0, 0x1F); // no such register: dropped
    machine.Out(0x3C0, 0x01);
    EXPECT_FALSE(machine.attribute.ExpectsData());
}

} // namespace
