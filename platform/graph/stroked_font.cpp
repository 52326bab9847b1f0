// Stroked font files (NAME.CHR in the FONTS folder), written by tools/fontconv. All numbers are
// little-endian; the file ends exactly after the last glyph.
//
//   offset size  field
//   0      4     magic "STRK"
//   4      1     version, 1
//   5      1     cap height: top of the capitals above the baseline, in font units (1..127)
//   6      1     ascent: top of the character cell above the baseline (>= cap height)
//   7      1     descender: bottom of the cell below the baseline, as a positive number
//   8      1     design size: cap height in pixels at text size 4 (1..127)
//   9      1     first character code
//   10     2     glyph count (first + count <= 256)
//   12           the glyphs, one after the other:
//                  advance width in font units (1 byte), stroke count (1 byte), then per stroke
//                  its point count (1 byte, at least 1) and the points as signed bytes x, y;
//                  x counts from the left edge of the glyph, y upward from the baseline.
//
// A character outside the table advances by the width of the space glyph and draws nothing.
//
// Scale: size 4 is the font's design size, where the capitals are design_cap_px tall. The other
// sizes take the conventional steps of stroked text, in ratios to the design size:
//
//   size   1    2    3    4    5    6    7    8    9    10
//   ratio  3/5  2/3  3/4  1    4/3  5/3  2    5/2  3    4
//
// so that sizes 1 to 3 stay readable and the larger sizes grow about linearly. Real pictures
// were laid out for these steps: two lines of bold size 1 centred on each other, a menu whose
// size 1 labels start just after size 2 numbers, screens of size 1 notice text that fill the
// 640-pixel width. Pixels per unit = ratio * design_cap_px / cap_height.
//
// Every point is placed from its absolute position in font units along the text (pen position
// plus glyph x), rounded once, so that joined strokes and joined script letters stay connected
// and the width of a text is the rounded product of its total advance and the scale.

#include "graph/stroked_font.h"

#include <algorithm>
#include <fstream>

namespace graph {

namespace {

constexpr int HeaderBytes = 12;
constexpr int FormatVersion = 1;
constexpr int MinSize = 1;
constexpr int MaxSize = 10;

struct Ratio {
    int numerator = 1;
    int denominator = 1;
};
// Sizes 1 to 10 relative to the design size 4 (see the table above).
constexpr Ratio SizeSteps[MaxSize + 1] = {
        {1, 1},
        {3, 5},
        {2, 3},
        {3, 4},
        {1, 1},
        {4, 3},
        {5, 3},
        {2, 1},
        {5, 2},
        {3, 1},
        {4, 1}
};
// No real font file comes near this; it stops a damaged file from asking for a huge read.
constexpr std::streamoff MaxFileBytes = 4 * 1024 * 1024;

// Reads bytes with a bounds check on every access.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, size_t start)
        : m_bytes(bytes)
        , m_pos(start)
    {}
    bool Byte(int& value)
    {
        if (m_pos >= m_bytes.size()) {
            return false;
        }
        value = m_bytes[m_pos++];
        return true;
    }
    bool SignedByte(int8_t& value)
    {
        int raw = 0;
        if (!Byte(raw)) {
            return false;
        }
        value = static_cast<int8_t>(raw >= 128 ? raw - 256 : raw);
        return true;
    }
    size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

// Rounds a 16.16 fixed-point value to the nearest integer (halves upward), the same way for
// every point so that shared points of two strokes land on the same pixel.
int RoundFixed(int64_t value)
{
    return static_cast<int>((value + 0x8000) >> 16);
}

} // namespace

std::optional<StrokedFont> StrokedFont::Load(const std::string& linux_path)
{
    std::ifstream in(linux_path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0 || length > MaxFileBytes) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length)) {
        return std::nullopt;
    }
    return Parse(bytes);
}

