#include <functional>

#include "graph_fixture.h"
#include "pc/bios.h"

namespace graph_test {
namespace {

class StateTest : public GraphTest {};

TEST_F(StateTest, InitGraphSetsTheModeAndEveryDefault)
{
    EXPECT_EQ(machine.VideoMode(), 0x10);
    const uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(machine.attribute.PaletteRegister(i), palette[i]) << i;
    }
    EXPECT_EQ(graph::GetMaxX(), 639);
    EXPECT_EQ(graph::GetMaxY(), 349);
    EXPECT_EQ(graph::GetMaxColor(), 15);
    EXPECT_EQ(graph::GetColor(), 15);
    EXPECT_EQ(graph::GetX(), 0);
    EXPECT_EQ(graph::GetY(), 0);
    const graph::ViewPortType view = graph::GetViewSettings();
    EXPECT_EQ(view.x1, 0);
    EXPECT_EQ(view.y2, 349);
    EXPECT_EQ(view.x2, 639);
    EXPECT_TRUE(view.clip);
    EXPECT_EQ(graph::GetLineSettings().line_style, graph::SolidLn);
    EXPECT_EQ(graph::GetLineSettings().thickness, graph::NormWidth);
    EXPECT_EQ(graph::GetFillSettings().pattern, graph::SolidFill);
    EXPECT_EQ(graph::GetFillSettings().color, 15);
    EXPECT_EQ(graph::GetTextSettings().font, graph::DefaultFont);
    EXPECT_EQ(graph::GetTextSettings().char_size, 1);
    EXPECT_EQ(graph::GetTextSettings().direction, graph::HorizDir);
}

TEST_F(StateTest, InitGraphResetsStateLeftByEarlierDrawing)
{
    graph::SetColor(3);
    graph::SetViewPort(10, 10, 20, 20, false);
    graph::SetWriteMode(graph::XORPut);
    graph::MoveTo(5, 5);
    int driver = graph::Detect;
    int mode = 0;
    graph::InitGraph(driver, mode, "");
    EXPECT_EQ(driver, graph::EGA);
    EXPECT_EQ(mode, graph::EGAHi);
    EXPECT_EQ(graph::GetColor(), 15);
    EXPECT_EQ(graph::GetViewSettings().x1, 0);
    EXPECT_EQ(graph::GetX(), 0);
    graph::Line(0, 0, 0, 0);
    graph::Line(0, 0, 0, 0);
    EXPECT_EQ(At(0, 0), 15); // copy mode again
}

TEST_F(StateTest, CloseGraphReturnsToTextMode)
{
    graph::CloseGraph();
    EXPECT_EQ(machine.VideoMode(), 0x03);
}

TEST_F(StateTest, RegisterBgiDriverAcceptsOnlyTheLinkedDriver)
{
    EXPECT_GE(graph::RegisterBGIdriver(graph::EgaVgaDriver()), 0);
    const int other = 0;
    EXPECT_EQ(graph::RegisterBGIdriver(&other), graph::grInvalidDriver);
    EXPECT_EQ(graph::RegisterBGIdriver(nullptr), graph::grInvalidDriver);
}

TEST_F(StateTest, GraphResultReportsOnceThenOk)
{
    graph::SetLineStyle(9, 0, 1);
    EXPECT_EQ(graph::GraphResult(), graph::grError);
    EXPECT_EQ(graph::GraphResult(), graph::grOk);
}

struct Settings {
    graph::ViewPortType view;
    graph::LineSettingsType line;
    graph::FillSettingsType fill;
    graph::FillPatternType pattern;
    graph::TextSettingsType text;
    int x = 0;
    int y = 0;
};

Settings Capture()
{
    return Settings{graph::GetViewSettings(),
                    graph::GetLineSettings(),
                    graph::GetFillSettings(),
                    graph::GetFillPattern(),
                    graph::GetTextSettings(),
                    graph::GetX(),
                    graph::GetY()};
}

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
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
            { "viewport corner left of the screen",[] { graph::SetViewPort(-1, 0, 10, 10, true); }                                                   },
            {   "viewport corner below the screen",   [] { graph::SetViewPort(0, 0, 639, 350, true); }},
            {"viewport corner right of the screen",
             [] { graph::SetViewPort(0, 0, 640, 10, true); }                                          },
            {      "viewport x in the wrong order",    [] { graph::SetViewPort(20, 0, 10, 10, true); }},
            {      "viewport y in the wrong order",    [] { graph::SetViewPort(0, 20, 10, 10, true); }},
            {                       "line style 5",          [] { graph::SetLineStyle(5, 0xAAAA, 1); }},
            {                        "thickness 2",  [] { graph::SetLineStyle(graph::SolidLn, 0, 2); }},
            {                        "thickness 4", [] { graph::SetLineStyle(graph::DottedLn, 0, 4); }},
            {                      "fill style 12",                 [] { graph::SetFillStyle(12, 3); }},
            {                      "fill style -1",                 [] { graph::SetFillStyle(-1, 3); }},
            {                     "fill colour 16",                 [] { graph::SetFillStyle(2, 16); }},
            {                  "pattern colour 16",  [pattern] { graph::SetFillPattern(pattern, 16); }},
            {                            "font 11",              [] { graph::SetTextStyle(11, 0, 1); }},
            {                        "direction 2",               [] { graph::SetTextStyle(0, 2, 1); }},
            {                            "size 11",              [] { graph::SetTextStyle(0, 0, 11); }},
            {                       "write mode 2",                     [] { graph::SetWriteMode(2); }},
            {                    "justification 3",                [] { graph::SetTextJustify(3, 0); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        graph::SetViewPort(10, 20, 300, 200, false);
        graph::SetLineStyle(graph::UserBitLn, 0x1234, graph::ThickWidth);
        graph::SetFillStyle(5, 9);
        graph::SetTextStyle(graph::DefaultFont, graph::VertDir, 3);
        graph::SetWriteMode(graph::XORPut);
        graph::MoveTo(7, 8);
        ASSERT_EQ(graph::GraphResult(), graph::grOk);
        const Settings before = Capture();
        call();
        EXPECT_EQ(graph::GraphResult(), graph::grError);
        ExpectSame(before, Capture());
        // Still XOR: a point drawn twice leaves the frame as it was.
        Fill(0);
        graph::SetLineStyle(graph::SolidLn, 0, graph::NormWidth);
        graph::Line(1, 1, 1, 1);
        graph::Line(1, 1, 1, 1);
        EXPECT_EQ(At(11, 21), 0);
    }
}

TEST_F(StateTest, SetViewPortMovesThePositionAndDrawingIsRelative)
{
    graph::MoveTo(50, 50);
    graph::SetViewPort(100, 50, 200, 150, true);
    EXPECT_EQ(graph::GetX(), 0);
    EXPECT_EQ(graph::GetY(), 0);
    graph::PutPixel(3, 4, 9);
    EXPECT_EQ(At(103, 54), 9);
    EXPECT_EQ(graph::GetPixel(3, 4), 9);
    graph::PutPixel(101, 4, 9); // outside the viewport
    EXPECT_EQ(At(201, 54), 0);
}

TEST_F(StateTest, ClearDeviceClearsTheWholeScreenWhateverTheViewport)
{
    Fill(5);
    graph::SetViewPort(10, 10, 20, 20, true);
    graph::MoveTo(3, 3);
    graph::ClearDevice();
    EXPECT_TRUE(Lit().empty());
    EXPECT_EQ(graph::GetX(), 0);
}

TEST_F(StateTest, ClearViewPortClearsOnlyTheViewport)
{
    Fill(5);
    graph::SetViewPort(10, 10, 20, 20, true);
    graph::ClearViewPort();
    EXPECT_EQ(Lit(5).size(), 121u);
    EXPECT_EQ(At(10, 10), 0);
    EXPECT_EQ(At(9, 10), 5);
}

TEST_F(StateTest, SetAllPaletteWritesThePaletteRegisters)
{
    graph::PaletteType palette;
    palette.size = 16;
    for (int i = 0; i < 16; ++i) {
        palette.colors[static_cast<std::size_t>(i)] = static_cast<int8_t>(63 - i);
    }
    palette.colors[3] = -1; // left as it is
    graph::SetAllPalette(palette);
    EXPECT_EQ(machine.attribute.PaletteRegister(0), 63);
    EXPECT_EQ(machine.attribute.PaletteRegister(3), 3);
    EXPECT_EQ(machine.attribute.PaletteRegister(15), 48);
}

} // namespace
} // namespace graph_test
