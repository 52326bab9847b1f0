// The complete command set, probed pixel by pixel from the rules of the picture format: button
// surfaces, bevels, recess rings, chisel insets, label placement, drop shadows and hot keys; the
// polyline; the text window and raw text; the viewport and the commands that 1.54 draws
// differently; icons, scenes and the file rules.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graph/bitmap_font.h"
#include "graph/graph.h"
#include "ripshow/complete/state.h"
#include "ripshow/ripshow.h"
#include "viewer_fixture.h"

namespace {

using Pixel = std::pair<int, int>;

std::set<Pixel> operator|(std::set<Pixel> a, const std::set<Pixel>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

std::string M(int value, int width = 2)
{
    return MegaNum(value, width);
}

std::string Points(std::initializer_list<int> coordinates)
{
    std::string out = M(static_cast<int>(coordinates.size() / 2));
    for (const int c : coordinates) {
        out += M(c);
    }
    return out;
}

// A button style: flags, bevel size, label, shadow, bright, dark, surface, flags2, underline
// and corner colours; orientation 02 (centre) unless given.
std::string Style(int flags,
                  int bevel = 0,
                  int label = 14,
                  int shadow = 4,
                  int flags2 = 0,
                  int orientation = 2,
                  int width = 0,
                  int height = 0)
{
    return "!|1B" + M(width) + M(height) + M(orientation) + M(flags, 4) + M(bevel) + M(label) +
           M(shadow) + M(15) + M(8) + M(7) + M(0) + M(flags2) + M(12) + M(13) + "000000\r\n";
}

std::string
Button(int x0, int y0, int x1, int y1, int hotkey, const std::string& text, int flags = 0)
{
    return "!|1U" + M(x0) + M(y0) + M(x1) + M(y1) + M(hotkey) + M(flags, 1) + "0" + text + "\r\n";
}

// The screen filled with colour 1, so that colour 0 shows where something cleared or drew black.
const std::string BlueScreen = "!|S0101|B0000HR9P\r\n";

// Tells which of the files watched were opened, by anyone, since it last told.
class OpenWatch {
public:
    OpenWatch()
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {}
    ~OpenWatch()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Watches the file itself, not what it links to.
    bool Watch(const std::string& path)
    {
        const int watch = inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_DONT_FOLLOW);
        if (watch < 0) {
            return false;
        }
        m_paths[watch] = path;
        return true;
    }
    std::set<std::string> Opened()
    {
        std::set<std::string> opened;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                inotify_event event{};
                std::memcpy(&event, buffer + at, sizeof event);
                opened.insert(m_paths[event.wd]);
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
        return opened;
    }

private:
    int m_fd = -1;
    std::map<int, std::string> m_paths;
};

int Lines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

constexpr int PlainFlag = 256;
constexpr int BevelFlag = 512;

class CompleteTest : public ViewerTest {
protected:
    // Draws the picture in the complete set (or the viewer's own) and returns 0.
    int Draw(const std::string& picture,
             ripshow::CommandSet set = ripshow::CommandSet::Complete,
             const std::string& icon_dir = {},
             const std::string& picture_name = "picture.rip")
    {
        const std::string path = WriteFile(picture_name, picture);
        ripshow::RenderOptions options;
        options.command_set = set;
        options.icon_dir = icon_dir;
        const std::string program = std::string(PROJECT_BINARY_DIR) + "/bin/rip2png";
        return ripshow::RenderPicture(*machine, program, path, options);
    }
    int At(int x, int y) const { return machine->ega.Pixel(x, y); }
    std::vector<uint8_t> Frame() const
    {
        return std::vector<uint8_t>(machine->ega.Pixels(), machine->ega.Pixels() + 640 * 350);
    }
    std::set<Pixel> OfColor(int color) const
    {
        std::set<Pixel> out;
        for (int y = 0; y < 350; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (At(x, y) == color) {
                    out.insert({x, y});
                }
            }
        }
        return out;
    }
    // The pixels of the 8 x 8 glyph whose cell starts at (x, y).
    static std::set<Pixel> Glyph(uint8_t c, int x, int y)
    {
        std::set<Pixel> out;
        for (int r = 0; r < 8; ++r) {
            for (int b = 0; b < 8; ++b) {
                if ((graph::BitmapFont8x8[c][static_cast<std::size_t>(r)] & (0x80 >> b)) != 0) {
                    out.insert({x + b, y + r});
                }
            }
        }
        return out;
    }
};

TEST_F(CompleteTest, PlainBevelledButtonHasItsSurfaceBandsAndCorners)
{
    ASSERT_EQ(Draw(Style(PlainFlag + BevelFlag, 3) + Button(100, 100, 139, 119, 0, "")), 0);
    // Surface exactly over the corners given.
    EXPECT_EQ(At(100, 100), 7);
    EXPECT_EQ(At(139, 119), 7);
    // Bevel: three pixels outside on every side, bright top and left, dark bottom and right.
    for (int d = 1; d <= 3; ++d) {
        EXPECT_EQ(At(120, 100 - d), 15) << d;
        EXPECT_EQ(At(100 - d, 110), 15) << d;
        EXPECT_EQ(At(120, 119 + d), 8) << d;
        EXPECT_EQ(At(139 + d, 110), 8) << d;
        // The corner colour where bright meets dark.
        EXPECT_EQ(At(139 + d, 100 - d), 13) << d;
        EXPECT_EQ(At(100 - d, 119 + d), 13) << d;
    }
    EXPECT_EQ(At(120, 96), 0);
    EXPECT_EQ(At(96, 110), 0);
    EXPECT_EQ(At(143, 110), 0);
    EXPECT_EQ(At(120, 123), 0);
}

