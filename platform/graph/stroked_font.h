#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace graph {

// One stroked font in memory: per character an advance width and strokes (polylines) in a small
// integer grid whose y grows upward from the baseline. The file format is described at the head
// of stroked_font.cpp; the files are written at build time by tools/fontconv.
class StrokedFont {
public:
    // Reads a font file; nullopt when it is missing, truncated or damaged in any way.
    static std::optional<StrokedFont> Load(const std::string& linux_path);
    // The bytes of a font file, or nullopt when it is missing, unreadable or larger than any
    // font can be; the bytes are not checked.
    static std::optional<std::vector<uint8_t>> ReadFile(const std::string& linux_path);
    // Reads a font from bytes already in memory; the same checks as Load.
    static std::optional<StrokedFont> Parse(const std::vector<uint8_t>& bytes);

    // Width in pixels of text at size 1..10 (other sizes are clamped), the distance that
    // horizontal text moves the pen. Size 4 is the design size; the steps are listed in
    // stroked_font.cpp (size 1 is 3/5 of it, size 10 four times).
    int TextWidth(std::string_view text, int size) const;
    // The same distance unrounded, in 1/65536 pixels: pieces of a text written one after the
    // other add up to exactly the whole.
    int64_t TextAdvanceFixed(std::string_view text, int size) const;
    // Height in pixels of the character cell at size 1..10: from its top down to the lowest
    // pixel that any character of the font draws, inclusive.
    int TextHeight(int size) const;

    // Calls line(x0, y0, x1, y1) in screen coordinates for every stroke of text whose top-left
    // reference point is (x, y). Direction 0 runs left to right with the text below y; direction
    // 1 runs bottom to top, turned 90 degrees counter-clockwise, with the text right of x. Size
    // 1..10, clamped. A one-point stroke is drawn as a line from the point to itself.
    // along_fixed moves the reference point along the text by a fraction of a pixel (1/65536
    // pixels), for text that continues where an earlier piece ended.
    void Draw(std::string_view text,
              int x,
              int y,
              int direction,
              int size,
              const std::function<void(int, int, int, int)>& line,
              int64_t along_fixed = 0) const;

    // The rows at a size from 1 to 10 (see SizeMetrics).
    void Rows(int size, int& top, int& bow, int& base, int& drop) const
    {
        const SizeMetrics& m = m_metrics[size];
        top = m.top;
        bow = m.bow;
        base = m.base;
        drop = m.drop;
    }
    // Cap height in pixels at the design size 4.
    int DesignCapPixels() const { return m_metrics[4].base - m_metrics[4].top; }
    // True when the character code has a glyph of its own (otherwise it advances by a space).
    bool HasGlyph(unsigned char code) const;

private:
    struct Point {
        int8_t x = 0;
        int8_t y = 0;
    };
    struct Glyph {
        int advance = 0;
        int first_stroke = 0; // index into m_stroke_ends
        int stroke_count = 0;
    };

    StrokedFont() = default;
    const Glyph* Find(unsigned char code) const;
    int Advance(unsigned char code) const;
    // Pixels of advance per font unit at a size, in 16.16 fixed point.
    int64_t ScaleFixed(int size) const;
    // Rows down from the top of the cell for a height in font units (up from the baseline),
    // in 16.16 fixed point.
    int64_t RowFixed(int up_units, int size) const;

    int m_cap_height = 0;
    int m_x_height = 0;
    int m_ascent = 0;
    int m_descender = 0;
    int m_glyph_drop = 0; // bottom of 'g' below the baseline, the descender anchor
    int m_width_percent = 100;
    // Rows down from the top of the cell at a size: the top of the capitals, the top of the
    // lower case, the baseline and the lowest pixel of a descender.
    struct SizeMetrics {
        int top = 0;
        int bow = 0;
        int base = 0;
        int drop = 0;
    };
    SizeMetrics m_metrics[11]{}; // index 1..10
    // The vertical mapping at each size: rows (16.16) at the x-height and the baseline, and
    // rows per font unit above the x-height, between it and the baseline, and below.
    struct RowMap {
        int64_t bow = 0;
        int64_t base = 0;
        int64_t upper = 0;
        int64_t middle = 0;
        int64_t lower = 0;
    };
    RowMap m_rows[11]{};
    // The same mapping rounded to whole rows, for every y of the signed byte grid (index y + 128)
    // at each size: drawing only looks rows up.
    std::vector<int32_t> m_row_px;
    int m_first_code = 0;
    int m_space_advance = 0;
    std::vector<Glyph> m_glyphs;
    std::vector<int> m_stroke_ends; // one past the last point of each stroke, into m_points
    std::vector<Point> m_points;
};

} // namespace graph
