/*
 * Draws PC text screens through a ScreenRenderer into VtScreen, a model terminal that reads the
 * bytes back, and checks what it then shows. A test sets cells, palette and cursor in a
 * pc::Machine, ShowMachine turns that into a ShownFrame, and Draw returns the bytes for it; Begin
 * comes before the first Draw and Finish ends the session. Renderer and model keep state between
 * frames, so many tests look at the cells written since the last ClearWritten as well as at the
 * picture. The later tests cover nearest colours and terminals with fewer colours or code page
 * 437.
 */
#include <random>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "pc/bios.h"
#include "terminal/cp437.h"
#include "terminal/screen_renderer.h"
#include "vt_screen.h"

namespace {

using frontends::ScreenRenderer;
using frontends::ShowMachine;
using frontends::ShownFrame;

// Writes one cell of the 80-column text buffer, two bytes with the character first: column 3 of
// row 2 is at (2 * 80 + 3) * 2 = 326, its attribute at 327. The attribute holds the foreground in
// bits 0 to 3, the background in bits 4 to 6, and blink or a bright background in bit 7.
void PutCell(pc::Machine& machine, int column, int row, uint8_t character, uint8_t attribute)
{
    std::size_t offset = static_cast<std::size_t>((row * 80 + column) * 2);
    machine.color_text[offset] = character;
    machine.color_text[offset + 1] = attribute;
}

// The DAC as the fader leaves it at a level: every saved component scaled by level / 63.
void ScaleDefaultPalette(pc::Machine& machine, int level)
{
    // A fresh Dac supplies the unscaled colours, so repeated calls do not compound and the level
    // can go up again. The level runs from 0 to 63 and the division rounds down: a component of 21
    // at level 32 becomes 672 / 63 = 10.
    pc::Dac saved;
    for (int i = 0; i < 256; ++i) {
        const pc::Rgb666& c = saved.Entry(i);
        machine.dac.SetEntry(i,
                             pc::Rgb666{static_cast<uint8_t>(c.red6 * level / 63),
                                        static_cast<uint8_t>(c.green6 * level / 63),
                                        static_cast<uint8_t>(c.blue6 * level / 63)});
    }
}

void SetBlink(pc::Machine& machine, bool enabled)
{
    // Reading 0x3DA resets the flip-flop that makes port 0x3C0 take an index and a value in turn.
    // Without it the next write could be taken as a value.
    machine.In(0x3DA);
    // Index 0x10 is the mode control register; bit 0x20 keeps the screen on while it is written.
    machine.Out(0x3C0, 0x10 | 0x20);
    // The two values differ in bit 3, which chooses between blinking and bright backgrounds.
    machine.Out(0x3C0, enabled ? 0x0C : 0x04);
}

// Checks that the terminal shows the frame: every background, and the glyph, foreground and
// blink of every cell that is not blank (a cell drawn in its background colour is blank too).
void ExpectShows(const VtScreen& vt, const ShownFrame& frame)
{
    int mismatches = 0;
    for (int row = 0; row < ShownFrame::Rows && mismatches < 5; ++row) {
        for (int column = 0; column < ShownFrame::Columns && mismatches < 5; ++column) {
            const auto& want = frame.At(column, row);
            const VtCell& got = vt.At(column, row);
            const bool blank = want.glyph == U' ' || want.foreground_rgb == want.background_rgb;
            // A background left at the terminal's default fails even if it happens to look right,
            // because its real colour is up to the terminal.
            bool same = !got.background_default && got.background_rgb == want.background_rgb;
            if (blank) {
                same = same && got.glyph == U' ';
            } else {
                same = same && got.glyph == want.glyph && !got.foreground_default &&
                       got.foreground_rgb == want.foreground_rgb && got.blink == want.blink;
            }
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "cell " << column << "," << row << ": glyph "
                              << static_cast<uint32_t>(got.glyph) << " want "
                              << static_cast<uint32_t>(want.glyph) << ", fg " << std::hex
                              << got.foreground_rgb << " want " << want.foreground_rgb << ", bg "
                              << got.background_rgb << " want " << want.background_rgb;
            }
        }
    }
    EXPECT_EQ(vt.CursorVisible(), frame.cursor.visible);
    if (frame.cursor.visible) {
        EXPECT_EQ(vt.CursorColumn(), frame.cursor.column);
        EXPECT_EQ(vt.CursorRow(), frame.cursor.row);
    }
    EXPECT_EQ(vt.UnknownSequences(), 0);
    EXPECT_EQ(vt.Scrolls(), 0);
}

