/*
 * Checks the settings that a graph::Graph object holds: their defaults after InitGraph, their
 * survival when a call is refused or a StateSaver ends, and their effect on drawing. Each test
 * drives the fixture's graphics object, then reads back through getters, the frame or the
 * machine's palette registers. Capture and ExpectSame compare snapshots of the settings that have
 * getters here. The write mode is probed by drawing instead: a dot drawn twice vanishes under XOR
 * and stays in copy mode. GraphResult clears the error it returns, so where a test reads it
 * matters.
 */
#include <functional>
#include <tuple>

#include "graph_fixture.h"
#include "pc/bios.h"

namespace graph_test {
namespace {

class StateTest : public GraphTest {};

TEST_F(StateTest, InitGraphSetsTheModeAndEveryDefault)
{
    EXPECT_EQ(machine.VideoMode(), 0x10);
    // Not an identity table: entry 6 is 20 and entries 8 to 15 are 56 to 63, so registers simply
    // loaded with their own index would fail from entry 6 on.
    const uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(machine.attribute.PaletteRegister(i), palette[i]) << i;
    }
    EXPECT_EQ(graphics.GetMaxX(), 639);
    EXPECT_EQ(graphics.GetMaxY(), 349);
    EXPECT_EQ(graphics.GetMaxColor(), 15);
    EXPECT_EQ(graphics.GetColor(), 15);
    EXPECT_EQ(graphics.GetX(), 0);
    EXPECT_EQ(graphics.GetY(), 0);
    const graph::ViewPortType view = graphics.GetViewSettings();
    EXPECT_EQ(view.x1, 0);
    EXPECT_EQ(view.y2, 349);
    EXPECT_EQ(view.x2, 639);
    EXPECT_TRUE(view.clip);
    EXPECT_EQ(graphics.GetLineSettings().line_style, graph::SolidLn);
    EXPECT_EQ(graphics.GetLineSettings().thickness, graph::NormWidth);
    EXPECT_EQ(graphics.GetFillSettings().pattern, graph::SolidFill);
    EXPECT_EQ(graphics.GetFillSettings().color, 15);
    EXPECT_EQ(graphics.GetTextSettings().font, graph::DefaultFont);
    EXPECT_EQ(graphics.GetTextSettings().char_size, 1);
    EXPECT_EQ(graphics.GetTextSettings().direction, graph::HorizDir);
}

TEST_F(StateTest, InitGraphResetsStateLeftByEarlierDrawing)
{
    // Each setting is moved off its default first, so that a value InitGraph left alone would show
    // up below.
    graphics.SetColor(3);
    graphics.SetViewPort(10, 10, 20, 20, false);
    graphics.SetWriteMode(graph::XORPut);
    graphics.MoveTo(5, 5);
    // Both arguments are passed by reference: Detect goes in, and the driver and mode that were
    // chosen come back.
    int driver = graph::Detect;
    int mode = 0;
    graphics.InitGraph(driver, mode, "");
    EXPECT_EQ(driver, graph::EGA);
    EXPECT_EQ(mode, graph::EGAHi);
    EXPECT_EQ(graphics.GetColor(), 15);
    EXPECT_EQ(graphics.GetViewSettings().x1, 0);
    EXPECT_EQ(graphics.GetX(), 0);
    graphics.Line(0, 0, 0, 0);
    // The second dot tells the modes apart: copying leaves 15, while a leftover XOR mode would
    // give 15 ^ 15 = 0.
    graphics.Line(0, 0, 0, 0);
    EXPECT_EQ(At(0, 0), 15); // copy mode again
}

TEST_F(StateTest, CloseGraphReturnsToTextMode)
{
    graphics.CloseGraph();
    EXPECT_EQ(machine.VideoMode(), 0x03);
}

TEST_F(StateTest, RegisterBgiDriverAcceptsOnlyTheLinkedDriver)
{
    EXPECT_GE(graphics.RegisterBGIdriver(graph::Graph::EgaVgaDriver()), 0);
    const int other = 0;
    EXPECT_EQ(graphics.RegisterBGIdriver(&other), graph::grInvalidDriver);
    EXPECT_EQ(graphics.RegisterBGIdriver(nullptr), graph::grInvalidDriver);
}

TEST_F(StateTest, GraphResultReportsOnceThenOk)
{
    // There is no line style 9, so this raises the error. The first GraphResult returns it and
    // resets it, which is why the second one gives grOk.
    graphics.SetLineStyle(9, 0, 1);
    EXPECT_EQ(graphics.GraphResult(), graph::grError);
    EXPECT_EQ(graphics.GraphResult(), graph::grOk);
}

// Holds copies, so a snapshot stays as it was while the graphics object changes. The drawing
// colour and the write mode are not in it; tests that depend on them check them separately.
struct Settings {
    graph::ViewPortType view;
    graph::LineSettingsType line;
    graph::FillSettingsType fill;
    graph::FillPatternType pattern;
    graph::TextSettingsType text;
    int x = 0;
    int y = 0;
};

Settings Capture(const graph::Graph& graphics)
{
    // The values are matched to the members by position, so this list must keep the order of the
    // declarations in Settings.
    return Settings{graphics.GetViewSettings(),
                    graphics.GetLineSettings(),
                    graphics.GetFillSettings(),
                    graphics.GetFillPattern(),
                    graphics.GetTextSettings(),
                    graphics.GetX(),
                    graphics.GetY()};
}

// Compares member by member so that a failure names the setting that differs. The text's horiz and
// vert are not compared here; the StateSaver test checks those itself. A member added to Settings
// needs its own line.
void ExpectSame(const Settings& a, const Settings& b)
{
    EXPECT_EQ(a.view.x1, b.view.x1);
    EXPECT_EQ(a.view.y1, b.view.y1);
    EXPECT_EQ(a.view.x2, b.view.x2);
    EXPECT_EQ(a.view.y2, b.view.y2);
    EXPECT_EQ(a.view.clip, b.view.clip);
    EXPECT_EQ(a.line.line_style, b.line.line_style);
    EXPECT_EQ(a.line.pattern, b.line.pattern);
    EXPECT_EQ(a.line.thickness, b.line.thickness);
    EXPECT_EQ(a.fill.pattern, b.fill.pattern);
    EXPECT_EQ(a.fill.color, b.fill.color);
    EXPECT_EQ(a.pattern, b.pattern);
    EXPECT_EQ(a.text.font, b.text.font);
    EXPECT_EQ(a.text.direction, b.text.direction);
    EXPECT_EQ(a.text.char_size, b.text.char_size);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
}

TEST_F(StateTest, RefusedValuesLeaveEveryStateAsItWas)
{
    const graph::FillPatternType pattern = {1, 2, 3, 4, 5, 6, 7, 8};
    // Each entry makes one call with a value just outside what is accepted, for example y = 350 on
    // a screen whose last row is 349, or colour 16 where 15 is the highest. The name is printed
    // through SCOPED_TRACE when a case fails.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
            { "viewport corner left of the screen",
             [this] { graphics.SetViewPort(-1, 0, 10, 10, true); }                                          },
            {   "viewport corner below the screen",
             [this] { graphics.SetViewPort(0, 0, 639, 350, true); }                                         },
            {"viewport corner right of the screen",
             [this] { graphics.SetViewPort(0, 0, 640, 10, true); }                                          },
            {      "viewport x in the wrong order",
             [this] { graphics.SetViewPort(20, 0, 10, 10, true); }                                          },
            {      "viewport y in the wrong order",
             [this] { graphics.SetViewPort(0, 20, 10, 10, true); }                                          },
            {                       "line style 5",          [this] { graphics.SetLineStyle(5, 0xAAAA, 1); }},
            {                        "thickness 2",  [this] { graphics.SetLineStyle(graph::SolidLn, 0, 2); }},
            {                        "thickness 4", [this] { graphics.SetLineStyle(graph::DottedLn, 0, 4); }},
            {                      "fill style 12",                 [this] { graphics.SetFillStyle(12, 3); }},
            {                      "fill style -1",                 [this] { graphics.SetFillStyle(-1, 3); }},
            {                     "fill colour 16",                 [this] { graphics.SetFillStyle(2, 16); }},
            {                  "pattern colour 16",                                                    [this,pattern] { graphics.SetFillPattern(pattern, 16); }},
            {                            "font 11",              [this] { graphics.SetTextStyle(11, 0, 1); }                                                        },
            {                        "direction 2",               [this] { graphics.SetTextStyle(0, 2, 1); }},
            {                            "size 11",              [this] { graphics.SetTextStyle(0, 0, 11); }                                                        },
            {                       "write mode 2",                     [this] { graphics.SetWriteMode(2); }},
            {                    "justification 3",                [this] { graphics.SetTextJustify(3, 0); }                                                        },
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // The state is set again for every case because the XOR probe at the end of the loop
        // changes the line style. The values differ from the defaults, so a refused call that
        // reset a setting would be noticed too.
        graphics.SetViewPort(10, 20, 300, 200, false);
        graphics.SetLineStyle(graph::UserBitLn, 0x1234, graph::ThickWidth);
        graphics.SetFillStyle(5, 9);
        graphics.SetTextStyle(graph::DefaultFont, graph::VertDir, 3);
        graphics.SetWriteMode(graph::XORPut);
        // Must come after SetViewPort, which puts the position back to (0, 0).
        graphics.MoveTo(7, 8);
        // Proves that the setup itself was accepted and leaves no error pending, so the grError
        // below can only come from the call under test.
        ASSERT_EQ(graphics.GraphResult(), graph::grOk);
        const Settings before = Capture(graphics);
        call();
        EXPECT_EQ(graphics.GraphResult(), graph::grError);
        ExpectSame(before, Capture(graphics));
        // Still XOR: a point drawn twice leaves the frame as it was.
        Fill(0);
        // A solid line of normal width makes the probe a single dot, whatever bit pattern and
        // thickness were set above.
        graphics.SetLineStyle(graph::SolidLn, 0, graph::NormWidth);
        graphics.Line(1, 1, 1, 1);
        graphics.Line(1, 1, 1, 1);
        // The viewport starts at (10, 20) and still moves the origin with clipping off, so the dot
        // at (1, 1) lands on (11, 21).
        EXPECT_EQ(At(11, 21), 0);
    }
}