TEST_F(CompleteTest, FixedSizeButtonIgnoresTheCornersOfTheButtonCommand)
{
    ASSERT_EQ(Draw(Style(PlainFlag, 0, 14, 4, 0, 2, 10, 6) + Button(50, 60, 300, 300, 0, "")), 0);
    EXPECT_EQ(At(50, 60), 7);
    EXPECT_EQ(At(59, 65), 7);
    EXPECT_EQ(At(60, 65), 0);
    EXPECT_EQ(At(59, 66), 0);
}

TEST_F(CompleteTest, RecessIsABlackOutlineAndAnInvertedBevelAroundTheButton)
{
    ASSERT_EQ(Draw(BlueScreen + Style(PlainFlag + 16) + Button(100, 100, 139, 119, 0, "")), 0);
    EXPECT_EQ(At(99, 110), 0);
    EXPECT_EQ(At(140, 110), 0);
    EXPECT_EQ(At(120, 99), 0);
    EXPECT_EQ(At(120, 120), 0);
    EXPECT_EQ(At(98, 110), 8);   // left: dark
    EXPECT_EQ(At(120, 98), 8);   // top: dark
    EXPECT_EQ(At(141, 110), 15); // right: bright
    EXPECT_EQ(At(120, 121), 15); // bottom: bright
    EXPECT_EQ(At(97, 110), 1);
    EXPECT_EQ(At(120, 122), 1);
}

TEST_F(CompleteTest, ChiselInsetFollowsTheHeightTable)
{
    struct Case {
        int height, x_inset, y_inset;
    };
    for (const Case c : {
                 Case{ 11, 1, 1},
                 Case{ 12, 3, 2},
                 Case{ 24, 3, 2},
                 Case{ 25, 4, 3},
                 Case{ 39, 4, 3},
                 Case{ 40, 6, 5},
                 Case{ 75, 7, 5},
                 Case{150, 8, 6}
    }) {
        SetUp();
        ASSERT_EQ(Draw(Style(PlainFlag + 8) + Button(100, 10, 299, 10 + c.height - 1, 0, "")), 0);
        const int top = 10 + c.y_inset;
        const int left = 100 + c.x_inset;
        EXPECT_EQ(At(200, top - 1), 7) << c.height;
        EXPECT_EQ(At(200, top), 8) << c.height;      // dark line at the inset
        EXPECT_EQ(At(200, top + 1), 15) << c.height; // bright line one pixel lower
        EXPECT_EQ(At(left - 1, 10 + c.height / 2), 7) << c.height;
        EXPECT_EQ(At(left, 10 + c.height / 2), 8) << c.height;
        TearDown();
    }
    SetUp();
}

TEST_F(CompleteTest, SunkenIsAnInvertedBevelOnePixelInside)
{
    ASSERT_EQ(Draw(Style(PlainFlag + 32768) + Button(100, 100, 139, 119, 0, "")), 0);
    EXPECT_EQ(At(100, 110), 7);
    EXPECT_EQ(At(101, 110), 8);
    EXPECT_EQ(At(120, 101), 8);
    EXPECT_EQ(At(138, 110), 15);
    EXPECT_EQ(At(120, 118), 15);
    EXPECT_EQ(At(102, 110), 7);
}

TEST_F(CompleteTest, LabelIsCentredByTheMetricTable)
{
    // 8 x 8 font, size 1: top 0, base 6, so a label 7 lines high in a button 20 high starts 6
    // lines down; "AB" is 16 wide in a button 40 wide, so it starts 12 pixels in.
    ASSERT_EQ(Draw(Style(PlainFlag) + Button(100, 100, 139, 119, 0, "<>AB")), 0);
    const std::set<Pixel> label = OfColor(14);
    std::set<Pixel> expected = Glyph('A', 112, 106);
    expected.merge(Glyph('B', 120, 106));
    EXPECT_EQ(label, expected);
}

TEST_F(CompleteTest, AdjustedCentringCountsDescendersInsideButNotBeside)
{
    // 8 x 8 font size 1 in a button 21 high: with the flag and a descender the label spans top
    // 0 to drop 7 (8 lines) and starts 6 lines down; without the flag, or beside the button, it
    // spans top 0 to base 6 (7 lines) and starts 7 lines down.
    ASSERT_EQ(Draw(Style(PlainFlag + 8192) + Button(100, 100, 139, 120, 0, "<>gA")), 0);
    EXPECT_EQ(OfColor(14), Glyph('g', 112, 106) | Glyph('A', 120, 106));
    SetUp();
    ASSERT_EQ(Draw(Style(PlainFlag) + Button(100, 100, 139, 120, 0, "<>gA")), 0);
    EXPECT_EQ(OfColor(14), Glyph('g', 112, 107) | Glyph('A', 120, 107));
    SetUp();
    ASSERT_EQ(Draw(Style(PlainFlag + 8192, 0, 14, 4, 0, 3) + Button(100, 100, 139, 120, 0, "<>gA")),
              0);
    EXPECT_EQ(OfColor(14), Glyph('g', 142, 107) | Glyph('A', 150, 107));
}

