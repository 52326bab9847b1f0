/*
 * Exercises the video and keyboard interrupts by filling a register set, calling the handler on a
 * fresh machine and looking at the registers, screen memory and cursor afterwards. The video tests
 * go through Call, and graphics scrolling is also compared with a slow model written out in the
 * test. The last tests cover reading keys when no more input can come, where a pending break has
 * to end the program.
 */
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/machine.h"

namespace {

pc::Registers
Call(pc::Machine& machine, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    // AH holds the function and AL its argument, so 0x0003 is function 0 with mode 3. The
    // registers are returned as the handler left them.
    pc::Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    pc::VideoInterrupt(machine, regs);
    return regs;
}

TEST(Bios, ModeThreeClearsScreenHomesCursorAndLoadsDefaults)
{
    pc::Machine machine;
    // Screen, cursor and palette are first moved away from their defaults, so the checks prove
    // that the mode change restores them.
    machine.color_text[0] = 'X';
    machine.color_text[1] = 0x4F;
    machine.SetCursor(10, 5);
    Call(machine, 0x0100, 0, pc::CursorHidden);
    machine.dac.SetEntry(7, {0, 0, 0});
    Call(machine, 0x0003);
    for (size_t i = 0; i < machine.color_text.size(); i += 2) {
        ASSERT_EQ(machine.color_text[i], 0x20);
        ASSERT_EQ(machine.color_text[i + 1], 0x07);
    }
    EXPECT_EQ(machine.CursorColumn(), 0);
    EXPECT_EQ(machine.CursorRow(), 0);
    EXPECT_EQ(machine.CursorShape(), pc::CursorModeDefault);
    EXPECT_TRUE(machine.CursorVisible());
    EXPECT_EQ(machine.dac.Entry(7), (pc::Rgb666{42, 42, 42}));
    EXPECT_EQ(machine.DataByte(pc::bios_data::VideoMode), 3);
    EXPECT_EQ(machine.DataWord(pc::bios_data::ScreenColumns), 80);
    EXPECT_EQ(machine.DataWord(pc::bios_data::CrtcBase), 0x3D4);
}

TEST(Bios, GetModeGivesBackTheModeSet)
{
    pc::Machine machine;
    EXPECT_EQ(Call(machine, 0x0F00).Al(), 3);
    Call(machine, 0x0010);
    EXPECT_EQ(Call(machine, 0x0F00).Al(), 0x10);
    EXPECT_TRUE(machine.InGraphicsMode());
}

TEST(Bios, HiddenAndUnderlineCursorShapes)
{
    pc::Machine machine;
    Call(machine, 0x0100, 0, pc::CursorHidden);
    EXPECT_FALSE(machine.CursorVisible());
    Call(machine, 0x0100, 0, pc::CursorUnderline);
    EXPECT_TRUE(machine.CursorVisible());
    EXPECT_EQ(machine.CursorShape(), 0x0506);
}

TEST(Bios, ReadCharacterAtCursorOfPageZero)
{
    pc::Machine machine;
    // Two bytes per cell, character and then attribute. DX = 184Fh below names the same cell: row
    // 18h = 24, column 4Fh = 79, the last on the screen.
    size_t at = (24 * 80 + 79) * 2;
    machine.color_text[at] = 'Z';
    machine.color_text[at + 1] = 0x1E;
    Call(machine, 0x0200, 0, 0, 0x184F);
    pc::Registers regs = Call(machine, 0x0800);
    EXPECT_EQ(regs.Al(), 'Z');
    EXPECT_EQ(regs.Ah(), 0x1E);
}

TEST(Bios, EgaInformationReportsTwoHundredFiftySixKilobytes)
{
    pc::Machine machine;
    pc::Registers regs = Call(machine, 0x1200, 0x0010);
    EXPECT_EQ(regs.Bl(), 3);
    EXPECT_EQ(regs.Bh(), 0);
}

TEST(Bios, ScrollUpClearsWindowWithBlankAttribute)
{
    pc::Machine machine;
    machine.color_text[(1 * 80 + 1) * 2] = 'A';
    // Zero lines clears the whole window, here rows 1 to 2 and columns 1 to 2. Cell (3, 3) lies
    // just outside and keeps attribute 07h.
    Call(machine, 0x0600, 0x1F00, 0x0101, 0x0202);
    EXPECT_EQ(machine.color_text[(1 * 80 + 1) * 2], ' ');
    EXPECT_EQ(machine.color_text[(1 * 80 + 1) * 2 + 1], 0x1F);
    EXPECT_EQ(machine.color_text[(3 * 80 + 3) * 2 + 1], 0x07);
}

TEST(Bios, GraphicsScrollPaintsCellsInTheBackgroundColour)
{
    pc::Machine machine;
    Call(machine, 0x0010);
    machine.ega.Clear(15);
    Call(machine, 0x0600, 0x2700, 0x0000, 0x0000); // cell (0, 0), background 2
    EXPECT_EQ(machine.ega.Pixel(0, 0), 2);
    // A cell is 8 pixels wide and 14 high, so this is its last pixel; the next two checks lie just
    // beyond its right and bottom edges.
    EXPECT_EQ(machine.ega.Pixel(7, 13), 2);
    EXPECT_EQ(machine.ega.Pixel(8, 0), 15);
    EXPECT_EQ(machine.ega.Pixel(0, 14), 15);
}

// Graphics scrolls over random windows, line counts and frames (fixed seed) against a
// pixel-at-a-time reference: rows move by whole cells, the rest takes the background colour.
TEST(Bios, GraphicsScrollMatchesThePixelReference)
{
    pc::Machine machine;
    Call(machine, 0x0010);
    std::mt19937 rng(1987);
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    uint8_t* pixels = machine.ega.Pixels();
    for (int n = 0; n < 300; ++n) {
        // The frame gets new random pixels only on every twentieth round; in between, scrolls work
        // on the result of the one before.
        for (int i = 0; n % 20 == 0 && i < 640 * 350; ++i) {
            pixels[i] = static_cast<uint8_t>(pick(0, 15));
        }
        // The ranges run past the last row, 24, and the last column, 79, so that windows over the
        // edge are tried and have to be clamped.
        const int top = pick(0, 27);
        const int left = pick(0, 85);
        const int bottom = pick(0, 27);
        const int right = pick(0, 85);
        const int lines = pick(0, 27);
        const int attribute = pick(0, 255);
        const bool up = pick(0, 1) == 1;
        std::vector<uint8_t> expected(pixels, pixels + 640 * 350);
        const int t = std::min(top, 24);
        const int l = std::min(left, 79);
        const int b = std::min(bottom, 24);
        const int r = std::min(right, 79);
        // A window with its corners the wrong way round must leave the frame unchanged.
        if (t <= b && l <= r) {
            // Zero lines, or as many as the window has, blanks it all. For rows 2 to 5, one line
            // shifts by 14 pixels, while 0 or 4 and more shift by 56, so no source row is left
            // inside.
            const int shift = (lines == 0 || lines >= b - t + 1 ? b - t + 1 : lines) * 14;
            // Source rows are read from this copy, since expected is overwritten while the loop
            // runs.
            const std::vector<uint8_t> old = expected;
            for (int y = t * 14; y < (b + 1) * 14; ++y) {
                const int from = up ? y + shift : y - shift;
                const bool inside = up ? from < (b + 1) * 14 : from >= t * 14;
                for (int x = l * 8; x < (r + 1) * 8; ++x) {
                    expected[static_cast<std::size_t>(y * 640 + x)] = static_cast<uint8_t>(
                            inside ? old[static_cast<std::size_t>(from * 640 + x)]
                                   : (attribute >> 4) & 7);
                }
            }
        }
        Call(machine,
             static_cast<uint16_t>((up ? 0x0600 : 0x0700) | lines),
             static_cast<uint16_t>(attribute << 8),
             static_cast<uint16_t>(top << 8 | left),
             static_cast<uint16_t>(bottom << 8 | right));
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), pixels))
                << n << ": " << top << "," << left << "-" << bottom << "," << right << " lines "
                << lines << (up ? " up" : " down");
    }
}

