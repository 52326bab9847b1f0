// FIXME: removed when every caller holds a Graph.
//
// The free functions of free_functions.h, forwarding to the context bound to pc::Current().
#include "graph/free_functions.h"

#include <memory>
#include <string>

#include "dos/dos.h"
#include "graph/graph_state.h"
#include "pc/machine.h"

namespace graph {

namespace {

// The one Graph shared by the free functions, paired with the machine it was built on. Nearly
// every function below reaches it through BoundGraph, which compares machine with pc::Current()
// and rebuilds the Graph when they differ; both fields must therefore change together. The machine
// is held by address only and is not owned; the Graph is owned.
struct Bound {
    pc::Machine* machine = nullptr;
    std::unique_ptr<Graph> graphics;
};

Bound& TheBound()
{
    // Built on the first call, so a free function called while another file's statics are being
    // initialized still finds it ready.
    static Bound bound;
    return bound;
}

// An installed copy keeps its fonts in its data folder, which the free functions' callers
// never name themselves.
void SetInstalledFontFolder(Graph& graphics)
{
    const std::string installed = dos::InstalledDataDirectory();
    // SetFontFolders replaces the whole list, so an empty directory clears the folders and leaves
    // the InitGraph path and the current directory to be searched. The name is joined with no
    // separator, so the directory has to end in one: "C:\DATA\" gives "C:\DATA\FONTS\".
    graphics.SetFontFolders(installed.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{installed + "FONTS\\"});
}

} // namespace

// Returns the Graph for the current machine, building it on first use or after a switch. Only one
// is kept: going from machine A to B and back to A builds three, and each starts without the state
// set through the one before. Don't hold the reference across a switch, for the old Graph is
// destroyed then.
Graph& BoundGraph()
{
    Bound& bound = TheBound();
    pc::Machine& machine = pc::Current();
    if (!bound.graphics || bound.machine != &machine) {
        bound.graphics = std::make_unique<Graph>(machine);
        // Recorded only after the new Graph exists: if its constructor throws, the old Graph and
        // the old machine still match.
        bound.machine = &machine;
        SetInstalledFontFolder(*bound.graphics);
    }
    return *bound.graphics;
}

void InitGraph(int& graph_driver, int& graph_mode, std::string_view path_to_driver)
{
    Graph& graphics = BoundGraph();
    // BoundGraph does this only for a new Graph; repeating it here picks up a data directory that
    // has changed since.
    SetInstalledFontFolder(graphics);
    graphics.InitGraph(graph_driver, graph_mode, path_to_driver);
}

const void* EgaVgaDriver()
{
    // A static member, so no Graph is built and pc::Current() is not asked.
    return Graph::EgaVgaDriver();
}

int RegisterBGIdriver(const void* driver)
{
    return BoundGraph().RegisterBGIdriver(driver);
}

int InstallUserFont(std::string_view name)
{
    // The number is a place in this Graph's own table, so it does not carry over to the Graph
    // built after a machine switch. A name already listed gives its existing number whatever its
    // case: "litt" gives 2.
    return BoundGraph().InstallUserFont(name);
}

void CloseGraph()
{
    BoundGraph().CloseGraph();
}

int GraphResult()
{
    return BoundGraph().GraphResult();
}

int GetMaxX()
{
    return Graph::GetMaxX();
}

int GetMaxY()
{
    return Graph::GetMaxY();
}

int GetMaxColor()
{
    return Graph::GetMaxColor();
}

int GetX()
{
    return BoundGraph().GetX();
}

int GetY()
{
    return BoundGraph().GetY();
}

void SetAllPalette(const PaletteType& palette)
{
    BoundGraph().SetAllPalette(palette);
}

void SetViewPort(int x1, int y1, int x2, int y2, bool clip)
{
    BoundGraph().SetViewPort(x1, y1, x2, y2, clip);
}

ViewPortType GetViewSettings()
{
    return BoundGraph().GetViewSettings();
}

void ClearDevice()
{
    BoundGraph().ClearDevice();
}

void ClearViewPort()
{
    BoundGraph().ClearViewPort();
}

void SetColor(int color)
{
    BoundGraph().SetColor(color);
}

int GetColor()
{
    return BoundGraph().GetColor();
}

void SetBkColor(int color)
{
    BoundGraph().SetBkColor(color);
}

void SetWriteMode(int mode)
{
    BoundGraph().SetWriteMode(mode);
}

int GetPixel(int x, int y)
{
    return BoundGraph().GetPixel(x, y);
}

void PutPixel(int x, int y, int color)
{
    BoundGraph().PutPixel(x, y, color);
}

void MoveTo(int x, int y)
{
    BoundGraph().MoveTo(x, y);
}

void MoveRel(int dx, int dy)
{
    BoundGraph().MoveRel(dx, dy);
}

void LineTo(int x, int y)
{
    BoundGraph().LineTo(x, y);
}

void LineRel(int dx, int dy)
{
    BoundGraph().LineRel(dx, dy);
}

void Line(int x1, int y1, int x2, int y2)
{
    BoundGraph().Line(x1, y1, x2, y2);
}

void Rectangle(int x1, int y1, int x2, int y2)
{
    BoundGraph().Rectangle(x1, y1, x2, y2);
}

void Bar(int x1, int y1, int x2, int y2)
{
    // Corners may come in either order and both ends are painted: with the viewport's left edge at
    // 100, x from 30 to 10 covers columns 110 to 130 before clipping.
    BoundGraph().Bar(x1, y1, x2, y2);
}

void Circle(int x, int y, int radius)
{
    BoundGraph().Circle(x, y, radius);
}

void Arc(int x, int y, int start_angle, int end_angle, int radius)
{
    BoundGraph().Arc(x, y, start_angle, end_angle, radius);
}

void Ellipse(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius)
{
    BoundGraph().Ellipse(x, y, start_angle, end_angle, x_radius, y_radius);
}

void FillEllipse(int x, int y, int x_radius, int y_radius)
{
    BoundGraph().FillEllipse(x, y, x_radius, y_radius);
}

void PieSlice(int x, int y, int start_angle, int end_angle, int radius)
{
    BoundGraph().PieSlice(x, y, start_angle, end_angle, radius);
}

void Sector(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius)
{
    BoundGraph().Sector(x, y, start_angle, end_angle, x_radius, y_radius);
}

void DrawPoly(int num_points, const PointType* points)
{
    BoundGraph().DrawPoly(num_points, points);
}

void FillPoly(int num_points, const PointType* points)
{
    BoundGraph().FillPoly(num_points, points);
}

void FloodFill(int x, int y, int border)
{
    // Only the low four bits of border count, so 17 acts as 1. A start outside the viewport or on
    // the border colour paints nothing.
    BoundGraph().FloodFill(x, y, border);
}

void SetLineStyle(int line_style, uint16_t pattern, int thickness)
{
    BoundGraph().SetLineStyle(line_style, pattern, thickness);
}

LineSettingsType GetLineSettings()
{
    return BoundGraph().GetLineSettings();
}

void SetFillStyle(int pattern, int color)
{
    BoundGraph().SetFillStyle(pattern, color);
}

void SetFillPattern(const FillPatternType& pattern, int color)
{
    BoundGraph().SetFillPattern(pattern, color);
}

FillSettingsType GetFillSettings()
{
    return BoundGraph().GetFillSettings();
}

FillPatternType GetFillPattern()
{
    return BoundGraph().GetFillPattern();
}

void SetTextStyle(int font, int direction, int char_size)
{
    BoundGraph().SetTextStyle(font, direction, char_size);
}

TextSettingsType GetTextSettings()
{
    return BoundGraph().GetTextSettings();
}

void SetTextJustify(int horizontal, int vertical)
{
    BoundGraph().SetTextJustify(horizontal, vertical);
}

void SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y)
{
    BoundGraph().SetUserCharSize(mult_x, div_x, mult_y, div_y);
}