TEST_F(StateTest, StateSaverPutsBackTheSettingsButNotTheFrameThePaletteOrGraphResult)
{
    graphics.SetViewPort(10, 20, 300, 200, false);
    graphics.SetLineStyle(graph::UserBitLn, 0x1234, graph::ThickWidth);
    graphics.SetFillPattern({1, 2, 3, 4, 5, 6, 7, 8}, 9);
    graphics.SetTextStyle(graph::DefaultFont, graph::VertDir, 3);
    graphics.SetTextJustify(graph::CenterText, graph::BottomText);
    graphics.SetWriteMode(graph::XORPut);
    graphics.SetColor(3);
    graphics.MoveTo(7, 8);
    ASSERT_EQ(graphics.GraphResult(), graph::grOk);
    const Settings before = Capture(graphics);
    {
        // The settings are saved here and put back when saver goes out of scope at the closing
        // brace, so the block's extent decides what is undone.
        const graph::Graph::StateSaver saver(graphics);
        graphics.SetViewPort(0, 0, 639, 349, true);
        graphics.SetLineStyle(graph::DashedLn, 0, graph::NormWidth);
        graphics.SetFillStyle(graph::SolidFill, 2);
        graphics.SetTextStyle(graph::DefaultFont, graph::HorizDir, 1);
        graphics.SetTextJustify(graph::LeftText, graph::TopText);
        graphics.SetWriteMode(graph::CopyPut);
        graphics.SetColor(12);
        graphics.SetBkColor(4);
        graphics.MoveTo(100, 100);
        // The viewport starts at (0, 0) at this moment, so the pixel is at (5, 5) of the screen
        // and can be found there after the viewport is restored.
        graphics.PutPixel(5, 5, 12);
        // A refused write mode leaves an error pending on purpose. Nothing in the block may call
        // GraphResult, or the check after it would find grOk.
        graphics.SetWriteMode(7);
        {
            // Savers nest.
            const graph::Graph::StateSaver inner(graphics);
            graphics.SetColor(1);
        }
        // The inner saver goes back to the colour at its own start, 12, and not to the 3 that the
        // outer one holds.
        EXPECT_EQ(graphics.GetColor(), 12);
    }
    ExpectSame(before, Capture(graphics));
    // Colour and justification are outside what ExpectSame compares, so they are checked one by
    // one.
    EXPECT_EQ(graphics.GetColor(), 3);
    EXPECT_EQ(graphics.GetTextSettings().horiz, graph::CenterText);
    EXPECT_EQ(graphics.GetTextSettings().vert, graph::BottomText);
    EXPECT_EQ(At(5, 5), 12);
    // SetBkColor(4) wrote palette register 0, and the saver does not undo that.
    EXPECT_EQ(machine.attribute.PaletteRegister(0), 4);
    EXPECT_EQ(graphics.GraphResult(), graph::grError);
    // Still XOR: a point drawn twice leaves the frame as it was.
    graphics.Line(1, 1, 1, 1);
    graphics.Line(1, 1, 1, 1);
    EXPECT_EQ(At(11, 21), 0);
}

