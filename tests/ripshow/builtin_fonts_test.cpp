// The fonts built into the library are the build's font files, and draw as they do.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graph/graph.h"
#include "pc/machine.h"
#include "ripshow/builtin_fonts.h"

namespace {

// A file that cannot be opened gives an empty vector and no error, so callers have to check for
// emptiness before they compare.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const char* const FontFiles[] = {"TRIP.CHR",
                                 "LITT.CHR",
                                 "SANS.CHR",
                                 "GOTH.CHR",
                                 "SCRI.CHR",
                                 "SIMP.CHR",
                                 "TSCR.CHR",
                                 "LCOM.CHR",
                                 "EURO.CHR",
                                 "BOLD.CHR"};

// Each name is looked up as listed and again in lower case, and both must give the file's exact
// bytes.
TEST(BuiltInFonts, HoldTheBuildsFontFilesByNameInAnyCase)
{
    const graph::FontSource fonts = ripshow::BuiltInFonts();
    for (const char* name : FontFiles) {
        const std::vector<uint8_t> file = ReadFile(std::string(FONTS_DIR) + "/" + name);
        ASSERT_FALSE(file.empty()) << name;
        EXPECT_EQ(fonts(name), file) << name;
        std::string lower = name;
        for (char& c : lower) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        EXPECT_EQ(fonts(lower), file) << lower;
    }
    // The whole name has to match: a missing extension, an extra letter or a leading path finds
    // nothing.
    for (const char* other : {"", "TRIP", "TRIP.CHRX", "NOTICE", "../FONTS/TRIP.CHR"}) {
        EXPECT_EQ(fonts(other), std::nullopt) << other;
    }
}

// The same words in every stroked font, drawn through the given source or from the folder.
std::vector<uint8_t> DrawEveryFont(const graph::FontSource& source, const std::string& folder)
{
    pc::Machine machine;
    graph::Graph graphics(machine);
    int driver = graph::EGA;
    int mode = graph::EGAHi;
    graphics.InitGraph(driver, mode, folder);
    // An empty source leaves the graphics object to load its fonts from the folder given to
    // InitGraph.
    if (source) {
        graphics.SetFontSource(source);
    }
    // The installs come before the drawing loop, which uses font numbers 1 to 10: four stock fonts
    // and these six.
    for (const char* name : {"SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"}) {
        graphics.InstallUserFont(name);
    }
    for (int font = 1; font <= 10; ++font) {
        graphics.SetTextStyle(font, graph::HorizDir, 2);
        EXPECT_EQ(graphics.GraphResult(), graph::grOk) << "font " << font;
        // Lines are 32 rows apart, from y = 2 for font 1 to y = 290 for font 10.
        graphics.OutTextXY(4, font * 32 - 30, "Quick brown fox, 1994!");
    }
    const uint8_t* pixels = machine.ega.Pixels();
    // The pixels are copied out because the machine that owns them ends with this function.
    return {pixels, pixels + pc::EgaGraphics::Width * pc::EgaGraphics::Height};
}

TEST(BuiltInFonts, DrawAsTheFontFolderDraws)
{
    const std::vector<uint8_t> from_files = DrawEveryFont({}, FONTS_DIR);
    // The folder does not exist, so a matching frame shows that the glyphs came from the built-in
    // source.
    EXPECT_EQ(DrawEveryFont(ripshow::BuiltInFonts(), "/nonexistent"), from_files);
}

} // namespace