// A set drops repeats, so tests that also compare its size with Written().size() prove that no
// cell was written twice.
std::set<std::pair<int, int>> WrittenCells(const VtScreen& vt)
{
    return {vt.Written().begin(), vt.Written().end()};
}

// A renderer with a model terminal behind it, the first full frame already drawn.
struct Terminal {
    // The first frame is drawn here with its clear, so a test that counts clears starts at one.
    // ClearWritten then makes Written() hold the cells of later draws alone.
    explicit Terminal(const pc::Machine& machine, int columns = 100, int rows = 30)
        : vt(columns, rows)
    {
        vt.Feed(renderer.Begin());
        vt.Feed(renderer.Draw(ShowMachine(machine)));
        vt.ClearWritten();
    }
    std::string Draw(const pc::Machine& machine)
    {
        // Does not reset the written cells: they add up over several calls until the test calls
        // ClearWritten.
        std::string bytes = renderer.Draw(ShowMachine(machine));
        vt.Feed(bytes);
        return bytes;
    }
    ScreenRenderer renderer;
    VtScreen vt;
};

TEST(ScreenRenderer, ShowsAll256CharactersAsTheirGlyphs)
{
    pc::Machine machine;
    for (int c = 0; c < 256; ++c) {
        PutCell(machine, c % 64, c / 64, static_cast<uint8_t>(c), 0x07);
    }
    Terminal terminal(machine);
    EXPECT_FALSE(terminal.vt.WrapEnabled());
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE("character " + std::to_string(c));
        EXPECT_EQ(static_cast<uint32_t>(terminal.vt.At(c % 64, c / 64).glyph),
                  static_cast<uint32_t>(frontends::Cp437ToUnicode(static_cast<uint8_t>(c))));
    }
    ExpectShows(terminal.vt, ShowMachine(machine));
}

TEST(ScreenRenderer, ColoursComeFromPaletteRegisterAndDacAtEachFadeLevel)
{
    struct Case {
        int level;
        uint32_t yellow; // attribute nibble 14: palette register 62, DAC (63, 63, 21)
        uint32_t blue;   // nibble 1: register 1, DAC (0, 0, 42)
    };
    // Scaling happens in six bits before the step to eight. At level 32 the yellow's 63 and 21
    // become 32 and 10, shown as 0x82 and 0x28; at level 1 the blue's 42 is already rounded down
    // to 0.
    for (const Case& c : {
                 Case{63, 0xFFFF55, 0x0000AA},
                 Case{32, 0x828228, 0x000055},
                 Case{ 1, 0x040400, 0x000000},
                 Case{ 0, 0x000000, 0x000000}
    }) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        pc::Machine machine;
        PutCell(machine, 3, 2, 'X', 0x1E);
        ScaleDefaultPalette(machine, c.level);
        Terminal terminal(machine);
        const VtCell& cell = terminal.vt.At(3, 2);
        EXPECT_EQ(cell.foreground_rgb, c.yellow);
        EXPECT_EQ(cell.background_rgb, c.blue);
    }
}

TEST(ScreenRenderer, PaletteRegisterRedirectsANibbleToAnotherDacEntry)
{
    pc::Machine machine;
    // The attribute says 14 throughout; the palette register decides which DAC entry that means.
    // The second frame changes that entry alone, and 10, 20, 30 come out as 0x28, 0x51, 0x79.
    PutCell(machine, 0, 0, 'A', 0x0E);
    machine.attribute.SetPaletteRegister(14, 4); // DAC 4 is red (42, 0, 0)
    Terminal terminal(machine);
    EXPECT_EQ(terminal.vt.At(0, 0).foreground_rgb, 0xAA0000u);
    machine.dac.SetEntry(4, pc::Rgb666{10, 20, 30});
    terminal.Draw(machine);
    EXPECT_EQ(terminal.vt.At(0, 0).foreground_rgb, 0x285179u);
}

