// Stroked font files (NAME.CHR in the FONTS folder), written by tools/fontconv. All numbers are
// little-endian; the file ends exactly after the last glyph.
//
//   offset size  field
//   0      4     magic "STRK"
//   4      1     version, 2
//   5      1     cap height: top of the capitals ('H') above the baseline, in font units (2..127)
//   6      1     ascent: the highest point of any glyph above the baseline (>= cap height)
//   7      1     descender: the lowest point of any glyph below the baseline, as a positive number
//   8      1     x-height: top of the lower case ('x') above the baseline (1..cap height - 1)
//   9      1     glyph drop: bottom of 'g' below the baseline (1..descender)
//   10     1     width: advances in percent of an even scaling (1..255)
//   11     1     first character code
//   12     2     glyph count (first + count <= 256)
//   14     80    for sizes 1 to 10, four 2-byte rows down from the top of the character cell:
//                the top of the capitals, the top of the lower case, the baseline and the lowest
//                pixel of a descender (top <= bow < base < drop)
//   94           the glyphs, one after the other:
//                  advance width in font units (1 byte), stroke count (1 byte), then per stroke
//                  its point count (1 byte, at least 1) and the points as signed bytes x, y;
//                  x counts from the left edge of the glyph, y upward from the baseline.
//
// A character outside the table advances by the width of the space glyph and draws nothing.
//
// Vertically, each size maps the font's own cap top, x-height, baseline and 'g' bottom onto the
// four rows of its table, linearly between them and beyond the ends along the nearest piece, so
// that every font puts its capitals, lower case and descenders where the library's fonts put
// theirs whatever the proportions of its design.
//
// Horizontally, size 4 is the font's design size, where a font unit is as wide as it is tall
// at the cap height of that size (times the width percentage). The other sizes take the
// conventional steps of stroked text, in ratios to the design size:
//
//   size   1    2    3    4    5    6    7    8    9    10
//   ratio  3/5  2/3  3/4  1    4/3  5/3  2    5/2  3    4
//
// the same steps that the rows of the tables follow.
//
// Every point is placed from its absolute position in font units along the text (pen position
// plus glyph x), rounded once, so that joined strokes and joined script letters stay connected
// and the width of a text is the rounded product of its total advance and the scale.

#include "graph/stroked_font.h"

#include <algorithm>
#include <fstream>

