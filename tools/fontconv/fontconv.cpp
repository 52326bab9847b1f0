// fontconv: writes the viewer's ten stroked fonts (TRIP.CHR ... BOLD.CHR, in the format read by
// platform/graph/stroked_font.cpp) from the Hershey fonts of Debian's hershey-fonts-data.
//
//   fontconv HERSHEY_DIR OUTPUT_DIR
//
// A .jhf file holds one glyph per line, ASCII 32 upward: columns 0-4 a glyph number, 5-7 the
// number N of coordinate pairs including the bounds pair, 8-9 the left and right bounds, then
// N - 1 pairs; every coordinate is its character minus 'R', y grows downward, and the pair " R"
// lifts the pen. The capitals run from y = -12 to the baseline at y = +9.
//
// Each name gets the Hershey face closest to its style. Where two names would otherwise share
// a face, one of them is changed so that every font draws differently: LITT is SIMP with its
// curves thinned and a few letters redrawn for tiny sizes, EURO is SIMP with every curve squared
// into straight and 45-degree runs, and BOLD is SIMP widened into hollow letters (each stroke drawn
// as the outline of a band around it).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int FirstCode = 32;
constexpr int LastCode = 126;
constexpr int GlyphCount = LastCode - FirstCode + 1;
constexpr int HersheyBaseline = 9;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

using Stroke = std::vector<Point>;

// A glyph in the output grid: x from the left edge, y upward from the baseline.
struct Glyph {
    int advance = 0;
    std::vector<Stroke> strokes;
};

using Face = std::vector<Glyph>; // codes FirstCode..LastCode

std::optional<Face> ReadJhf(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::vector<std::string> records;
    std::string line;
    std::string pending;
    int pending_length = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Some copies of the data wrap long glyphs over several lines; join them back.
        if (!pending.empty()) {
            pending += line;
        } else {
            if (line.size() < 10) {
                continue;
            }
            pending = line;
            pending_length = 8 + 2 * std::atoi(line.substr(5, 3).c_str());
        }
        if (static_cast<int>(pending.size()) >= pending_length) {
            records.push_back(pending.substr(0, static_cast<size_t>(pending_length)));
            pending.clear();
        }
    }
    if (static_cast<int>(records.size()) < GlyphCount) {
        error = path + ": " + std::to_string(records.size()) + " glyphs, expected at least " +
                std::to_string(GlyphCount);
        return std::nullopt;
    }
    Face face;
    for (int i = 0; i < GlyphCount; ++i) {
        const std::string& record = records[static_cast<size_t>(i)];
        const int left = record[8] - 'R';
        const int right = record[9] - 'R';
        Glyph glyph;
        glyph.advance = right - left;
        Stroke stroke;
        for (size_t p = 10; p + 1 < record.size(); p += 2) {
            if (record[p] == ' ' && record[p + 1] == 'R') {
                if (!stroke.empty()) {
                    glyph.strokes.push_back(stroke);
                }
                stroke.clear();
                continue;
            }
            stroke.push_back({record[p] - 'R' - left, HersheyBaseline - (record[p + 1] - 'R')});
        }
        if (!stroke.empty()) {
            glyph.strokes.push_back(stroke);
        }
        face.push_back(glyph);
    }
    return face;
}

double DistanceToChord(const Point& p, const Point& a, const Point& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0) {
        return std::hypot(p.x - a.x, p.y - a.y);
    }
    return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / length;
}

// Douglas-Peucker: keeps the points that lie more than tolerance units off the simplified line.
void KeepFarPoints(
        const Stroke& s, size_t first, size_t last, double tolerance, std::vector<bool>& keep)
{
    if (last <= first + 1) {
        return;
    }
    double worst = -1;
    size_t worst_index = first;
    for (size_t i = first + 1; i < last; ++i) {
        const double d = s[first] == s[last] ? std::hypot(s[i].x - s[first].x, s[i].y - s[first].y)
                                             : DistanceToChord(s[i], s[first], s[last]);
        if (d > worst) {
            worst = d;
            worst_index = i;
        }
    }
    if (worst > tolerance) {
        keep[worst_index] = true;
        KeepFarPoints(s, first, worst_index, tolerance, keep);
        KeepFarPoints(s, worst_index, last, tolerance, keep);
    }
}

Stroke Simplify(const Stroke& s, double tolerance)
{
    if (s.size() < 3) {
        return s;
    }
    std::vector<bool> keep(s.size(), false);
    keep.front() = true;
    keep.back() = true;
    KeepFarPoints(s, 0, s.size() - 1, tolerance, keep);
    Stroke out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (keep[i]) {
            out.push_back(s[i]);
        }
    }
    return out;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Where a stroke turns: its ends, every point where it stops going one way in x or in y, and
