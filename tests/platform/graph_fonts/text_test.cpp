// Stroked text through the graphics library: fonts found in the font directory given to
// InitGraph, a missing font falling back to the 8 x 8 font, and the current position.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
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

constexpr int WidthPx = 640;
constexpr int HeightPx = 350;

// A fresh machine in graphics mode, with the current directory set to a folder of the test's
// choice (font files are also looked for there).
class StrokedText : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old_dir = fs::current_path();
        m_empty_dir = fs::temp_directory_path() /
                      ("graph_fonts_" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_empty_dir);
        pc::Bind(&m_machine);
    }
    void TearDown() override
    {
        pc::Bind(nullptr);
        fs::current_path(m_old_dir);
        std::error_code ignored;
        fs::remove_all(m_empty_dir, ignored);
    }
    // Enters graphics with font_dir as the font directory, from the folder where the build
    // writes FONTS (where the programs run) or from an empty folder.
    void Start(bool beside_fonts, const std::string& font_dir)
    {
        fs::current_path(beside_fonts ? fs::path(FONTS_DIR).parent_path() : m_empty_dir);
        int driver = graph::EGA;
        int mode = graph::EGAHi;
        graph::InitGraph(driver, mode, font_dir);
        (void)graph::GraphResult();
    }
    std::vector<uint8_t> Frame() const
    {
        return std::vector<uint8_t>(m_machine.ega.Pixels(),
                                    m_machine.ega.Pixels() + WidthPx * HeightPx);
    }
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

    pc::Machine m_machine;
    fs::path m_old_dir;
    fs::path m_empty_dir;
};

TEST_F(StrokedText, InstalledFontsAreNumberedFiveToTen)
{
    Start(true, "FONTS");
    const std::array<const char*, 6> names = {"SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(graph::InstallUserFont(names[i]), static_cast<int>(i) + 5);
    }
}

TEST_F(StrokedText, EveryFontDrawsFromTheFontDirectoryAndDiffersFromTheOthers)
{
    Start(true, "FONTS");
    for (const char* name : {"SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"}) {
        graph::InstallUserFont(name);
    }
    std::vector<std::vector<uint8_t>> frames;
    for (int font = 1; font <= 10; ++font) {
        SCOPED_TRACE("font " + std::to_string(font));
        Clear();
        graph::SetTextStyle(font, graph::HorizDir, 4);
        EXPECT_EQ(graph::GraphResult(), graph::grOk);
        graph::OutTextXY(20, 30, "Quick {RIP} 42");
        const std::set<std::pair<int, int>> lit = Lit();
        EXPECT_GT(lit.size(), 100U);
        const int width = graph::TextWidth("Quick {RIP} 42");
        const int height = graph::TextHeight("Quick {RIP} 42");
        for (const auto& [x, y] : lit) {
            EXPECT_GE(y, 30);
            EXPECT_LE(y, 30 + height);
            EXPECT_GE(x, 20 - 4);
            EXPECT_LE(x, 20 + width + 4);
        }
        frames.push_back(Frame());
    }
    for (size_t a = 0; a < frames.size(); ++a) {
        for (size_t b = a + 1; b < frames.size(); ++b) {
            EXPECT_NE(frames[a], frames[b]) << "fonts " << a + 1 << " and " << b + 1;
        }
    }
}

TEST_F(StrokedText, StrokesComeFromTheFontFile)
{
    Start(true, "FONTS");
    const std::optional<graph::StrokedFont> font =
            graph::StrokedFont::Load(std::string(FONTS_DIR) + "/GOTH.CHR");
    ASSERT_TRUE(font.has_value());
    graph::SetColor(14);
    graph::SetTextStyle(graph::GothicFont, graph::HorizDir, 3);
    ASSERT_EQ(graph::GraphResult(), graph::grOk);
    graph::OutTextXY(50, 60, "Gothic");
    EXPECT_EQ(graph::TextWidth("Gothic"), font->TextWidth("Gothic", 3));
    EXPECT_EQ(graph::TextHeight("Gothic"), font->TextHeight(3));
    // Every end of every stroke is lit in the drawing colour.
    int ends = 0;
    font->Draw("Gothic", 50, 60, 0, 3, [&](int x0, int y0, int x1, int y1) {
        EXPECT_EQ(m_machine.ega.Pixel(x0, y0), 14) << x0 << "," << y0;
        EXPECT_EQ(m_machine.ega.Pixel(x1, y1), 14) << x1 << "," << y1;
        ++ends;
    });
    EXPECT_GT(ends, 20);
}

