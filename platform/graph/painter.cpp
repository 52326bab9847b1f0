// Pixel writing shared by every primitive: the clipped painter with its XOR bookkeeping, the
// clipped pattern line and the pattern span.
#include <algorithm>
#include <cstring>

#include "graph/graph_state.h"
#include "pc/machine.h"

namespace graph::detail {

namespace {

// One byte per screen pixel: set while an XOR primitive has already changed the pixel. Only the
// marked entries are cleared afterwards, so a small primitive costs nothing extra.
std::vector<uint8_t>& Marks()
{
    static std::vector<uint8_t> marks(static_cast<std::size_t>(ScreenWidth * ScreenHeight), 0);
    return marks;
}

ClipRect Intersect(const ClipRect& a)
{
    ClipRect r;
    r.x1 = std::max(a.x1, 0);
    r.y1 = std::max(a.y1, 0);
    r.x2 = std::min(a.x2, ScreenWidth - 1);
    r.y2 = std::min(a.y2, ScreenHeight - 1);
    return r;
}

// The minor-axis offset of step i of a line whose major axis runs 'major' steps and minor axis
// 'minor': the nearest pixel, halves rounded up, the same pixels as the incremental form.
int64_t MinorAt(int64_t i, int64_t major, int64_t minor)
{
    return (2 * i * minor + major) / (2 * major);
}

// The first step in [lo, hi] whose minor offset is at least a (hi + 1 when none is).
int64_t FirstAtLeast(int64_t lo, int64_t hi, int64_t a, int64_t major, int64_t minor)
{
    int64_t l = lo;
    int64_t h = hi + 1;
    while (l < h) {
        const int64_t mid = l + (h - l) / 2;
        if (MinorAt(mid, major, minor) >= a) {
            h = mid;
        } else {
            l = mid + 1;
        }
    }
    return l;
}

// The last step in [lo, hi] whose minor offset is at most b (lo - 1 when none is).
int64_t LastAtMost(int64_t lo, int64_t hi, int64_t b, int64_t major, int64_t minor)
{
    return FirstAtLeast(lo, hi, b + 1, major, minor) - 1;
}

} // namespace

void FrameChanged()
{
    pc::Machine& machine = pc::Current();
    ++machine.graphics_generation;
    machine.ScreenChanged();
}

Painter::Painter(int color, bool xor_mode, const ClipRect& clip)
    : m_frame(pc::Current().ega.Pixels())
    , m_color(static_cast<uint8_t>(color & 15))
    , m_xor(xor_mode)
    , m_clip(Intersect(clip))
{}

Painter::~Painter()
{
    std::vector<uint8_t>& marks = Marks();
    for (const int32_t index : m_marked) {
        marks[static_cast<std::size_t>(index)] = 0;
    }
    FrameChanged();
}

void Painter::Put(int x, int y)
{
    if (!m_clip.Contains(x, y)) {
        return;
    }
    PutInside(x, y);
}

void Painter::PutXor(int32_t index)
{
    uint8_t& pixel = m_frame[index];
    uint8_t& mark = Marks()[static_cast<std::size_t>(index)];
    if (mark != 0) {
        return;
    }
    mark = 1;
    m_marked.push_back(index);
    pixel = static_cast<uint8_t>(pixel ^ m_color);
}

void Painter::PutBlock(int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            Put(x + dx, y + dy);
        }
    }
}

