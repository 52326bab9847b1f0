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
// curves thinned to fewer points for tiny sizes, EURO is SIMP with every curve squared into
// straight and 45-degree runs, and BOLD is SANS with every stroke drawn twice one unit apart.

#include <algorithm>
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

// Every stroke once more, one unit to the right, and one unit more advance.
Face Embolden(const Face& face)
{
    Face out = face;
    for (Glyph& glyph : out) {
        const size_t count = glyph.strokes.size();
        for (size_t i = 0; i < count; ++i) {
            Stroke copy = glyph.strokes[i];
            for (Point& p : copy) {
                ++p.x;
            }
            glyph.strokes.push_back(copy);
        }
        if (!glyph.strokes.empty() || glyph.advance > 0) {
            ++glyph.advance;
        }
    }
    return out;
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

std::optional<std::vector<uint8_t>> Encode(const Face& face, int design_cap_px, std::string& error)
{
    const Glyph& h = face[static_cast<size_t>('H' - FirstCode)];
    int cap = 0;
    int ascent = 0;
    int lowest = 0;
    for (const Stroke& s : h.strokes) {
        for (const Point& p : s) {
            cap = std::max(cap, p.y);
        }
    }
    for (const Glyph& glyph : face) {
        for (const Stroke& s : glyph.strokes) {
            for (const Point& p : s) {
                ascent = std::max(ascent, p.y);
                lowest = std::min(lowest, p.y);
                if (p.x < -128 || p.x > 127 || p.y < -128 || p.y > 127) {
                    error = "point outside the signed byte grid";
                    return std::nullopt;
                }
            }
        }
    }
    if (cap < 1 || cap > 127 || ascent > 127 || -lowest > 127) {
        error = "metrics out of range";
        return std::nullopt;
    }
    std::vector<uint8_t> out = {'S', 'T', 'R', 'K', 1};
    Put(out, cap);
    Put(out, ascent);
    Put(out, -lowest);
    Put(out, design_cap_px);
    Put(out, FirstCode);
    Put(out, GlyphCount);
    Put(out, GlyphCount >> 8);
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
    const Face rowmand = load("rowmand");
    Face futuram = load("futuram");
    // futuram has angle brackets where the braces belong; rowmand has the braces.
    TakeGlyphs(futuram, rowmand, "{}");

    // Capitals in pixels at size 4, the design size. One font unit per pixel (21) for most; the
    // two triplex faces of the Hershey set are wider than most, so they are drawn a little
    // smaller (18), which lets real pictures' size 1 notices and menus fit where they were
    // laid out; the small font is a third of the others so that it stays small at size 4.
    constexpr int Normal = 21;
    constexpr int Triplex = 18;
    constexpr int Small = 7;
    struct Output {
        const char* name;
        Face face;
        int design_cap_px;
    };
    // clang-format off
    const std::vector<Output> outputs = {
        {"TRIP", load("timesrb"), Triplex},
        {"LITT", MapStrokes(futural, ThinForSmallSizes), Small},
        {"SANS", futuram, Normal},
        {"GOTH", load("gothiceng"), Normal},
        {"SCRI", load("cursive"), Normal},
        {"SIMP", futural, Normal},
        {"TSCR", load("timesib"), Triplex},
        {"LCOM", load("timesr"), Normal},
        {"EURO", MapStrokes(futural, Square), Normal},
        {"BOLD", Embolden(futuram), Normal},
    };
    // clang-format on
    for (const Output& output : outputs) {
        const std::optional<std::vector<uint8_t>> bytes =
                Encode(output.face, output.design_cap_px, error);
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