std::optional<StrokedFont> StrokedFont::Parse(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < HeaderBytes || bytes[0] != 'S' || bytes[1] != 'T' || bytes[2] != 'R' ||
        bytes[3] != 'K' || bytes[4] != FormatVersion) {
        return std::nullopt;
    }
    StrokedFont font;
    font.m_cap_height = bytes[5];
    font.m_ascent = bytes[6];
    font.m_descender = bytes[7];
    font.m_design_cap_px = bytes[8];
    font.m_first_code = bytes[9];
    const int glyph_count = bytes[10] | (bytes[11] << 8);
    if (font.m_cap_height < 1 || font.m_cap_height > 127 || font.m_ascent < font.m_cap_height ||
        font.m_ascent > 127 || font.m_descender > 127 || font.m_design_cap_px < 1 ||
        font.m_design_cap_px > 127 || glyph_count < 1 || font.m_first_code + glyph_count > 256) {
        return std::nullopt;
    }

    Reader reader(bytes, HeaderBytes);
    font.m_glyphs.reserve(static_cast<size_t>(glyph_count));
    for (int g = 0; g < glyph_count; ++g) {
        Glyph glyph;
        int stroke_count = 0;
        if (!reader.Byte(glyph.advance) || !reader.Byte(stroke_count)) {
            return std::nullopt;
        }
        glyph.first_stroke = static_cast<int>(font.m_stroke_ends.size());
        glyph.stroke_count = stroke_count;
        for (int s = 0; s < stroke_count; ++s) {
            int point_count = 0;
            if (!reader.Byte(point_count) || point_count < 1 ||
                reader.Remaining() < static_cast<size_t>(point_count) * 2) {
                return std::nullopt;
            }
            for (int p = 0; p < point_count; ++p) {
                Point point;
                // Cannot fail: the point bytes were counted above.
                reader.SignedByte(point.x);
                reader.SignedByte(point.y);
                font.m_points.push_back(point);
            }
            font.m_stroke_ends.push_back(static_cast<int>(font.m_points.size()));
        }
        font.m_glyphs.push_back(glyph);
    }
    if (reader.Remaining() != 0) {
        return std::nullopt;
    }
    // Without a space glyph, characters that have none advance by half the cap height.
    const Glyph* space = font.Find(' ');
    font.m_space_advance = space != nullptr ? space->advance : (font.m_cap_height + 1) / 2;
    return font;
}

const StrokedFont::Glyph* StrokedFont::Find(unsigned char code) const
{
    const int index = static_cast<int>(code) - m_first_code;
    if (index < 0 || index >= static_cast<int>(m_glyphs.size())) {
        return nullptr;
    }
    return &m_glyphs[static_cast<size_t>(index)];
}

bool StrokedFont::HasGlyph(unsigned char code) const
{
    return Find(code) != nullptr;
}

int StrokedFont::Advance(unsigned char code) const
{
    const Glyph* glyph = Find(code);
    return glyph != nullptr ? glyph->advance : m_space_advance;
}

int64_t StrokedFont::ScaleFixed(int size) const
{
    const Ratio ratio = SizeSteps[std::clamp(size, MinSize, MaxSize)];
    const int64_t denominator = static_cast<int64_t>(ratio.denominator) * m_cap_height;
    return (static_cast<int64_t>(ratio.numerator) * m_design_cap_px * 65536 + denominator / 2) /
           denominator;
}

int StrokedFont::TextWidth(std::string_view text, int size) const
{
    int64_t units = 0;
    for (const char c : text) {
        units += Advance(static_cast<unsigned char>(c));
    }
    return RoundFixed(units * ScaleFixed(size));
}

int StrokedFont::TextHeight(int size) const
{
    return RoundFixed(static_cast<int64_t>(m_ascent + m_descender) * ScaleFixed(size));
}

void StrokedFont::Draw(std::string_view text,
                       int x,
                       int y,
                       int direction,
                       int size,
                       const std::function<void(int, int, int, int)>& line) const
{
    const int64_t scale = ScaleFixed(size);
    const bool vertical = direction == 1;
    // Offsets from the reference point of a horizontal text: along the text, and down from
    // the top of the cell. Vertical text turns them a quarter turn counter-clockwise.
    const auto place = [&](int64_t along_units, int up_units, int& px, int& py) {
        const int along = RoundFixed(along_units * scale);
        const int down = RoundFixed(static_cast<int64_t>(m_ascent - up_units) * scale);
        if (vertical) {
            px = x + down;
            py = y - along;
        } else {
            px = x + along;
            py = y + down;
        }
    };
    int64_t pen = 0;
    for (const char c : text) {
        const unsigned char code = static_cast<unsigned char>(c);
        const Glyph* glyph = Find(code);
        if (glyph == nullptr) {
            pen += m_space_advance;
            continue;
        }
        int start = glyph->first_stroke == 0
                            ? 0
                            : m_stroke_ends[static_cast<size_t>(glyph->first_stroke - 1)];
        for (int s = 0; s < glyph->stroke_count; ++s) {
            const int end = m_stroke_ends[static_cast<size_t>(glyph->first_stroke + s)];
            int x0 = 0;
            int y0 = 0;
            const Point& first = m_points[static_cast<size_t>(start)];
            place(pen + first.x, first.y, x0, y0);
            // Segments that round to a single pixel are left out, except that a stroke which
            // shrinks to one pixel (a dot at a small size) is still drawn as that pixel.
            bool drawn = false;
            for (int p = start + 1; p < end; ++p) {
                const Point& point = m_points[static_cast<size_t>(p)];
                int x1 = 0;
                int y1 = 0;
                place(pen + point.x, point.y, x1, y1);
                if (x1 != x0 || y1 != y0) {
                    line(x0, y0, x1, y1);
                    drawn = true;
                    x0 = x1;
                    y0 = y1;
                }
            }
            if (!drawn) {
                line(x0, y0, x0, y0);
            }
            start = end;
        }
        pen += glyph->advance;
    }
}

} // namespace graph
