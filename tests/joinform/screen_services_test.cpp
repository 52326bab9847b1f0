/*
 * Checks the program's screen services on a simulated PC: reading keys, moving, hiding and showing
 * the cursor, saving and restoring the text screen, and resetting the video mode. The tests script
 * keys or fill text memory with a known pattern, call a service through rig.program->screen, then
 * look at its return value or at rig.machine. The services count columns and rows from 1 but the
 * machine reports its cursor from 0, so expected cursor values are one lower.
 */
#include <gtest/gtest.h>

#include "joinform/screen_services.h"
#include "joinform_test_support.h"
#include "pc/bios.h"

namespace joinform_test {
namespace {

class ScreenServices : public ::testing::Test {
protected:
    void SetUp() override { rig.StartDirect(); }

    // Two seeds give patterns that differ in every byte, because the seed is added to i * 7 before
    // the cut to eight bits. A screen restored from the wrong save or the wrong memory therefore
    // cannot pass as the right one.
    void Paint(std::array<uint8_t, pc::Machine::TextBytes>& memory, uint8_t seed)
    {
        for (std::size_t i = 0; i < memory.size(); ++i) {
            memory[i] = static_cast<uint8_t>(i * 7 + seed);
        }
    }

    Rig rig;
};

TEST_F(ScreenServices, BiosReadKeyGivesASingleZeroForAnExtendedKey)
{
    rig.host.Script({Up, Key('a')});
    EXPECT_EQ(rig.program->screen.BiosReadKey(), 0);
    EXPECT_EQ(rig.program->screen.BiosReadKey(),
              'a'); // the arrow's scan code does not come through
    // Two waits for two reads: the second read went back to the keyboard instead of handing out
    // something kept from the arrow key.
    EXPECT_EQ(rig.host.KeyWaits(), 2);
}

TEST_F(ScreenServices, BiosReadKeyGivesCharacterCodes)
{
    rig.host.Script({Enter, Backspace, Escape, Key(' '), Byte(0xE1)});
    for (int expected : {13, 8, 27, 32, 0xE1}) {
        EXPECT_EQ(rig.program->screen.BiosReadKey(), expected);
    }
}

// There is one saved screen, not a stack: the second save replaces the first, so seed 2 comes back
// and seed 1 is gone.
TEST_F(ScreenServices, SaveTwiceThenRestoreBringsBackTheSecondScreen)
{
    Paint(rig.machine.color_text, 1);
    rig.program->screen.SaveScreen();
    Paint(rig.machine.color_text, 2);
    const Screen second = Snapshot(rig.machine);
    rig.program->screen.SaveScreen();
    Paint(rig.machine.color_text, 3);
    rig.program->screen.BiosGotoXY(40, 12);
    rig.program->screen.RestoreScreen();
    EXPECT_EQ(CompareScreens(Snapshot(rig.machine), second), "");
    // The cursor stays where the caller put it.
    EXPECT_EQ(rig.machine.CursorColumn(), 39);
    EXPECT_EQ(rig.machine.CursorRow(), 11);
}

TEST_F(ScreenServices, MonochromeControllerSavesFromB000)
{
    // The controller port in the BIOS data area decides which text memory is saved and restored.
    // The two memories get different seeds, so a save from the colour side would show.
    rig.machine.SetDataWord(pc::bios_data::CrtcBase, 0x3B4);
    Paint(rig.machine.mono_text, 5);
    Paint(rig.machine.color_text, 9);
    const auto mono = rig.machine.mono_text;
    const auto color = rig.machine.color_text;
    rig.program->screen.SaveScreen();
    EXPECT_EQ(rig.program->screen.SavedScreen, mono);
    rig.machine.mono_text.fill(0);
    rig.program->screen.RestoreScreen();
    EXPECT_EQ(rig.machine.mono_text, mono);
    EXPECT_EQ(rig.machine.color_text, color);
}

TEST_F(ScreenServices, BiosGotoXYCorners)
{
    rig.program->screen.BiosGotoXY(1, 1);
    EXPECT_EQ(rig.machine.CursorColumn(), 0);
    EXPECT_EQ(rig.machine.CursorRow(), 0);
    rig.program->screen.BiosGotoXY(80, 25);
    EXPECT_EQ(rig.machine.CursorColumn(), 79);
    EXPECT_EQ(rig.machine.CursorRow(), 24);
}

TEST_F(ScreenServices, ReadCharAtCursorReadsTheCellUnderTheCursor)
{
    Paint(rig.machine.color_text, 0);
    rig.program->screen.BiosGotoXY(17, 4);
    // A cell is a character byte followed by its attribute, hence the factor 2: column 17 of row 4
    // is byte (240 + 16) * 2 = 512, and the last cell starts at 3998.
    EXPECT_EQ(rig.program->screen.ReadCharAtCursor(), rig.machine.color_text[((3 * 80) + 16) * 2]);
    rig.program->screen.BiosGotoXY(80, 25);
    EXPECT_EQ(rig.program->screen.ReadCharAtCursor(), rig.machine.color_text[3998]);
}

TEST_F(ScreenServices, CursorShapes)
{
    rig.program->screen.BiosGotoXY(5, 6);
    rig.program->screen.HideCursor();
    // The high byte is the cursor's start line; its 20h bit is what turns the cursor off.
    EXPECT_EQ(rig.machine.CursorShape(), 0x2607);
    EXPECT_FALSE(rig.machine.CursorVisible());
    EXPECT_EQ(rig.machine.CursorColumn(), 4); // only the shape changes
    rig.program->screen.ShowCursor();
    EXPECT_EQ(rig.machine.CursorShape(), 0x0506);
    EXPECT_TRUE(rig.machine.CursorVisible());
    rig.program->screen.HideCursor();
    rig.program->screen.ResetVideoMode();
    EXPECT_TRUE(rig.machine.CursorVisible());
    EXPECT_EQ(rig.machine.CursorShape(), pc::CursorModeDefault);
}

TEST_F(ScreenServices, ResetVideoModeClearsHomesAndReloadsThePalette)
{
    Paint(rig.machine.color_text, 4);
    rig.program->screen.BiosGotoXY(30, 10);
    rig.machine.dac.SetEntry(7, pc::Rgb666{});
    rig.program->screen.ResetVideoMode();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(CharAt(Snapshot(rig.machine), column, row), ' ');
            ASSERT_EQ(AttrAt(Snapshot(rig.machine), column, row), 0x07);
        }
    }
    EXPECT_EQ(rig.machine.CursorColumn(), 0);
    EXPECT_EQ(rig.machine.CursorRow(), 0);
    EXPECT_EQ(rig.machine.dac.Entry(7), (pc::Machine{}.dac.Entry(7)));
    EXPECT_EQ(rig.machine.VideoMode(), 3);
}

} // namespace
} // namespace joinform_test
