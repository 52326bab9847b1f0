// InitGraph and CloseGraph, the driver, GraphResult, the viewport, colours, palette, write mode,
// line and fill styles, the current position and single pixels.
#include <algorithm>

#include "graph/graph_state.h"
#include "pc/bios.h"
#include "pc/machine.h"

namespace graph {

namespace {

// The driver is linked into the library; its "pointer" is the address of this tag.
const char DriverTag = 'E';

constexpr std::array<uint8_t, 16> DefaultPalette = {
        0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

void SetVideoMode(uint8_t mode)
{
    pc::Registers regs;
    regs.ax = mode; // AH = 00h: set video mode AL
    pc::VideoInterrupt(pc::Current(), regs);
}

void Refuse()
{
    detail::Lib().result = grError;
}

} // namespace

namespace detail {

State& Lib()
{
    static State state;
    return state;
}

void ResetDrawingState()
{
    State& s = Lib();
    s.viewport = ClipRect{};
    s.clip = true;
    s.color = GetMaxColor();
    s.bk_color = 0;
    s.write_mode = CopyPut;
    s.line_style = SolidLn;
    s.user_line_pattern = 0xFFFF;
    s.thickness = NormWidth;
    s.fill_style = SolidFill;
    s.fill_color = GetMaxColor();
    s.user_fill.fill(0xFF);
    s.font = DefaultFont;
    s.direction = HorizDir;
    s.char_size = 1;
    s.h_justify = 0;
    s.v_justify = 2;
    s.user_mult_x = 1;
    s.user_div_x = 1;
    s.cp_x = 0;
    s.cp_y = 0;
    s.cp_fraction = 0;
}

ClipRect Clip()
{
    const State& s = Lib();
    return s.clip ? s.viewport : ClipRect{};
}

uint16_t LinePattern()
{
    static constexpr std::array<uint16_t, 4> Patterns = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};
    const State& s = Lib();
    return s.line_style == UserBitLn ? s.user_line_pattern
                                     : Patterns[static_cast<std::size_t>(s.line_style)];
}

} // namespace detail

const void* EgaVgaDriver()
{
    return &DriverTag;
}

int RegisterBGIdriver(const void* driver)
{
    if (driver != EgaVgaDriver()) {
        detail::Lib().result = grInvalidDriver;
        return grInvalidDriver;
    }
    return EGA;
}

void InitGraph(int& graph_driver, int& graph_mode, std::string_view path_to_driver)
{
    detail::State& s = detail::Lib();
    if (graph_driver == Detect) {
        graph_driver = EGA;
        graph_mode = EGAHi;
    }
    if (graph_driver != EGA) {
        s.result = grInvalidDriver;
        graph_driver = grInvalidDriver;
        return;
    }
    if (graph_mode != EGAHi) {
        s.result = grInvalidMode;
        graph_driver = grInvalidMode;
        return;
    }
    pc::Machine& machine = pc::Current();
    if (!s.initialised) {
        const uint8_t mode = machine.VideoMode();
        s.saved_text_mode = (mode == 7) ? 7 : 3;
    }
    SetVideoMode(0x10);
    s.initialised = true;
    s.font_path = std::string(path_to_driver);
    // Fonts are looked for again under the new path the next time they are selected.
    for (auto& font : s.fonts) {
        font.reset();
    }
    detail::ResetDrawingState();
    for (int i = 0; i < 16; ++i) {
        machine.attribute.SetPaletteRegister(i, DefaultPalette[static_cast<std::size_t>(i)]);
    }
    s.result = grOk;
    detail::FrameChanged();
}

void CloseGraph()
{
    detail::State& s = detail::Lib();
    if (!s.initialised) {
        s.result = grNoInitGraph;
        return;
    }
    SetVideoMode(static_cast<uint8_t>(s.saved_text_mode));
    s.initialised = false;
    detail::FrameChanged();
}

int GraphResult()
{
    detail::State& s = detail::Lib();
    const int result = s.result;
    s.result = grOk;
    return result;
}

int GetMaxX()
{
    return detail::ScreenWidth - 1;
}

int GetMaxY()
{
    return detail::ScreenHeight - 1;
}

int GetMaxColor()
{
    return MaxColors;
}

int GetX()
{
    return detail::Lib().cp_x;
}

int GetY()
{
    return detail::Lib().cp_y;
}

void SetAllPalette(const PaletteType& palette)
{
    pc::Machine& machine = pc::Current();
    const int count = std::min<int>(palette.size, MaxColors + 1);
    for (int i = 0; i < count; ++i) {
        const int8_t value = palette.colors[static_cast<std::size_t>(i)];
        // An entry of -1 leaves that colour as it is.
        if (value >= 0) {
            machine.attribute.SetPaletteRegister(i, static_cast<uint8_t>(value & 63));
        }
    }
    detail::FrameChanged();
}

void SetViewPort(int x1, int y1, int x2, int y2, bool clip)
{
    if (x1 < 0 || y1 < 0 || x2 > GetMaxX() || y2 > GetMaxY() || x1 > x2 || y1 > y2) {
        Refuse();
        return;
    }
    detail::State& s = detail::Lib();
    s.viewport = detail::ClipRect{x1, y1, x2, y2};
    s.clip = clip;
    s.cp_x = 0;
    s.cp_y = 0;
    s.cp_fraction = 0;
}

void ClearDevice()
{
    pc::Current().ega.Clear(0);
    detail::State& s = detail::Lib();
    s.cp_x = 0;
    s.cp_y = 0;
    s.cp_fraction = 0;
    detail::FrameChanged();
}

void ClearViewPort()
{
    detail::State& s = detail::Lib();
    pc::EgaGraphics& ega = pc::Current().ega;
    for (int y = s.viewport.y1; y <= s.viewport.y2; ++y) {
        for (int x = s.viewport.x1; x <= s.viewport.x2; ++x) {
            ega.SetPixel(x, y, 0);
        }
    }
    s.cp_x = 0;
    s.cp_y = 0;
    s.cp_fraction = 0;
    detail::FrameChanged();
}

void SetColor(int color)
{
    // The adapter has four planes, so only the low four bits of a colour count.
    detail::Lib().color = color & MaxColors;
}

int GetColor()
{
    return detail::Lib().color;
}

void SetBkColor(int color)
{
    if (color < 0 || color > MaxColors) {
        Refuse();
        return;
    }
    // The background is colour index 0: it takes the colour that index 'color' shows now.
    pc::Machine& machine = pc::Current();
    detail::Lib().bk_color = color;
    machine.attribute.SetPaletteRegister(0, machine.attribute.PaletteRegister(color));
    detail::FrameChanged();
}

void SetWriteMode(int mode)
{
    if (mode != CopyPut && mode != XORPut) {
        Refuse();
        return;
    }
    detail::Lib().write_mode = mode;
}

int GetPixel(int x, int y)
{
    const detail::State& s = detail::Lib();
    const int ax = s.viewport.x1 + x;
    const int ay = s.viewport.y1 + y;
    if (!detail::ClipRect{}.Contains(ax, ay)) {
        return 0;
    }
    return pc::Current().ega.Pixel(ax, ay);
}

void PutPixel(int x, int y, int color)
{
    const detail::State& s = detail::Lib();
    detail::Painter painter(color, false, detail::Clip());
    painter.Put(s.viewport.x1 + x, s.viewport.y1 + y);
}

void MoveTo(int x, int y)
{
    detail::State& s = detail::Lib();
    s.cp_x = x;
    s.cp_y = y;
    s.cp_fraction = 0;
}

void MoveRel(int dx, int dy)
{
    detail::State& s = detail::Lib();
    s.cp_x += dx;
    s.cp_y += dy;
    s.cp_fraction = 0;
}

void SetLineStyle(int line_style, uint16_t pattern, int thickness)
{
    if (line_style < SolidLn || line_style > UserBitLn ||
        (thickness != NormWidth && thickness != ThickWidth)) {
        Refuse();
        return;
    }
    detail::State& s = detail::Lib();
    s.line_style = line_style;
    if (line_style == UserBitLn) {
        s.user_line_pattern = pattern;
    }
    s.thickness = thickness;
}

void SetFillStyle(int pattern, int color)
{
    if (pattern < EmptyFill || pattern >= UserFill || color < 0 || color > MaxColors) {
        Refuse();
        return;
    }
    detail::State& s = detail::Lib();
    s.fill_style = pattern;
    s.fill_color = color;
}

void SetFillPattern(const FillPatternType& pattern, int color)
{
    if (color < 0 || color > MaxColors) {
        Refuse();
        return;
    }
    detail::State& s = detail::Lib();
    s.user_fill = pattern;
    s.fill_style = UserFill;
    s.fill_color = color;
}

} // namespace graph

namespace graph {

ViewPortType GetViewSettings()
{
    const detail::State& s = detail::Lib();
    return ViewPortType{s.viewport.x1, s.viewport.y1, s.viewport.x2, s.viewport.y2, s.clip};
}

LineSettingsType GetLineSettings()
{
    const detail::State& s = detail::Lib();
    return LineSettingsType{s.line_style, detail::LinePattern(), s.thickness};
}

FillSettingsType GetFillSettings()
{
    const detail::State& s = detail::Lib();
    return FillSettingsType{s.fill_style, s.fill_color};
}

FillPatternType GetFillPattern()
{
    return detail::Lib().user_fill;
}

} // namespace graph
