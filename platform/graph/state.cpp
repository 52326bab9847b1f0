// The context, InitGraph and CloseGraph, the driver, GraphResult, the viewport, colours, palette,
// write mode, line and fill styles, the current position, single pixels and the state saver.
#include <algorithm>
#include <cstring>

#include "graph/graph_state.h"
#include "pc/bios.h"
#include "pc/machine.h"

namespace graph {

namespace {

// The driver is linked into the library; its "pointer" is the address of this tag.
const char DriverTag = 'E';

// Entry i is the palette register value for colour index i. Indices 8 to 15 hold 48 + i (8 gives
// 56, 15 gives 63); index 6 holds 20 instead of 6, the usual EGA brown.
constexpr std::array<uint8_t, 16> DefaultPalette = {
        0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The mode is a single byte, so widening it into AX leaves AH zero and the interrupt can only
// select the set-mode function.
void SetVideoMode(pc::Machine& machine, uint8_t mode)
{
    pc::Registers regs;
    regs.ax = mode; // AH = 00h: set video mode AL
    pc::VideoInterrupt(machine, regs);
}

// The fraction is dropped with the move, so a remainder from earlier output cannot shift what is
// drawn from the new position.
void MovePosition(detail::State& s, int x, int y)
{
    s.cp_x = x;
    s.cp_y = y;
    s.cp_fraction = 0;
}

} // namespace

namespace detail {

Context& ContextOf(Graph& graphics)
{
    return *graphics.m_context;
}

// Only the Settings base of State is replaced. InitGraph sets the font path and the initialised
// flag before calling this, so whatever must survive a reset has to live outside Settings.
void ResetDrawingState(State& s)
{
    static_cast<Settings&>(s) = Settings{};
    s.user_fill.fill(0xFF);
}

// The result is in screen coordinates. With clipping off it is the default rectangle, the same one
// GetPixel tests against before it reads the frame.
ClipRect Clip(const State& s)
{
    return s.clip ? s.viewport : ClipRect{};
}

// DrawLine reads bit 15 first, so 0x3333 starts with two gaps and then two drawn pixels. The table
// index relies on SetLineStyle having rejected styles outside SolidLn to UserBitLn.
uint16_t LinePattern(const State& s)
{
    static constexpr std::array<uint16_t, 4> Patterns = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};
    return s.line_style == UserBitLn ? s.user_line_pattern
                                     : Patterns[static_cast<std::size_t>(s.line_style)];
}

} // namespace detail

Graph::Graph(pc::Machine& machine)
    : m_context(std::make_unique<detail::Context>(machine))
{}

Graph::~Graph() = default;

// Copies just the Settings part of the state and keeps a reference to the Graph, which must
// therefore outlive the saver.
Graph::StateSaver::StateSaver(Graph& graphics)
    : m_graphics(graphics)
    , m_saved(std::make_unique<detail::Settings>(graphics.m_context->state))
{}

// Every Settings field goes back to its value at construction, whatever was set in between; State
// fields outside Settings keep their current values.
Graph::StateSaver::~StateSaver()
{
    static_cast<detail::Settings&>(m_graphics.m_context->state) = *m_saved;
}

const void* Graph::EgaVgaDriver()
{
    return &DriverTag;
}

// The driver is recognised by address alone and the pointer is never read through. A failure is
// both returned and left for GraphResult.
int Graph::RegisterBGIdriver(const void* driver)
{
    if (driver != EgaVgaDriver()) {
        m_context->state.result = grInvalidDriver;
        return grInvalidDriver;
    }
    return EGA;
}

// Both arguments are in-out: Detect overwrites them with the EGA choice, and a failure puts the
// error code in graph_driver. The checks come before the mode set, so a rejected call leaves the
// screen and the drawing settings alone.
void Graph::InitGraph(int& graph_driver, int& graph_mode, std::string_view path_to_driver)
{
    detail::State& s = m_context->state;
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
    pc::Machine& machine = m_context->machine;
    // The text mode is sampled only when graphics are not yet up; a repeated InitGraph would
    // otherwise read the graphics mode. Mode 7 is kept and any other is stored as 3, so mode 1
    // comes back as 3.
    if (!s.initialised) {
        const uint8_t mode = machine.VideoMode();
        s.saved_text_mode = (mode == 7) ? 7 : 3;
    }
    SetVideoMode(machine, 0x10);
    s.initialised = true;
    s.font_path = std::string(path_to_driver);
    // Fonts are looked for again under the new path the next time they are selected.
    detail::ForgetFonts(m_context->fonts);
    detail::ResetDrawingState(s);
    // This has to follow the mode set, because a BIOS mode set normally loads a palette of its
    // own.
    for (int i = 0; i < 16; ++i) {
        machine.attribute.SetPaletteRegister(i, DefaultPalette[static_cast<std::size_t>(i)]);
    }
    s.result = grOk;
    FrameChanged();
}

void Graph::CloseGraph()
{
    detail::State& s = m_context->state;
    if (!s.initialised) {
        s.result = grNoInitGraph;
        return;
    }
    SetVideoMode(m_context->machine, static_cast<uint8_t>(s.saved_text_mode));
    s.initialised = false;
    FrameChanged();
}

// Reading clears the code, so a second call in a row returns grOk and a caller needing the value
// twice must keep it. Until then a later error replaces an earlier one.
int Graph::GraphResult()
{
    detail::State& s = m_context->state;
    const int result = s.result;
    s.result = grOk;
    return result;
}

int Graph::GetMaxX()
{
    return detail::ScreenWidth - 1;
}

int Graph::GetMaxY()
{
    return detail::ScreenHeight - 1;
}

int Graph::GetMaxColor()
{
    return MaxColors;
}

int Graph::GetX() const
{
    return m_context->state.cp_x;
}

int Graph::GetY() const
{
    return m_context->state.cp_y;
}

void Graph::SetAllPalette(const PaletteType& palette)
{
    pc::Machine& machine = m_context->machine;
    const int count = std::min<int>(palette.size, MaxColors + 1);
    for (int i = 0; i < count; ++i) {
        const int8_t value = palette.colors[static_cast<std::size_t>(i)];
        // An entry of -1 leaves that colour as it is.
        if (value >= 0) {
            machine.attribute.SetPaletteRegister(i, static_cast<uint8_t>(value & 63));
        }
    }
    FrameChanged();
}

// Corners are inclusive, so x1 == x2 is a valid viewport one pixel wide. A bad rectangle changes
// nothing but the result code. The position returns to (0, 0), which is relative to the new
// viewport.
void Graph::SetViewPort(int x1, int y1, int x2, int y2, bool clip)
{
    detail::State& s = m_context->state;
    if (x1 < 0 || y1 < 0 || x2 > GetMaxX() || y2 > GetMaxY() || x1 > x2 || y1 > y2) {
        s.result = grError;
        return;
    }
    s.viewport = ClipRect{x1, y1, x2, y2};
    s.clip = clip;
    MovePosition(s, 0, 0);
}

ViewPortType Graph::GetViewSettings() const
{
    const detail::State& s = m_context->state;
    return ViewPortType{s.viewport.x1, s.viewport.y1, s.viewport.x2, s.viewport.y2, s.clip};
}

ClipRect Graph::Clip() const
{
    return detail::Clip(m_context->state);
}

void Graph::ClearDevice()
{
    m_context->machine.ega.Clear(0);
    m_context->pixel_work += static_cast<uint64_t>(detail::ScreenWidth * detail::ScreenHeight);
    MovePosition(m_context->state, 0, 0);
    FrameChanged();
}

// Works the same whether clipping is on or off. The rows need no clipping of their own because
// SetViewPort accepts only rectangles within the screen.
void Graph::ClearViewPort()
{
    detail::State& s = m_context->state;
    uint8_t* frame = m_context->machine.ega.Pixels();
    const std::size_t width = static_cast<std::size_t>(s.viewport.x2 - s.viewport.x1 + 1);
    for (int y = s.viewport.y1; y <= s.viewport.y2; ++y) {
        std::memset(frame + y * detail::ScreenWidth + s.viewport.x1, 0, width);
    }
    m_context->pixel_work += width * static_cast<uint64_t>(s.viewport.y2 - s.viewport.y1 + 1);
    MovePosition(s, 0, 0);
    FrameChanged();
}

void Graph::SetColor(int color)
{
    // The adapter has four planes, so only the low four bits of a colour count.
    m_context->state.color = color & MaxColors;
}

int Graph::GetColor() const
{
    return m_context->state.color;
}

void Graph::SetBkColor(int color)
{
    detail::State& s = m_context->state;
    if (color < 0 || color > MaxColors) {
        s.result = grError;
        return;
    }
    // The background is colour index 0: it takes the colour that index 'color' shows now.
    pc::Machine& machine = m_context->machine;
    s.bk_color = color;
    // The register value is copied once, so later changes to index 'color' do not follow. With the
    // default palette, colour 6 puts 20 in register 0, and no pixel is rewritten.
    machine.attribute.SetPaletteRegister(0, machine.attribute.PaletteRegister(color));
    FrameChanged();
}

// Lines and outlines obey this mode; PutPixel and FillSpan overwrite regardless of it.
void Graph::SetWriteMode(int mode)
{
    detail::State& s = m_context->state;
    if (mode != CopyPut && mode != XORPut) {
        s.result = grError;
        return;
    }
    s.write_mode = mode;
}

// The viewport only shifts the coordinates and does not limit the read. Outside the screen the
// answer is 0, the same as for a background pixel.
int Graph::GetPixel(int x, int y) const
{
    const detail::State& s = m_context->state;
    const int ax = s.viewport.x1 + x;
    const int ay = s.viewport.y1 + y;
    if (!ClipRect{}.Contains(ax, ay)) {
        return 0;
    }
    return m_context->machine.ega.Pixel(ax, ay);
}

void Graph::PutPixel(int x, int y, int color)
{
    const detail::State& s = m_context->state;
    detail::Painter painter(*m_context, color, false, detail::Clip(s));
    painter.Put(s.viewport.x1 + x, s.viewport.y1 + y);
}

void Graph::MoveTo(int x, int y)
{
    MovePosition(m_context->state, x, y);
}

void Graph::MoveRel(int dx, int dy)
{
    detail::State& s = m_context->state;
    MovePosition(s, s.cp_x + dx, s.cp_y + dy);
}

// The pattern argument is ignored unless the style is UserBitLn, so an earlier user pattern
// survives a switch to a built-in style.
void Graph::SetLineStyle(int line_style, uint16_t pattern, int thickness)
{
    detail::State& s = m_context->state;
    if (line_style < SolidLn || line_style > UserBitLn ||
        (thickness != NormWidth && thickness != ThickWidth)) {
        s.result = grError;
        return;
    }
    s.line_style = line_style;
    if (line_style == UserBitLn) {
        s.user_line_pattern = pattern;
    }
    s.thickness = thickness;
}

LineSettingsType Graph::GetLineSettings() const
{
    const detail::State& s = m_context->state;
    return LineSettingsType{s.line_style, detail::LinePattern(s), s.thickness};
}

// UserFill is refused here because it needs a bitmap; SetFillPattern selects it and stores the
// bits together.
void Graph::SetFillStyle(int pattern, int color)
{
    detail::State& s = m_context->state;
    if (pattern < EmptyFill || pattern >= UserFill || color < 0 || color > MaxColors) {
        s.result = grError;
        return;
    }
    s.fill_style = pattern;
    s.fill_color = color;
}

void Graph::SetFillPattern(const FillPatternType& pattern, int color)
{
    detail::State& s = m_context->state;
    if (color < 0 || color > MaxColors) {
        s.result = grError;
        return;
    }
    s.user_fill = pattern;
    s.fill_style = UserFill;
    s.fill_color = color;
}

FillSettingsType Graph::GetFillSettings() const
{
    const detail::State& s = m_context->state;
    return FillSettingsType{s.fill_style, s.fill_color};
}

FillPatternType Graph::GetFillPattern() const
{
    return m_context->state.user_fill;
}

// For code that writes to the frame directly, as ClearViewPort does; a Painter reports its change
// itself when destroyed.
void Graph::FrameChanged()
{
    detail::FrameChanged(m_context->machine);
}

uint64_t Graph::PixelWork() const
{
    return m_context->pixel_work;
}

void Graph::AddPixelWork(uint64_t pixels)
{
    m_context->pixel_work += pixels;
}

} // namespace graph
