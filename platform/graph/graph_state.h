#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "graph/stroked_font.h"
#include "pc/ega_graphics.h"
#include "pc/machine.h"

// The library's own state and the drawing helpers that its files share. Not part of the
// interface: only the library's sources include it.
namespace graph::detail {

inline constexpr int ScreenWidth = pc::EgaGraphics::Width;
inline constexpr int ScreenHeight = pc::EgaGraphics::Height;
// Font numbers 0 to 10: the bitmap font, the library's four stroked fonts and six added ones.
inline constexpr int MaxFontNumber = 10;

// The drawing settings, which Graph::StateSaver saves and restores.
struct Settings {
    ClipRect viewport{};
    bool clip = true;
    int color = 15;
    int bk_color = 0;
    int write_mode = CopyPut;
    int line_style = SolidLn;
    uint16_t user_line_pattern = 0xFFFF;
    int thickness = NormWidth;
    int fill_style = SolidFill;
    int fill_color = 15;
    FillPatternType user_fill{};
    int font = DefaultFont;
    int direction = HorizDir;
    int char_size = 1;
    int h_justify = 0; // LeftText
    int v_justify = 2; // TopText
    int user_mult_x = 1;
    int user_div_x = 1;
    int cp_x = 0;
    int cp_y = 0;
    // What horizontal stroked text left of a pixel beyond cp_x, in 1/65536 pixels (-0.5 up to
    // 0.5), so that text written in pieces ends where the same text written at once ends. Every
    // other change of the current position clears it.
    int cp_fraction = 0;
};

struct State : Settings {
    bool initialised = false;
    int result = grOk;
    int saved_text_mode = 3;
    std::string font_path; // the DOS path given to InitGraph
};

// A font of the font table: its four-letter name and what loading it gave.
struct FontEntry {
    std::string name;
    std::shared_ptr<const StrokedFont> font;
    bool tried = false;
};

struct Fonts {
    // Fonts 1 and up (index 0 is font 1); made on first use.
    std::vector<FontEntry> table;
    FontSource source;
    std::vector<std::string> folders;
    std::shared_ptr<FontCache> cache;
};

// One stamp per screen pixel: the number of the XOR primitive that last changed it, so that a
// primitive changes each pixel once and nothing needs clearing afterwards.
struct XorStamps {
    std::vector<uint32_t> stamps;
    uint32_t last = 0;
    // The stamps, made on first use, and the number of a new primitive.
    uint32_t* New(uint32_t& stamp);
};

// A run of row y that FloodFill has taken and marked in the border colour, to be painted when
// the region is complete (flood_fill.cpp).
struct FloodSpan {
    int16_t y = 0;
    int16_t left = 0;
    int16_t right = 0;
};
// A pixel FloodFill fills from, found in the row next to a run it took (the parent); the
// parent's row needs no second look where the parent run already covers it.
struct FloodSeed {
    int x = 0;
    int y = 0;
    int parent_y = -1;
    int parent_left = 0;
    int parent_right = -1;
};
// FloodFill's stack of seeds and list of marked runs, kept between fills so that their memory is
// allocated once.
struct FloodScratch {
    std::vector<FloodSeed> stack;
    std::vector<FloodSpan> marked;
};

// Everything one Graph owns.
struct Context {
    explicit Context(pc::Machine& bound)
        : machine(bound)
    {}
    pc::Machine& machine;
    State state;
    Fonts fonts;
    XorStamps xor_stamps;
    FloodScratch flood;
    // Graph::PixelWork: the pixels the primitives have written or tested, and the spans and
    // points they have worked through.
    uint64_t pixel_work = 0;
};

// Resets drawing state to the defaults of InitGraph (not the font table or the path).
void ResetDrawingState(State& s);
// The rectangle that drawing is clipped to: the viewport when clipping is on, always the screen.
ClipRect Clip(const State& s);
// The line pattern in force, 16 bits, MSB first from the start of a line.
uint16_t LinePattern(const State& s);
// The 8 rows of the fill pattern in force.
FillPatternType CurrentFillPattern(const State& s);
// Tells the front end that the frame changed.
void FrameChanged(pc::Machine& machine);
// The stroked font in force, or nullptr for the bitmap font (also when it could not be read).
const StrokedFont* SelectedFont(const Context& c);
// Makes the table of fonts 1 to 4 on first use.
void EnsureFontTable(Fonts& fonts);
// Tries to read the font selected now; sets grFontNotFound when it cannot be had.
void LoadSelectedFont(Context& c);
// Forgets every font read, so that each is looked for again when it is next selected.
void ForgetFonts(Fonts& fonts);

// Writes pixels of one primitive in one colour, clipped to a rectangle. In XOR mode each pixel is
// changed once however often the primitive touches it (corners, joints, overlapping strokes).
class Painter {
public:
    // Where and how the primitive writes: the frame, its colour, and under XOR the stamps that
    // mark the pixels it has changed already.
    struct Writer {
        uint8_t* frame = nullptr;
        uint32_t* stamps = nullptr;
        uint32_t stamp = 0;
        uint8_t color = 0;
        void Copy(int32_t index) const { frame[index] = color; }
        void Xor(int32_t index) const
        {
            if (stamps[index] == stamp) {
                return;
            }
            stamps[index] = stamp;
            frame[index] = static_cast<uint8_t>(frame[index] ^ color);
        }
    };

    // The painter's work (each pixel put or tried, and what AddWork adds) goes to the
    // context's pixel_work when the painter ends.
    Painter(Context& context, int color, bool xor_mode, const ClipRect& clip);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Put(int x, int y);
    // Counts work done for the primitive outside Put: steps of a line, points of a curve.
    void AddWork(uint64_t units) { m_work += units; }
    // Put for a pixel that the caller knows to lie inside Bounds().
    void PutInside(int x, int y) { PutIndex(y * ScreenWidth + x); }
    // PutInside for the pixel at y * ScreenWidth + x.
    void PutIndex(int32_t index)
    {
        if (m_xor) {
            m_writer.Xor(index);
        } else {
            m_writer.Copy(index);
        }
    }
    // A 3 x 3 block centred on (x, y), for thick curves.
    void PutBlock(int x, int y);
    const ClipRect& Bounds() const { return m_clip; }
    bool IsXor() const { return m_xor; }
    const Writer& Pixels() const { return m_writer; }

private:
    pc::Machine& m_machine;
    uint64_t& m_pixel_work;
    uint64_t m_work = 0;
    Writer m_writer;
    bool m_xor;
    ClipRect m_clip;
};

// A line in screen coordinates with a 16-bit pattern (MSB first from the start point) and
// thickness 1 or 3; only its part inside the painter's bounds costs time.
void DrawLine(Painter& painter,
              int64_t x0,
              int64_t y0,
              int64_t x1,
              int64_t y1,
              uint16_t pattern,
              int thickness);
// Where two thick sides meet at (x, y): the 3 x 3 block around the corner, so that its outer
// pixel is drawn too, when the line pattern draws the first pixel of a side. Nothing for thin
// lines.
void ThickCorner(Painter& painter, int64_t x, int64_t y, uint16_t pattern, int thickness);
// Fills screen row y from x1 to x2 with the fill pattern: active pixels in the fill colour,
// the others in colour 0. Clipped to clip; always replaces. Returns the work done for
// Graph::PixelWork: one for the call and one for each pixel written.
uint64_t FillSpan(uint8_t* frame,
                  const ClipRect& clip,
                  int y,
                  int x1,
                  int x2,
                  const FillPatternType& pattern,
                  int fill_color);

} // namespace graph::detail