void DrawLine(Painter& painter,
              int64_t x0,
              int64_t y0,
              int64_t x1,
              int64_t y1,
              uint16_t pattern,
              int thickness)
{
    const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool x_major = dx >= dy;
    // Walk the line in a fixed direction (left to right, or top to bottom when steep) so that a
    // reversed line has the same pixels; the pattern still counts from the given start point.
    const bool reversed = x_major ? x1 < x0 : y1 < y0;
    if (reversed) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t major = x_major ? dx : dy;
    const int64_t minor = x_major ? dy : dx;
    // Major axis always increases now; the minor axis steps by +1 or -1.
    const int64_t major_start = x_major ? x0 : y0;
    const int64_t minor_start = x_major ? y0 : x0;
    const int64_t minor_end = x_major ? y1 : x1;
    const int64_t minor_step = minor_end >= minor_start ? 1 : -1;

    // A thick line spreads one pixel either side across its minor axis.
    const int64_t spread = thickness >= 3 ? 1 : 0;
    const ClipRect& clip = painter.Bounds();
    if (clip.x1 > clip.x2 || clip.y1 > clip.y2) {
        return;
    }
    // A thin line wholly inside the clip rectangle (most text strokes) needs no clipping: the
    // same pixels by the incremental form, minor offset floor((2 i minor + major) / 2 major).
    if (spread == 0 && std::min(x0, x1) >= clip.x1 && std::max(x0, x1) <= clip.x2 &&
        std::min(y0, y1) >= clip.y1 && std::max(y0, y1) <= clip.y2) {
        int64_t m = minor_start;
        int64_t remainder = major; // 2 i minor + major, modulo 2 major
        const int64_t twice_major = 2 * major;
        const int64_t twice_minor = 2 * minor;
        for (int64_t i = 0; i <= major; ++i) {
            const int64_t along = reversed ? major - i : i;
            if (pattern == 0xFFFF || ((pattern >> (15 - (along & 15))) & 1) != 0) {
                const int64_t a = major_start + i;
                painter.PutInside(static_cast<int>(x_major ? a : m),
                                  static_cast<int>(x_major ? m : a));
            }
            remainder += twice_minor;
            if (remainder >= twice_major) {
                remainder -= twice_major;
                m += minor_step;
            }
        }
        return;
    }
    const int64_t major_lo = x_major ? clip.x1 : clip.y1;
    const int64_t major_hi = x_major ? clip.x2 : clip.y2;
    const int64_t minor_lo = (x_major ? clip.y1 : clip.x1) - spread;
    const int64_t minor_hi = (x_major ? clip.y2 : clip.x2) + spread;

    int64_t first = std::max<int64_t>(0, major_lo - major_start);
    int64_t last = std::min<int64_t>(major, major_hi - major_start);
    if (first > last) {
        return;
    }
    if (major > 0 && minor > 0) {
        // Offsets along the minor axis grow with the step; keep the steps whose minor
        // coordinate lies inside the clip rectangle.
        int64_t need_lo = 0;
        int64_t need_hi = 0;
        if (minor_step > 0) {
            need_lo = minor_lo - minor_start;
            need_hi = minor_hi - minor_start;
        } else {
            need_lo = minor_start - minor_hi;
            need_hi = minor_start - minor_lo;
        }
        first = FirstAtLeast(first, last, need_lo, major, minor);
        last = LastAtMost(first, last, need_hi, major, minor);
    } else if (minor_start < minor_lo || minor_start > minor_hi) {
        return;
    }
    for (int64_t i = first; i <= last; ++i) {
        const int64_t along = reversed ? major - i : i;
        if (((pattern >> (15 - (along & 15))) & 1) == 0) {
            continue;
        }
        const int64_t m =
                major > 0 ? minor_start + minor_step * MinorAt(i, major, minor) : minor_start;
        const int64_t a = major_start + i;
        for (int64_t s = -spread; s <= spread; ++s) {
            const int64_t px = x_major ? a : m + s;
            const int64_t py = x_major ? m + s : a;
            if (px >= clip.x1 && px <= clip.x2 && py >= clip.y1 && py <= clip.y2) {
                painter.Put(static_cast<int>(px), static_cast<int>(py));
            }
        }
    }
}

void ThickCorner(Painter& painter, int64_t x, int64_t y, uint16_t pattern, int thickness)
{
    if (thickness < 3 || (pattern & 0x8000) == 0) {
        return;
    }
    const ClipRect& clip = painter.Bounds();
    if (x < clip.x1 - 1 || x > clip.x2 + 1 || y < clip.y1 - 1 || y > clip.y2 + 1) {
        return;
    }
    painter.PutBlock(static_cast<int>(x), static_cast<int>(y));
}

void FillSpan(
        const ClipRect& clip, int y, int x1, int x2, const FillPatternType& pattern, int fill_color)
{
    const ClipRect r = Intersect(clip);
    if (y < r.y1 || y > r.y2) {
        return;
    }
    x1 = std::max(x1, r.x1);
    x2 = std::min(x2, r.x2);
    if (x1 > x2) {
        return;
    }
    uint8_t* row = pc::Current().ega.Pixels() + y * ScreenWidth;
    const uint8_t bits = pattern[static_cast<std::size_t>(y & 7)];
    const uint8_t color = static_cast<uint8_t>(fill_color & 15);
    if (bits == 0xFF || bits == 0x00) {
        std::memset(row + x1, bits == 0xFF ? color : 0, static_cast<std::size_t>(x2 - x1 + 1));
        return;
    }
    // The eight colours of one repeat of the pattern row, written a repeat at a time.
    std::array<uint8_t, 8> repeat{};
    for (int i = 0; i < 8; ++i) {
        repeat[static_cast<std::size_t>(i)] = ((bits >> (7 - i)) & 1) != 0 ? color : 0;
    }
    int x = x1;
    for (; x <= x2 && (x & 7) != 0; ++x) {
        row[x] = repeat[static_cast<std::size_t>(x & 7)];
    }
    for (; x + 8 <= x2 + 1; x += 8) {
        std::memcpy(row + x, repeat.data(), repeat.size());
    }
    for (; x <= x2; ++x) {
        row[x] = repeat[static_cast<std::size_t>(x & 7)];
    }
}

} // namespace graph::detail