TEST_F(CompleteTest, StrokedLabelIsCentredBetweenItsCapitalTopAndBaseline)
{
    // Triplex size 1: top 6, base 18, so the cell starts at 100 + (20 - 13) / 2 - 6 = 97.
    const std::string font = "!|Y01000100\r\n";
    ASSERT_EQ(Draw(font + Style(PlainFlag) + Button(100, 100, 139, 119, 0, "<>H")), 0);
    const std::set<Pixel> label = OfColor(14);
    ASSERT_FALSE(label.empty());
    pc::Machine scratch;
    graph::Graph graphics(scratch);
    int driver = graph::EGA;
    int mode = graph::EGAHi;
    graphics.InitGraph(driver, mode, std::string(PROJECT_BINARY_DIR) + "/bin/FONTS");
    graphics.SetTextStyle(1, 0, 1);
    const int width = graphics.TextWidth("H");
    SetUp();
    ASSERT_EQ(Draw(font + "!|S0107|B2S2S3V3B|c0E|@" + M(100 + (40 - width) / 2) + M(97) + "H\r\n"),
              0);
    EXPECT_EQ(OfColor(14), label);
}

// A label is centred on the rows its font is drawn with, at every size: the gaps above its
// capitals and below its baseline differ by rounding only. Small 7, Sans Serif 10 and
// European 6 are the sizes whose rows differ most from a plain reading of the tables.
TEST_F(CompleteTest, StrokedLabelsAreCentredOnTheRowsTheyAreDrawnWith)
{
    for (const auto& [font, size] : {std::pair(2, 7), std::pair(3, 10), std::pair(9, 6)}) {
        SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
        SetUp();
        const std::string style = "!|Y" + M(font) + "00" + M(size) + "00\r\n" + Style(PlainFlag);
        ASSERT_EQ(Draw(style + Button(50, 100, 449, 299, 0, "<>H")), 0);
        const std::set<Pixel> label = OfColor(14);
        ASSERT_FALSE(label.empty());
        int top = 349;
        int bottom = 0;
        for (const auto& [x, y] : label) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        EXPECT_LE(std::abs((top - 100) - (299 - bottom)), 3)
                << "ink from " << top << " to " << bottom;
    }
}

TEST_F(CompleteTest, DropShadowIsTheLabelOnePixelRightAndDown)
{
    ASSERT_EQ(Draw(Style(PlainFlag + 32) + Button(100, 100, 139, 119, 0, "<>AB")), 0);
    std::set<Pixel> label = Glyph('A', 112, 106);
    label.merge(Glyph('B', 120, 106));
    std::set<Pixel> shadow;
    for (const auto& [x, y] : label) {
        if (label.count({x + 1, y + 1}) == 0) {
            shadow.insert({x + 1, y + 1});
        }
    }
    EXPECT_EQ(OfColor(14), label);
    EXPECT_EQ(OfColor(4), shadow);
}

TEST_F(CompleteTest, OnlyTheFirstHotKeyIsUnderlined)
{
    // "ABA" is 24 wide: it starts at 108; the underline lies one line under the baseline.
    ASSERT_EQ(Draw(Style(PlainFlag + 2048) + Button(100, 100, 139, 119, 'A', "<>ABA")), 0);
    const std::set<Pixel> underline = OfColor(12);
    std::set<Pixel> expected;
    for (int x = 108; x < 116; ++x) {
        expected.insert({x, 113});
    }
    EXPECT_EQ(underline, expected);
}

TEST_F(CompleteTest, LabelBesideTheButtonKeepsTwoPixelsAway)
{
    // Orientation 03: right of the button (plus its bevel of 2), centred up and down.
    ASSERT_EQ(Draw(Style(PlainFlag + BevelFlag, 2, 14, 4, 0, 3) +
                   Button(100, 100, 139, 119, 0, "<>AB")),
              0);
    std::set<Pixel> expected = Glyph('A', 144, 106);
    expected.merge(Glyph('B', 152, 106));
    EXPECT_EQ(OfColor(14), expected);
}

TEST_F(CompleteTest, SelectedButtonIsDrawnInverted)
{
    ASSERT_EQ(Draw(Style(PlainFlag + BevelFlag, 1) + Button(100, 100, 139, 119, 0, "", 1)), 0);
    EXPECT_EQ(At(120, 110), 7 ^ 15);
    EXPECT_EQ(At(120, 99), 15 ^ 15);
    EXPECT_EQ(At(120, 120), 8 ^ 15);
}

TEST_F(CompleteTest, ClipboardButtonWithoutClipboardIsIgnoredAndAutoStampFillsIt)
{
    ASSERT_EQ(Draw(Style(1 + PlainFlag) + Button(10, 10, 49, 29, 0, "<>AB")), 0);
    EXPECT_EQ(OfColor(14).size(), 0u);
    EXPECT_EQ(At(20, 20), 0);
    SetUp();
    // Auto-stamp: the first button's image becomes the clipboard and later buttons reuse it.
    ASSERT_EQ(Draw(Style(64 + PlainFlag + BevelFlag, 2) + Button(10, 10, 49, 29, 0, "") +
                   Button(100, 100, 0, 0, 0, "")),
              0);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 44; ++x) {
            ASSERT_EQ(At(8 + x, 8 + y), At(100 + x, 100 + y)) << x << "," << y;
        }
    }
    EXPECT_EQ(At(100, 100), 15);
    EXPECT_EQ(At(110, 110), 7);
}

TEST_F(CompleteTest, IconButtonTakesTheIconAsItsImageAndItsSize)
{
    // A 2 x 2 icon of colour 15 with a bevel of 1 around it; the name gets ".ICN".
    WriteFile("DOT.ICN", std::string("\x01\x00\x01\x00\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0", 12));
    ASSERT_EQ(Draw(BlueScreen + Style(128 + BevelFlag, 1) + Button(10, 10, 0, 0, 0, "dot<>")), 0);
    EXPECT_EQ(At(10, 10), 15);
    EXPECT_EQ(At(11, 11), 15);
    EXPECT_EQ(At(12, 11), 8); // right band just past the icon
    EXPECT_EQ(At(11, 12), 8); // bottom band
    EXPECT_EQ(At(13, 11), 1);
}

