// Line drawing against a reference: a slow, plainly correct rasteriser (each step's minor
// offset computed on its own, the clipped range found by bisection) that lists the pixels a line
// touches. The library must change exactly those pixels, in copy mode to the colour and in XOR
// mode once each, over many random lines with a fixed seed.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace graph_test {
namespace {

// Needed for ReferenceMinorAt: with ends near the int limits, i can approach 2^31 and minor 2^32,
// so 2 * i * minor can pass 64 bits. __extension__ keeps pedantic builds from warning about the
// type.
__extension__ typedef __int128 Wide;

// Corners are inclusive. ReferenceLine treats x1 > x2 or y1 > y2 as empty.
struct Rect {
    int64_t x1, y1, x2, y2;
};

// Step i of a line running 'major' steps along its major axis and 'minor' across it lies
// floor((2 i minor + major) / (2 major)) across: the nearest pixel, halves rounded up.
int64_t ReferenceMinorAt(int64_t i, int64_t major, int64_t minor)
{
    // Needs major > 0 and no negative operand, as the division then rounds down. With major 4 and
    // minor 1, step 1 gives 6 / 8 = 0 and step 2, exactly halfway, gives 8 / 8 = 1.
    return static_cast<int64_t>((Wide{2} * i * minor + major) / (Wide{2} * major));
}

// Finds the first step in lo to hi whose minor offset is at least a, or hi + 1 if there is none.
// Bisection works because the offset never falls as i grows. With major 10, minor 5 and a = 2 over
// steps 0 to 10, the answer is 3: step 2 gives 30 / 20 = 1 and step 3 gives 40 / 20 = 2.
int64_t ReferenceFirstAtLeast(int64_t lo, int64_t hi, int64_t a, int64_t major, int64_t minor)
{
    int64_t l = lo;
    // One past the end, so that "no such step" has a value to return.
    int64_t h = hi + 1;
    while (l < h) {
        const int64_t mid = l + (h - l) / 2;
        if (ReferenceMinorAt(mid, major, minor) >= a) {
            h = mid;
        } else {
            l = mid + 1;
        }
    }
    return l;
}

// The screen pixels a line touches (with repeats), clipped to 'clip'.
std::vector<Pixel> ReferenceLine(int64_t x0,
                                 int64_t y0,
                                 int64_t x1,
                                 int64_t y1,
                                 uint16_t pattern,
                                 int thickness,
                                 const Rect& clip)
{
    std::vector<Pixel> out;
    const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
    // An exact diagonal counts as x-major.
    const bool x_major = dx >= dy;
    const bool reversed = x_major ? x1 < x0 : y1 < y0;
    // Steps run towards the larger major coordinate whichever way the line was given, so halves
    // round the same way and a solid line covers the same pixels as its reverse. The original
    // direction still matters for the pattern, hence the flag.
    if (reversed) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t major = x_major ? dx : dy;
    const int64_t minor = x_major ? dy : dx;
    const int64_t major_start = x_major ? x0 : y0;
    const int64_t minor_start = x_major ? y0 : x0;
    const int64_t minor_end = x_major ? y1 : x1;
    const int64_t minor_step = minor_end >= minor_start ? 1 : -1;
    // A thick line is three pixels across the minor axis, not at right angles to the line.
    const int64_t spread = thickness >= 3 ? 1 : 0;
    if (clip.x1 > clip.x2 || clip.y1 > clip.y2) {
        return out;
    }
    const int64_t major_lo = x_major ? clip.x1 : clip.y1;
    const int64_t major_hi = x_major ? clip.x2 : clip.y2;
    // Widened by the spread, because a thick line whose centre runs one pixel outside the clip
    // still has an edge inside it. The loop below tests the actual pixels.
    const int64_t minor_lo = (x_major ? clip.y1 : clip.x1) - spread;
    const int64_t minor_hi = (x_major ? clip.y2 : clip.x2) + spread;
    // Limits the steps to those within the clip along the major axis: a start at -5 with the edge
    // at 0 gives first = 5. The loop then runs over a screen's width at most, even for a line
    // billions of pixels long.
    int64_t first = std::max<int64_t>(0, major_lo - major_start);
    int64_t last = std::min<int64_t>(major, major_hi - major_start);
    if (first > last) {
        return out;
    }
    if (major > 0 && minor > 0) {
        // The minor limits become offsets from the start, counted in the direction of travel, so
        // the two bounds trade places when the line heads towards smaller values. From 100
        // downwards with limits 0 to 349, the offsets wanted are -249 to 100.
        const int64_t need_lo = minor_step > 0 ? minor_lo - minor_start : minor_start - minor_hi;
        const int64_t need_hi = minor_step > 0 ? minor_hi - minor_start : minor_start - minor_lo;
        first = ReferenceFirstAtLeast(first, last, need_lo, major, minor);
        // The last wanted step is the one before the offset first exceeds need_hi. If no step
        // qualifies, last ends up below first and the loop is skipped.
        last = ReferenceFirstAtLeast(first, last, need_hi + 1, major, minor) - 1;
    } else if (minor_start < minor_lo || minor_start > minor_hi) {
        return out;
    }
    for (int64_t i = first; i <= last; ++i) {
        // The pattern is counted from the end given first, so a reversed line reads it from the
        // far side. Bit 15 belongs to the first pixel: 0x3333 skips steps 0 and 1 and draws steps
        // 2 and 3.
        const int64_t along = reversed ? major - i : i;
        if (((pattern >> (15 - (along & 15))) & 1) == 0) {
            continue;
        }
        // A single point has major 0, which ReferenceMinorAt can't divide by.
        const int64_t m = major > 0 ? minor_start + minor_step * ReferenceMinorAt(i, major, minor)
                                    : minor_start;
        const int64_t a = major_start + i;
        for (int64_t s = -spread; s <= spread; ++s) {
            const int64_t px = x_major ? a : m + s;
            const int64_t py = x_major ? m + s : a;
            // Needed although the steps are already limited: the widened minor range lets in
            // centre pixels and edges that fall just outside the clip.
            if (px >= clip.x1 && px <= clip.x2 && py >= clip.y1 && py <= clip.y2) {
                out.emplace_back(static_cast<int>(px), static_cast<int>(py));
            }
        }
    }
    return out;
}

// Indexed by line_style, so the order must follow the library's style numbers. Pattern() deals
// with graph::UserBitLn before it indexes.
constexpr std::array<uint16_t, 4> StylePatterns = {0xFFFF, 0x3333, 0x1E3F, 0x1F1F};

// One set of drawing settings used on both sides: Apply hands it to the library, while Pattern and
// ClipRect turn it into what ReferenceLine takes.
struct Style {
    int line_style = graph::SolidLn;
    uint16_t user_pattern = 0xFFFF;
    int thickness = graph::NormWidth;
    bool xor_mode = false;
    int color = 15;
    Rect viewport{0, 0, 639, 349};
    bool clip = true;