// every sharp corner. Between two such points a stroke runs one way in both axes.
std::vector<size_t> TurningPoints(const Stroke& s)
{
    std::vector<size_t> turns = {0};
    int last_sx = 0;
    int last_sy = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const int sx = Sign(s[i].x - s[i - 1].x);
        const int sy = Sign(s[i].y - s[i - 1].y);
        const bool reverses = (sx != 0 && last_sx != 0 && sx != last_sx) ||
                              (sy != 0 && last_sy != 0 && sy != last_sy);
        bool corner = false;
        if (i + 1 < s.size()) {
            const double ax = s[i].x - s[i - 1].x;
            const double ay = s[i].y - s[i - 1].y;
            const double bx = s[i + 1].x - s[i].x;
            const double by = s[i + 1].y - s[i].y;
            const double cosine = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
            corner = cosine < 0.5;
        }
        if (reverses && turns.back() != i - 1) {
            turns.push_back(i - 1);
        }
        if (corner && i + 1 < s.size() && turns.back() != i) {
            turns.push_back(i);
        }
        if (sx != 0) {
            last_sx = sx;
        }
        if (sy != 0) {
            last_sy = sy;
        }
    }
    if (turns.back() != s.size() - 1) {
        turns.push_back(s.size() - 1);
    }
    return turns;
}

enum class Heading { Horizontal, Vertical, Slanted };

// Which way a stroke heads from point `from`, judged over at least two units of its length so
// that the first short step of a curve does not decide alone. step is +1 or -1.
Heading HeadingAt(const Stroke& s, size_t from, size_t until, int step)
{
    const Point a = s[from];
    Point b = a;
    for (size_t i = from; i != until;) {
        i = step > 0 ? i + 1 : i - 1;
        b = s[i];
        if (std::hypot(b.x - a.x, b.y - a.y) >= 2.0) {
            break;
        }
    }
    const int dx = std::abs(b.x - a.x);
    const int dy = std::abs(b.y - a.y);
    if (dy * 5 <= dx * 3) {
        return Heading::Horizontal;
    }
    if (dx * 5 <= dy * 3) {
        return Heading::Vertical;
    }
    return Heading::Slanted;
}

// Squares the curves of a stroke. A quarter turn (a run that leaves along one axis and arrives
// along the other) becomes a straight run, a 45-degree chamfer and a straight run; any other
// curved run is straightened into a few segments.
Stroke Square(const Stroke& s)
{
    if (s.size() < 3) {
        return s;
    }
    const std::vector<size_t> turns = TurningPoints(s);
    Stroke out = {s.front()};
    const auto add = [&out](Point p) {
        if (!(out.back() == p)) {
            out.push_back(p);
        }
    };
    for (size_t t = 0; t + 1 < turns.size(); ++t) {
        const size_t first = turns[t];
        const size_t last = turns[t + 1];
        const Point a = s[first];
        const Point b = s[last];
        double bulge = 0;
        for (size_t i = first + 1; i < last; ++i) {
            bulge = std::max(bulge, DistanceToChord(s[i], a, b));
        }
        const int dx = b.x - a.x;
        const int dy = b.y - a.y;
        if (bulge <= 1.0 || dx == 0 || dy == 0) {
            add(b);
            continue;
        }
        const Heading leaving = HeadingAt(s, first, last, 1);
        const Heading arriving = HeadingAt(s, last, first, -1);
        const int chamfer = std::max(
                1, static_cast<int>(std::lround(std::min(std::abs(dx), std::abs(dy)) * 0.4)));
        if (leaving == Heading::Horizontal && arriving == Heading::Vertical) {
            add({b.x - Sign(dx) * chamfer, a.y});
            add({b.x, a.y + Sign(dy) * chamfer});
        } else if (leaving == Heading::Vertical && arriving == Heading::Horizontal) {
            add({a.x, b.y - Sign(dy) * chamfer});
            add({a.x + Sign(dx) * chamfer, b.y});
        } else {
            const Stroke run(s.begin() + static_cast<std::ptrdiff_t>(first),
                             s.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            for (const Point& p : Simplify(run, 1.0)) {
                add(p);
            }
        }
        add(b);
    }
    return out;
}

Face MapStrokes(const Face& face, Stroke (*change)(const Stroke&))
{
    Face out = face;
    for (Glyph& glyph : out) {
        for (Stroke& stroke : glyph.strokes) {
            stroke = change(stroke);
        }
    }
    return out;
}

Stroke ThinForSmallSizes(const Stroke& s)
{
    return Simplify(s, 1.0);
}

// True when (px, py) lies in the band of half width radius around the segment from a to b,
// with square ends that reach reach_a past a and reach_b past b.
bool InBand(double px,
            double py,
            double ax,
            double ay,
            double bx,
            double by,
            double radius,
            double reach_a,
            double reach_b)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length = std::hypot(dx, dy);
    if (length == 0) {
        return std::fabs(px - ax) <= radius && std::fabs(py - ay) <= radius;
    }
    const double along = ((px - ax) * dx + (py - ay) * dy) / length;
    const double across = std::fabs((px - ax) * dy - (py - ay) * dx) / length;
    return along >= -reach_a && along <= length + reach_b && across <= radius;
}