TEST(Bios, KeyboardReadWithoutHostEndsInCtrlBreakInsteadOfHanging)
{
    pc::Machine machine;
    machine.keyboard.Push({'a', 0x1E});
    pc::Registers regs;
    regs.ax = 0;
    pc::KeyboardInterrupt(machine, regs);
    // The scan code is in the high byte and the character in the low byte: 1Eh and 'a' = 61h.
    EXPECT_EQ(regs.ax, 0x1E61);
    regs.ax = 0;
    pc::KeyboardInterrupt(machine, regs);
    EXPECT_EQ(regs.ax, 0);
    EXPECT_TRUE(machine.keyboard.BreakPending());
}

} // namespace

namespace {

TEST(Bios, ReaderThatIgnoresCtrlBreakStillEndsWhenInputHasEnded)
{
    // A loop over the keyboard BIOS that drops the empty key 0000h, as the comment box does,
    // must not wait forever once no input can come: the pending break is acted on.
    pc::Machine machine;
    int break_actions = 0;
    machine.break_action = [&](pc::Machine&) { ++break_actions; };
    int reads = 0;
    try {
        for (;;) {
            pc::Registers regs;
            pc::KeyboardInterrupt(machine, regs);
            ++reads;
            // Bounds the loop, so a reader that never ends fails the test instead of hanging it.
            ASSERT_LT(reads, 10);
        }
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 255);
    }
    // The first read returns the empty key; the second acts on the break and throws before it can
    // be counted.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(break_actions, 1);
}

} // namespace