TEST_F(CompleteTest, PolylineIsThePolygonWithoutItsClosingSide)
{
    const std::string points = Points({10, 10, 200, 40, 60, 150});
    ASSERT_EQ(Draw("!|c0F|l" + points + "|L" + M(60) + M(150) + M(10) + M(10) + "\r\n"), 0);
    const std::vector<uint8_t> joined = Frame();
    ASSERT_EQ(Draw("!|c0F|P" + points + "\r\n"), 0);
    EXPECT_EQ(joined, Frame());
    ASSERT_EQ(Draw("!|c0F|l" + points + "\r\n"), 0);
    EXPECT_EQ(At(35, 80), 0); // midway along the closing side
    EXPECT_EQ(At(10, 10), 15);
    EXPECT_EQ(At(60, 150), 15);
    // The viewer's own set leaves the polyline undrawn.
    ASSERT_EQ(Draw("!|c0F|l" + points + "\r\n", ripshow::CommandSet::Viewer), 0);
    EXPECT_EQ(At(10, 10), 0);
}

TEST_F(CompleteTest, ThickPolylineJoinsItsSidesWithThePolygonsThickCorners)
{
    // Closed back on its first point, the thick polyline is the thick polygon, corners and all;
    // the same sides as separate lines lack the corners.
    const std::string thick = "!|c0F|=00000003|";
    ASSERT_EQ(Draw(thick + "l" + Points({10, 10, 200, 40, 60, 150, 10, 10}) + "\r\n"), 0);
    const std::vector<uint8_t> polyline = Frame();
    ASSERT_EQ(Draw(thick + "P" + Points({10, 10, 200, 40, 60, 150}) + "\r\n"), 0);
    EXPECT_EQ(polyline, Frame());
    ASSERT_EQ(Draw(thick + "L" + M(10) + M(10) + M(200) + M(40) + "|L" + M(200) + M(40) + M(60) +
                   M(150) + "|L" + M(60) + M(150) + M(10) + M(10) + "\r\n"),
              0);
    EXPECT_NE(polyline, Frame());
}

TEST_F(CompleteTest, EraseWindowClearsExactlyItsCells)
{
    struct Case {
        std::string window;
        int x0, y0, x1, y1; // pixels
    };
    for (const Case& c : {
                 Case{"02030504"
"00", 16,
                      24, 47,
                      39},
                 Case{"01010202"
"02",  8,
                      14, 23,
                      41},
                 Case{"01010202"
"04", 16,
                      14, 47,
                      41},
                 Case{"01010202"
"01",  7,
                      8, 20,
                      23}
    }) {
        SetUp();
        ASSERT_EQ(Draw(BlueScreen + "!|w" + c.window.substr(0, 8) + "1" + c.window.substr(9, 1) +
                       "|e\r\n"),
                  0);
        for (int y = c.y0 - 1; y <= c.y1 + 1; ++y) {
            for (int x = c.x0 - 1; x <= c.x1 + 1; ++x) {
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(At(x, y), inside ? 0 : 1) << c.window << " at " << x << "," << y;
            }
        }
        TearDown();
    }
    SetUp();
}

TEST_F(CompleteTest, RawTextWrapsAndScrollsInTheTextWindow)
{
    // A window of three cells by two rows at cell (1, 1): "ABCD" wraps its D to the second row.
    ASSERT_EQ(Draw("!|w0101030210\r\nABCD"), 0);
    std::set<Pixel> expected = Glyph('A', 8, 8);
    expected.merge(Glyph('B', 16, 8));
    expected.merge(Glyph('C', 24, 8));
    expected.merge(Glyph('D', 8, 16));
    EXPECT_EQ(OfColor(7), expected);
    SetUp();
    // Three lines in two rows: the first scrolls away.
    ASSERT_EQ(Draw("!|w0101030210\r\nA\r\nB\r\nC"), 0);
    expected = Glyph('B', 8, 8);
    expected.merge(Glyph('C', 8, 16));
    EXPECT_EQ(OfColor(7), expected);
    SetUp();
    // Without wrap the text past the margin is dropped.
    ASSERT_EQ(Draw("!|w0101030200\r\nABCD"), 0);
    expected = Glyph('A', 8, 8);
    expected.merge(Glyph('B', 16, 8));
    expected.merge(Glyph('C', 24, 8));
    EXPECT_EQ(OfColor(7), expected);
}

TEST_F(CompleteTest, RawTextTakesAnsiColours)
{
    // Bold red is colour 12; the reset goes back to light grey.
    ASSERT_EQ(Draw("!|w0000050010\r\n\x1b[1;31mA\x1b[0mB"), 0);
    EXPECT_EQ(OfColor(12), Glyph('A', 0, 0));
    EXPECT_EQ(OfColor(7), Glyph('B', 8, 0));
}

TEST_F(CompleteTest, TextBlockJustifiesItsLinesAndDropsThoseBelowIt)
{
    // A block 200 wide and 10 high: the justified line meets both edges; the second line's cell
    // would pass the bottom and is dropped.
    ASSERT_EQ(Draw("!|c0F|1T" + M(10) + M(10) + M(209) + M(19) + "00|1t1AB CD|1t0EF|1E\r\n"), 0);
    EXPECT_EQ(OfColor(15),
              Glyph('A', 10, 10) | Glyph('B', 18, 10) | Glyph('C', 194, 10) | Glyph('D', 202, 10));
}

