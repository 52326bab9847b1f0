#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "graph/stroked_font.h"

namespace {

using graph::StrokedFont;

struct Segment {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool operator==(const Segment&) const = default;
    auto operator<=>(const Segment&) const = default;
};

constexpr std::array<const char*, 10> FontNames = {
        "TRIP", "LITT", "SANS", "GOTH", "SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};

std::string FontPath(const std::string& name)
{
    return std::string(FONTS_DIR) + "/" + name + ".CHR";
}

struct NamedFont {
    std::string name;
    StrokedFont font;
};

// The ten fonts that the build writes; a font that does not load is a failure of the caller's
// test, which then sees fewer than ten.
std::vector<NamedFont> LoadAll()
{
    std::vector<NamedFont> fonts;
    for (const char* name : FontNames) {
        if (std::optional<StrokedFont> font = StrokedFont::Load(FontPath(name))) {
            fonts.push_back({name, *font});
        } else {
            ADD_FAILURE() << "cannot load " << FontPath(name);
        }
    }
    return fonts;
}

std::optional<StrokedFont> LoadNamed(const std::string& name)
{
    return StrokedFont::Load(FontPath(name));
}

std::vector<Segment>
Strokes(const StrokedFont& font, std::string_view text, int x, int y, int direction, int size)
{
    std::vector<Segment> segments;
    font.Draw(text, x, y, direction, size, [&segments](int x0, int y0, int x1, int y1) {
        segments.push_back({x0, y0, x1, y1});
    });
    return segments;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small font built by hand: cap height 21, ascent 25, descender 7, x-height 14, 'g' drop 7,
// codes 'A' and 'B'. Size 4 puts one unit on one pixel (capitals from row 4 to row 25, lower
// case from row 11, descenders to row 32) and the other sizes are the size steps of that.
// 'A' is a stroke from (0, 0) to (10, 21) then (20, 0) and a dot at (10, 10); 'B' is one
// stroke from (0, 0) to (0, 21).
constexpr size_t TinyGlyphsAt = 94;
std::vector<uint8_t> TinyFont()
{
    std::vector<uint8_t> bytes = {'S', 'T', 'R', 'K', 2, 21, 25, 7, 14, 7, 100, 'A', 2, 0};
    // clang-format off
    const int rows[10][4] = {{2, 6, 15, 19}, {2, 7, 16, 21}, {3, 8, 18, 24}, {4, 11, 25, 32},
        {5, 14, 33, 42}, {6, 18, 41, 53}, {8, 22, 50, 64}, {10, 27, 62, 80}, {12, 33, 75, 96},
        {16, 44, 100, 128}};
    // clang-format on
    for (const auto& size : rows) {
        for (const int row : size) {
            bytes.push_back(static_cast<uint8_t>(row & 0xFF));
            bytes.push_back(static_cast<uint8_t>(row >> 8));
        }
    }
    const std::vector<uint8_t> glyphs = {// 'A': advance 20, two strokes
                                         20,
                                         2,
                                         3,
                                         0,
                                         0,
                                         10,
                                         21,
                                         20,
                                         0,
                                         1,
                                         10,
                                         10,
                                         // 'B': advance 12, one stroke
                                         12,
                                         1,
                                         2,
                                         0,
                                         0,
                                         0,
                                         21};
    bytes.insert(bytes.end(), glyphs.begin(), glyphs.end());
    return bytes;
}

TEST(StrokedFont, EveryFontLoadsAndDrawsDifferentlyFromTheOthers)
{
    const std::string sample = "Quick Brown {RIP} 0123 g&?";
    std::vector<std::vector<Segment>> drawn;
    const std::vector<NamedFont> fonts = LoadAll();
    ASSERT_EQ(fonts.size(), FontNames.size());
    for (const auto& [name, font] : fonts) {
        SCOPED_TRACE(name);
        drawn.push_back(Strokes(font, sample, 10, 20, 0, 4));
        EXPECT_GT(drawn.back().size(), 50U);
    }
    for (size_t a = 0; a < drawn.size(); ++a) {
        for (size_t b = a + 1; b < drawn.size(); ++b) {
            SCOPED_TRACE(std::string(FontNames[a]) + " and " + FontNames[b]);
            std::set<Segment> set_a(drawn[a].begin(), drawn[a].end());
            std::set<Segment> set_b(drawn[b].begin(), drawn[b].end());
            EXPECT_NE(set_a, set_b);
        }
    }
}

TEST(StrokedFont, EveryPrintableCharacterHasStrokesExceptTheSpace)
{
    const std::vector<NamedFont> fonts = LoadAll();
    ASSERT_EQ(fonts.size(), FontNames.size());
    for (const auto& [name, font] : fonts) {
        for (int code = 32; code <= 126; ++code) {
            SCOPED_TRACE(name + " code " + std::to_string(code));
            const std::string text(1, static_cast<char>(code));
            EXPECT_TRUE(font.HasGlyph(static_cast<unsigned char>(code)));
            EXPECT_EQ(Strokes(font, text, 0, 0, 0, 4).empty(), code == ' ');
            EXPECT_GT(font.TextWidth(text, 4), 0);
        }
    }
}

// Size 4 is the design size; the others are 3/5, 2/3, 3/4, 4/3, 5/3, 2, 5/2, 3 and 4 times it.
TEST(StrokedFont, WidthFollowsTheSizeSteps)
{
    constexpr std::array<std::pair<int, int>, 11> steps = {
            {{1, 1},
             {3, 5},
             {2, 3},
             {3, 4},
             {1, 1},
             {4, 3},
             {5, 3},
             {2, 1},
             {5, 2},
             {3, 1},
             {4, 1}}
    };
    const std::array<std::string, 3> texts = {"Battlefield BBS", "i", "WWW mmm 0123456789"};
    const std::vector<NamedFont> fonts = LoadAll();
    ASSERT_EQ(fonts.size(), FontNames.size());
    for (const auto& [name, font] : fonts) {
        for (const std::string& text : texts) {
            const int design = font.TextWidth(text, 4);
            for (int size = 1; size <= 10; ++size) {
                SCOPED_TRACE(name + " \"" + text + "\" size " + std::to_string(size));
                const auto [numerator, denominator] = steps[static_cast<size_t>(size)];
                // Each width is rounded once, the design width too: allow both roundings.
                const double expected = static_cast<double>(design * numerator) / denominator;
                EXPECT_NEAR(font.TextWidth(text, size),
                            expected,
                            0.5 + 0.5 * numerator / denominator + 1e-9);
                if (size > 1) {
                    EXPECT_GE(font.TextWidth(text, size), font.TextWidth(text, size - 1));
                }
            }
            // Size 7 is twice the design size, for the cell height too.
            EXPECT_NEAR(font.TextWidth(text, 7), 2 * design, 1);
            EXPECT_NEAR(font.TextHeight(7), 2 * font.TextHeight(4), 1);
        }
    }
}

// Where real pictures put their text, and what the sizes must give for it to fit.
TEST(StrokedFont, SizesFitTheLayoutsOfRealPictures)
{
    const std::vector<NamedFont> fonts = LoadAll();
    ASSERT_EQ(fonts.size(), FontNames.size());
    const auto font = [&fonts](const std::string& name) -> const StrokedFont& {
        return std::find_if(fonts.begin(),
                            fonts.end(),
                            [&name](const NamedFont& f) { return f.name == name; })
                ->font;
    };

    // An artist's signature in the small font at size 4 with its top at y = 338.
    EXPECT_LE(338 + font("LITT").TextHeight(4), 350);
    int lowest = 0;
    for (const Segment& s : Strokes(font("LITT"), "Art by Someone (c) 1994 {jgpq}", 0, 338, 0, 4)) {
        lowest = std::max({lowest, s.y0, s.y1});
    }
    EXPECT_LE(lowest, 349);
    EXPECT_LE(475 + font("LITT").TextWidth("Ripped by Herb Dunn  8/93", 4), 640);

    // A title in triplex script at size 5 from x = 210; menu numbers at size 2 stacked 48
    // pixels apart, each followed at x + 21 by its label at size 1, the labels of the left
    // column ending before x = 210.
    const StrokedFont& script = font("TSCR");
    EXPECT_LE(210 + script.TextWidth("Battlefield BBS", 5), 640);
    EXPECT_LT(script.TextHeight(2), 48);
    EXPECT_LE(script.TextWidth("1.", 2), 21);
    EXPECT_LE(51 + script.TextWidth("Missle Command", 1), 210);
    // Size 1 menu labels are readable: capitals at least 8 pixels tall.
    int cap_top = 1000;
    int cap_bottom = -1000;
    for (const Segment& s : Strokes(script, "H", 0, 0, 0, 1)) {
        cap_top = std::min({cap_top, s.y0, s.y1});
        cap_bottom = std::max({cap_bottom, s.y0, s.y1});
    }
    EXPECT_GE(cap_bottom - cap_top + 1, 8);

    // A notice in triplex size 1, one line of 67 characters from x = 22.
    EXPECT_LE(22 + font("TRIP").TextWidth(
                           "This screen display is made available as per federal requirements", 1),
              640);

    // A line in bold size 1 from x = 373 whose letters the picture fills one by one, the last
    // fill at x = 622: the line reaches past it and stays on the screen.
    const StrokedFont& bold = font("BOLD");
    EXPECT_GT(373 + bold.TextWidth("Please Enter Your", 1), 622);
    EXPECT_LE(373 + bold.TextWidth("Please Enter Your", 1), 640);

    // Sans serif and complex at size 4 across most of the screen.
    EXPECT_LE(60 + font("SANS").TextWidth("FOR YOUR     VIEWING PLEASURE", 4), 640);
    EXPECT_LE(27 + font("LCOM").TextWidth("America's correctional paradise", 4), 640);
}

// The small font's comma keeps a tail below the baseline at the sizes pictures write it in
// ("hatred," at size 5 reads "hatred." without it): the comma reaches lower than the letters
// before it, which all rest on the baseline.
TEST(StrokedFont, SmallCommaHasATailBelowTheBaseline)
{
    const std::optional<StrokedFont> small = LoadNamed("LITT");
    ASSERT_TRUE(small);
    for (const int size : {4, 5}) {
        int baseline = 0;
        for (const Segment& s : Strokes(*small, "hatred", 390, 24, 0, size)) {
            baseline = std::max({baseline, s.y0, s.y1});
        }
        const int comma_x = 390 + small->TextWidth("hatred", size);
        int lowest = 0;
        for (const Segment& s : Strokes(*small, ",", comma_x, 24, 0, size)) {
            lowest = std::max({lowest, s.y0, s.y1});
        }
        EXPECT_GT(lowest, baseline) << "size " << size;
    }
}

TEST(StrokedFont, HorizontalTextLiesBelowAndRightOfItsReferencePoint)
{
    const std::string text = "{Ag|jQ}_^`'";
    const std::vector<NamedFont> fonts = LoadAll();
    ASSERT_EQ(fonts.size(), FontNames.size());
    for (const auto& [name, font] : fonts) {
        for (int size = 1; size <= 10; ++size) {
            SCOPED_TRACE(name + " size " + std::to_string(size));
            const int x = 100;
            const int y = 50;
            const int width = font.TextWidth(text, size);
            const int height = font.TextHeight(size);
            for (const Segment& s : Strokes(font, text, x, y, 0, size)) {
                for (const auto& [px, py] : {std::pair(s.x0, s.y0), std::pair(s.x1, s.y1)}) {
                    EXPECT_GE(py, y);
                    EXPECT_LE(py, y + height);
                    EXPECT_GE(px, x - size);
                    EXPECT_LE(px, x + width + size);
                }
            }
        }
    }
}

TEST(StrokedFont, PointsAreScaledFromTheBaselineUpward)
{
    const std::optional<StrokedFont> font = StrokedFont::Parse(TinyFont());
    ASSERT_TRUE(font.has_value());
    // Size 4 is one unit per pixel; the capitals start 4 rows below the reference y.
    const std::vector<Segment> expected = {
            { 5, 32, 15, 11},
            {15, 11, 25, 32},
            {15, 22, 15, 22},
            {25, 32, 25, 11}
    };
    EXPECT_EQ(Strokes(*font, "AB", 5, 7, 0, 4), expected);
    EXPECT_EQ(font->TextWidth("AB", 4), 32);
    EXPECT_EQ(font->TextHeight(4), 33);
    // Size 7 doubles every offset from the reference point.
    const std::vector<Segment> doubled = {
            { 5, 57, 25, 15},
            {25, 15, 45, 57},
            {25, 37, 25, 37},
            {45, 57, 45, 15}
    };
    EXPECT_EQ(Strokes(*font, "AB", 5, 7, 0, 7), doubled);
    // Sizes outside 1..10 are taken as the nearest of them.
    EXPECT_EQ(Strokes(*font, "AB", 5, 7, 0, 25), Strokes(*font, "AB", 5, 7, 0, 10));
    EXPECT_EQ(Strokes(*font, "AB", 5, 7, 0, 0), Strokes(*font, "AB", 5, 7, 0, 1));
}

TEST(StrokedFont, VerticalTextIsTheSameStrokesTurnedCounterClockwise)
{
    const std::string text = "Vertical Text 42!";
    const std::vector<NamedFont> fonts = LoadAll();
    ASSERT_EQ(fonts.size(), FontNames.size());
    for (const auto& [name, font] : fonts) {
        for (const int size : {1, 4, 7, 10}) {
            SCOPED_TRACE(name + " size " + std::to_string(size));
            const int x = 300;
            const int y = 340;
            const std::vector<Segment> horizontal = Strokes(font, text, x, y, 0, size);
            std::vector<Segment> turned_back;
            for (const Segment& s : Strokes(font, text, x, y, 1, size)) {
                // Turning (dx, dy) a quarter clockwise gives (-dy, dx) back.
                turned_back.push_back(
                        {x + (y - s.y0), y + (s.x0 - x), x + (y - s.y1), y + (s.x1 - x)});
            }
            EXPECT_EQ(turned_back, horizontal);
            // Upward: the last stroke of the text is above the first.
            const std::vector<Segment> vertical = Strokes(font, text, x, y, 1, size);
            ASSERT_FALSE(vertical.empty());
            EXPECT_LT(vertical.back().y1, vertical.front().y0);
        }
    }
}

TEST(StrokedFont, CharacterWithoutGlyphAdvancesBySpace)
{
    const std::optional<StrokedFont> triplex = LoadNamed("TRIP");
    ASSERT_TRUE(triplex.has_value());
    const StrokedFont& font = *triplex;
    for (const char missing : {'\x01', '\x1F', '\x7F', '\x80', '\xDB', '\xFF'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(missing)));
        EXPECT_FALSE(font.HasGlyph(static_cast<unsigned char>(missing)));
        const std::string with_missing = std::string("Ab") + missing + "cD";
        EXPECT_EQ(font.TextWidth(with_missing, 3), font.TextWidth("Ab cD", 3));
        EXPECT_EQ(Strokes(font, with_missing, 5, 5, 0, 3), Strokes(font, "Ab cD", 5, 5, 0, 3));
    }
    // A font without a space glyph advances by half its cap height.
    const std::optional<StrokedFont> tiny = StrokedFont::Parse(TinyFont());
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->TextWidth("A A", 4), 20 + 11 + 20);
}

TEST(StrokedFont, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = TinyFont();
    ASSERT_TRUE(StrokedFont::Parse(good).has_value());
    const auto changed = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    const size_t glyphs = TinyGlyphsAt;
    // clang-format off
    const std::vector<Case> cases = {
        {"empty", {}},
        {"magic only", {'S', 'T', 'R', 'K'}},
        {"bad magic", changed(0, 'X')},
        {"old font file magic", {'P', 'K', 8, 8, 'B', 'G', 'I', ' ', 0, 0, 0, 0}},
        {"unknown version", changed(4, 1)},
        {"cap height 1", changed(5, 1)},
        {"cap height above 127", changed(5, 200)},
        {"ascent below cap height", changed(6, 20)},
        {"x-height 0", changed(8, 0)},
        {"x-height at the cap height", changed(8, 21)},
        {"glyph drop 0", changed(9, 0)},
        {"glyph drop below the descender", changed(9, 8)},
        {"width 0", changed(10, 0)},
        {"codes past 255", changed(11, 0xFF)},
        {"no glyphs", changed(12, 0)},
        {"more glyphs than the file holds", changed(12, 3)},
        {"huge glyph count", changed(13, 0xFF)},
        {"capitals below the lower case", changed(14, 7)},
        {"baseline above the lower case", changed(14 + 8 * 3 + 4, 10)},
        {"descender above the baseline", changed(14 + 8 * 9 + 6, 99)},
        {"rows far past any screen", changed(14 + 8 * 9 + 7, 0x40)},
        {"stroke count past the end", changed(glyphs + 1, 200)},
        {"point count past the end", changed(glyphs + 2, 255)},
        {"point count 0", changed(glyphs + 2, 0)},
        {"trailing byte", longer},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(StrokedFont::Parse(c.bytes).has_value());
    }
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE("truncated to " + std::to_string(length));
        EXPECT_FALSE(StrokedFont::Parse({good.begin(), good.begin() + static_cast<long>(length)})
                             .has_value());
    }
}