TEST_F(StrokedText, MissingFontFallsBackToTheBitmapFont)
{
    // The bitmap font's drawing of the same text, for comparison.
    Start(false, "NOFONTS");
    graph::SetTextStyle(graph::DefaultFont, graph::HorizDir, 2);
    ASSERT_EQ(graph::GraphResult(), graph::grOk);
    graph::OutTextXY(10, 20, "Fallback");
    const std::vector<uint8_t> bitmap = Frame();

    for (const int font :
         {graph::TriplexFont, graph::SmallFont, graph::SansSerifFont, graph::GothicFont}) {
        SCOPED_TRACE("font " + std::to_string(font));
        Clear();
        graph::SetTextStyle(font, graph::HorizDir, 2);
        EXPECT_EQ(graph::GraphResult(), graph::grFontNotFound);
        EXPECT_EQ(graph::GraphResult(), graph::grOk);
        graph::OutTextXY(10, 20, "Fallback");
        EXPECT_EQ(Frame(), bitmap);
        EXPECT_EQ(graph::TextWidth("Fallback"), 8 * 8 * 2);
        EXPECT_EQ(graph::TextHeight("Fallback"), 8 * 2);
        // Selecting it again still reports it missing.
        graph::SetTextStyle(font, graph::HorizDir, 2);
        EXPECT_EQ(graph::GraphResult(), graph::grFontNotFound);
    }
}

TEST_F(StrokedText, DamagedFontFileFallsBackToTheBitmapFont)
{
    Start(false, "");
    // An empty file, a file in some other format, and a header whose glyphs run past code 255.
    const std::string empty;
    const std::string foreign = "PK\x08\x08"
                                "BGI font";
    const std::string header = std::string("STRK\x01\x15\x19\x07\x15\x20\xFF\x00", 12);
    const std::vector<std::pair<std::string, std::string>> files = {
            {"TRIP.CHR",   empty},
            {"LITT.CHR", foreign},
            {"SANS.CHR",  header}
    };
    for (const auto& [name, bytes] : files) {
        std::FILE* file = std::fopen((m_empty_dir / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    for (const int font : {graph::TriplexFont, graph::SmallFont, graph::SansSerifFont}) {
        SCOPED_TRACE("font " + std::to_string(font));
        graph::SetTextStyle(font, graph::HorizDir, 1);
        EXPECT_EQ(graph::GraphResult(), graph::grFontNotFound);
        EXPECT_EQ(graph::TextWidth("abc"), 24);
    }
}

TEST_F(StrokedText, OutTextMovesThePositionByTheWidthAndOutTextXYLeavesIt)
{
    Start(true, "FONTS");
    graph::SetTextStyle(graph::TriplexFont, graph::HorizDir, 5);
    ASSERT_EQ(graph::GraphResult(), graph::grOk);
    graph::MoveTo(30, 40);
    graph::OutText("Move");
    EXPECT_EQ(graph::GetX(), 30 + graph::TextWidth("Move"));
    EXPECT_EQ(graph::GetY(), 40);
    graph::OutTextXY(200, 200, "Stay");
    EXPECT_EQ(graph::GetX(), 30 + graph::TextWidth("Move"));
    EXPECT_EQ(graph::GetY(), 40);
    // Two pieces of text drawn one after the other meet as one text would, exactly so at a
    // size whose scale is a whole number of pixels per unit (sans serif at size 7: two).
    graph::SetTextStyle(graph::SansSerifFont, graph::HorizDir, 7);
    ASSERT_EQ(graph::GraphResult(), graph::grOk);
    Clear();
    graph::MoveTo(30, 40);
    graph::OutText("Batt");
    graph::OutText("lefield");
    const std::vector<uint8_t> pieces = Frame();
    Clear();
    graph::OutTextXY(30, 40, "Battlefield");
    EXPECT_EQ(Frame(), pieces);
}

TEST_F(StrokedText, VerticalTextRunsUpward)
{
    Start(true, "FONTS");
    graph::SetTextStyle(graph::SansSerifFont, graph::VertDir, 4);
    ASSERT_EQ(graph::GraphResult(), graph::grOk);
    graph::OutTextXY(100, 300, "Upward text");
    const int width = graph::TextWidth("Upward text");
    const std::set<std::pair<int, int>> lit = Lit();
    ASSERT_FALSE(lit.empty());
    int top = HeightPx;
    for (const auto& [x, y] : lit) {
        EXPECT_LE(y, 300 + 4);
        EXPECT_GE(x, 100);
        top = std::min(top, y);
    }
    EXPECT_NEAR(top, 300 - width, 4);
}

} // namespace