// True when the stroke turns sharply at its inner point i (by more than 60 degrees).
bool SharpCorner(const Stroke& s, size_t i)
{
    if (i == 0 || i + 1 >= s.size()) {
        return false;
    }
    const double ax = s[i].x - s[i - 1].x;
    const double ay = s[i].y - s[i - 1].y;
    const double bx = s[i + 1].x - s[i].x;
    const double by = s[i + 1].y - s[i].y;
    const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
    return lengths > 0 && (ax * bx + ay * by) / lengths < 0.5;
}

// The boundaries of the set cells of a grid, as closed loops of cell corners with the set cells
// on their left; cell (i, j) covers [i, i + 1] x [j, j + 1]. Where two set cells touch only at
// a corner, the loop turns so that they stay apart.
std::vector<Stroke> TraceBoundaries(const std::vector<std::vector<bool>>& set, int x0, int y0)
{
    const int width = static_cast<int>(set.size());
    const int height = width > 0 ? static_cast<int>(set[0].size()) : 0;
    const auto at = [&](int i, int j) {
        return i >= 0 && j >= 0 && i < width && j < height &&
               set[static_cast<size_t>(i)][static_cast<size_t>(j)];
    };
    // Directed unit edges keyed by their start corner; direction 0 +x, 1 +y, 2 -x, 3 -y.
    struct Edge {
        int x = 0;
        int y = 0;
        int direction = 0;
        bool used = false;
    };
    std::vector<Edge> edges;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            if (!at(i, j)) {
                continue;
            }
            if (!at(i, j - 1)) {
                edges.push_back({i, j, 0}); // bottom side, left to right
            }
            if (!at(i + 1, j)) {
                edges.push_back({i + 1, j, 1}); // right side, upward
            }
            if (!at(i, j + 1)) {
                edges.push_back({i + 1, j + 1, 2}); // top side, right to left
            }
            if (!at(i - 1, j)) {
                edges.push_back({i, j + 1, 3}); // left side, downward
            }
        }
    }
    std::vector<std::vector<size_t>> starting((static_cast<size_t>(width) + 1) *
                                              (static_cast<size_t>(height) + 1));
    const auto key = [&](int x, int y) {
        return static_cast<size_t>(x) * (static_cast<size_t>(height) + 1) + static_cast<size_t>(y);
    };
    for (size_t e = 0; e < edges.size(); ++e) {
        starting[key(edges[e].x, edges[e].y)].push_back(e);
    }
    constexpr int StepX[4] = {1, 0, -1, 0};
    constexpr int StepY[4] = {0, 1, 0, -1};
    std::vector<Stroke> loops;
    for (size_t first = 0; first < edges.size(); ++first) {
        if (edges[first].used) {
            continue;
        }
        Stroke loop;
        size_t e = first;
        while (!edges[e].used) {
            edges[e].used = true;
            loop.push_back({edges[e].x + x0, edges[e].y + y0});
            const int ex = edges[e].x + StepX[edges[e].direction];
            const int ey = edges[e].y + StepY[edges[e].direction];
            // Of the edges that leave the end corner, take the one that turns left most.
            size_t next = e;
            int best = 99;
            for (const size_t candidate : starting[key(ex, ey)]) {
                const int turn = (edges[candidate].direction - edges[e].direction + 4) % 4;
                const int rank = turn == 1 ? 0 : (turn == 0 ? 1 : 2);
                if (!edges[candidate].used && rank < best) {
                    best = rank;
                    next = candidate;
                }
            }
            if (next == e) {
                break;
            }
            e = next;
        }
        loop.push_back(loop.front());
        loops.push_back(loop);
    }
    return loops;
}

