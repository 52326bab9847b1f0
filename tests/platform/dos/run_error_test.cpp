/*
 * Checks how the run time ends a program, rounds numbers and passes interrupts on. Halt and
 * RunError end the program by throwing pc::ProgramExit, which the fixture's ExitCodeOf catches, so
 * the test itself carries on and can inspect the screen. The interrupt test works on the same
 * machine, whose cursor and key buffer carry state from one call to the next.
 */
#include <climits>
#include <cmath>

#include "dos_fixture.h"
#include "pc/bios.h"

namespace {

using RunErrorTest = DosTest;

TEST_F(RunErrorTest, HaltEndsWithTheExitCode)
{
    EXPECT_EQ(ExitCodeOf([&] { dos::RunTime::Halt(0); }), 0);
    EXPECT_EQ(ExitCodeOf([&] { dos::RunTime::Halt(253); }), 253);
}

TEST_F(RunErrorTest, LineAtTheCursorAndExitCode)
{
    struct Case {
        int number;
        const char* digits;
    };
    const Case cases[] = {
            {  3, "003"},
            {  5, "005"},
            {101, "101"},
            {150, "150"},
            {203, "203"}
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        console.ClrScr();
        console.TextColor(14);
        // The message has to start at the cursor: column 16 and row 21 counted from 1 are cell 15
        // of row 20 counted from 0, as used below.
        console.GotoXY(16, 21);
        EXPECT_EQ(ExitCodeOf([&] { run_time->RunError(c.number); }), c.number);
        std::string row;
        for (int x = 15; x < 80; ++x) {
            row += static_cast<char>(
                    machine.color_text[static_cast<std::size_t>((20 * 80 + x) * 2)]);
        }
        const std::string expected = std::string("Runtime error ") + c.digits + " at ";
        EXPECT_EQ(row.substr(0, expected.size()), expected);
        // The code location: four upper-case hexadecimal digits, a colon, four more, a full stop.
        const std::string location = row.substr(expected.size(), 10);
        ASSERT_EQ(location.size(), 10u);
        for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
            const char d = location[static_cast<std::size_t>(i)];
            EXPECT_TRUE((d >= '0' && d <= '9') || (d >= 'A' && d <= 'F')) << location;
        }
        EXPECT_EQ(location[4], ':');
        EXPECT_EQ(location[9], '.');
        // Nothing else may be on the row: the text before the location has 21 characters, so 80 -
        // 15 - 21 - 10 leaves 34 blanks.
        EXPECT_EQ(row.substr(expected.size() + 10),
                  std::string(80 - 15 - expected.size() - 10, ' '));
        // The odd byte is the attribute, 0x0E for colour 14 on black.
        EXPECT_EQ(machine.color_text[static_cast<std::size_t>((20 * 80 + 15) * 2 + 1)], 0x0E);
        // A line end follows.
        EXPECT_EQ(machine.CursorColumn(), 0);
        EXPECT_EQ(machine.CursorRow(), 21);
    }
    EXPECT_NE(host.ConsoleOutput().find("Runtime error 101 at "), std::string::npos);
}

TEST_F(RunErrorTest, RoundHalvesAwayFromZero)
{
    // Halves go away from zero, unlike rounding to even, which would give 2 for 2.5. The two large
    // values are the ends of the 32-bit range and must still fit.
    const struct {
        double value;
        int32_t rounded;
    } cases[] = {
            {          2.5,          3},
            {         -2.5,         -3},
            {          0.5,          1},
            {         -0.5,         -1},
            {       1.4999,          1},
            {      -1.4999,         -1},
            {          0.0,          0},
            { 2147483647.0, 2147483647},
            {-2147483648.0,  INT32_MIN},
            {       1e-300,          0}
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(run_time->Round(c.value), c.rounded);
    }
}

TEST_F(RunErrorTest, RoundOutOfRangeIsARunTimeError)
{
    EXPECT_EQ(ExitCodeOf([&] { run_time->Round(3e9); }), 207);
    // NaN is neither above nor below the limits, so it needs to be caught as well as numbers that
    // are too large.
    EXPECT_EQ(ExitCodeOf([&] { run_time->Round(std::nan("")); }), 207);
}

TEST_F(RunErrorTest, IntrReachesTheVideoAndKeyboardBios)
{
    pc::Registers regs;
    regs.SetAh(0x02);
    // DH is the row and DL the column, both from 0, so 0x0A05 is row 10, column 5.
    regs.dx = 0x0A05;
    run_time->Intr(0x10, regs);
    EXPECT_EQ(machine.CursorColumn(), 5);
    EXPECT_EQ(machine.CursorRow(), 10);

    machine.color_text[(10 * 80 + 5) * 2] = 'Q';
    machine.color_text[(10 * 80 + 5) * 2 + 1] = 0x4F;
    regs = pc::Registers{};
    // Function 8 reads the cell under the cursor, which the first call left at row 10, column 5.
    // The attribute comes back in AH and the character in AL.
    regs.SetAh(0x08);
    run_time->Intr(0x10, regs);
    EXPECT_EQ(regs.ax, 0x4F00 | 'Q');

    machine.keyboard.Push(pc::ExtendedKey(pc::scan::Left));
    regs = pc::Registers{};
    // AH is 0 here, which takes the key out of the buffer. An extended key has its scan code in AH
    // and 0 in AL.
    run_time->Intr(0x16, regs);
    EXPECT_EQ(regs.ax, pc::scan::Left << 8);
    EXPECT_TRUE(machine.keyboard.Empty());
}

} // namespace