TEST(ScreenRenderer, BlinkBitBlinksOrBrightensTheBackground)
{
    pc::Machine machine;
    // 0x8C is light red, colour 12, on black with bit 7 set. Once blink is off, the same bit makes
    // the upper nibble 8, so the background changes though the cell's bytes do not.
    PutCell(machine, 12, 2, 'M', 0x8C);
    Terminal blinking(machine);
    EXPECT_TRUE(blinking.vt.At(12, 2).blink);
    EXPECT_EQ(blinking.vt.At(12, 2).background_rgb, 0x000000u);
    EXPECT_EQ(blinking.vt.At(12, 2).foreground_rgb, 0xFF5555u);

    SetBlink(machine, false);
    blinking.Draw(machine);
    EXPECT_FALSE(blinking.vt.At(12, 2).blink);
    EXPECT_EQ(blinking.vt.At(12, 2).background_rgb, 0x555555u); // colour 8, dark grey
}

// The clear fills the screen with the commonest background; only the other cells are sent.
TEST(ScreenRenderer, FirstDrawClearsToTheCommonestBackgroundAndSendsTheRest)
{
    pc::Machine machine;
    // Blue covers 15 * 80 = 1,200 cells and black 800, so blue wins the clear.
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            PutCell(machine, column, row, ' ', row < 15 ? 0x10 : 0x00); // blue, then black
        }
    }
    PutCell(machine, 3, 20, 'x', 0x07);
    ScreenRenderer renderer;
    VtScreen vt(100, 30);
    vt.Feed(renderer.Begin());
    const std::string bytes = renderer.Draw(ShowMachine(machine));
    vt.Feed(bytes);
    EXPECT_EQ(vt.Clears(), 1);
    EXPECT_EQ(renderer.CellsSent(), 10 * 80) << "the black rows, one of them the x";
    EXPECT_EQ(vt.Written().size(), 10u * 80);
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << "rows are reached without line feeds";
    ExpectShows(vt, ShowMachine(machine));
    EXPECT_EQ(vt.Scrolls(), 0);
}

// A frame that is mostly new is sent whole on a cleared screen where that is shorter than
// its changes.
TEST(ScreenRenderer, MostlyBlankFrameClearsInsteadOfSendingEveryCell)
{
    pc::Machine machine;
    for (int i = 0; i < 2000; ++i) {
        PutCell(machine, i % 80, i / 80, 0xB1, static_cast<uint8_t>(1 + i % 15));
    }
    Terminal terminal(machine);
    for (int i = 0; i < 2000; ++i) {
        PutCell(machine, i % 80, i / 80, ' ', 0x07);
    }
    PutCell(machine, 0, 0, '*', 0x07);
    // 1,999 cells turn blank at once. A clear and one star say the same in a few bytes, and the
    // second clear in the count is this one.
    const std::string bytes = terminal.renderer.Draw(ShowMachine(machine));
    terminal.vt.Feed(bytes);
    EXPECT_LT(bytes.size(), 60u) << "not 2,000 cells";
    EXPECT_EQ(terminal.vt.Clears(), 2);
    ExpectShows(terminal.vt, ShowMachine(machine));
}

TEST(ScreenRenderer, OneChangedCellSendsOnlyThatCell)
{
    struct Case {
        const char* name;
        int column, row;
        uint8_t character, attribute;
    };
    // The old cell at column 1 of row 0 is a b in 0x01, so the new b in 0x02 changes its
    // foreground alone. Even such a change must send that cell and leave its neighbours untouched.
    for (const Case& c : {
                 Case{           "glyph", 40, 12,  'Z', 0x07},
                 Case{      "foreground",  1,  0,  'b', 0x02},
                 Case{      "background", 79, 24,  ' ', 0x47},
                 Case{"glyph and colour",  5, 20, 0xDB, 0x1E},
                 Case{     "last column", 79,  3, 0xB0, 0x2F}
    }) {
        SCOPED_TRACE(c.name);
        pc::Machine machine;
        for (int i = 0; i < 2000; ++i) {
            PutCell(machine,
                    i % 80,
                    i / 80,
                    static_cast<uint8_t>('a' + i % 26),
                    static_cast<uint8_t>(i % 128));
        }
        Terminal terminal(machine);
        PutCell(machine, c.column, c.row, c.character, c.attribute);
        std::string bytes = terminal.Draw(machine);
        EXPECT_EQ(WrittenCells(terminal.vt),
                  (std::set<std::pair<int, int>>{
                          {c.column, c.row}
        }));
        // CellsSent counts the latest Draw alone, so the full first frame is not in it.
        EXPECT_EQ(terminal.renderer.CellsSent(), 1);
        EXPECT_LE(bytes.size(), 50u);
        ExpectShows(terminal.vt, ShowMachine(machine));
    }
}