TEST(StrokedFont, EveryTruncationOfARealFontIsRefused)
{
    const std::vector<uint8_t> bytes = ReadBytes(FontPath("SIMP"));
    ASSERT_GT(bytes.size(), 1000U);
    ASSERT_TRUE(StrokedFont::Parse(bytes).has_value());
    for (size_t length = 0; length < bytes.size(); ++length) {
        if (StrokedFont::Parse({bytes.begin(), bytes.begin() + static_cast<long>(length)})) {
            ADD_FAILURE() << "truncated to " << length << " bytes was accepted";
        }
    }
}

// Damage that keeps every count in range cannot be told from a font; it must still never read
// out of bounds. Every single byte of a real font is set to 0x00 and 0xFF in turn, and whatever
// loads is drawn at the largest size.
TEST(StrokedFont, ChangedBytesNeverReadOutOfBounds)
{
    const std::vector<uint8_t> bytes = ReadBytes(FontPath("LITT"));
    ASSERT_FALSE(bytes.empty());
    int accepted = 0;
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at] = value;
            if (const std::optional<StrokedFont> font = StrokedFont::Parse(damaged)) {
                ++accepted;
                int lines = 0;
                font->Draw(
                        "The quick brown fox ~\x01\xFF", 0, 0, 1, 10, [&lines](int, int, int, int) {
                            ++lines;
                        });
                EXPECT_GE(font->TextWidth("xyz", 10), 0);
            }
        }
    }
    // Bytes that are coordinates load whatever their value.
    EXPECT_GT(accepted, 0);
}

TEST(StrokedFont, MissingOrUnreadablePathsGiveNothing)
{
    EXPECT_FALSE(StrokedFont::Load(FontPath("NONE")).has_value());
    EXPECT_FALSE(StrokedFont::Load("").has_value());
    EXPECT_FALSE(StrokedFont::Load(FONTS_DIR).has_value());
    EXPECT_FALSE(StrokedFont::Load(std::string(FONTS_DIR) + "/NOTICE").has_value());
}

} // namespace