TEST_F(CompleteTest, RipMarkerCountsOnlyInTheFirstColumnOrAfterControlA)
{
    ASSERT_EQ(Draw("x!|c0F|L0000HR00\r\n"), 0);
    EXPECT_EQ(At(300, 0), 0); // the line is text, not a command
    EXPECT_EQ(OfColor(7),
              Glyph('x', 0, 0) | Glyph('!', 8, 0) | Glyph('|', 16, 0) | Glyph('c', 24, 0) |
                      Glyph('0', 32, 0) | Glyph('F', 40, 0) | Glyph('|', 48, 0) |
                      Glyph('L', 56, 0) | Glyph('0', 64, 0) | Glyph('0', 72, 0) |
                      Glyph('0', 80, 0) | Glyph('0', 88, 0) | Glyph('H', 96, 0) |
                      Glyph('R', 104, 0) | Glyph('0', 112, 0) | Glyph('0', 120, 0));
    SetUp();
    ASSERT_EQ(Draw("x\x01|c0F|L0000HR00\r\n"), 0);
    EXPECT_EQ(At(300, 0), 15);
}

TEST_F(CompleteTest, ZeroViewportDrawsNothingUntilAViewportIsSetAgain)
{
    const std::string drawing = "!|S0104|B0000HR9P|c0F|L00001010|X0505|@0A0AHello|o1010101010\r\n";
    ASSERT_EQ(Draw("!|v00000000\r\n" + drawing), 0);
    EXPECT_EQ(OfColor(0).size(), 640u * 350u);
    SetUp();
    ASSERT_EQ(Draw("!|v00000000\r\n!|v0000HR9P\r\n" + drawing), 0);
    EXPECT_EQ(At(300, 300), 4);
    EXPECT_EQ(At(5, 5), 15);
}

TEST_F(CompleteTest, CommandsThatTheCompleteSetDrawsDifferently)
{
    // "E" clears only the viewport.
    ASSERT_EQ(Draw(BlueScreen + "!|v0A0A1414|E\r\n"), 0);
    EXPECT_EQ(At(20, 20), 0);
    EXPECT_EQ(At(40, 40), 0);
    EXPECT_EQ(At(41, 41), 1);
    EXPECT_EQ(At(5, 5), 1);
    SetUp();
    // "X" ignores XOR: the pixel takes the drawing colour.
    ASSERT_EQ(Draw(BlueScreen + "!|W01|c0E|X0505\r\n"), 0);
    EXPECT_EQ(At(5, 5), 14);
    SetUp();
    // "*" erases the clipboard: the paste after it draws nothing.
    ASSERT_EQ(Draw(BlueScreen + "!|1C000000050|*|1P0A0A000\r\n"), 0);
    EXPECT_EQ(At(12, 12), 0);
    SetUp();
    ASSERT_EQ(
            Draw(BlueScreen + "!|1C000000050|B0000HR9P|1P0A0A000\r\n", ripshow::CommandSet::Viewer),
            0);
    EXPECT_EQ(At(12, 12), 1);
    SetUp();
    // 1C with its corners in the wrong order is ignored; the same corners in order are taken.
    const std::string paint = "!|S0102|B00000505|S0103|B00000000\r\n";
    ASSERT_EQ(Draw(paint + "!|1C050500000|S0100|B0000HR9P|1P1010000\r\n"), 0);
    EXPECT_EQ(At(36, 36), 0);
    SetUp();
    ASSERT_EQ(Draw(paint + "!|1C000005050|S0100|B0000HR9P|1P1010000\r\n"), 0);
    EXPECT_EQ(At(36, 36), 3);
    EXPECT_EQ(At(37, 37), 2);
    SetUp();
    // 1P whose right edge would leave the screen is ignored; one that just fits is drawn.
    ASSERT_EQ(Draw(paint + "!|1C000005050|1PHN00000\r\n"), 0);
    EXPECT_EQ(At(635, 0), 0);
    ASSERT_EQ(Draw(paint + "!|1C000005050|1PHM00000\r\n"), 0);
    EXPECT_EQ(At(634, 0), 3);
    EXPECT_EQ(At(639, 1), 2);
}

TEST_F(CompleteTest, CopyRegionMovesWholeBytesVertically)
{
    // Columns 14 to 38 widen to 8 to 39.
    ASSERT_EQ(Draw("!|S0105|B0000HR09|1G0E001209001E\r\n"), 0);
    EXPECT_EQ(At(8, 50), 5);
    EXPECT_EQ(At(39, 59), 5);
    EXPECT_EQ(At(7, 50), 0);
    EXPECT_EQ(At(40, 50), 0);
    EXPECT_EQ(At(20, 60), 0);
    EXPECT_EQ(At(100, 5), 5); // the source stays
    // A destination partly off the screen ignores the whole command.
    ASSERT_EQ(Draw("!|S0105|B0000HR09|1G0E00120900" + M(345) + "\r\n"), 0);
    EXPECT_EQ(At(20, 345), 0);
}

