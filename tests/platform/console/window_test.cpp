/*
 * Drives the console's text window and checks where the cursor lands and which cells change. Each
 * test sets a window, then moves or clears with coordinates that count from 1 at the window's top
 * left corner. CursorX and CursorY give the result in screen coordinates, WhereX and WhereY within
 * the window, so comparing the two shows the offset being applied.
 */
#include "console_fixture.h"

namespace {

using WindowTest = ConsoleTest;

TEST_F(WindowTest, GotoXYIsRelativeToTheWindowAndIgnoredOutsideIt)
{
    console.Window(10, 5, 30, 15); // 21 x 11
    struct Case {
        int x, y;
        bool moves;
    };
    const Case cases[] = {
            {      1,  1,  true},
            {     21, 11,  true},
            {     21,  1,  true},
            {      1, 11,  true},
            {     22,  1, false},
            {      1, 12, false},
            {      0,  1, false},
            {      1,  0, false},
            {     -1,  3, false},
            {     80, 25, false},
            {256 + 2,  3,  true}, // byte parameters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Parks the cursor at a known place, so that an ignored move shows as still being at
        // (3,3).
        console.GotoXY(3, 3);
        console.GotoXY(c.x, c.y);
        if (c.moves) {
            // Column 1 of the window is screen column 10, hence 9 + x. For x = 258 the low byte is
            // 2, which gives column 11.
            EXPECT_EQ(CursorX(), 9 + (c.x & 0xFF));
            EXPECT_EQ(CursorY(), 4 + c.y);
        } else {
            EXPECT_EQ(console.WhereX(), 3);
            EXPECT_EQ(console.WhereY(), 3);
        }
    }
}

TEST_F(WindowTest, InvalidWindowsAreIgnored)
{
    console.Window(5, 5, 10, 10);
    // Each row breaks one rule: a left or top of 0, a right past 80, a bottom past 25, right below
    // left, or bottom below top.
    const int cases[][4] = {
            { 0,  1, 80, 25},
            { 1,  0, 80, 25},
            { 1,  1, 81, 25},
            { 1,  1, 80, 26},
            {10,  1,  9, 25},
            { 1, 10, 80,  9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << "," << c[3]);
        console.Window(c[0], c[1], c[2], c[3]);
        // The first window, columns and rows 5 to 10, must still hold, so (6,6) is screen (10,10).
        console.GotoXY(6, 6);
        EXPECT_EQ(CursorX(), 10);
        EXPECT_EQ(CursorY(), 10);
        // Column 7 lies outside the six-column window, so the cursor stays at column 10.
        console.GotoXY(7, 1);
        EXPECT_EQ(CursorX(), 10);
    }
}

TEST_F(WindowTest, WindowHomesTheCursorAndWholeScreenIsAllowed)
{
    console.Window(3, 4, 5, 6);
    EXPECT_EQ(CursorX(), 3);
    EXPECT_EQ(CursorY(), 4);
    console.Window(1, 1, 80, 25);
    EXPECT_EQ(CursorX(), 1);
    console.GotoXY(80, 25);
    EXPECT_EQ(CursorX(), 80);
    EXPECT_EQ(CursorY(), 25);
}

TEST_F(WindowTest, ClrScrAndClrEolStayInTheWindow)
{
    for (std::size_t cell = 0; cell < 2000; ++cell) {
        // Characters are at even offsets and attributes at odd ones, so this leaves the attributes
        // alone.
        machine.color_text[cell * 2] = '#';
    }
    console.Window(21, 11, 40, 13);
    console.TextAttr = 0x5A;
    console.ClrScr();
    EXPECT_EQ(Text(21, 40, 11), std::string(20, ' '));
    EXPECT_EQ(Text(21, 40, 13), std::string(20, ' '));
    EXPECT_EQ(AttrAt(40, 13), 0x5A);
    EXPECT_EQ(CharAt(20, 11), '#');
    EXPECT_EQ(CharAt(41, 13), '#');
    EXPECT_EQ(Row(10), std::string(80, '#'));
    EXPECT_EQ(Row(14), std::string(80, '#'));
    EXPECT_EQ(CursorX(), 21);
    EXPECT_EQ(CursorY(), 11);

    console.Window(1, 1, 80, 25);
    console.GotoXY(75, 20);
    console.TextAttr = 0x13;
    console.ClrEol();
    EXPECT_EQ(Text(75, 80, 20), "      ");
    EXPECT_EQ(AttrAt(80, 20), 0x13);
    EXPECT_EQ(CharAt(74, 20), '#');
    EXPECT_EQ(CursorX(), 75);
    EXPECT_EQ(CursorY(), 20);
}

TEST_F(WindowTest, InitConsoleLeavesTextModesAndTakesTheAttributeUnderTheCursor)
{
    // Offset 1 is the attribute of the top left cell, where the cursor stands.
    machine.color_text[1] = 0x1F;
    console.TextAttr = 0x00;
    console.InitConsole();
    EXPECT_EQ(console.TextAttr, 0x1F);
    EXPECT_EQ(machine.VideoMode(), 3);

    pc::Registers regs;
    // AH 0 sets the video mode and AL 0x10 picks a graphics mode, which InitConsole must leave for
    // mode 3.
    regs.ax = 0x0010;
    pc::VideoInterrupt(machine, regs);
    console.InitConsole();
    EXPECT_EQ(machine.VideoMode(), 3);
    EXPECT_EQ(console.TextAttr, 0x07);
}

TEST_F(WindowTest, ResetConsoleRestoresTheWholeScreenWindow)
{
    console.Window(10, 10, 20, 20);
    console.TextAttr = 0x4E;
    console.ResetConsole();
    EXPECT_EQ(console.TextAttr, 0x07);
    // An 11 x 11 window would ignore this move.
    console.GotoXY(80, 25);
    EXPECT_EQ(CursorX(), 80);
    EXPECT_EQ(CursorY(), 25);
}

} // namespace