// Keeps the corners of a closed staircase loop that a straight run does not explain.
Stroke SimplifyLoop(const Stroke& loop, double tolerance)
{
    if (loop.size() < 5) {
        return loop;
    }
    // Split at the point farthest from the start, so that each half is an open run.
    size_t far = 0;
    double farthest = -1;
    for (size_t i = 0; i < loop.size(); ++i) {
        const double d = std::hypot(loop[i].x - loop[0].x, loop[i].y - loop[0].y);
        if (d > farthest) {
            farthest = d;
            far = i;
        }
    }
    const Stroke first_half(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(far) + 1);
    const Stroke second_half(loop.begin() + static_cast<std::ptrdiff_t>(far), loop.end());
    Stroke out = Simplify(first_half, tolerance);
    const Stroke rest = Simplify(second_half, tolerance);
    out.insert(out.end(), rest.begin() + 1, rest.end());
    return out;
}

// The bold face's proportions, in skeleton units. The bands are wider than they are tall, so that
// the hollow inside a stem stays a few pixels wide even at size 1.
struct OutlineShape {
    int fine = 3;          // outline units per skeleton unit
    double half_x = 2.5;   // half the width of a band, across vertical strokes
    double half_y = 1.5;   // half the height of a band, across horizontal strokes
    double trim = 1;       // taken off every advance
    double dot_grow = 0.5; // how much wider a square dot is than a stem, each side
};

// Letters whose bold spacing differs from the skeleton's: the advance grows by `advance` and the
// letter moves `right` along it (skeleton units). Real pictures fill these letters from seed points
// that only fall inside letters placed this way: the stems of E and P, for example, a pixel left
// of where the simplex letters put them, stand two units further left in their cells.
struct BoldSpacing {
    char code;
    double advance;
    double right;
};
constexpr BoldSpacing BoldSpacings[] = {
        {'A',  2,   0},
        {'E', -2,  -2},
        {'P',  0,  -2},
        {'e',  0, 1.5},
        {'u',  0,   3},
        {'v', -2,   0},
        {'Y',  0,  -2},
        {'!',  0, 0.5},
};

// A stroke no larger than `extent` each way: a dot.
bool IsDot(const Stroke& s, int extent)
{
    int x0 = s[0].x;
    int x1 = s[0].x;
    int y0 = s[0].y;
    int y1 = s[0].y;
    for (const Point& q : s) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return x1 - x0 <= extent && y1 - y0 <= extent;
}