void OutText(std::string_view text)
{
    BoundGraph().OutText(text);
}

void OutTextXY(int x, int y, std::string_view text)
{
    BoundGraph().OutTextXY(x, y, text);
}

int TextWidth(std::string_view text)
{
    return BoundGraph().TextWidth(text);
}

int TextHeight(std::string_view text)
{
    return BoundGraph().TextHeight(text);
}

TextRowsType GetTextRows()
{
    return BoundGraph().GetTextRows();
}

uint16_t ImageSize(int x1, int y1, int x2, int y2)
{
    return Graph::ImageSize(x1, y1, x2, y2);
}

void GetImage(int x1, int y1, int x2, int y2, void* bitmap)
{
    BoundGraph().GetImage(x1, y1, x2, y2, bitmap);
}

void PutImage(int x, int y, const void* bitmap, int bit_blt)
{
    BoundGraph().PutImage(x, y, bitmap, bit_blt);
}

namespace detail {

// Looks the context up once, at construction, for code that has no Graph at hand.
Painter::Painter(int color, bool xor_mode, const ClipRect& clip)
    : Painter(ContextOf(BoundGraph()), color, xor_mode, clip)
{}

State& Lib()
{
    // The live state, not a copy: writes change the bound Graph. Fetch it again after a machine
    // switch.
    return ContextOf(BoundGraph()).state;
}

ClipRect Clip()
{
    // The argument selects the overload that takes a State, so this does not call itself.
    return Clip(Lib());
}

uint16_t LinePattern()
{
    return LinePattern(Lib());
}

void FrameChanged()
{
    // The machine comes from the context, which BoundGraph has just matched to pc::Current().
    FrameChanged(ContextOf(BoundGraph()).machine);
}

} // namespace detail

} // namespace graph
