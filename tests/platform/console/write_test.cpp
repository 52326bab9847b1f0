/*
 * Checks how written text reaches the screen, the cursor and the host. Tests place the cursor,
 * write strings with control characters, and compare cells, attributes and positions, first on the
 * whole screen, then in small windows, and last in monochrome and graphics modes. The expected
 * values depend on the window set before the write, since wrapping and scrolling happen at its
 * edges, not the screen's.
 */
#include "console_fixture.h"

namespace {

using WriteTest = ConsoleTest;

TEST_F(WriteTest, WritesInTextAttrAndLeavesTheCursorBehind)
{
    console.TextAttr = 0x1E;
    console.GotoXY(5, 3);
    console.Write("Hello");
    EXPECT_EQ(Text(5, 9, 3), "Hello");
    for (int x = 5; x <= 9; ++x) {
        EXPECT_EQ(AttrAt(x, 3), 0x1E);
    }
    // The cell after the last letter keeps its old attribute, so the write colours only the cells
    // it fills.
    EXPECT_EQ(AttrAt(10, 3), 0x07);
    EXPECT_EQ(CursorX(), 10);
    EXPECT_EQ(CursorY(), 3);
    EXPECT_EQ(console.WhereX(), 10);
    EXPECT_EQ(console.WhereY(), 3);
}

TEST_F(WriteTest, StartsWhereTheBiosPutTheCursor)
{
    // The BIOS moves the cursor without going through the console, so Write has to start from the
    // machine's cursor and not from a position of its own.
    BiosGotoXY(40, 12);
    console.Write('X');
    EXPECT_EQ(CharAt(40, 12), 'X');
    EXPECT_EQ(CursorX(), 41);
}

TEST_F(WriteTest, ControlCharactersInsideAWindow)
{
    console.Window(11, 6, 20, 9); // 10 columns, 4 rows
    struct Case {
        const char* text;
        int start_x, start_y; // window-relative
        int end_x, end_y;
    };
    // In the last row "0" and "1" fill columns 9 and 10, the text wraps, and "2" and "3" take
    // columns 1 and 2 of the next row, which leaves the cursor at (3,2).
    const Case cases[] = {
            {        "\a", 3, 2, 3, 2}, // the bell moves nothing
            {      "ab\b", 1, 1, 2, 1}, // back one column
            {        "\b", 1, 2, 1, 2}, // not past the left edge
            {     "abc\r", 4, 3, 1, 3}, // carriage return to the left edge
            {      "ab\n", 5, 1, 7, 2}, // line feed keeps the column
            {      "\r\n", 6, 2, 1, 3},
            {"0123456789", 1, 1, 1, 2}, // filling the last column wraps
            {      "0123", 9, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        console.ClrScr();
        console.GotoXY(c.start_x, c.start_y);
        console.Write(c.text);
        EXPECT_EQ(console.WhereX(), c.end_x);
        EXPECT_EQ(console.WhereY(), c.end_y);
    }
}

TEST_F(WriteTest, BellChangesNothingOnTheScreen)
{
    const auto before = machine.ActiveText();
    console.GotoXY(7, 7);
    console.Write("\a\a");
    EXPECT_EQ(machine.ActiveText(), before);
    EXPECT_EQ(CursorX(), 7);
}

TEST_F(WriteTest, TextWrapsAndScrollsOnlyTheWindow)
{
    for (std::size_t cell = 0; cell < 2000; ++cell) {
        // Gives each row its own letter, row 1 'A' up to row 25 'Y', so a row that moved by
        // mistake would show.
        machine.color_text[cell * 2] = static_cast<uint8_t>('A' + cell / 80);
    }
    console.Window(11, 6, 15, 8); // 5 x 3
    console.TextAttr = 0x2F;
    // Eighteen characters in five columns make three full rows and "XYZ". The wrap after "abcde"
    // scrolls "12345" out of the window.
    console.Write("1234567890abcdeXYZ");
    // Four rows were written into a three-row window: the first scrolled away.
    EXPECT_EQ(Text(11, 15, 6), "67890");
    EXPECT_EQ(Text(11, 15, 7), "abcde");
    EXPECT_EQ(Text(11, 15, 8), "XYZ  ");
    EXPECT_EQ(AttrAt(14, 8), 0x2F); // the blank line of the scroll in TextAttr
    // Outside the window nothing moved.
    EXPECT_EQ(Text(1, 10, 6), std::string(10, 'F'));
    EXPECT_EQ(Text(16, 80, 7), std::string(65, 'G'));
    EXPECT_EQ(Row(5), std::string(80, 'E'));
    EXPECT_EQ(Row(9), std::string(80, 'I'));
    EXPECT_EQ(console.WhereX(), 4);
    EXPECT_EQ(console.WhereY(), 3);
}

TEST_F(WriteTest, LineFeedAtTheBottomScrollsTheWholeScreen)
{
    BiosGotoXY(1, 1);
    console.Write("top");
    BiosGotoXY(1, 25);
    console.Write("bottom");
    // Set after both texts are written, so 0x40 on row 25 can only come from the scroll.
    console.TextAttr = 0x40;
    console.Writeln();
    EXPECT_EQ(Row(1), "");
    EXPECT_EQ(Row(24), "bottom");
    EXPECT_EQ(Row(25), "");
    EXPECT_EQ(AttrAt(1, 25), 0x40);
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 25);
}

TEST_F(WriteTest, WritelnEndsTheLineAndEveryWriteReachesTheHost)
{
    const uint32_t generation = machine.text_generation;
    console.Writeln("one");
    console.Write("two\a");
    // The host gets the bytes as written, with the line end as CR LF and the bell included.
    EXPECT_EQ(host.ConsoleOutput(), "one\r\ntwo\a");
    EXPECT_GT(machine.text_generation, generation);
    EXPECT_EQ(Row(1), "one");
    EXPECT_EQ(Row(2), "two");
}

TEST_F(WriteTest, MonochromeModeWritesToItsOwnMemory)
{
    pc::Registers regs;
    // Mode 7 is the monochrome text mode. InitConsole keeps it, so the text goes to mono_text and
    // color_text stays blank.
    regs.ax = 0x0007;
    pc::VideoInterrupt(machine, regs);
    console.InitConsole();
    console.Write("mono");
    EXPECT_EQ(machine.mono_text[0], 'm');
    EXPECT_EQ(machine.color_text[0], ' ');
}

TEST_F(WriteTest, GraphicsModeShowsNoCharactersButClearsCells)
{
    pc::Registers regs;
    regs.ax = 0x0010;
    pc::VideoInterrupt(machine, regs);
    const auto text_before = machine.color_text;
    console.Write("invisible");
    EXPECT_EQ(machine.color_text, text_before);
    // The cursor still advances over the nine letters, from column 1 to 10.
    EXPECT_EQ(CursorX(), 10);
    EXPECT_EQ(machine.ega.Pixel(0, 0), 0);

    console.Window(2, 2, 3, 3);
    console.TextBackground(4);
    console.ClrScr();
    // Cells (2,2)..(3,3) are 8 x 14 pixels each.
    EXPECT_EQ(machine.ega.Pixel(8, 14), 4);
    EXPECT_EQ(machine.ega.Pixel(23, 41), 4);
    EXPECT_EQ(machine.ega.Pixel(7, 14), 0);
    EXPECT_EQ(machine.ega.Pixel(24, 41), 0);
    EXPECT_EQ(machine.ega.Pixel(23, 42), 0);
}

} // namespace