// A heavy face with hollow letters: every stroke of the skeleton widened to a band and the band
// drawn as its outline, so that the inside of each letter stroke is an area of its own, the
// way pictures fill the insides of bold letters. Dots become square blocks. The result has
// `fine` units per unit of the skeleton, so that the outlines keep their shape; the band's outer
// edges take the place of the skeleton's cap top, baseline and descender.
Face OutlineFace(const Face& skeleton, const OutlineShape& shape)
{
    constexpr double CapHeight = 21;
    const int fine = shape.fine;
    const double squeeze = (CapHeight - 2 * shape.half_y) / CapHeight;
    const double radius = shape.half_x * fine;
    const double stretch = shape.half_x / shape.half_y; // y distances scaled to the x radius
    Face out;
    for (size_t code = 0; code < skeleton.size(); ++code) {
        const Glyph& glyph = skeleton[code];
        double advance = glyph.advance + 2 * shape.half_x - shape.trim;
        double right = 0;
        for (const BoldSpacing& spacing : BoldSpacings) {
            if (static_cast<size_t>(spacing.code - FirstCode) == code) {
                advance += spacing.advance;
                right = spacing.right;
            }
        }
        Glyph outlined;
        outlined.advance = static_cast<int>(std::lround(advance * fine));
        std::vector<Stroke> strokes;
        int min_x = 0;
        int max_x = 0;
        int min_y = 0;
        int max_y = 0;
        bool any = false;
        for (const Stroke& s : glyph.strokes) {
            Stroke placed;
            for (const Point& p : s) {
                placed.push_back(
                        {static_cast<int>(std::lround((p.x + right) * fine)),
                         static_cast<int>(std::lround((p.y * squeeze + shape.half_y) * fine))});
                const Point& q = placed.back();
                min_x = any ? std::min(min_x, q.x) : q.x;
                max_x = any ? std::max(max_x, q.x) : q.x;
                min_y = any ? std::min(min_y, q.y) : q.y;
                max_y = any ? std::max(max_y, q.y) : q.y;
                any = true;
            }
            strokes.push_back(placed);
        }
        if (any) {
            const double dot_x = radius + shape.dot_grow * fine;
            const double dot_y = shape.half_y * fine;
            const int margin_x = static_cast<int>(std::ceil(dot_x)) + 1;
            const int margin_y = static_cast<int>(std::ceil(dot_y)) + 1;
            const int x0 = min_x - margin_x;
            const int y0 = min_y - margin_y;
            const int width = max_x - min_x + 2 * margin_x;
            const int height = max_y - min_y + 2 * margin_y;
            std::vector<std::vector<bool>> set(static_cast<size_t>(width),
                                               std::vector<bool>(static_cast<size_t>(height)));
            for (int i = 0; i < width; ++i) {
                for (int j = 0; j < height; ++j) {
                    const double cx = x0 + i + 0.5;
                    const double cy = y0 + j + 0.5;
                    bool inside = false;
                    for (const Stroke& s : strokes) {
                        if (IsDot(s, 2 * fine)) {
                            int dx0 = s[0].x;
                            int dx1 = s[0].x;
                            int dy0 = s[0].y;
                            int dy1 = s[0].y;
                            for (const Point& q : s) {
                                dx0 = std::min(dx0, q.x);
                                dx1 = std::max(dx1, q.x);
                                dy0 = std::min(dy0, q.y);
                                dy1 = std::max(dy1, q.y);
                            }
                            inside = inside || (cx >= dx0 - dot_x && cx <= dx1 + dot_x &&
                                                cy >= dy0 - dot_y && cy <= dy1 + dot_y);
                            continue;
                        }
                        // The ends of a stroke and its sharp corners are square; where a curve
                        // bends gently, the bands of its pieces meet in a round join, so that the
                        // outline follows the curve without a corner at every point. A closed
                        // stroke (an o) has no ends.
                        const bool closed = s.size() > 2 && s.front() == s.back();
                        for (size_t k = 0; k + (closed ? 1 : 0) < s.size() && !inside; ++k) {
                            const bool last = k + 1 == s.size();
                            const Point& b = s[last ? k : k + 1];
                            const bool square_a = (k == 0 && !closed) || SharpCorner(s, k);
                            const bool square_b =
                                    last || (k + 2 == s.size() && !closed) || SharpCorner(s, k + 1);
                            inside = InBand(cx,
                                            cy * stretch,
                                            s[k].x,
                                            s[k].y * stretch,
                                            b.x,
                                            b.y * stretch,
                                            radius,
                                            square_a ? radius : 0,
                                            square_b ? radius : 0);
                            if (!inside && (k > 0 || closed) && !square_a) {
                                inside = std::hypot(cx - s[k].x, (cy - s[k].y) * stretch) <= radius;
                            }
                        }
                    }
                    set[static_cast<size_t>(i)][static_cast<size_t>(j)] = inside;
                }
            }
            for (const Stroke& loop : TraceBoundaries(set, x0, y0)) {
                outlined.strokes.push_back(SimplifyLoop(loop, 1.0));
            }
        }
        out.push_back(outlined);
    }
    return out;
}

// Moves a glyph down so that its lowest point rests on the baseline.
void RestOnBaseline(Glyph& glyph)
{
    int lowest = 0;
    bool any = false;
    for (const Stroke& s : glyph.strokes) {
        for (const Point& p : s) {
            lowest = any ? std::min(lowest, p.y) : p.y;
            any = true;
        }
    }
    for (Stroke& s : glyph.strokes) {
        for (Point& p : s) {
            p.y -= lowest;
        }
    }
}

// The small face: the simplex letters with their curves thinned, and the letters that thinning
// alone leaves unreadable at 4 or 5 pixels of x-height drawn again for that grid. Their corners
// are cut at about one pixel of size 4 (3.5 units), so that e keeps its open lower right, s its
// open upper left and lower right (thinned, both close into a 3), a is a two-storey a (the
// one-storey bowl fills into an o), and the comma has a tail below the baseline (Hershey's is a
// dot above a tail too short to show).
Face SmallFace(const Face& simplex)
{
    Face small = MapStrokes(simplex, ThinForSmallSizes);
    const auto shape = [&small](char code, std::vector<Stroke> strokes) {
        small[static_cast<size_t>(code - FirstCode)].strokes = std::move(strokes);
    };
    // clang-format off
    shape('e', {{{3, 7}, {15, 7}, {15, 11}, {12, 14}, {6, 14}, {3, 11}, {3, 3}, {6, 0}, {14, 0}}});
    shape('s', {{{14, 14}, {5, 14}, {3, 12}, {3, 9}, {5, 7}, {12, 7}, {14, 5}, {14, 2}, {12, 0},
                 {3, 0}}});
    shape('a', {{{4, 14}, {12, 14}, {15, 11}, {15, 0}},
                {{15, 7}, {6, 7}, {3, 5}, {3, 2}, {6, 0}, {15, 0}}});
    shape(',', {{{5, 2}, {5, 0}, {3, -5}}});
    shape(';', {{{5, 14}, {5, 12}}, {{5, 2}, {5, 0}, {3, -5}}});
    // clang-format on
    // The period rests on the baseline; the simplex one floats a pixel above it.
    RestOnBaseline(small[static_cast<size_t>('.' - FirstCode)]);
    return small;
}