TEST_F(StateTest, ClipIsTheViewportWhenClippingIsOnElseTheScreen)
{
    // Turns a rectangle into a tuple so that one EXPECT_EQ covers all four corners.
    const auto corners = [](const graph::ClipRect& r) {
        return std::make_tuple(r.x1, r.y1, r.x2, r.y2);
    };
    EXPECT_EQ(corners(graphics.Clip()), std::make_tuple(0, 0, 639, 349));
    graphics.SetViewPort(10, 20, 300, 200, true);
    EXPECT_EQ(corners(graphics.Clip()), std::make_tuple(10, 20, 300, 200));
    // Same viewport, clipping off: only the flag differs from the case above, so the flag alone
    // must widen the clip to the screen.
    graphics.SetViewPort(10, 20, 300, 200, false);
    EXPECT_EQ(corners(graphics.Clip()), std::make_tuple(0, 0, 639, 349));
}

TEST_F(StateTest, SetViewPortMovesThePositionAndDrawingIsRelative)
{
    // A position other than (0, 0) is needed first, or the reset by SetViewPort could not be seen.
    graphics.MoveTo(50, 50);
    graphics.SetViewPort(100, 50, 200, 150, true);
    EXPECT_EQ(graphics.GetX(), 0);
    EXPECT_EQ(graphics.GetY(), 0);
    graphics.PutPixel(3, 4, 9);
    // Viewport origin plus offset: 100 + 3 = 103 and 50 + 4 = 54.
    EXPECT_EQ(At(103, 54), 9);
    EXPECT_EQ(graphics.GetPixel(3, 4), 9);
    graphics.PutPixel(101, 4, 9); // outside the viewport
    // x = 101 becomes 100 + 101 = 201, one past the right edge at 200, so the pixel is dropped.
    EXPECT_EQ(At(201, 54), 0);
}