TEST_F(CompleteTest, IconFileOfTheWorkedExample)
{
    const std::vector<uint8_t> bytes{
            0x05, 0x00, 0x01, 0x00, 0x0C, 0x14, 0x24, 0x44, 0x20, 0x40, 0x98, 0xC4, 0x00};
    const std::optional<ripshow::complete::Icon> icon = ripshow::complete::DecodeIcon(bytes);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 6);
    EXPECT_EQ(icon->height, 2);
    // The bytes give 02 for the fourth pixel of the second row (bit plane 0 byte C4), where the
    // example's own pixel list says 03.
    EXPECT_EQ(icon->pixels,
              (std::vector<uint8_t>{0x0, 0x1, 0x2, 0x4, 0x8, 0xF, 0x3, 0x5, 0x8, 0x2, 0x2, 0x1}));
    // Without the trailing byte it still reads; one byte short of the last row it does not.
    EXPECT_TRUE(ripshow::complete::DecodeIcon({bytes.begin(), bytes.end() - 1}).has_value());
    EXPECT_FALSE(ripshow::complete::DecodeIcon({bytes.begin(), bytes.end() - 2}).has_value());
    // Stamped from a file found without regard to case, with the picture's own folder first.
    const std::string file(bytes.begin(), bytes.end());
    WriteFile("Example.ICN", file);
    ASSERT_EQ(Draw(BlueScreen + "!|1I0A0A00010EXAMPLE\r\n"), 0);
    EXPECT_EQ(At(10, 10), 0);
    EXPECT_EQ(At(15, 10), 15);
    EXPECT_EQ(At(11, 11), 5);
    EXPECT_EQ(At(16, 10), 1);
    EXPECT_EQ(At(10, 12), 1);
}

TEST_F(CompleteTest, IconsComeOnlyFromThePictureFolderAndTheIconFolder)
{
    const std::string icon("\x01\x00\x01\x00\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0",
                           12); // 2 x 2, colour 15
    WriteFile("icons/WHITE.ICN", icon);
    WriteFile("sub/WHITE.ICN", icon);
    // Missing: the placeholder box and one warning line.
    testing::internal::CaptureStderr();
    ASSERT_EQ(Draw("!|1I0A0A00010white\r\n"), 0);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("white.ICN"), std::string::npos) << warning;
    EXPECT_EQ(At(10, 10), 15);
    EXPECT_EQ(At(41, 41), 15);
    EXPECT_EQ(At(11, 11), 12);
    EXPECT_EQ(At(12, 11), 0);
    // Found in the icon folder.
    ASSERT_EQ(
            Draw("!|1I0A0A00010white\r\n", ripshow::CommandSet::Complete, (dir / "icons").string()),
            0);
    EXPECT_EQ(At(11, 11), 15);
    EXPECT_EQ(At(12, 12), 0);
    // A name with a path is refused even where the file exists.
    for (const std::string name : {"sub/white", "sub\\\\white", "..\\\\white", "c:white"}) {
        testing::internal::CaptureStderr();
        ASSERT_EQ(Draw("!|1I0A0A00010" + name + "\r\n"), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("path"), std::string::npos) << name;
        EXPECT_EQ(At(12, 11), 0) << name;
        EXPECT_EQ(At(11, 11), 12) << name;
    }
}

TEST_F(CompleteTest, IconTwinsDifferingInCaseAreChosenExactNameFirstThenByteOrder)
{
    // Two 2 x 2 icons whose names differ only in case: colour 15, and colour 1 (plane 0 only).
    WriteFile("TWIN.ICN", std::string("\x01\x00\x01\x00\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0", 12));
    WriteFile("twin.icn", std::string("\x01\x00\x01\x00\xC0\x00\x00\x00\xC0\x00\x00\x00", 12));
    ASSERT_EQ(Draw("!|1I0A0A00010twin.icn\r\n"), 0);
    const int lower = At(10, 10);
    ASSERT_NE(lower, 15);
    ASSERT_NE(lower, 0);
    const struct {
        const char* name;
        int color;
    } cases[] = {
            {"TWIN.ICN",    15},
            {"twin.icn", lower},
            {    "TWIN",    15}, // the default extension is .ICN: the exact name
            {    "twin",    15}, // twin.ICN is neither: the first in byte order
            {"Twin.icn",    15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Draw(std::string("!|1I0A0A00010") + c.name + "\r\n"), 0);
        EXPECT_EQ(At(10, 10), c.color);
        EXPECT_EQ(At(11, 11), c.color);
    }
}