    uint16_t Pattern() const
    {
        return line_style == graph::UserBitLn ? user_pattern
                                              : StylePatterns[static_cast<std::size_t>(line_style)];
    }
    // Without clipping the screen is still the limit, and the viewport still sets the origin,
    // which the callers add themselves.
    Rect ClipRect() const { return clip ? viewport : Rect{0, 0, 639, 349}; }
    void Apply(graph::Graph& graphics) const
    {
        graphics.SetViewPort(static_cast<int>(viewport.x1),
                             static_cast<int>(viewport.y1),
                             static_cast<int>(viewport.x2),
                             static_cast<int>(viewport.y2),
                             clip);
        graphics.SetLineStyle(line_style, user_pattern, thickness);
        graphics.SetWriteMode(xor_mode ? graph::XORPut : graph::CopyPut);
        graphics.SetColor(color);
        // A failure here is recorded and returns from Apply alone; the calling code carries on.
        ASSERT_EQ(graphics.GraphResult(), graph::grOk);
    }
    std::string Describe() const
    {
        return "style " + std::to_string(line_style) + " pattern " + std::to_string(Pattern()) +
               " thickness " + std::to_string(thickness) + (xor_mode ? " xor" : " copy") +
               " colour " + std::to_string(color) + " viewport " + std::to_string(viewport.x1) +
               "," + std::to_string(viewport.y1) + "-" + std::to_string(viewport.x2) + "," +
               std::to_string(viewport.y2) + (clip ? " clipped" : " unclipped");
    }
};

class LineReferenceTest : public GraphTest {
protected:
    // The frame given with the touched pixels changed as the style says: each once.
    static std::vector<uint8_t>
    Expected(std::vector<uint8_t> frame, std::vector<Pixel> touched, const Style& style)
    {
        // Thick polygon corners and meeting sides list a pixel more than once, and a second XOR
        // would undo the first: 5 ^ 3 is 6, and 6 ^ 3 is 5 again. Sorting brings repeats together
        // for std::unique.
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        for (const auto& [x, y] : touched) {
            uint8_t& pixel = frame[static_cast<std::size_t>(y * 640 + x)];
            pixel = static_cast<uint8_t>(style.xor_mode ? pixel ^ style.color : style.color);
        }
        return frame;
    }

