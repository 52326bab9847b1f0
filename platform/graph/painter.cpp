// Pixel writing shared by every primitive: the clipped painter with its XOR bookkeeping, the
// clipped pattern line and the pattern span.
#include <algorithm>
#include <bit>
#include <cstring>

#include "graph/graph_state.h"
#include "pc/machine.h"

namespace graph::detail {

namespace {

ClipRect Intersect(const ClipRect& a)
{
    ClipRect r;
    r.x1 = std::max(a.x1, 0);
    r.y1 = std::max(a.y1, 0);
    r.x2 = std::min(a.x2, ScreenWidth - 1);
    r.y2 = std::min(a.y2, ScreenHeight - 1);
    return r;
}

__extension__ typedef __int128 Wide;

// bits turned left by places (0 to 15). std::rotl's count is int in some standard libraries and
// unsigned in others, so the turn is written out.
uint16_t RotateLeft(uint16_t bits, int places)
{
    const unsigned turn = static_cast<unsigned>(places) & 15U;
    return static_cast<uint16_t>((bits << turn) | (bits >> ((16U - turn) & 15U)));
}

// Step i of a line running 'major' steps along its major axis and 'minor' across it lies
// floor((2 i minor + major) / (2 major)) across: the nearest pixel, halves rounded up. The
// first step whose offset is at least a (for minor > 0) is the least i with
// 2 i minor >= major (2 a - 1), limited to [-1, major + 1].
int64_t FirstStepAtLeast(int64_t a, int64_t major, int64_t minor)
{
    const Wide n = Wide{major} * (2 * Wide{a} - 1);
    const Wide d = 2 * Wide{minor};
    Wide q = n / d;
    if (n > 0 && n % d != 0) {
        ++q;
    }
    return static_cast<int64_t>(std::clamp<Wide>(q, -1, Wide{major} + 1));
}

// A line from its first drawn step on, in the incremental form.
struct LineWalk {
    int64_t steps = 0;
    int64_t index = 0; // the frame index of the step's pixel on the line
    int64_t m = 0;     // its minor coordinate
    int64_t error = 0; // 2 i minor + major modulo 2 major
    int64_t twice_minor = 0;
    int64_t twice_major = 1;
    int64_t minor_step = 1;    // +1 or -1
    int64_t major_stride = 1;  // index change of a step along the major axis
    int64_t across_stride = 1; // index change of +1 on the minor axis
    int64_t clip_lo = 0;       // the clip rectangle on the minor axis
    int64_t clip_hi = 0;
    uint16_t bits = 0xFFFF;
    bool solid = true;
    bool reversed = false;
};

// Plots the walk's steps whose pattern bit is set: one pixel each, or for thick lines the pixel
// and its neighbours across that lie inside the clip rectangle.
template<bool Thick, typename Put> void Walk(LineWalk w, Put put)
{
    const int64_t minor_stride = w.across_stride * w.minor_step;
    for (int64_t n = 0; n < w.steps; ++n) {
        if (w.solid || (w.bits & 0x8000) != 0) {
            if constexpr (Thick) {
                if (w.m - 1 >= w.clip_lo && w.m - 1 <= w.clip_hi) {
                    put(w.index - w.across_stride);
                }
                if (w.m >= w.clip_lo && w.m <= w.clip_hi) {
                    put(w.index);
                }
                if (w.m + 1 >= w.clip_lo && w.m + 1 <= w.clip_hi) {
                    put(w.index + w.across_stride);
                }
            } else {
                put(w.index);
            }
        }
        w.bits = w.reversed ? std::rotr(w.bits, 1) : std::rotl(w.bits, 1);
        w.index += w.major_stride;
        w.error += w.twice_minor;
        if (w.error >= w.twice_major) {
            w.error -= w.twice_major;
            w.m += w.minor_step;
            w.index += minor_stride;
        }
    }
}

} // namespace

uint32_t* XorStamps::New(uint32_t& stamp)
{
    if (stamps.empty()) {
        stamps.assign(static_cast<std::size_t>(ScreenWidth * ScreenHeight), 0);
    }
    if (++last == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        last = 1;
    }
    stamp = last;
    return stamps.data();
}

void FrameChanged(pc::Machine& machine)
{
    ++machine.graphics_generation;
    machine.ScreenChanged();
}

Painter::Painter(Context& context, int color, bool xor_mode, const ClipRect& clip)
    : m_machine(context.machine)
    , m_pixel_work(context.pixel_work)
    , m_xor(xor_mode)
    , m_clip(Intersect(clip))
{
    m_writer.frame = m_machine.ega.Pixels();
    m_writer.color = static_cast<uint8_t>(color & 15);
    if (m_xor) {
        m_writer.stamps = context.xor_stamps.New(m_writer.stamp);
    }
}

Painter::~Painter()
{
    m_pixel_work += m_work;
    FrameChanged(m_machine);
}

void Painter::Put(int x, int y)
{
    ++m_work;
    if (!m_clip.Contains(x, y)) {
        return;
    }
    PutInside(x, y);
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
    const ClipRect& clip = painter.Bounds();
    if (clip.x1 > clip.x2 || clip.y1 > clip.y2) {
        return;
    }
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
    const int64_t minor_step = (x_major ? y1 : x1) >= minor_start ? 1 : -1;

    // A thick line spreads one pixel either side across its minor axis.
    const int64_t spread = thickness >= 3 ? 1 : 0;
    const int64_t clip_minor_lo = x_major ? clip.y1 : clip.x1;
    const int64_t clip_minor_hi = x_major ? clip.y2 : clip.x2;
    // The steps to draw: all of them when the line lies inside the clip rectangle (most text
    // strokes), otherwise those whose major coordinate lies inside it and whose minor
    // coordinate lies inside it or, for thick lines, a pixel beyond.
    int64_t first = 0;
    int64_t last = major;
    if (spread != 0 || std::min(x0, x1) < clip.x1 || std::max(x0, x1) > clip.x2 ||
        std::min(y0, y1) < clip.y1 || std::max(y0, y1) > clip.y2) {
        first = std::max<int64_t>(0, (x_major ? clip.x1 : clip.y1) - major_start);
        last = std::min<int64_t>(major, (x_major ? clip.x2 : clip.y2) - major_start);
        if (first > last) {
            return;
        }
        const int64_t minor_lo = clip_minor_lo - spread;
        const int64_t minor_hi = clip_minor_hi + spread;
        if (minor > 0) {
            // Offsets across grow with the step.
            const int64_t need_lo =
                    minor_step > 0 ? minor_lo - minor_start : minor_start - minor_hi;
            const int64_t need_hi =
                    minor_step > 0 ? minor_hi - minor_start : minor_start - minor_lo;
            first = std::max(first, FirstStepAtLeast(need_lo, major, minor));
            last = std::min(last, FirstStepAtLeast(need_hi + 1, major, minor) - 1);
            if (first > last) {
                return;
            }
        } else if (minor_start < minor_lo || minor_start > minor_hi) {
            return;
        }
    }

    // The incremental form from the first visible step on: 'error' is 2 i minor + major modulo
    // 2 major, and the offset across grows by one each time it wraps.
    LineWalk walk;
    walk.steps = last - first + 1;
    walk.twice_minor = 2 * minor;
    walk.twice_major = std::max<int64_t>(2 * major, 1);
    int64_t offset = 0;
    walk.error = major;
    if (first > 0) {
        const Wide n = 2 * Wide{first} * minor + major;
        offset = static_cast<int64_t>(n / walk.twice_major);
        walk.error = static_cast<int64_t>(n % walk.twice_major);
    }
    walk.minor_step = minor_step;
    walk.m = minor_start + minor_step * offset;
    walk.major_stride = x_major ? 1 : ScreenWidth;
    walk.across_stride = x_major ? ScreenWidth : 1;
    const int64_t a = major_start + first;
    walk.index = x_major ? walk.m * ScreenWidth + a : a * ScreenWidth + walk.m;
    walk.clip_lo = clip_minor_lo;
    walk.clip_hi = clip_minor_hi;
    // The pattern bit of step i sits at the top of 'bits', turned one place per step (the other
    // way for a reversed line, whose pattern counts from its far end).
    const int64_t phase = (reversed ? major - first : first) & 15;
    walk.bits = RotateLeft(pattern, static_cast<int>(phase));
    walk.solid = pattern == 0xFFFF;
    walk.reversed = reversed;
    painter.AddWork(static_cast<uint64_t>(walk.steps) * (spread != 0 ? 3U : 1U));
    const Painter::Writer out = painter.Pixels();
    if (painter.IsXor()) {
        const auto put = [out](int64_t index) { out.Xor(static_cast<int32_t>(index)); };
        spread != 0 ? Walk<true>(walk, put) : Walk<false>(walk, put);
    } else {
        const auto put = [out](int64_t index) { out.Copy(static_cast<int32_t>(index)); };
        spread != 0 ? Walk<true>(walk, put) : Walk<false>(walk, put);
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

uint64_t FillSpan(uint8_t* frame,
                  const ClipRect& clip,
                  int y,
                  int x1,
                  int x2,
                  const FillPatternType& pattern,
                  int fill_color)
{
    const ClipRect r = Intersect(clip);
    if (y < r.y1 || y > r.y2) {
        return 1;
    }
    x1 = std::max(x1, r.x1);
    x2 = std::min(x2, r.x2);
    if (x1 > x2) {
        return 1;
    }
    const auto work = static_cast<uint64_t>(x2 - x1 + 2);
    uint8_t* row = frame + y * ScreenWidth;
    const uint8_t bits = pattern[static_cast<std::size_t>(y & 7)];
    const uint8_t color = static_cast<uint8_t>(fill_color & 15);
    if (bits == 0xFF || bits == 0x00) {
        std::memset(row + x1, bits == 0xFF ? color : 0, static_cast<std::size_t>(x2 - x1 + 1));
        return work;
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
    return work;
}

} // namespace graph::detail