TEST(ScreenRenderer, UnchangedScreenSendsNothing)
{
    pc::Machine machine;
    PutCell(machine, 1, 1, 'k', 0x1F);
    Terminal terminal(machine);
    EXPECT_EQ(terminal.Draw(machine), "");
    // A blank cell shows only its background: a foreground change there shows nothing.
    PutCell(machine, 2, 2, ' ', 0x0C);
    EXPECT_EQ(terminal.Draw(machine), "");
    PutCell(machine, 2, 2, 0, 0x0C);
    EXPECT_EQ(terminal.Draw(machine), "");
}

TEST(ScreenRenderer, DacChangeResendsOnlyCellsOfThatColour)
{
    pc::Machine machine;
    std::set<std::pair<int, int>> uses_red;
    for (int i = 0; i < 2000; ++i) {
        int column = i % 80;
        int row = i / 80;
        // 7 and 128 have no common factor, so the 2,000 cells go through every attribute without
        // the blink bit.
        uint8_t attribute = static_cast<uint8_t>((i * 7) % 128);
        uint8_t character = static_cast<uint8_t>(i % 5 == 0 ? ' ' : 'A' + i % 26);
        PutCell(machine, column, row, character, attribute);
        // A space shows no foreground, so a red text colour counts only with a visible glyph,
        // while a red background counts under any character.
        bool red_foreground = (attribute & 0x0F) == 4 && character != ' ';
        bool red_background = ((attribute >> 4) & 0x07) == 4;
        if (red_foreground || red_background) {
            uses_red.insert({column, row});
        }
    }
    Terminal terminal(machine);
    machine.dac.SetEntry(4, pc::Rgb666{50, 10, 10}); // palette register 4 selects DAC entry 4
    terminal.Draw(machine);
    EXPECT_FALSE(uses_red.empty());
    EXPECT_EQ(WrittenCells(terminal.vt), uses_red);
    EXPECT_EQ(terminal.vt.Written().size(), uses_red.size());
    ExpectShows(terminal.vt, ShowMachine(machine));
}

TEST(ScreenRenderer, FadeLevelSendsOnlyCellsWhoseColourChanged)
{
    pc::Machine machine;
    for (int i = 0; i < 2000; ++i) {
        PutCell(machine,
                i % 80,
                i / 80,
                static_cast<uint8_t>(i % 3 == 0 ? ' ' : 0xB1),
                static_cast<uint8_t>(i % 128));
    }
    ScaleDefaultPalette(machine, 0);
    Terminal terminal(machine);
    for (int level = 1; level <= 63; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ShownFrame before = ShowMachine(machine);
        ScaleDefaultPalette(machine, level);
        ShownFrame after = ShowMachine(machine);
        std::set<std::pair<int, int>> changed;
        // Rounding lets some colours stand still for a step: from level 0 to 1 the blue's 42 stays
        // at 0 while a 63 becomes 1. LooksTheSame leaves such cells out, and the renderer must
        // agree with it.
        for (int i = 0; i < 2000; ++i) {
            if (!frontends::LooksTheSame(before.cells[static_cast<std::size_t>(i)],
                                         after.cells[static_cast<std::size_t>(i)])) {
                changed.insert({i % 80, i / 80});
            }
        }
        terminal.vt.ClearWritten();
        terminal.Draw(machine);
        EXPECT_EQ(WrittenCells(terminal.vt), changed);
        EXPECT_EQ(terminal.vt.Written().size(), changed.size());
    }
    ExpectShows(terminal.vt, ShowMachine(machine));
}