    // Draws the line (viewport coordinates) and compares the whole frame with the reference.
    ::testing::AssertionResult LineMatches(int x1, int y1, int x2, int y2, const Style& style)
    {
        style.Apply(graphics);
        const Rect& v = style.viewport;
        // The reference works in screen coordinates, so the viewport's corner is added here; Rect
        // holds 64-bit values, so the sum can't overflow even for ends at the int limits.
        const std::vector<Pixel> touched = ReferenceLine(v.x1 + x1,
                                                         v.y1 + y1,
                                                         v.x1 + x2,
                                                         v.y1 + y2,
                                                         style.Pattern(),
                                                         style.thickness,
                                                         style.ClipRect());
        // The frame must be copied after the style is set and before the line is drawn, since the
        // expected result is the old frame plus the touched pixels.
        const std::vector<uint8_t> expected = Expected(Frame(), touched, style);
        graphics.Line(x1, y1, x2, y2);
        return Compare(expected,
                       "Line(" + std::to_string(x1) + ", " + std::to_string(y1) + ", " +
                               std::to_string(x2) + ", " + std::to_string(y2) + ") " +
                               style.Describe());
    }

    ::testing::AssertionResult Compare(const std::vector<uint8_t>& expected,
                                       const std::string& what) const
    {
        const uint8_t* frame = machine.ega.Pixels();
        if (std::memcmp(frame, expected.data(), expected.size()) == 0) {
            return ::testing::AssertionSuccess();
        }
        int wrong = 0;
        std::size_t first = 0;
        // Runs backwards so that first ends up as the lowest differing index. The test before the
        // decrement lets an unsigned index stop after 0.
        for (std::size_t i = expected.size(); i-- > 0;) {
            if (frame[i] != expected[i]) {
                ++wrong;
                first = i;
            }
        }
        // Index 1283 reads as x = 1283 % 640 = 3, y = 1283 / 640 = 2. The int{} conversions make
        // the colours print as numbers and not as characters.
        return ::testing::AssertionFailure()
               << what << ": " << wrong << " pixels differ, first at (" << first % 640 << ","
               << first / 640 << "): " << int{frame[first]} << " instead of "
               << int{expected[first]};
    }
};

// Random styles: every predefined pattern and random user patterns, both thicknesses, both
// write modes, any colour, full-screen and random viewports with clipping on and off.
Style RandomStyle(std::mt19937_64& rng)
{
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    Style style;
    style.line_style = pick(0, 4);
    // One time in four a single set bit, one in four an empty or solid pattern, otherwise random
    // bits. The value is filled in and passed on for predefined styles as well, where Pattern()
    // ignores it, so the library must do the same.
    switch (pick(0, 3)) {
    case 0: style.user_pattern = static_cast<uint16_t>(1u << pick(0, 15)); break;
    case 1: style.user_pattern = static_cast<uint16_t>(pick(0, 1) * 0xFFFF); break;
    default: style.user_pattern = static_cast<uint16_t>(pick(0, 0xFFFF)); break;
    }
    style.thickness = pick(0, 1) == 0 ? graph::NormWidth : graph::ThickWidth;
    style.xor_mode = pick(0, 1) == 1;
    style.color = pick(0, 15);
    if (pick(0, 2) != 0) {
        const int x1 = pick(0, 639);
        const int y1 = pick(0, 349);
        // The far corner starts at the near one and stops at the screen's edge, so the rectangle
        // is valid and may be a single pixel. Braces evaluate their items left to right, which
        // keeps the order of random draws fixed.
        style.viewport = Rect{x1,
                              y1,
                              pick(x1, std::min(639, x1 + pick(0, 300))),
                              pick(y1, std::min(349, y1 + pick(0, 200)))};
        style.clip = pick(0, 3) != 0;
    }
    return style;
}

// Random lines in viewport coordinates, of five kinds: near the screen, of middling length,
// anywhere in the integer range, long lines through a screen point, and long lines within a
// pixel or two of an axis.
std::array<int, 4> RandomLine(std::mt19937_64& rng, const Rect& viewport)
{
    // Draws 64-bit values because the sums and differences below are worked out in 64 bits and
    // brought back to int at the end.
    const auto pick = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    int64_t x1 = 0;
    int64_t y1 = 0;
    int64_t x2 = 0;
    int64_t y2 = 0;
    switch (pick(0, 4)) {
    case 0:
        x1 = pick(-60, 700);
        y1 = pick(-60, 410);
        x2 = pick(-60, 700);
        y2 = pick(-60, 410);
        break;
    case 1:
        x1 = pick(-5000, 5000);
        y1 = pick(-5000, 5000);
        x2 = pick(-5000, 5000);
        y2 = pick(-5000, 5000);
        break;
    case 2:
        // The two ends can lie nearly 2^32 apart, more than an int difference can hold.
        x1 = pick(INT_MIN, INT_MAX);
        y1 = pick(INT_MIN, INT_MAX);
        x2 = pick(INT_MIN, INT_MAX);
        y2 = pick(INT_MIN, INT_MAX);
        break;
    case 3: {
        // Both ends on one straight line through (cx, cy), far out on either side.
        const int64_t cx = pick(-10, 650);
        const int64_t cy = pick(-10, 360);
        const int64_t dx = pick(-2000, 2000);
        const int64_t dy = pick(-2000, 2000);
        // Keeps the ends inside the int range: reach is 1073205, so t * dx is at most 1073205 *
        // 2000 = 2146410000, and adding 650 still fits.
        const int64_t reach = INT_MAX / 2001;
        const int64_t t1 = pick(0, reach);
        const int64_t t2 = pick(0, reach);
        x1 = cx + t1 * dx;
        y1 = cy + t1 * dy;
        x2 = cx - t2 * dx;
        y2 = cy - t2 * dy;
        break;
    }
    default: {
        // The ends are at least 400 apart along the axis and at most 2 apart across it, so the
        // line shifts sideways just once or twice, and the exact step where it does so is put to
        // the test.
        const int64_t along1 = pick(INT_MIN / 2, 100);
        const int64_t along2 = pick(500, INT_MAX / 2);
        const int64_t across = pick(-5, 360);
        const int64_t drift = pick(-2, 2);
        if (pick(0, 1) == 0) {
            x1 = along1;
            x2 = along2;
            y1 = across;
            y2 = across + drift;
        } else {
            y1 = along1;
            y2 = along2;
            x1 = across;
            x2 = across + drift;
        }
        // Half of these lines run the other way, which changes where the pattern starts.
        if (pick(0, 1) == 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        break;
    }
    }
    // Into the viewport's coordinates, staying inside the integer range.
    const auto local = [](int64_t screen, int64_t origin) {
        // An end at INT_MIN less a viewport origin of 639 would leave the int range. Clamping may
        // alter the line slightly, but LineMatches gives the same ends to the library and the
        // reference.
        return static_cast<int>(std::clamp<int64_t>(screen - origin, INT_MIN, INT_MAX));
    };
    return {local(x1, viewport.x1),
            local(y1, viewport.y1),
            local(x2, viewport.x1),
            local(y2, viewport.y1)};
}

TEST_F(LineReferenceTest, RandomLinesChangeExactlyTheReferencePixels)
{
    std::mt19937_64 rng(20240611);
    // Drawn once; the lines pile up on the frame, and LineMatches takes a new copy before each
    // one.
    Scribble();
    for (int n = 0; n < 40000; ++n) {
        const Style style = RandomStyle(rng);
        const auto [x1, y1, x2, y2] = RandomLine(rng, style.viewport);
        ASSERT_TRUE(LineMatches(x1, y1, x2, y2, style)) << "line " << n;
    }
}

// Lines that enter the clip rectangle k steps after their start, for every phase k of the
// pattern, from near and from far, forwards and backwards, shallow and steep.
TEST_F(LineReferenceTest, EveryPatternPhaseAtTheClipEdge)
{
    Scribble();
    Style style;
    style.line_style = graph::UserBitLn;
    // In binary 1011 0011 1000 1111. Its two bytes differ, so it doesn't repeat within 16 steps,
    // and starting it at a wrong phase changes the dots.
    style.user_pattern = 0xB38F;
    style.viewport = Rect{100, 50, 400, 250};
    for (const int thickness : {graph::NormWidth, graph::ThickWidth}) {
        for (const bool xor_mode : {false, true}) {
            style.thickness = thickness;
            style.xor_mode = xor_mode;
            style.color = xor_mode ? 9 : 14;
            // The largest back is 1600000117 + 15 = 1600000132, so the sums below still fit in an
            // int.
            for (const int far : {0, 16 * 1000003, 16 * 100000007 + 5}) {
                for (int k = 0; k < 16; ++k) {
                    // With far 0 and k = 3 the shallow forward line starts at viewport x = -3.
                    // Step 3 is then the first on the clip edge and reads pattern bit 15 - 3 = 12.
                    const int back = k + far;
                    // Shallow from the left, steep from the top, and both reversed.
                    ASSERT_TRUE(LineMatches(-back, 20, 250, 20 + (back + 250) / 7, style));
                    ASSERT_TRUE(LineMatches(250, 60, -back, 60 - (back + 250) / 5, style));
                    ASSERT_TRUE(LineMatches(30, -back, 30 + (back + 150) / 3, 150, style));
                    ASSERT_TRUE(LineMatches(170, 180, 170 - (back + 180) / 9, -back, style));
                }
            }
        }
    }
}

// A polygon outline is one primitive: under XOR every pixel its sides and thick corners touch
// changes once.
TEST_F(LineReferenceTest, XorPolygonsChangeEachPixelOnce)
{
    std::mt19937_64 rng(7031);
    Scribble();
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    for (int n = 0; n < 1500; ++n) {
        Style style = RandomStyle(rng);
        style.xor_mode = true;
        // Colour 0 is left out because XOR with it changes nothing.
        style.color = pick(1, 15);
        style.Apply(graphics);
        // Both ranges fit the 16-bit point fields, and the larger one gives sides that lie mostly
        // off the screen.
        const int range = pick(0, 1) == 0 ? 700 : 32000;
        std::vector<graph::PointType> points(static_cast<std::size_t>(pick(2, 7)));
        for (graph::PointType& p : points) {
            p.x = static_cast<int16_t>(pick(-range / 10, range));
            p.y = static_cast<int16_t>(pick(-range / 10, range));
        }
        // Half the polygons repeat their first point at the end, to cover outlines that the caller
        // has already closed.
        if (pick(0, 1) == 0) {
            points.back() = points.front();
        }
        const Rect clip = style.ClipRect();
        const Rect& v = style.viewport;
        const uint16_t pattern = style.Pattern();
        std::vector<Pixel> touched;
        const std::size_t count = points.size();
        for (std::size_t i = 0; i < count; ++i) {
            const graph::PointType& a = points[i];
            // The index wraps, so the last point is joined back to the first.
            const graph::PointType& b = points[(i + 1) % count];
            // When the last point equals the first, the outline is already closed, so no further
            // side or corner is expected.
            if (i == count - 1 && a.x == points[0].x && a.y == points[0].y) {
                break;
            }
            // A separate call for each side, so the pattern starts again at bit 15 at every
            // corner.
            const std::vector<Pixel> side = ReferenceLine(
                    v.x1 + a.x, v.y1 + a.y, v.x1 + b.x, v.y1 + b.y, pattern, style.thickness, clip);
            touched.insert(touched.end(), side.begin(), side.end());
            // A thick side spreads across its minor axis alone, so its start gets a 3 by 3 block
            // as well. For a side going right from (10, 10), the block adds the column at x = 9.
            // It is drawn only if the pattern's first bit is set.
            if (style.thickness == graph::ThickWidth && (pattern & 0x8000) != 0) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int64_t x = v.x1 + a.x + dx;
                        const int64_t y = v.y1 + a.y + dy;
                        if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2) {
                            touched.emplace_back(static_cast<int>(x), static_cast<int>(y));
                        }
                    }
                }
            }
        }
        // The pixels of the whole outline go through Expected together, so one shared by two sides
        // is changed once. Handling the sides one by one would switch shared pixels back.
        const std::vector<uint8_t> expected = Expected(Frame(), touched, style);
        graphics.DrawPoly(static_cast<int>(count), points.data());
        ASSERT_TRUE(Compare(expected, "polygon " + std::to_string(n) + " " + style.Describe()));
    }
}

} // namespace
} // namespace graph_test