// The skeleton of the bold face: the simplex letters, with the letters whose hollows real
// pictures fill drawn so that the artists' seed points fall inside them. The period rests on the
// baseline (the simplex one floats three units above it). t is straight with no foot, its stem
// right of the middle and its crossbar reaching left towards the letter before it, and only two
// units right of the stem so that it keeps clear of the next letter (pictures fill the stem low
// down at size 4 and the crossbar's left arm at size 1). The crossbars of A and e sit two units
// lower than the simplex ones (pictures fill them 11 pixels above the baseline at size 4 and 7
// to 8 at size 1), e ends in a flat tail and s in a flat foot reaching left, where pictures fill
// them a pixel or two above the baseline, and v is narrower, its point two units right, so
// that its left arm's hollow holds a seed 21 pixels up at size 4.
Face BoldSkeleton(const Face& simplex)
{
    Face bold = simplex;
    const auto shape = [&bold](char code, std::vector<Stroke> strokes) {
        bold[static_cast<size_t>(code - FirstCode)].strokes = std::move(strokes);
    };
    RestOnBaseline(bold[static_cast<size_t>('.' - FirstCode)]);
    // clang-format off
    shape('t', {{{10, 21}, {10, 0}}, {{2, 14}, {12, 14}}});
    shape('e', {{{3, 6}, {15, 6}, {15, 10}, {14, 12}, {13, 13}, {11, 14}, {8, 14}, {6, 13}, {4, 11},
                 {3, 8}, {3, 6}, {4, 3}, {6, 1}, {8, 0}, {11, 0}, {13, 1}, {15, 1}}});
    shape('A', {{{9, 21}, {1, 0}}, {{9, 21}, {17, 0}}, {{3, 5}, {15, 5}}});
    shape('s', {{{14, 11}, {13, 13}, {10, 14}, {7, 14}, {4, 13}, {3, 11}, {4, 9}, {6, 8}, {11, 7},
                 {13, 6}, {14, 4}, {14, 3}, {13, 1}, {10, 0}, {7, 0}, {1, 0}}});
    shape('v', {{{5, 14}, {10, 0}}, {{15, 14}, {10, 0}}});
    // clang-format on
    return bold;
}

void TakeGlyphs(Face& into, const Face& from, const std::string& codes)
{
    for (const char c : codes) {
        into[static_cast<size_t>(c - FirstCode)] = from[static_cast<size_t>(c - FirstCode)];
    }
}