TEST_F(CompleteTest, IconNamedByAFifoIsPassedOverWithoutWaiting)
{
    ASSERT_EQ(mkfifo((dir / "PIPE.ICN").c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(Draw("!|1I0A0A00010pipe\r\n"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("PIPE.ICN is a FIFO"), std::string::npos);
    EXPECT_EQ(At(11, 11), 12); // the missing-icon box
}

TEST_F(CompleteTest, IconLinksAreFollowedOnlyWithinTheFolderAndOnlyToRegularFiles)
{
    const std::string white("\x01\x00\x01\x00\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0", 12);
    const std::string blue("\x01\x00\x01\x00\x00\x00\x00\xC0\x00\x00\x00\xC0", 12);
    WriteFile("OUTSIDE.ICN", white);
    WriteFile("pics/REAL.ICN", blue);
    WriteFile("pics/BIG.ICN", blue + std::string(128 * 1024, '\0'));
    std::filesystem::create_directories(dir / "pics/SUB");
    ASSERT_EQ(mkfifo((dir / "pics/FIFO.ICN").c_str(), 0600), 0);
    const std::filesystem::path pics = dir / "pics";
    const struct {
        const char* name;
        std::string target; // empty: the entry made above
        // Why the entry in the picture's folder is passed over; empty when it is read.
        std::string refusal;
    } cases[] = {
            { "LINKOUT",             "../OUTSIDE.ICN", "LINKOUT.ICN links to ../OUTSIDE.ICN, not to a name"},
            {"ABSOLUTE", (pics / "REAL.ICN").string(),                            "ABSOLUTE.ICN links to /"},
            {     "TTY",                   "/dev/tty",           "TTY.ICN links to /dev/tty, not to a name"},
            {    "ZERO",                  "/dev/zero",         "ZERO.ICN links to /dev/zero, not to a name"},
            {    "PIPE",                   "FIFO.ICN",                 "PIPE.ICN links to FIFO.ICN, a FIFO"},
            {    "FIFO",                           "",                                 "FIFO.ICN is a FIFO"},
            {  "FOLDER",                        "SUB",                  "FOLDER.ICN links to SUB, a folder"},
            {    "LOOP",                   "LOOP.ICN",           "LOOP.ICN is a chain of more than 4 links"},
            {     "ESC",   "\x1b]0;x\x07/OUTSIDE.ICN",                "ESC.ICN links to ?]0;x?/OUTSIDE.ICN"},
            {     "BIG",                           "",                "BIG.ICN is larger than 131072 bytes"},
            {  "INSIDE",                   "REAL.ICN",                                                   ""},
            {   "CHAIN",                 "INSIDE.ICN",                                                   ""},
    };
    for (const auto& c : cases) {
        WriteFile(std::string("icons/") + c.name + ".ICN", white);
        if (!c.target.empty()) {
            std::filesystem::create_symlink(c.target, pics / (std::string(c.name) + ".ICN"));
        }
    }
    OpenWatch watch;
    ASSERT_TRUE(watch.Watch((dir / "OUTSIDE.ICN").string()));
    ASSERT_TRUE(watch.Watch((pics / "FIFO.ICN").string()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = std::string("!|1I0A0A00010") + c.name + "\r\n";
        // Passed over for the icon folder's copy, with one warning line that names both.
        testing::internal::CaptureStderr();
        ASSERT_EQ(Draw(picture,
                       ripshow::CommandSet::Complete,
                       (dir / "icons").string(),
                       "pics/picture.rip"),
                  0);
        std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(At(11, 11), c.refusal.empty() ? 1 : 15);
        if (c.refusal.empty()) {
            EXPECT_EQ(warning, "");
        } else {
            EXPECT_EQ(Lines(warning), 1) << warning;
            EXPECT_NE(warning.find("pics/" + c.refusal), std::string::npos) << warning;
            EXPECT_NE(warning.find("icons/" + std::string(c.name) + ".ICN is read instead"),
                      std::string::npos)
                    << warning;
        }
        // With no icon folder, the box and one warning line that names it.
        testing::internal::CaptureStderr();
        ASSERT_EQ(Draw(picture, ripshow::CommandSet::Complete, {}, "pics/picture.rip"), 0);
        warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(At(11, 11), c.refusal.empty() ? 1 : 12);
        if (!c.refusal.empty()) {
            EXPECT_EQ(Lines(warning), 1) << warning;
            EXPECT_NE(warning.find(std::string("icon ") + c.name + ".ICN not drawn: "),
                      std::string::npos)
                    << warning;
            EXPECT_NE(warning.find(c.refusal), std::string::npos) << warning;
            EXPECT_NE(warning.find("a box is drawn instead"), std::string::npos) << warning;
        }
        EXPECT_EQ(warning.find('\x1b'), std::string::npos);
    }
    // Neither the FIFO (which has no writer) nor the file outside was ever opened.
    EXPECT_EQ(watch.Opened(), std::set<std::string>{});
}

TEST_F(CompleteTest, SceneLinkedOutOfTheFolderIsNotPlayed)
{
    std::filesystem::create_directories(dir / "d");
    std::filesystem::create_symlink("/etc/passwd", dir / "d/PASSWD.RIP");
    ASSERT_EQ(Draw("!|1R00000000NOSUCH\r\n", ripshow::CommandSet::Complete, {}, "d/p.rip"), 0);
    const std::vector<uint8_t> nothing_played = Frame();
    testing::internal::CaptureStderr();
    ASSERT_EQ(Draw("!|1R00000000PASSWD\r\n", ripshow::CommandSet::Complete, {}, "d/p.rip"), 0);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Frame() == nothing_played);
    EXPECT_EQ(Lines(warning), 1) << warning;
    EXPECT_NE(warning.find("scene PASSWD.RIP not played: "), std::string::npos) << warning;
    EXPECT_NE(warning.find("d/PASSWD.RIP links to /etc/passwd, not to a name in its folder"),
              std::string::npos)
            << warning;
}

TEST_F(CompleteTest, FullScreenIconsDrawUntilTheirMemoryCapThenBoxesWithOneWarning)
{
    // A 640 x 350 icon of colour 15, with the usual byte after the last row: 112,005 bytes.
    std::string icon("\x7F\x02\x5D\x01", 4);
    icon += std::string(80 * 4 * 350, '\xFF') + '\0';
    WriteFile("F0.ICN", icon);
    // Icons F0 to F75 (the same file), stamped in turn at the upper-left corner.
    const auto stamps = [&](int from, int to) {
        std::string picture;
        for (int i = from; i <= to; ++i) {
            const std::string name = "F" + std::to_string(i);
            if (!std::filesystem::exists(dir / (name + ".ICN"))) {
                std::filesystem::create_hard_link(dir / "F0.ICN", dir / (name + ".ICN"));
            }
            picture += "!|1I000000000" + name + "\r\n";
        }
        return picture;
    };
    ASSERT_EQ(Draw(BlueScreen + stamps(0, 0)), 0);
    EXPECT_EQ(OfColor(15).size(), 640u * 350u);
    // 74 full-screen icons fit in 16 MB; the 75th does not.
    const struct {
        int last; // the last icon stamped
        int color;
    } cases[] = {
            {73, 15},
            {74, 12}, // the box
            {75, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        testing::internal::CaptureStderr();
        ASSERT_EQ(Draw(BlueScreen + stamps(0, c.last)), 0);
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(At(11, 11), c.color);
        EXPECT_EQ(Lines(warning), c.last < 74 ? 0 : 1) << warning;
        if (c.last >= 74) {
            EXPECT_NE(warning.find("icon F74.ICN and the new icons after it are drawn as boxes"),
                      std::string::npos)
                    << warning;
            EXPECT_NE(warning.find("16 MB"), std::string::npos) << warning;
        }
    }
    // An icon held before the cap was reached is still drawn after it.
    testing::internal::CaptureStderr();
    ASSERT_EQ(Draw(BlueScreen + stamps(0, 74) + stamps(0, 0)), 0);
    EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(OfColor(15).size(), 640u * 350u);
}

TEST_F(CompleteTest, WarningsShowNoControlCharactersFromThePicture)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(Draw("!|1I0A0A00010a\x1b]0;x\x07"
                   "b\r\n"),
              0);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("a?]0;x?b"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\x1b'), std::string::npos);
}

TEST_F(CompleteTest, ScenesPlayInPlaceAndNestOnlySoDeep)
{
    WriteFile("LINE.RIP", "!|c0E|L00000A00\r\n");
    ASSERT_EQ(Draw("!|1R00000000line\r\n"), 0);
    EXPECT_EQ(At(5, 0), 14);
    // A scene that plays itself ends.
    WriteFile("SELF.RIP", "!|c0D|X0101|1R00000000self\r\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(Draw("!|1R00000000self\r\n"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too deep"), std::string::npos);
    EXPECT_EQ(At(1, 1), 13);
    // The same through an immediate query.
    ASSERT_EQ(Draw("!|1\x1b"
                   "0000$>line$\r\n"),
              0);
    EXPECT_EQ(At(5, 0), 14);
}

TEST_F(CompleteTest, CtrlZEndsThePictureAndEachSceneBeforeItsSauceRecord)
{
    // A picture, a Ctrl-Z, a comment block and a SAUCE record: what follows the Ctrl-Z is the
    // archive's record, which would draw as text in the text window if it were read.
    std::ifstream file(std::string(PROJECT_SOURCE_DIR) + "/tests/ripshow/golden/sauced.rip",
                       std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string sauced = bytes.str();
    const std::size_t ctrl_z = sauced.find('\x1a');
    ASSERT_NE(ctrl_z, std::string::npos);
    ASSERT_NE(sauced.find("COMNT", ctrl_z), std::string::npos);
    ASSERT_EQ(sauced.compare(sauced.size() - 128, 5, "SAUCE"), 0);
    const std::string plain = sauced.substr(0, ctrl_z);
    WriteFile("SAUCED.RIP", sauced);
    WriteFile("PLAIN.RIP", plain);
    auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int count = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            count += a[i] != b[i] ? 1 : 0;
        }
        return count;
    };
    const struct {
        const char* what;
        std::string with_record;
        std::string without;
    } cases[] = {
            {    "picture",sauced,                          plain                           },
            {      "scene", "!|1R00000000sauced\r\n",        "!|1R00000000plain\r\n"},
            {"query scene",
             "!|1\x1b"
             "0000$>sauced$\r\n", "!|1\x1b"
 "0000$>plain$\r\n"                                },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Draw(c.without), 0) << c.what;
        const std::vector<uint8_t> expected = Frame();
        // The plain picture fills the screen with blue: the scene was played.
        ASSERT_EQ(At(600, 300), 1) << c.what;
        ASSERT_EQ(Draw(c.with_record), 0) << c.what;
        EXPECT_EQ(differing(Frame(), expected), 0) << c.what;
    }
}

TEST_F(CompleteTest, QueryVariablesSaveRestoreAndErase)
{
    ASSERT_EQ(Draw("!|S0102|B00000A0A|1\x1b"
                   "0000$SAVE$|S0104|B00000A0A|1\x1b"
                   "0000$RESTORE$\r\n"),
              0);
    EXPECT_EQ(At(5, 5), 2);
    ASSERT_EQ(Draw(BlueScreen + "!|1\x1b"
                                "0000$RESET$\r\n"),
              0);
    EXPECT_EQ(At(5, 5), 0);
    ASSERT_EQ(Draw(BlueScreen + "!|w0000010110|1\x1b"
                                "0000$ETW$\r\n"),
              0);
    EXPECT_EQ(At(15, 15), 0);
    EXPECT_EQ(At(16, 16), 1);
    // Drawn text shows variables as they are; a query for another mode does nothing.
    ASSERT_EQ(Draw(BlueScreen + "!|1\x1b"
                                "1000$RESET$\r\n"),
              0);
    EXPECT_EQ(At(5, 5), 1);
}

TEST_F(CompleteTest, NothingInAPictureWritesAFile)
{
    WriteFile("picture.rip", "");
    const auto before = std::distance(std::filesystem::directory_iterator(dir), {});
    ASSERT_EQ(Draw("!|1C000005050|1W0OUT.ICN|1W0out|1\x1b"
                   "0000$APP0$|1F000000picture.rip\r\n"),
              0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), before);
}

} // namespace