TEST_F(StateTest, ClearDeviceClearsTheWholeScreenWhateverTheViewport)
{
    Fill(5);
    graphics.SetViewPort(10, 10, 20, 20, true);
    graphics.MoveTo(3, 3);
    graphics.ClearDevice();
    // Clearing only the viewport would leave the 5s around it lit.
    EXPECT_TRUE(Lit().empty());
    EXPECT_EQ(graphics.GetX(), 0);
}

TEST_F(StateTest, ClearViewPortClearsOnlyTheViewport)
{
    Fill(5);
    graphics.SetViewPort(10, 10, 20, 20, true);
    graphics.ClearViewPort();
    // Both corners belong to the viewport, so 10 to 20 is 11 pixels each way and 11 * 11 = 121.
    // The 5 given to Lit is the background: it collects the pixels that no longer hold 5.
    EXPECT_EQ(Lit(5).size(), 121u);
    EXPECT_EQ(At(10, 10), 0);
    EXPECT_EQ(At(9, 10), 5);
}

TEST_F(StateTest, SetAllPaletteWritesThePaletteRegisters)
{
    graph::PaletteType palette;
    palette.size = 16;
    for (int i = 0; i < 16; ++i) {
        // The entries are signed so that -1 can mean "skip this register".
        palette.colors[static_cast<std::size_t>(i)] = static_cast<int8_t>(63 - i);
    }
    palette.colors[3] = -1; // left as it is
    graphics.SetAllPalette(palette);
    EXPECT_EQ(machine.attribute.PaletteRegister(0), 63);
    // Register 3 keeps the default 3 from InitGraph, while its neighbours follow 63 - i, such as
    // 63 - 15 = 48 for the last.
    EXPECT_EQ(machine.attribute.PaletteRegister(3), 3);
    EXPECT_EQ(machine.attribute.PaletteRegister(15), 48);
}

} // namespace
} // namespace graph_test