TEST(ScreenRenderer, CursorHiddenOrUnderlineAtTheBiosCursor)
{
    pc::Machine machine;
    machine.SetDataWord(pc::bios_data::CursorShape, pc::CursorHidden);
    Terminal terminal(machine);
    EXPECT_FALSE(terminal.vt.CursorVisible());

    machine.SetDataWord(pc::bios_data::CursorShape, pc::CursorUnderline);
    machine.SetCursor(15, 20);
    terminal.Draw(machine);
    EXPECT_TRUE(terminal.vt.CursorVisible());
    EXPECT_EQ(terminal.vt.CursorShape(), 4); // steady underline
    EXPECT_EQ(terminal.vt.CursorColumn(), 15);
    EXPECT_EQ(terminal.vt.CursorRow(), 20);

    // Drawing a cell elsewhere puts the cursor back where the BIOS has it.
    PutCell(machine, 70, 2, '#', 0x0F);
    terminal.Draw(machine);
    EXPECT_EQ(terminal.vt.CursorColumn(), 15);
    EXPECT_EQ(terminal.vt.CursorRow(), 20);

    machine.SetDataWord(pc::bios_data::CursorShape, pc::CursorHidden);
    terminal.Draw(machine);
    EXPECT_FALSE(terminal.vt.CursorVisible());
}

TEST(ScreenRenderer, FinishLeavesTheScreenAndGivesTheTerminalBack)
{
    pc::Machine machine;
    PutCell(machine, 0, 0, '^', 0x07);
    PutCell(machine, 1, 0, 'C', 0x07);
    PutCell(machine, 30, 10, 0xDB, 0x8C);
    machine.SetDataWord(pc::bios_data::CursorShape, pc::CursorHidden);
    machine.SetCursor(0, 1);
    Terminal terminal(machine);
    // This cell is changed but not drawn, so Finish has to send the last frame itself before it
    // gives the terminal back.
    PutCell(machine, 31, 10, 0xDB, 0x1A);
    terminal.vt.Feed(terminal.renderer.Finish(ShowMachine(machine)));
    EXPECT_EQ(terminal.vt.Text(0, 0, 2), "^C");
    EXPECT_EQ(terminal.vt.At(31, 10).glyph, U'█');
    // The cursor comes back although the BIOS has it hidden, with shape 0, the terminal's default.
    EXPECT_TRUE(terminal.vt.CursorVisible());
    EXPECT_EQ(terminal.vt.CursorShape(), 0);
    EXPECT_TRUE(terminal.vt.WrapEnabled());
    EXPECT_TRUE(terminal.vt.ColorsDefault());
    EXPECT_EQ(terminal.vt.CursorRow(), 1);
    EXPECT_EQ(terminal.vt.CursorColumn(), 0);
}

TEST(ScreenRenderer, InvalidateRedrawsEverythingAfterAClear)
{
    pc::Machine machine;
    PutCell(machine, 9, 9, 'q', 0x0A);
    Terminal terminal(machine);
    // Makes the renderer forget what the terminal shows, so an unchanged machine is drawn again
    // from the clear on.
    terminal.renderer.Invalidate();
    terminal.Draw(machine);
    EXPECT_EQ(terminal.vt.Clears(), 2);
    EXPECT_EQ(terminal.renderer.CellsSent(), 1) << "the q on the cleared screen";
    ExpectShows(terminal.vt, ShowMachine(machine));
}

// Random screens, palettes and cursor places, drawn one after the other: the terminal must
// show each frame exactly, and only the cells that look different may be written.
void RunRandomFrames(int columns, int rows);

// Both on a terminal of exactly 80 x 25, where the last column holds the cursor, and on a
// larger one, where the cursor moves past it.
TEST(ScreenRenderer, RandomFrameSequencesAreShownExactly)
{
    for (auto [columns, rows] : {
                 std::pair{ 80, 25},
                 std::pair{132, 43}
    }) {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        RunRandomFrames(columns, rows);
        // An ASSERT in RunRandomFrames leaves that function alone, so the loop has to check for
        // failure itself.
        if (HasFailure()) {
            return;
        }
    }
}

