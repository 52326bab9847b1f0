// Stroked text through the graphics library: fonts found in the font directory given to
// InitGraph, a missing font falling back to the 8 x 8 font, and the current position.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graph/graph.h"
#include "graph/stroked_font.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

// Frame() copies WidthPx * HeightPx bytes and Lit() scans the same area, so both sizes must match
// the mode that Start() selects.
constexpr int WidthPx = 640;
constexpr int HeightPx = 350;

// A fresh machine and graphics context in graphics mode, with the current directory set to a folder
// of the test's choice (font files are also looked for there).
class StrokedText : public ::testing::Test {
protected:
    // The test's name is part of the folder's name, so that two tests of this suite do not share
    // font files. A folder that already exists is accepted as it is.
    void SetUp() override
    {
        m_old_dir = fs::current_path();
        m_empty_dir = fs::temp_directory_path() /
                      ("graph_fonts_" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_empty_dir);
    }
    // The old directory is restored before the folder is removed, since some systems refuse to
    // delete the current directory. The error_code overload keeps a failed removal from throwing
    // out of the teardown.
    void TearDown() override
    {
        fs::current_path(m_old_dir);
        std::error_code ignored;
        fs::remove_all(m_empty_dir, ignored);
    }
    // Enters graphics with font_dir as the font directory, from the folder where the build
    // writes FONTS (where the programs run) or from an empty folder.
    void Start(bool beside_fonts, const std::string& font_dir)
    {
        // A relative font directory such as "FONTS" is resolved from here: beside the built fonts
        // it exists, while in the empty folder it does not unless the test creates it.
        fs::current_path(beside_fonts ? fs::path(FONTS_DIR).parent_path() : m_empty_dir);
        int driver = graph::EGA;
        int mode = graph::EGAHi;
        // The result is read once afterwards and dropped. Reading resets it, so the first
        // GraphResult() of a test reports on the test's own calls and not on InitGraph.
        m_graphics.InitGraph(driver, mode, font_dir);
        (void)m_graphics.GraphResult();
    }
    // One byte per pixel, row after row. The bytes are copied, so a frame kept for comparison does
    // not change when the screen is cleared or drawn on again.
    std::vector<uint8_t> Frame() const
    {
        return std::vector<uint8_t>(m_machine.ega.Pixels(),
                                    m_machine.ega.Pixels() + WidthPx * HeightPx);
    }
    // Holds the (x, y) of the pixels whose colour is not 0. It relies on a background of 0, which
    // is what Clear() paints.
    std::set<std::pair<int, int>> Lit() const
    {
        std::set<std::pair<int, int>> lit;
        for (int y = 0; y < HeightPx; ++y) {
            for (int x = 0; x < WidthPx; ++x) {
                if (m_machine.ega.Pixel(x, y) != 0) {
                    lit.insert({x, y});
                }
            }
        }
        return lit;
    }
    void Clear() { m_machine.ega.Clear(0); }
    void WriteFile(const fs::path& path, const std::string& bytes)
    {
        // Binary mode and the explicit size keep zero bytes and line ends as given. A failed
        // ASSERT leaves only this helper, and the calling test runs on.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    // The frame of "Quick {RIP} 42" drawn in a font at size 3.
    std::vector<uint8_t> Sample(int font)
    {
        Clear();
        // An error from selecting the font stays pending, so the caller can still read it with
        // GraphResult() after the sample has been drawn.
        m_graphics.SetTextStyle(font, graph::HorizDir, 3);
        m_graphics.OutTextXY(20, 30, "Quick {RIP} 42");
        return Frame();
    }

    // Must stay declared before m_graphics, which is built on it: members are constructed in order
    // of declaration and destroyed in reverse.
    pc::Machine m_machine;
    graph::Graph m_graphics{m_machine};
    fs::path m_old_dir;
    fs::path m_empty_dir;
};

TEST_F(StrokedText, InstalledFontsAreNumberedFiveToTen)
{
    Start(true, "FONTS");
    const std::array<const char*, 6> names = {"SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};
    for (size_t i = 0; i < names.size(); ++i) {
        // Numbers follow the order of installation: "SCRI" at index 0 becomes font 5 and "BOLD" at
        // index 5 becomes font 10.
        EXPECT_EQ(m_graphics.InstallUserFont(names[i]), static_cast<int>(i) + 5);
    }
}

TEST_F(StrokedText, EveryFontDrawsFromTheFontDirectoryAndDiffersFromTheOthers)
{
    Start(true, "FONTS");
    for (const char* name : {"SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"}) {
        m_graphics.InstallUserFont(name);
    }
    std::vector<std::vector<uint8_t>> frames;
    // Fonts 1 to 4 need no installing; 5 to 10 exist only because of the six calls above, so the
    // upper bound has to follow that list.
    for (int font = 1; font <= 10; ++font) {
        SCOPED_TRACE("font " + std::to_string(font));
        Clear();
        m_graphics.SetTextStyle(font, graph::HorizDir, 4);
        EXPECT_EQ(m_graphics.GraphResult(), graph::grOk);
        m_graphics.OutTextXY(20, 30, "Quick {RIP} 42");
        const std::set<std::pair<int, int>> lit = Lit();
        EXPECT_GT(lit.size(), 100U);
        const int width = m_graphics.TextWidth("Quick {RIP} 42");
        const int height = m_graphics.TextHeight("Quick {RIP} 42");
        // Strokes may stick out of the measured width by up to 4 pixels on either side. Downwards
        // the limit is inclusive, which allows a single row below a cell that starts at row 30.
        for (const auto& [x, y] : lit) {
            EXPECT_GE(y, 30);
            EXPECT_LE(y, 30 + height);
            EXPECT_GE(x, 20 - 4);
            EXPECT_LE(x, 20 + width + 4);
        }
        frames.push_back(Frame());
    }
    // Compares each pair once, 45 pairs for ten frames. An equal pair would mean that two font
    // numbers drew the same thing, for instance because both had fallen back to the bitmap font.
    for (size_t a = 0; a < frames.size(); ++a) {
        for (size_t b = a + 1; b < frames.size(); ++b) {
            EXPECT_NE(frames[a], frames[b]) << "fonts " << a + 1 << " and " << b + 1;
        }
    }
}

TEST_F(StrokedText, StrokesComeFromTheFontFile)
{
    Start(true, "FONTS");
    // A second, direct load of the font file gives the expected strokes and sizes without going
    // through the graphics context under test.
    const std::optional<graph::StrokedFont> font =
            graph::StrokedFont::Load(std::string(FONTS_DIR) + "/GOTH.CHR");
    ASSERT_TRUE(font.has_value());
    // A colour other than 0 lets the pixel checks below tell a drawn stroke from the background,
    // and confirms the colour as well.
    m_graphics.SetColor(14);
    m_graphics.SetTextStyle(graph::GothicFont, graph::HorizDir, 3);
    ASSERT_EQ(m_graphics.GraphResult(), graph::grOk);
    m_graphics.OutTextXY(50, 60, "Gothic");
    EXPECT_EQ(m_graphics.TextWidth("Gothic"), font->TextWidth("Gothic", 3));
    EXPECT_EQ(m_graphics.TextHeight("Gothic"), font->TextHeight(3));
    // Every end of every stroke is lit in the drawing colour.
    int ends = 0;
    // Replays the strokes at the position and size used on the screen, but draws nothing: the
    // callback only looks up both ends of each stroke in the frame already there.
    font->Draw("Gothic", 50, 60, 0, 3, [&](int x0, int y0, int x1, int y1) {
        EXPECT_EQ(m_machine.ega.Pixel(x0, y0), 14) << x0 << "," << y0;
        EXPECT_EQ(m_machine.ega.Pixel(x1, y1), 14) << x1 << "," << y1;
        ++ends;
    });
    // Without this count the test would pass even if Draw never called back, as no pixel would
    // have been checked.
    EXPECT_GT(ends, 20);
}

TEST_F(StrokedText, MissingFontFallsBackToTheBitmapFont)
{
    // The bitmap font's drawing of the same text, for comparison.
    Start(false, "NOFONTS");
    // The default font is selected without an error although this folder has no font files, so its
    // frame can serve as the reference.
    m_graphics.SetTextStyle(graph::DefaultFont, graph::HorizDir, 2);
    ASSERT_EQ(m_graphics.GraphResult(), graph::grOk);
    m_graphics.OutTextXY(10, 20, "Fallback");
    const std::vector<uint8_t> bitmap = Frame();

    for (const int font :
         {graph::TriplexFont, graph::SmallFont, graph::SansSerifFont, graph::GothicFont}) {
        SCOPED_TRACE("font " + std::to_string(font));
        Clear();
        m_graphics.SetTextStyle(font, graph::HorizDir, 2);
        // The first read returns the error and clears it; the second finds grOk. The order of
        // these two lines therefore matters.
        EXPECT_EQ(m_graphics.GraphResult(), graph::grFontNotFound);
        EXPECT_EQ(m_graphics.GraphResult(), graph::grOk);
        m_graphics.OutTextXY(10, 20, "Fallback");
        EXPECT_EQ(Frame(), bitmap);
        // Eight characters of 8 pixels at size 2 give 128 pixels, and one row of text gives 16.
        // The measurements must fall back along with the drawing.
        EXPECT_EQ(m_graphics.TextWidth("Fallback"), 8 * 8 * 2);
        EXPECT_EQ(m_graphics.TextHeight("Fallback"), 8 * 2);
        // Selecting it again still reports it missing.
        m_graphics.SetTextStyle(font, graph::HorizDir, 2);
        // The failure is remembered as a failure: a repeated selection must not pass silently just
        // because the font was tried before.
        EXPECT_EQ(m_graphics.GraphResult(), graph::grFontNotFound);
    }
}

TEST_F(StrokedText, DamagedFontFileFallsBackToTheBitmapFont)
{
    Start(false, "");
    // An empty file, a file in some other format, and a header whose glyphs run past code 255.
    const std::string empty;
    // The literal is split because a hex escape takes in as many hex digits as follow it. Joined
    // up, the B of "BGI" would become part of the escape before it.
    const std::string foreign = "PK\x08\x08"
                                "BGI font";
    // The length is passed because the last byte is zero; built from the pointer alone, the string
    // would end before it and be one byte short.
    std::string header = std::string("STRK\x02\x15\x19\x07\x0E\x07\x64\x20\xFF\x00", 14);
    // Appends 80 bytes: ten sizes with four rows each, a row being its value and a zero byte. Size
    // 1 adds 1, 2, 3, 4 and size 10 adds 10, 20, 30, 40, so each value fits in the first byte.
    for (int size = 1; size <= 10; ++size) {
        for (const int row : {size, 2 * size, 3 * size, 4 * size}) {
            header += static_cast<char>(row);
            header += '\0';
        }
    }
    const std::vector<std::pair<std::string, std::string>> files = {
            {"TRIP.CHR",   empty},
            {"LITT.CHR", foreign},
            {"SANS.CHR",  header}
    };
    for (const auto& [name, bytes] : files) {
        WriteFile(m_empty_dir / name, bytes);
    }
    for (const int font : {graph::TriplexFont, graph::SmallFont, graph::SansSerifFont}) {
        SCOPED_TRACE("font " + std::to_string(font));
        m_graphics.SetTextStyle(font, graph::HorizDir, 1);
        // All three kinds of damage are reported like a file that is not there, and the text is
        // then measured in the bitmap font: 3 characters * 8 pixels * size 1 = 24.
        EXPECT_EQ(m_graphics.GraphResult(), graph::grFontNotFound);
        EXPECT_EQ(m_graphics.TextWidth("abc"), 24);
    }
}

TEST_F(StrokedText, FontSourceHandsFontsFromMemoryInPlaceOfTheFiles)
{
    Start(true, "FONTS");
    // The reference frame is drawn from the files. The second Start() below runs InitGraph again,
    // so the font loaded here cannot stand in for the one the source supplies.
    const std::vector<uint8_t> triplex = Sample(graph::TriplexFont);
    ASSERT_EQ(m_graphics.GraphResult(), graph::grOk);

    // From a folder without fonts: the source alone supplies them, by file name.
    Start(false, "NOFONTS");
    const std::optional<std::vector<uint8_t>> bytes =
            graph::StrokedFont::ReadFile(std::string(FONTS_DIR) + "/TRIP.CHR");
    ASSERT_TRUE(bytes.has_value());
    std::vector<std::string> asked;
    // The callback refers to the local variables asked and bytes, so it may be called only while
    // they live. It records each request before answering: one good font, one damaged font, and
    // nothing for other names.
    m_graphics.SetFontSource([&](std::string_view name) -> std::optional<std::vector<uint8_t>> {
        asked.emplace_back(name);
        if (name == "TRIP.CHR") {
            return bytes;
        }
        if (name == "SANS.CHR") {
            return std::vector<uint8_t>{'S', 'T', 'R', 'K'}; // damaged
        }
        return std::nullopt;
    });
    EXPECT_EQ(Sample(graph::TriplexFont), triplex);
    EXPECT_EQ(m_graphics.GraphResult(), graph::grOk);
    for (const int font : {graph::SmallFont, graph::SansSerifFont}) {
        SCOPED_TRACE("font " + std::to_string(font));
        m_graphics.SetTextStyle(font, graph::HorizDir, 1);
        // A source that returns nothing and one that returns unusable bytes end the same way, in
        // grFontNotFound and the bitmap font.
        EXPECT_EQ(m_graphics.GraphResult(), graph::grFontNotFound);
        EXPECT_EQ(m_graphics.TextWidth("abc"), 24);
    }
    // Each font is asked for once until InitGraph forgets them.
    m_graphics.SetTextStyle(graph::TriplexFont, graph::HorizDir, 1);
    // Choosing the small font again adds no request although it was not found the first time:
    // failures are remembered as well as loaded fonts.
    m_graphics.SetTextStyle(graph::SmallFont, graph::HorizDir, 1);
    // The names appear in order of first use. The extra parentheses keep the macro from splitting
    // its arguments at the commas inside the braces.
    EXPECT_EQ(asked, (std::vector<std::string>{"TRIP.CHR", "LITT.CHR", "SANS.CHR"}));

    // An empty source goes back to the files, which this folder lacks.
    m_graphics.SetFontSource({});
    int driver = graph::EGA;
    int mode = graph::EGAHi;
    // InitGraph has to run again here, because the triplex font that came from the source would
    // otherwise still be loaded and hide the missing file.
    m_graphics.InitGraph(driver, mode, "NOFONTS");
    m_graphics.SetTextStyle(graph::TriplexFont, graph::HorizDir, 1);
    EXPECT_EQ(m_graphics.GraphResult(), graph::grFontNotFound);
}

TEST_F(StrokedText, FontFoldersAreSearchedAfterTheInitGraphFolder)
{
    Start(true, "FONTS");
    const std::vector<uint8_t> gothic = Sample(graph::GothicFont);
    const std::vector<uint8_t> triplex = Sample(graph::TriplexFont);
    // If the two fonts looked alike, the comparison further down could not show which file had
    // been used.
    ASSERT_NE(gothic, triplex);

    // MINE holds the gothic font under the triplex font's name, and a damaged small font.
    Start(false, "MINE");
    // The folder is made and filled only after InitGraph has been given its name, which works
    // because a font file is read when its font is selected.
    fs::create_directories(m_empty_dir / "MINE");
    const std::optional<std::vector<uint8_t>> bytes =
            graph::StrokedFont::ReadFile(std::string(FONTS_DIR) + "/GOTH.CHR");
    ASSERT_TRUE(bytes.has_value());
    WriteFile(m_empty_dir / "MINE" / "TRIP.CHR", std::string(bytes->begin(), bytes->end()));
    WriteFile(m_empty_dir / "MINE" / "LITT.CHR", "STRK");
    m_graphics.SetFontFolders({FONTS_DIR});
    // Asking for triplex draws gothic, so the file in MINE was taken ahead of the real TRIP.CHR in
    // FONTS_DIR.
    EXPECT_EQ(Sample(graph::TriplexFont), gothic);
    EXPECT_EQ(m_graphics.GraphResult(), graph::grOk);
    // A file that holds no font is passed over for the next folder's.
    m_graphics.SetTextStyle(graph::SmallFont, graph::HorizDir, 1);
    // LITT.CHR in MINE is only four bytes long, so success here means that the search went on to
    // FONTS_DIR.
    EXPECT_EQ(m_graphics.GraphResult(), graph::grOk);
}

TEST_F(StrokedText, ContextsSharingAFontCacheParseEachFontOnce)
{
    Start(true, "FONTS");
    const auto cache = std::make_shared<graph::FontCache>();
    // The cache is set after Start(), and no font has been selected by then, so both contexts do
    // all their loading through it.
    m_graphics.SetFontCache(cache);
    pc::Machine other_machine;
    graph::Graph other(other_machine);
    other.SetFontCache(cache);
    int driver = graph::EGA;
    int mode = graph::EGAHi;
    other.InitGraph(driver, mode, "FONTS");
    for (graph::Graph* graphics : {&m_graphics, &other}) {
        for (const int font : {graph::TriplexFont, graph::GothicFont}) {
            graphics->SetTextStyle(font, graph::HorizDir, 2);
            EXPECT_EQ(graphics->GraphResult(), graph::grOk);
            // The row depends on the font number, which keeps the two texts apart: triplex (1)
            // starts at row 10 and gothic (4) at row 190.
            graphics->OutTextXY(10, 10 + 60 * (font - 1), "Shared");
        }
    }
    // Four selections in two contexts leave two entries, one for each font and not one for each
    // context.
    EXPECT_EQ(cache->Size(), 2);
    EXPECT_EQ(Frame(),
              std::vector<uint8_t>(other_machine.ega.Pixels(),
                                   other_machine.ega.Pixels() + WidthPx * HeightPx));
    // InitGraph reads the font files again, and the cache knows their bytes.
    m_graphics.InitGraph(driver, mode, "FONTS");
    m_graphics.SetTextStyle(graph::TriplexFont, graph::HorizDir, 2);
    EXPECT_EQ(m_graphics.GraphResult(), graph::grOk);
    // The count stays at 2, so the bytes read again were matched to the entry they already had
    // instead of being added as a new one.
    EXPECT_EQ(cache->Size(), 2);
}

TEST_F(StrokedText, OutTextMovesThePositionByTheWidthAndOutTextXYLeavesIt)
{
    Start(true, "FONTS");
    m_graphics.SetTextStyle(graph::TriplexFont, graph::HorizDir, 5);
    ASSERT_EQ(m_graphics.GraphResult(), graph::grOk);
    m_graphics.MoveTo(30, 40);
    // OutText advances only x, from 30 by the width of the text, and leaves y at 40.
    m_graphics.OutText("Move");
    EXPECT_EQ(m_graphics.GetX(), 30 + m_graphics.TextWidth("Move"));
    EXPECT_EQ(m_graphics.GetY(), 40);
    // Drawn well away from the current position, so a change of either coordinate would show in
    // the checks that follow.
    m_graphics.OutTextXY(200, 200, "Stay");
    EXPECT_EQ(m_graphics.GetX(), 30 + m_graphics.TextWidth("Move"));
    EXPECT_EQ(m_graphics.GetY(), 40);
}

// Text written in pieces ends where the same text written at once ends, and looks the same:
// the position keeps what each piece's width leaves of a pixel.
TEST_F(StrokedText, TextInPiecesMatchesTheTextWrittenAtOnce)
{
    Start(true, "FONTS");
    for (const char* name : {"SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"}) {
        m_graphics.InstallUserFont(name);
    }
    // Font 0, the bitmap font, is included, which makes 11 fonts at 10 sizes.
    for (int font = 0; font <= 10; ++font) {
        for (int size = 1; size <= 10; ++size) {
            SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
            m_graphics.SetTextStyle(font, graph::HorizDir, size);
            ASSERT_EQ(m_graphics.GraphResult(), graph::grOk);
            const std::string whole = "TTiT.TT";
            Clear();
            m_graphics.MoveTo(3, 20);
            // Each character is a separate call, so a rounding error made per call would add up
            // over the seven characters and shift both the end and the later glyphs.
            for (const char c : whole) {
                m_graphics.OutText(std::string(1, c));
            }
            const int end = m_graphics.GetX();
            const std::vector<uint8_t> pieces = Frame();
            Clear();
            m_graphics.MoveTo(3, 20);
            m_graphics.OutText(whole);
            EXPECT_EQ(end, m_graphics.GetX());
            EXPECT_EQ(end, 3 + m_graphics.TextWidth(whole));
            EXPECT_EQ(Frame(), pieces);
        }
    }
    // Moving the position starts afresh: no part of a pixel is carried over.
    m_graphics.SetTextStyle(graph::TriplexFont, graph::HorizDir, 1);
    m_graphics.MoveTo(3, 20);
    m_graphics.OutText("T");
    // Moves to where the position already is. The pixel column does not change, but the remainder
    // is dropped, so the end below is twice the rounded width of one "T" and not the rounded width
    // of "TT".
    m_graphics.MoveTo(m_graphics.GetX(), 20);
    m_graphics.OutText("T");
    EXPECT_EQ(m_graphics.GetX(), 3 + 2 * m_graphics.TextWidth("T"));
}

// Rows down from the top of the cell to the top of the capitals ('H'), the top of the lower case
// ('x'), the baseline (the bottom of 'H') and the lowest pixel of a descender ('g'), for every
// font and size, measured from the pixels drawn.
TEST_F(StrokedText, EveryFontAndSizeLandsOnTheMetricTable)
{
    // Rows are counted from the reference point; the table is indexed by font number and then by
    // size - 1. In the bitmap font at size 2 each row is doubled, so row 6, the base at size 1,
    // covers rows 12 and 13 and base becomes 13.
    struct Rows {
        int top;
        int bow;
        int base;
        int drop;
    };
    // clang-format off
    const Rows table[11][10] = {
        {{0, 2, 6, 7}, {0, 4, 13, 15}, {0, 6, 20, 23}, {0, 8, 27, 31}, {0, 10, 34, 39},
         {0, 12, 41, 47}, {0, 14, 48, 55}, {0, 16, 55, 63}, {0, 18, 62, 71}, {0, 20, 69, 79}},
        {{6, 10, 18, 22}, {6, 11, 20, 24}, {8, 13, 23, 28}, {10, 17, 31, 38}, {13, 23, 41, 50},
         {16, 28, 51, 62}, {20, 34, 62, 76}, {25, 42, 77, 94}, {30, 51, 93, 114},
         {40, 67, 124, 152}},
        {{2, 3, 5, 6}, {2, 4, 6, 7}, {2, 3, 6, 7}, {3, 5, 9, 11}, {4, 7, 12, 14}, {5, 9, 15, 18},
         {6, 10, 18, 22}, {7, 12, 22, 27}, {9, 15, 27, 33}, {12, 20, 36, 44}},
        {{7, 11, 19, 23}, {7, 12, 21, 25}, {9, 14, 24, 29}, {11, 18, 32, 39}, {14, 24, 42, 51},
         {18, 30, 53, 64}, {22, 36, 64, 78}, {28, 45, 80, 97}, {33, 54, 96, 117},
         {44, 72, 128, 156}},
        {{7, 11, 19, 23}, {7, 12, 21, 25}, {9, 14, 24, 29}, {11, 18, 32, 39}, {14, 24, 42, 51},
         {18, 30, 53, 64}, {22, 36, 64, 78}, {28, 45, 80, 97}, {33, 54, 96, 117},
         {44, 72, 128, 156}},
        {{10, 17, 22, 29}, {10, 18, 24, 32}, {12, 21, 27, 36}, {16, 28, 37, 49}, {21, 37, 49, 65},
         {26, 46, 61, 80}, {32, 56, 74, 98}, {40, 70, 92, 122}, {48, 84, 111, 147},
         {63, 111, 147, 195}},
        {{9, 13, 21, 25}, {9, 14, 23, 27}, {11, 16, 26, 31}, {14, 21, 35, 42}, {18, 28, 46, 56},
         {23, 35, 58, 69}, {28, 42, 70, 84}, {35, 52, 87, 104}, {42, 63, 105, 126},
         {56, 84, 140, 168}},
        {{5, 9, 17, 21}, {5, 10, 19, 23}, {7, 12, 22, 27}, {9, 16, 30, 37}, {12, 22, 40, 49},
         {15, 27, 50, 61}, {19, 33, 61, 75}, {24, 41, 77, 93}, {29, 50, 92, 113},
         {39, 67, 123, 151}},
        {{8, 12, 20, 24}, {8, 13, 22, 26}, {10, 15, 25, 30}, {13, 20, 34, 41}, {17, 27, 45, 54},
         {22, 34, 57, 68}, {27, 41, 69, 83}, {34, 51, 86, 103}, {41, 62, 104, 125},
         {54, 83, 139, 167}},
        {{7, 14, 32, 38}, {7, 15, 35, 41}, {9, 18, 40, 47}, {12, 24, 54, 64}, {16, 32, 72, 85},
         {20, 40, 90, 106}, {25, 49, 109, 129}, {31, 61, 136, 161}, {38, 74, 164, 194},
         {51, 99, 219, 259}},
        {{11, 17, 35, 39}, {13, 19, 39, 43}, {14, 22, 44, 49}, {19, 29, 59, 66}, {27, 39, 79, 88},
         {33, 49, 99, 110}, {39, 59, 119, 133}, {49, 74, 149, 166}, {59, 89, 179, 200},
         {79, 116, 239, 267}},
    };
    // clang-format on
    Start(true, "FONTS");
    for (const char* name : {"SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"}) {
        m_graphics.InstallUserFont(name);
    }
    // Leaves room above the cell to notice pixels drawn too high, and still fits the largest
    // entry: 30 + 267 = 297, below the 350 rows of the screen.
    constexpr int Y = 30;
    // The highest and lowest rows that texts drawn over each other light, relative to the
    // reference point.
    const auto rows = [&](std::initializer_list<std::string> texts) {
        // An empty list means "measure what is on the screen": nothing is cleared or drawn. The
        // check of the whole character set below depends on this.
        if (texts.size() > 0) {
            Clear();
        }
        for (const std::string& text : texts) {
            m_graphics.OutTextXY(40, Y, text);
        }
        // Starting values outside the screen. If nothing is lit they survive and give 320 and -31,
        // which the comparisons with the table reject.
        int highest = HeightPx;
        int lowest = -1;
        for (const auto& [x, y] : Lit()) {
            highest = std::min(highest, y);
            lowest = std::max(lowest, y);
        }
        return std::pair(highest - Y, lowest - Y);
    };
    for (int font = 0; font <= 10; ++font) {
        for (int size = 1; size <= 10; ++size) {
            SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
            m_graphics.SetTextStyle(font, graph::HorizDir, size);
            ASSERT_EQ(m_graphics.GraphResult(), graph::grOk);
            const Rows& want = table[font][size - 1];
            const auto [h_top, h_bottom] = rows({"H"});
            const int x_top = rows({"x"}).first;
            const int g_bottom = rows({"g"}).second;
            // The allowed difference grows with the size: the capitals may be off by 1 pixel up to
            // size 4 and by 2 above it, the lower case top and the descender by 2 and 3.
            const int near = size > 4 ? 2 : 1;
            const int loose = size > 4 ? 3 : 2;
            EXPECT_NEAR(h_top, want.top, near);
            EXPECT_NEAR(h_bottom, want.base, near);
            EXPECT_NEAR(x_top, want.bow, loose);
            EXPECT_NEAR(g_bottom, want.drop, loose);
            // The cell holds everything the font draws, down to its last row.
            Clear();
            // Draws the printable characters 33 to 126 on top of each other at one point, so the
            // lit rows together span the highest and the lowest of them.
            for (char c = 33; c < 127; ++c) {
                m_graphics.OutTextXY(40, Y, std::string(1, c));
            }
            const auto [all_top, all_bottom] = rows({});
            EXPECT_GE(all_top, 0);
            // all_bottom counts from 0, so one more is the number of rows. Unlike the table checks
            // this one has no slack: the height must end exactly at the last row drawn.
            EXPECT_EQ(all_bottom + 1, m_graphics.TextHeight("g"));
        }
    }
}

TEST_F(StrokedText, VerticalTextRunsUpward)
{
    Start(true, "FONTS");
    m_graphics.SetTextStyle(graph::SansSerifFont, graph::VertDir, 4);
    ASSERT_EQ(m_graphics.GraphResult(), graph::grOk);
    m_graphics.OutTextXY(100, 300, "Upward text");
    const int width = m_graphics.TextWidth("Upward text");
    const std::set<std::pair<int, int>> lit = Lit();
    // Needed before the loop: with no lit pixels the bounds inside it would never be checked.
    ASSERT_FALSE(lit.empty());
    int top = HeightPx;
    for (const auto& [x, y] : lit) {
        EXPECT_LE(y, 300 + 4);
        EXPECT_GE(x, 100);
        top = std::min(top, y);
    }
    // TextWidth measures along the direction of writing, so for vertical text it is the distance
    // climbed from row 300.
    EXPECT_NEAR(top, 300 - width, 4);
}

} // namespace