namespace graph {

namespace {

constexpr int HeaderBytes = 94;
constexpr int MetricsOffset = 14;
constexpr int FormatVersion = 2;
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

std::optional<std::vector<uint8_t>> StrokedFont::ReadFile(const std::string& linux_path)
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
    if (length > 0 &&
        !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length))) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<StrokedFont> StrokedFont::Load(const std::string& linux_path)
{
    const std::optional<std::vector<uint8_t>> bytes = ReadFile(linux_path);
    if (!bytes) {
        return std::nullopt;
    }
    return Parse(*bytes);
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
    font.m_x_height = bytes[8];
    font.m_glyph_drop = bytes[9];
    font.m_width_percent = bytes[10];
    font.m_first_code = bytes[11];
    const int glyph_count = bytes[12] | (bytes[13] << 8);
    if (font.m_cap_height < 2 || font.m_cap_height > 127 || font.m_ascent < font.m_cap_height ||
        font.m_ascent > 127 || font.m_descender > 127 || font.m_x_height < 1 ||
        font.m_x_height >= font.m_cap_height || font.m_glyph_drop < 1 ||
        font.m_glyph_drop > font.m_descender || font.m_width_percent < 1 || glyph_count < 1 ||
        font.m_first_code + glyph_count > 256) {
        return std::nullopt;
    }
    for (int size = MinSize; size <= MaxSize; ++size) {
        const size_t at = MetricsOffset + static_cast<size_t>(size - 1) * 8;
        const auto row = [&](size_t k) { return bytes[at + 2 * k] | (bytes[at + 2 * k + 1] << 8); };
        SizeMetrics& m = font.m_metrics[size];
        m = {row(0), row(1), row(2), row(3)};
        // Rows that do not run downward, or far past any screen, are damage.
        if (m.top > m.bow || m.bow >= m.base || m.base >= m.drop || m.drop > 4096) {
            return std::nullopt;
        }
        RowMap& map = font.m_rows[size];
        map.bow = int64_t{m.bow} * 65536;
        map.base = int64_t{m.base} * 65536;
        map.upper = int64_t{m.top - m.bow} * 65536 / (font.m_cap_height - font.m_x_height);
        map.middle = int64_t{m.bow - m.base} * 65536 / font.m_x_height;
        map.lower = int64_t{m.drop - m.base} * 65536 / font.m_glyph_drop;
    }
    if (font.m_metrics[4].base - font.m_metrics[4].top < 1) {
        return std::nullopt;
    }
    font.m_row_px.resize(static_cast<size_t>(MaxSize + 1) * 256);
    for (int size = MinSize; size <= MaxSize; ++size) {
        for (int y = -128; y < 128; ++y) {
            font.m_row_px[static_cast<size_t>(size * 256 + y + 128)] =
                    RoundFixed(font.RowFixed(y, size));
        }
    }

    Reader reader(bytes, HeaderBytes);
    font.m_glyphs.reserve(static_cast<size_t>(glyph_count));
    // Every point takes two bytes: room for all of them at once.
    font.m_points.reserve((bytes.size() - HeaderBytes) / 2);
    font.m_stroke_ends.reserve((bytes.size() - HeaderBytes) / 3);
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
            const size_t at = font.m_points.size();
            font.m_points.resize(at + static_cast<size_t>(point_count));
            for (size_t p = at; p < font.m_points.size(); ++p) {
                // Cannot fail: the point bytes were counted above.
                reader.SignedByte(font.m_points[p].x);
                reader.SignedByte(font.m_points[p].y);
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
    const int64_t denominator = int64_t{ratio.denominator} * m_cap_height * 100;
    const int64_t numerator =
            int64_t{ratio.numerator} * DesignCapPixels() * m_width_percent * 65536;
    return (numerator + denominator / 2) / denominator;
}

int64_t StrokedFont::RowFixed(int up_units, int size) const
{
    const RowMap& map = m_rows[std::clamp(size, MinSize, MaxSize)];
    if (up_units >= m_x_height) {
        return map.bow + (up_units - m_x_height) * map.upper;
    }
    if (up_units >= 0) {
        return map.base + up_units * map.middle;
    }
    return map.base - up_units * map.lower;
}

int64_t StrokedFont::TextAdvanceFixed(std::string_view text, int size) const
{
    int64_t units = 0;
    for (const char c : text) {
        units += Advance(static_cast<unsigned char>(c));
    }
    return units * ScaleFixed(size);
}

int StrokedFont::TextWidth(std::string_view text, int size) const
{
    return RoundFixed(TextAdvanceFixed(text, size));
}

int StrokedFont::TextHeight(int size) const
{
    return RoundFixed(RowFixed(-m_descender, size)) + 1;
}

void StrokedFont::Draw(std::string_view text,
                       int x,
                       int y,
                       int direction,
                       int size,
                       const std::function<void(int, int, int, int)>& line,
                       int64_t along_fixed) const
{
    const int64_t scale = ScaleFixed(size);
    const int32_t* rows =
            m_row_px.data() + static_cast<size_t>(std::clamp(size, MinSize, MaxSize)) * 256 + 128;
    const bool vertical = direction == 1;
    // Offsets from the reference point of a horizontal text: along the text, and down from
    // the top of the cell. Vertical text turns them a quarter turn counter-clockwise.
    const auto place = [&](int64_t along_units, int up_units, int& px, int& py) {
        const int along = RoundFixed(along_fixed + along_units * scale);
        const int down = rows[up_units];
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