void RunRandomFrames(int columns, int rows)
{
    // The fixed seed gives the same numbers on the next run, so a failing step can be found again.
    std::mt19937 random(20261222);
    pc::Machine machine;
    Terminal terminal(machine, columns, rows);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ShownFrame before = ShowMachine(machine);
        int changes = static_cast<int>(random() % 40);
        // The same cell can be picked twice, and a new cell can equal the old, so the expected
        // changes are worked out from the two frames rather than from these calls.
        for (int k = 0; k < changes; ++k) {
            int column = static_cast<int>(random() % 80);
            int row = static_cast<int>(random() % 25);
            PutCell(machine,
                    column,
                    row,
                    static_cast<uint8_t>(random() % 256),
                    static_cast<uint8_t>(random() % 256));
        }
        if (random() % 4 == 0) {
            // A palette register has six bits, so the first 64 entries are the ones a colour can
            // come from.
            machine.dac.SetEntry(static_cast<int>(random() % 64),
                                 pc::Rgb666{static_cast<uint8_t>(random() % 64),
                                            static_cast<uint8_t>(random() % 64),
                                            static_cast<uint8_t>(random() % 64)});
        }
        if (random() % 3 == 0) {
            machine.SetDataWord(pc::bios_data::CursorShape,
                                random() % 2 ? pc::CursorHidden : pc::CursorUnderline);
            machine.SetCursor(static_cast<int>(random() % 80), static_cast<int>(random() % 25));
        }
        if (random() % 50 == 0) {
            // A switch of blink alters the look of cells whose bytes stay the same.
            SetBlink(machine, random() % 2 == 0);
        }
        ShownFrame after = ShowMachine(machine);
        std::set<std::pair<int, int>> changed;
        for (int i = 0; i < 2000; ++i) {
            if (!frontends::LooksTheSame(before.cells[static_cast<std::size_t>(i)],
                                         after.cells[static_cast<std::size_t>(i)])) {
                changed.insert({i % 80, i / 80});
            }
        }
        terminal.vt.ClearWritten();
        terminal.Draw(machine);
        ASSERT_EQ(WrittenCells(terminal.vt), changed);
        ASSERT_EQ(terminal.vt.Written().size(), changed.size());
        ExpectShows(terminal.vt, after);
        // ExpectShows reports without stopping, so the run ends here at the first wrong frame.
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace

namespace {

using frontends::Charset;
using frontends::ColorMode;
using frontends::TerminalCaps;

// Packs components of 0 to 255 as 0xRRGGBB: 255, 85, 85 gives 0xFF5555.
uint32_t Rgb8(int red8, int green8, int blue8)
{
    return static_cast<uint32_t>(red8) << 16 | static_cast<uint32_t>(green8) << 8 |
           static_cast<uint32_t>(blue8);
}

TEST(TerminalColors, NearestXtermColours)
{
    struct Case {
        uint32_t rgb;
        int index;
    };
    // In the 256-colour set, 16 + 36r + 6g + b addresses a cube with the levels 0, 95, 135, 175,
    // 215 and 255, and 232 to 255 is a grey ramp from 8 in steps of 10. The brown 170, 85, 0 is
    // nearest to 175, 95, 0, so 16 + 36 * 3 + 6 = 130. The grey 170 is 2 away from the ramp's 168
    // but 5 from the cube's 175. Black and white are expected in the cube, at 16 and 231, not
    // among the first sixteen.
    for (const Case& c : {
                 Case{  Rgb8(0,   0,   0),  16},
                 Case{Rgb8(255, 255, 255), 231},
                 Case{Rgb8(170, 170, 170), 248}, // the grey ramp is nearer than cube 145
                 Case{  Rgb8(0,   0, 170),  19},
                 Case{Rgb8(255,  85,  85), 203},
                 Case{Rgb8(170,  85,   0), 130},
                 Case{  Rgb8(8,   8,   8), 232},
                 Case{Rgb8(238, 238, 238), 255},
    }) {
        SCOPED_TRACE(c.rgb);
        EXPECT_EQ(frontends::Nearest256(c.rgb), c.index);
    }
}

// Each of the PC's 16 colours at full brightness is the ANSI colour of the same name, and a
// fade of it passes through the darker ANSI colours on the way.
TEST(TerminalColors, PcColoursAreTheirAnsiColoursAndFadesKeepSteps)
{
    // PC colours have blue in bit 0 and red in bit 2, ANSI the other way round; bit 3 is
    // brightness in both. So light red is 12 on the PC and 9 in ANSI.
    constexpr int AnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    pc::Machine machine;
    for (int color = 0; color < 16; ++color) {
        SCOPED_TRACE(color);
        const uint8_t dac_index = static_cast<uint8_t>(machine.attribute.PaletteRegister(color));
        const pc::Rgb666 full = machine.dac.Entry(dac_index);
        // Scales in six bits and widens to eight afterwards, the same order and rounding as
        // ScaleDefaultPalette.
        auto rgb_at = [&full](int level) {
            return Rgb8(pc::Intensity6To8(static_cast<uint8_t>(full.red6 * level / 63)),
                        pc::Intensity6To8(static_cast<uint8_t>(full.green6 * level / 63)),
                        pc::Intensity6To8(static_cast<uint8_t>(full.blue6 * level / 63)));
        };
        EXPECT_EQ(frontends::Nearest16(rgb_at(63)), AnsiOfPc[color]);
        EXPECT_EQ(frontends::Nearest16(rgb_at(0)), 0);
        std::set<int> ansi_steps;
        std::set<int> xterm_steps;
        for (int level = 0; level < 64; ++level) {
            ansi_steps.insert(frontends::Nearest16(rgb_at(level)));
            xterm_steps.insert(frontends::Nearest256(rgb_at(level)));
        }
        if (color == 15) {
            EXPECT_EQ(ansi_steps, (std::set<int>{0, 8, 7, 15}));
        }
        // Black stays black at every level, so it has no steps to count.
        if (color != 0) {
            EXPECT_GE(ansi_steps.size(), 2u);
            EXPECT_GE(xterm_steps.size(), 4u) << "a fade in 256 colours shows its steps";
        }
    }
}

TEST(ScreenRenderer, CodePage437TerminalGetsTheBytesBack)
{
    pc::Machine machine;
    for (int c = 0; c < 256; ++c) {
        PutCell(machine, c % 64, c / 64, static_cast<uint8_t>(c), 0x07);
    }
    // The model is set to read bytes here, so its glyphs are code page numbers and not Unicode.
    ScreenRenderer renderer(TerminalCaps{ColorMode::Rgb24, Charset::Cp437});
    VtScreen vt(80, 25, VtEncoding::Bytes);
    vt.Feed(renderer.Begin());
    vt.Feed(renderer.Draw(ShowMachine(machine)));
    EXPECT_EQ(vt.UnknownSequences(), 0) << "no control byte reaches the terminal";
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE("character " + std::to_string(c));
        const auto shown = static_cast<uint32_t>(vt.At(c % 64, c / 64).glyph);
        EXPECT_EQ(shown, frontends::Cp437OutputByte(static_cast<uint8_t>(c)));
        // 0 to 31 and 127 are control codes on the wire, and 255 shows as a blank; these must come
        // out as a space or a printable byte instead.
        if (c >= 32 && c != 127 && c != 255) {
            EXPECT_EQ(shown, static_cast<uint32_t>(c)); // the byte itself
        } else {
            EXPECT_TRUE(shown == ' ' || (shown > 32 && shown != 127 && shown < 255));
        }
    }
}

TEST(ScreenRenderer, ColoursInEachMode)
{
    struct Case {
        ColorMode mode;
        uint32_t foreground; // as the model terminal reads it back
        bool bold;
        uint32_t background;
    };
    // In the two indexed modes the colour fields hold an index. Yellow 255, 255, 85 is 16 + 36 * 5
    // + 6 * 5 + 1 = 227 in the cube and 11 in ANSI; the blue is 19 or 4.
    for (const Case& c : {
                 Case{   ColorMode::Rgb24, 0xFFFF55, false, 0x0000AA},
                 Case{ColorMode::Xterm256,      227, false,       19},
                 Case{  ColorMode::Ansi16,       11, false,        4},
    }) {
        SCOPED_TRACE(frontends::ColorModeName(c.mode));
        pc::Machine machine;
        PutCell(machine, 10, 5, 'Y', 0x1E); // yellow on blue
        PutCell(machine, 11, 5, 'n', 0x17); // light grey on blue: bold goes off again
        ScreenRenderer renderer(TerminalCaps{c.mode, Charset::Utf8});
        VtScreen vt(80, 25);
        vt.Feed(renderer.Begin());
        vt.Feed(renderer.Draw(ShowMachine(machine)));
        EXPECT_EQ(vt.UnknownSequences(), 0);
        const VtCell& cell = vt.At(10, 5);
        EXPECT_EQ(cell.glyph, U'Y');
        EXPECT_EQ(cell.foreground_rgb, c.foreground);
        EXPECT_EQ(cell.bold, c.bold);
        EXPECT_EQ(cell.background_rgb, c.background);
        EXPECT_FALSE(vt.At(11, 5).bold);
        // Where the mode cannot tell two colours apart, a change between them sends nothing.
        ScaleDefaultPalette(machine, 62);
        // At level 62 the yellow's 63 becomes 62 and the blue's 42 becomes 41. That is a new RGB
        // colour but the same nearest index, so only the RGB mode has bytes to send.
        const std::string bytes = renderer.Draw(ShowMachine(machine));
        EXPECT_EQ(bytes.empty(), c.mode != ColorMode::Rgb24);
    }
}

// The one sixteen-colour rule of both programs, for every colour in both layers: code page 437
// (ANSI.SYS) shows bold as bright and has no bright backgrounds; UTF-8 gets 90 to 97, 100 to 107.
TEST(ScreenRenderer, SixteenColoursFollowTheCharacterSet)
{
    for (Charset charset : {Charset::Cp437, Charset::Utf8}) {
        for (int attribute = 0; attribute < 256; ++attribute) {
            SCOPED_TRACE(std::string(charset == Charset::Cp437 ? "cp437" : "utf-8") +
                         " attribute " + std::to_string(attribute));
            pc::Machine machine;
            // Blink off (mode control bit 3), so that bit 7 is a bright background.
            machine.attribute.ResetFlipFlop();
            // The first write after the reset names the register and the next one is its value, so
            // the order of these three calls matters.
            machine.attribute.WritePort(0x20 | pc::AttributeController::ModeControl);
            machine.attribute.WritePort(0x04);
            PutCell(machine, 10, 5, 'A', static_cast<uint8_t>(attribute));
            ScreenRenderer renderer(TerminalCaps{ColorMode::Ansi16, charset});
            VtScreen vt(80, 25, charset == Charset::Cp437 ? VtEncoding::Bytes : VtEncoding::Utf8);
            vt.Feed(renderer.Begin());
            const std::string bytes = renderer.Draw(ShowMachine(machine));
            vt.Feed(bytes);
            // The PC's colour order against ANSI's: blue and red swap places.
            auto ansi = [](int pc_colour) {
                // The low three bits go through the table and bit 3 stays: PC 12 is Order[4] + 8 =
                // 9.
                constexpr int Order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
                return Order[pc_colour & 7] + (pc_colour & 8);
            };
            const int foreground = ansi(attribute & 15);
            const int background = ansi(attribute >> 4);
            const VtCell& cell = vt.At(10, 5);
            const int shown_background = static_cast<int>(cell.background_rgb);
            if (charset == Charset::Cp437) {
                EXPECT_EQ(shown_background, background & 7) << "no bright backgrounds";
                // Text in the colour of its background can be sent as a blank, so there is no
                // foreground to check.
                if (foreground != (background & 7)) {
                    // Bright is sent as bold with the dark colour, so 9 reads back as bold and 1.
                    EXPECT_EQ(cell.bold, foreground >= 8);
                    EXPECT_EQ(static_cast<int>(cell.foreground_rgb), foreground & 7);
                }
                // No parameter may start with 9 or contain 10, which rules out 90 to 97 and 100 to
                // 107. The cell's own position does not trip this: terminals count from 1, so its
                // column and row are 11 and 6.
                EXPECT_EQ(bytes.find("[9"), std::string::npos);
                EXPECT_EQ(bytes.find(";9"), std::string::npos);
                EXPECT_EQ(bytes.find("10"), std::string::npos);
            } else {
                EXPECT_EQ(shown_background, background);
                // Brightness is in the colour codes here, so bold must stay off.
                EXPECT_FALSE(cell.bold);
                if (foreground != background) {
                    EXPECT_EQ(static_cast<int>(cell.foreground_rgb), foreground);
                }
            }
        }
    }
}

} // namespace