void Put(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Where the text lands at each size, in pixel rows down from the top of the character cell:
// the top of the capitals, the top of the lower case, the baseline and the lowest pixel of a
// descender. These are the library's own metrics; the renderer maps each font's cap top,
// x-height, baseline and descender onto them.
struct SizeMetrics {
    int top = 0;
    int bow = 0;
    int base = 0;
    int drop = 0;
};
using MetricTable = std::array<SizeMetrics, 10>; // sizes 1 to 10

// A few entries of the published tables are misprints that break the run of the sizes (small
// size 7 base 13, the whole sans size 10 row 30 lines too low, European size 6 base 96 with a
// descender of 10 between 13 and 20, bold size 10 bow 199). They are replaced here by the size
// step rule: the size 4 value times the step (3/5, 2/3, 3/4, 1, 4/3, 5/3, 2, 5/2, 3, 4),
// rounded down.
// clang-format off
const MetricTable Triplex = {{{6, 10, 18, 22}, {6, 11, 20, 24}, {8, 13, 23, 28}, {10, 17, 31, 38},
    {13, 23, 41, 50}, {16, 28, 51, 62}, {20, 34, 62, 76}, {25, 42, 77, 94}, {30, 51, 93, 114},
    {40, 67, 124, 152}}};
const MetricTable Small = {{{2, 3, 5, 6}, {2, 4, 6, 7}, {2, 3, 6, 7}, {3, 5, 9, 11}, {4, 7, 12, 14},
    {5, 9, 15, 18}, {6, 10, 18, 22}, {7, 12, 22, 27}, {9, 15, 27, 33}, {12, 20, 36, 44}}};
const MetricTable SansSerif = {{{7, 11, 19, 23}, {7, 12, 21, 25}, {9, 14, 24, 29},
    {11, 18, 32, 39}, {14, 24, 42, 51}, {18, 30, 53, 64}, {22, 36, 64, 78}, {28, 45, 80, 97},
    {33, 54, 96, 117}, {44, 72, 128, 156}}};
const MetricTable Gothic = SansSerif;
const MetricTable Script = {{{10, 17, 22, 29}, {10, 18, 24, 32}, {12, 21, 27, 36},
    {16, 28, 37, 49}, {21, 37, 49, 65}, {26, 46, 61, 80}, {32, 56, 74, 98}, {40, 70, 92, 122},
    {48, 84, 111, 147}, {63, 111, 147, 195}}};
const MetricTable Simplex = {{{9, 13, 21, 25}, {9, 14, 23, 27}, {11, 16, 26, 31}, {14, 21, 35, 42},
    {18, 28, 46, 56}, {23, 35, 58, 69}, {28, 42, 70, 84}, {35, 52, 87, 104}, {42, 63, 105, 126},
    {56, 84, 140, 168}}};
const MetricTable TriplexScript = {{{5, 9, 17, 21}, {5, 10, 19, 23}, {7, 12, 22, 27},
    {9, 16, 30, 37}, {12, 22, 40, 49}, {15, 27, 50, 61}, {19, 33, 61, 75}, {24, 41, 77, 93},
    {29, 50, 92, 113}, {39, 67, 123, 151}}};
const MetricTable Complex = {{{8, 12, 20, 24}, {8, 13, 22, 26}, {10, 15, 25, 30}, {13, 20, 34, 41},
    {17, 27, 45, 54}, {22, 34, 57, 68}, {27, 41, 69, 83}, {34, 51, 86, 103}, {41, 62, 104, 125},
    {54, 83, 139, 167}}};
const MetricTable European = {{{7, 14, 32, 38}, {7, 15, 35, 41}, {9, 18, 40, 47},
    {12, 24, 54, 64}, {16, 32, 72, 85}, {20, 40, 90, 106}, {25, 49, 109, 129}, {31, 61, 136, 161},
    {38, 74, 164, 194}, {51, 99, 219, 259}}};
const MetricTable Bold = {{{11, 17, 35, 39}, {13, 19, 39, 43}, {14, 22, 44, 49}, {19, 29, 59, 66},
    {27, 39, 79, 88}, {33, 49, 99, 110}, {39, 59, 119, 133}, {49, 74, 149, 166},
    {59, 89, 179, 200}, {79, 116, 239, 267}}};
// clang-format on

int Highest(const Glyph& glyph)
{
    int y = 0;
    for (const Stroke& s : glyph.strokes) {
        for (const Point& p : s) {
            y = std::max(y, p.y);
        }
    }
    return y;
}

int Lowest(const Glyph& glyph)
{
    int y = 0;
    for (const Stroke& s : glyph.strokes) {
        for (const Point& p : s) {
            y = std::min(y, p.y);
        }
    }
    return y;
}

void Put16(std::vector<uint8_t>& out, int value)
{
    Put(out, value);
    Put(out, value >> 8);
}

// width_percent narrows the advances of faces whose Hershey letters are wider than the
// pictures were laid out for.
std::optional<std::vector<uint8_t>>
Encode(const Face& face, const MetricTable& metrics, int width_percent, std::string& error)
{
    // The anchors of the vertical mapping: the top of 'H', the top of 'x', the bottom of 'g'.
    const int cap = Highest(face[static_cast<size_t>('H' - FirstCode)]);
    const int x_height = Highest(face[static_cast<size_t>('x' - FirstCode)]);
    const int g_drop = -Lowest(face[static_cast<size_t>('g' - FirstCode)]);
    int ascent = 0;
    int lowest = 0;
    for (const Glyph& glyph : face) {
        ascent = std::max(ascent, Highest(glyph));
        lowest = std::min(lowest, Lowest(glyph));
        for (const Stroke& s : glyph.strokes) {
            for (const Point& p : s) {
                if (p.x < -128 || p.x > 127 || p.y < -128 || p.y > 127) {
                    error = "point outside the signed byte grid";
                    return std::nullopt;
                }
            }
        }
    }
    if (cap < 2 || cap > 127 || ascent > 127 || -lowest > 127 || x_height < 1 || x_height >= cap ||
        g_drop < 1 || g_drop > -lowest) {
        error = "metrics out of range";
        return std::nullopt;
    }
    std::vector<uint8_t> out = {'S', 'T', 'R', 'K', 2};
    Put(out, cap);
    Put(out, ascent);
    Put(out, -lowest);
    Put(out, x_height);
    Put(out, g_drop);
    Put(out, width_percent);
    Put(out, FirstCode);
    Put16(out, GlyphCount);
    for (const SizeMetrics& m : metrics) {
        Put16(out, m.top);
        Put16(out, m.bow);
        Put16(out, m.base);
        Put16(out, m.drop);
    }
    for (const Glyph& glyph : face) {
        // A stroke longer than a point count can hold continues in the next one.
        std::vector<Stroke> pieces;
        for (const Stroke& s : glyph.strokes) {
            size_t start = 0;
            do {
                const size_t end = std::min(s.size(), start + 255);
                pieces.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(start),
                                    s.begin() + static_cast<std::ptrdiff_t>(end));
                start = end - 1;
            } while (start + 1 < s.size());
        }
        if (glyph.advance < 0 || glyph.advance > 255 || pieces.size() > 255) {
            error = "glyph too large";
            return std::nullopt;
        }
        Put(out, glyph.advance);
        Put(out, static_cast<int>(pieces.size()));
        for (const Stroke& s : pieces) {
            Put(out, static_cast<int>(s.size()));
            for (const Point& p : s) {
                Put(out, p.x);
                Put(out, p.y);
            }
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontconv HERSHEY_DIR OUTPUT_DIR\n");
        return 2;
    }
    const std::string in_dir = argv[1];
    const std::string out_dir = argv[2];
    std::string error;
    const auto load = [&](const char* name) {
        std::optional<Face> face = ReadJhf(in_dir + "/" + name + ".jhf", error);
        if (!face) {
            std::fprintf(stderr, "fontconv: %s\n", error.c_str());
            std::exit(1);
        }
        return *face;
    };
    const Face futural = load("futural");
    const Face bold_skeleton = BoldSkeleton(futural);
    const Face rowmand = load("rowmand");
    Face futuram = load("futuram");
    // futuram has angle brackets where the braces belong; rowmand has the braces.
    TakeGlyphs(futuram, rowmand, "{}");

    // The two triplex faces of the Hershey set are wider than most; their advances are
    // narrowed so that real pictures' size 1 notices and menus fit where they were laid out.
    // The bold letters are twice as tall as the others but not twice as wide: real pictures'
    // lines of bold text fill their letters from seed points that fall inside letters at this
    // width (a line of size 1 from x = 373 fills its letters up to x = 622). The Hershey gothic
    // is a few percent wider than the pictures were laid out for: a drop capital O at size 4 is
    // followed by the rest of its word 23 pixels on, where the full-width O's ink ends at 23
    // units, and a nine-letter word at size 5 laid out to end near the right edge runs 5 pixels
    // off the screen at full width.
    constexpr int Full = 100;
    constexpr int Narrow = 84;
    constexpr int GothicWidth = 95;
    constexpr int BoldWidth = 65;
    struct Output {
        const char* name;
        Face face;
        const MetricTable& metrics;
        int width_percent;
    };
    // clang-format off
    const std::vector<Output> outputs = {
        {"TRIP", load("timesrb"), Triplex, Narrow},
        {"LITT", SmallFace(futural), Small, Full},
        {"SANS", futuram, SansSerif, Full},
        {"GOTH", load("gothiceng"), Gothic, GothicWidth},
        {"SCRI", load("cursive"), Script, Full},
        {"SIMP", futural, Simplex, Full},
        {"TSCR", load("timesib"), TriplexScript, Narrow},
        {"LCOM", load("timesr"), Complex, Full},
        {"EURO", MapStrokes(futural, Square), European, Full},
        {"BOLD", OutlineFace(bold_skeleton, OutlineShape{}), Bold, BoldWidth},
    };
    // clang-format on
    for (const Output& output : outputs) {
        const std::optional<std::vector<uint8_t>> bytes =
                Encode(output.face, output.metrics, output.width_percent, error);
        if (!bytes) {
            std::fprintf(stderr, "fontconv: %s: %s\n", output.name, error.c_str());
            return 1;
        }
        const std::string path = out_dir + "/" + output.name + ".CHR";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()),
                  static_cast<std::streamsize>(bytes->size()));
        if (!out) {
            std::fprintf(stderr, "fontconv: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
