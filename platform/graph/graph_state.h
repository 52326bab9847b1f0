#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "pc/ega_graphics.h"

// The library's own state and the drawing helpers that its files share. Not part of the
// interface: only the library's sources include it.
namespace graph::detail {

inline constexpr int ScreenWidth = pc::EgaGraphics::Width;
inline constexpr int ScreenHeight = pc::EgaGraphics::Height;
// Font numbers 0 to 10: the bitmap font, the library's four stroked fonts and six added ones.
inline constexpr int MaxFontNumber = 10;

// A rectangle in screen coordinates, inclusive.
struct ClipRect {
    int x1 = 0;
    int y1 = 0;
    int x2 = ScreenWidth - 1;
    int y2 = ScreenHeight - 1;
    bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

struct LoadedFont; // defined in text.cpp

struct State {
    bool initialised = false;
    int result = grOk;
    int saved_text_mode = 3;
    std::string font_path; // the DOS path given to InitGraph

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

    // Names of fonts 1 and up (index 0 is font 1) and what loading each one gave.
    std::vector<std::string> font_names;
    std::vector<std::shared_ptr<LoadedFont>> fonts;
};

State& Lib();
// Resets drawing state to the defaults of InitGraph (not the font table or the path).
void ResetDrawingState();
// The rectangle that drawing is clipped to: the viewport when clipping is on, always the screen.
ClipRect Clip();
// The line pattern in force, 16 bits, MSB first from the start of a line.
uint16_t LinePattern();
// The 8 rows of the fill pattern in force.
FillPatternType CurrentFillPattern();
// Tells the front end that the frame changed.
void FrameChanged();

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

    Painter(int color, bool xor_mode, const ClipRect& clip);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Put(int x, int y);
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
// the others in colour 0. Clipped to clip; always replaces.
void FillSpan(const ClipRect& clip,
              int y,
              int x1,
              int x2,
              const FillPatternType& pattern,
              int fill_color);

} // namespace graph::detail
