/*
 * Tests the pictures drawn for terminals, by decoding the output again and comparing it with the
 * frame that went in. Symbol rows pass through a strict parser that turns escape codes and
 * characters into cells with their colours. Sixel, Kitty and iTerm2 images are unpacked into
 * pixels. Most of these checks share a frame of eight flat blocks, for which the right colour is
 * known at any point well inside a block. Chafa is set to one thread before the first test runs.
 */
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <chafa.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "sixel_decoder.h"
#include "termgfx/chafa_picture.h"
#include "test_frames.h"

namespace {

// chafa's worker threads do not live on in a child of fork(), and the front end's tests fork
// children that draw with chafa: in this test program chafa draws on the calling thread.
class OneChafaThread : public testing::Environment {
public:
    void SetUp() override { chafa_set_n_threads(1); }
};
// The variable exists for its initialiser, which registers the environment before main starts.
// GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] testing::Environment* const one_chafa_thread =
        testing::AddGlobalTestEnvironment(new OneChafaThread);

using frontends::ColorMode;
using frontends::IndexedImage;
using frontends::Palette16;
using frontends::PictureProtocol;

// The viewer's default palette: the EGA colours of the sixteen registers.
Palette16 DefaultPalette()
{
    // The position is the palette index and the value the EGA colour it shows: index 6 shows
    // colour 20, and indexes 8 to 15 show 56 to 63.
    const uint8_t registers[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    Palette16 palette{};
    for (int i = 0; i < 16; ++i) {
        palette[static_cast<std::size_t>(i)] = pc::EgaColorToRgb888(registers[i]);
    }
    return palette;
}

// Eight blocks of 160 x 175 pixels, four across and two down, in colours that the 16 ANSI
// colours name unmistakably.
constexpr uint8_t BlockColors[8] = {0, 1, 4, 15, 10, 14, 5, 8};
// The ANSI number for each entry of BlockColors, so the two arrays must change together. EGA
// counts blue as 1 and red as 4, ANSI the other way round: blue 1 becomes 4 and yellow 14 becomes
// 11, while green 10 and magenta 5 stay.
constexpr int BlockAnsi[8] = {0, 4, 1, 15, 10, 11, 5, 8};

IndexedImage BlockFrame()
{
    IndexedImage image;
    image.width = 640;
    image.height = 350;
    image.indexes.resize(640 * 350);
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Pixel (200, 180) lies in block 1 * 4 + 1 = 5 and gets colour 14.
            image.indexes[static_cast<std::size_t>(y * 640 + x)] =
                    BlockColors[(y / 175) * 4 + x / 160];
        }
    }
    return image;
}

// One character position as ParseRow read it. What the colour numbers mean depends on the depth
// given to the parser; -1 means that no colour was set.
struct Cell {
    std::string symbol;  // UTF-8
    int foreground = -1; // packed RGB, a 256-colour index or an ANSI colour 0..15
    int background = -1;
};

// Reads one row as a terminal would: SGR colours of the given depth and UTF-8 symbols (or code
// page 437 bytes, where bold makes a foreground bright); strict about everything else.
std::vector<Cell> ParseRow(const std::string& row,
                           ColorMode depth,
                           std::string* error,
                           frontends::Charset charset = frontends::Charset::Utf8)
{
    std::vector<Cell> cells;
    int foreground = -1;
    int background = -1;
    // Outlives the escape sequence that set it, as in a terminal, and affects the foreground codes
    // that come after it.
    bool bold = false;
    std::size_t i = 0;
    while (i < row.size()) {
        // An escape sequence changes the colours for the cells that follow and adds no cell
        // itself.
        if (row.compare(i, 2, "\033[") == 0) {
            const std::size_t end = row.find('m', i);
            if (end == std::string::npos) {
                *error = "unterminated SGR";
                return cells;
            }
            std::vector<int> p;
            std::string number;
            // Runs up to and including the final m, which ends the last number just as a semicolon
            // ends the others.
            for (std::size_t k = i + 2; k <= end; ++k) {
                if (row[k] == ';' || row[k] == 'm') {
                    // A missing number counts as 0, so a bare ESC [ m is a reset.
                    p.push_back(number.empty() ? 0 : std::stoi(number));
                    number.clear();
                } else {
                    number.push_back(row[k]);
                }
            }
            // One sequence may hold several settings, which take effect from left to right. For
            // 38;2;255;0;0 the first branch reads all five numbers, sets the foreground to
            // 0xFF0000 and moves k on by four, and the loop adds the last step.
            for (std::size_t k = 0; k < p.size(); ++k) {
                const bool fg = p[k] == 38;
                // A colour of another depth than the one asked for matches no branch and ends as
                // an unexpected code, so a renderer that mixes depths fails the test.
                if ((p[k] == 38 || p[k] == 48) && depth == ColorMode::Rgb24 && k + 4 < p.size() &&
                    p[k + 1] == 2) {
                    (fg ? foreground : background) = (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4];
                    k += 4;
                } else if ((p[k] == 38 || p[k] == 48) && depth == ColorMode::Xterm256 &&
                           k + 2 < p.size() && p[k + 1] == 5) {
                    (fg ? foreground : background) = p[k + 2];
                    k += 2;
                } else if (depth == ColorMode::Ansi16 && (p[k] == 1 || p[k] == 22) &&
                           charset == frontends::Charset::Cp437) {
                    bold = p[k] == 1;
                } else if (depth == ColorMode::Ansi16 && p[k] >= 30 && p[k] <= 37) {
                    // On code page 437, 1;33 gives 33 - 30 + 8 = 11, bright yellow. Bold has to
                    // come before the colour, since a foreground already set is not changed.
                    foreground = p[k] - 30 + (bold ? 8 : 0);
                } else if (depth == ColorMode::Ansi16 && p[k] >= 90 && p[k] <= 97 &&
                           charset == frontends::Charset::Utf8) {
                    foreground = p[k] - 90 + 8;
                } else if (depth == ColorMode::Ansi16 && p[k] >= 40 && p[k] <= 47) {
                    background = p[k] - 40;
                } else if (depth == ColorMode::Ansi16 && p[k] >= 100 && p[k] <= 107 &&
                           charset == frontends::Charset::Utf8) {
                    // Bright backgrounds become 8 to 15: code 103 gives 11.
                    background = p[k] - 100 + 8;
                } else if (p[k] == 0) {
                    foreground = -1;
                    background = -1;
                    bold = false;
                } else {
                    *error = "unexpected SGR " + std::to_string(p[k]);
                    return cells;
                }
            }
            i = end + 1;
            continue;
        }
        const unsigned char lead = static_cast<unsigned char>(row[i]);
        // The lead byte gives the length of a UTF-8 symbol: the full block starts with 0xE2 and
        // takes three bytes. On code page 437 each byte is a symbol.
        const std::size_t length = lead < 0x80 || charset == frontends::Charset::Cp437 ? 1
                                   : lead < 0xE0                                       ? 2
                                   : lead < 0xF0                                       ? 3
                                                                                       : 4;
        // Control characters, such as a line break inside a row, and a symbol cut off at the end
        // are refused.
        if (lead < 0x20 || i + length > row.size()) {
            *error = "unexpected byte at " + std::to_string(i);
            return cells;
        }
        // Both colours must have been set, or the cell would show the terminal's own default.
        if (foreground < 0 || background < 0) {
            *error = "a cell without colours";
            return cells;
        }
        cells.push_back(Cell{row.substr(i, length), foreground, background});
        i += length;
    }
    // A row has to end with a reset, or its colours would run on into whatever is printed next.
    if (foreground >= 0 || background >= 0) {
        *error = "colours left set at the end of the row";
    }
    return cells;
}

// The colours a cell shows: the background around a space, the foreground of a full block,
// both for any other symbol.
std::vector<int> VisibleColors(const Cell& cell)
{
    if (cell.symbol == " ") {
        return {cell.background};
    }
    // The full block in UTF-8 and its single byte on code page 437. It hides the background, so a
    // wrong background there does not count.
    if (cell.symbol == "\u2588" || cell.symbol == "\xDB") {
        return {cell.foreground};
    }
    return {cell.foreground, cell.background};
}

// Takes indexes 16 to 255, since the first sixteen colours are whatever the terminal is set to.
// For 196, n is 180 and the levels are 5, 0 and 0: pure red.
std::array<int, 3> Xterm256Rgb(int index)
{
    if (index >= 232) {
        // The 24 greys run from 8 to 238 in steps of ten.
        const int v = 8 + 10 * (index - 232);
        return {v, v, v};
    }
    const int levels[6] = {0, 95, 135, 175, 215, 255};
    // The colour cube has six levels for each channel, with red as the highest digit and blue as
    // the lowest.
    const int n = index - 16;
    return {levels[n / 36], levels[(n / 6) % 6], levels[n % 6]};
}

// Each channel is compared on its own, and a difference equal to the tolerance still passes.
bool NearRgb(const std::array<int, 3>& a, const pc::Rgb888& b, int tolerance)
{
    return std::abs(a[0] - b.red8) <= tolerance && std::abs(a[1] - b.green8) <= tolerance &&
           std::abs(a[2] - b.blue8) <= tolerance;
}

TEST(ChafaSymbols, CellsInsideEachBlockShowItsColourAtEveryDepth)
{
    const IndexedImage frame = BlockFrame();
    const Palette16 palette = DefaultPalette();
    constexpr int Columns = 64;
    constexpr int Rows = 24;
    struct Case {
        ColorMode depth;
        frontends::Charset charset;
    };
    // Sixteen colours on code page 437 follow ANSI.SYS: bright foregrounds as bold, and no
    // bright background codes, which the parser refuses there.
    for (const Case c : {
                 Case{   ColorMode::Rgb24,  frontends::Charset::Utf8},
                 Case{ColorMode::Xterm256,  frontends::Charset::Utf8},
                 Case{  ColorMode::Ansi16,  frontends::Charset::Utf8},
                 Case{  ColorMode::Ansi16, frontends::Charset::Cp437}
    }) {
        const ColorMode depth = c.depth;
        // Names the case in each failure message below, as the loop runs the same checks four
        // times.
        SCOPED_TRACE(std::to_string(static_cast<int>(depth)) +
                     (c.charset == frontends::Charset::Cp437 ? " cp437" : " utf-8"));
        const std::vector<std::string> rows =
                frontends::RenderSymbolRows(frame, palette, Columns, Rows, depth, c.charset);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(Rows));
        int wrong = 0;
        for (int y = 0; y < Rows; ++y) {
            std::string error;
            const std::vector<Cell> cells =
                    ParseRow(rows[static_cast<std::size_t>(y)], depth, &error, c.charset);
            ASSERT_EQ(error, "") << "row " << y;
            ASSERT_EQ(cells.size(), static_cast<std::size_t>(Columns)) << "row " << y;
            for (int x = 0; x < Columns; ++x) {
                // Cells that straddle a block edge are left out: 16 columns and 12 rows a block.
                if (x % 16 == 0 || x % 16 == 15 || y % 12 == 0 || y % 12 == 11) {
                    continue;
                }
                // A block is 16 columns by 12 rows, so cell (20, 13) belongs to block 1 * 4 + 1 =
                // 5.
                const int block = (y / 12) * 4 + x / 16;
                const pc::Rgb888 want = palette[BlockColors[block]];
                // With a frame of one colour here, each colour the cell shows has to be right,
                // whichever symbol was chosen.
                for (const int shown : VisibleColors(cells[static_cast<std::size_t>(x)])) {
                    bool right = false;
                    switch (depth) {
                    case ColorMode::Rgb24:
                        right = shown == ((want.red8 << 16) | (want.green8 << 8) | want.blue8);
                        break;
                    case ColorMode::Xterm256:
                        // The cube has 95 and 175 where EGA has 85 and 170, so an exact match
                        // cannot be asked for. The test for 16 comes first because Xterm256Rgb has
                        // no answer below it.
                        right = shown >= 16 && NearRgb(Xterm256Rgb(shown), want, 20);
                        break;
                    case ColorMode::Ansi16: right = shown == BlockAnsi[block]; break;
                    }
                    // Counts each wrong colour but reports the first five, so a picture that is
                    // wrong all over does not flood the log.
                    if (!right && ++wrong <= 5) {
                        ADD_FAILURE() << "cell (" << x << ", " << y << ") shows " << shown
                                      << " in block " << block;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ChafaSymbols, CodePage437TerminalsGetOnlyTheCodePagesBlocksAndLines)
{
    const IndexedImage frame = KnownImage(640, 350);
    const Palette16 palette = KnownPalette();
    const std::vector<std::string> rows = frontends::RenderSymbolRows(
            frame, palette, 64, 24, ColorMode::Rgb24, frontends::Charset::Cp437);
    ASSERT_EQ(rows.size(), 24u);
    // Guards against a pass without meaning: rows of spaces alone would satisfy the range check in
    // the loop.
    int non_space = 0;
    for (const std::string& row : rows) {
        std::string error;
        const std::vector<Cell> cells =
                ParseRow(row, ColorMode::Rgb24, &error, frontends::Charset::Cp437);
        ASSERT_EQ(error, "");
        ASSERT_EQ(cells.size(), 64u);
        for (const Cell& cell : cells) {
            // A plain char may be signed, and bytes from 128 up would then compare as negative
            // numbers.
            const auto byte = static_cast<unsigned char>(cell.symbol[0]);
            // Bytes 176 to 223 are the shades, box lines and blocks of code page 437.
            EXPECT_TRUE(byte == ' ' || (byte >= 176 && byte <= 223)) << int(byte);
            non_space += byte != ' ' ? 1 : 0;
        }
    }
    EXPECT_GT(non_space, 0) << "only spaces: the symbols were not used";
    // And the colours are still right where the frame is one colour.
    const std::vector<std::string> blocks = frontends::RenderSymbolRows(
            BlockFrame(), DefaultPalette(), 64, 24, ColorMode::Ansi16, frontends::Charset::Cp437);
    std::string error;
    // Row 5 lies in the middle of the upper blocks, which take rows 0 to 11, so blocks 0 to 3 are
    // the ones checked.
    const std::vector<Cell> cells =
            ParseRow(blocks[5], ColorMode::Ansi16, &error, frontends::Charset::Cp437);
    ASSERT_EQ(error, "");
    ASSERT_EQ(cells.size(), 64u);
    for (int block = 0; block < 4; ++block) {
        // The middle column of each block: 8, 24, 40 and 56.
        for (const int shown : VisibleColors(cells[static_cast<std::size_t>(block * 16 + 8)])) {
            EXPECT_EQ(shown, BlockAnsi[block]) << "block " << block;
        }
    }
}

TEST(ChafaSymbols, OnePixelLinesSurviveTheShrinking)
{
    // A white line one pixel thick across the frame and one down it, on black, shrunk ten
    // times across and fifteen times down: every cell on the lines shows some white, and the
    // cells away from them are black.
    IndexedImage frame;
    frame.width = 640;
    frame.height = 350;
    frame.indexes.assign(640 * 350, 0);
    for (int x = 0; x < 640; ++x) {
        frame.indexes[static_cast<std::size_t>(175 * 640 + x)] = 15;
    }
    for (int y = 0; y < 350; ++y) {
        frame.indexes[static_cast<std::size_t>(y * 640 + 325)] = 15;
    }
    constexpr int Columns = 64;
    constexpr int Rows = 24;
    const std::vector<std::string> rows =
            frontends::RenderSymbolRows(frame, DefaultPalette(), Columns, Rows, ColorMode::Rgb24);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(Rows));
    // The cell row that holds pixel row 175 is 175 * 24 / 350 = 12, and the column that holds
    // pixel column 325 is 325 * 64 / 640 = 32.
    const int line_row = 175 * Rows / 350;
    const int line_column = 325 * Columns / 640;
    for (int y = 0; y < Rows; ++y) {
        std::string error;
        const std::vector<Cell> cells =
                ParseRow(rows[static_cast<std::size_t>(y)], ColorMode::Rgb24, &error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(Columns));
        for (int x = 0; x < Columns; ++x) {
            int brightest = 0;
            for (const int shown : VisibleColors(cells[static_cast<std::size_t>(x)])) {
                // The low byte is blue. It is enough here, as the frame has just black and white
                // and any mixture of them has some blue.
                brightest = std::max(brightest, shown & 255);
            }
            // Cells right beside a line are not checked for black, since scaling may spread some
            // of the line into them.
            if (y == line_row || x == line_column) {
                EXPECT_GT(brightest, 0) << "line lost at cell (" << x << ", " << y << ")";
            } else if (std::abs(y - line_row) > 1 && std::abs(x - line_column) > 1) {
                EXPECT_EQ(brightest, 0) << "stray colour at cell (" << x << ", " << y << ")";
            }
        }
    }
}

// The six-bit value of a Base64 character, or -1 for any other, the padding sign included.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// Decodes Base64 that may consist of several pieces joined together, each with its own padding.
// Any character outside the alphabet, line breaks included, gives nothing.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text)
{
    std::vector<uint8_t> bytes;
    int bits = 0;
    int value = 0;
    for (char c : text) {
        if (c == '=') {
            // Padding ends a piece that was encoded on its own.
            bits = 0;
            value = 0;
            continue;
        }
        const int v = Base64Value(c);
        if (v < 0) {
            return std::nullopt;
        }
        value = (value << 6) | v;
        bits += 6;
        // Each character brings six bits, and a byte leaves as soon as eight are there. For "TW"
        // the value is 19 * 64 + 22 = 1238 with 12 bits; shifted right by 4 it gives 77, the
        // letter M. The mask drops bits of earlier bytes.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>((value >> bits) & 255));
        }
    }
    return bytes;
}

// The colour at the centre of each block in an image of width x height pixels.
template<typename PixelAt>
int WrongBlockCentres(int width, int height, const Palette16& palette, PixelAt pixel_at)
{
    int wrong = 0;
    for (int block = 0; block < 8; ++block) {
        // Blocks are four across and two down, so centres lie at odd eighths of the width and odd
        // quarters of the height. In 640 x 350, block 5 has its centre at (240, 262).
        const int x = ((block % 4) * 2 + 1) * width / 8;
        const int y = ((block / 4) * 2 + 1) * height / 4;
        const pc::Rgb888 want = palette[BlockColors[block]];
        const std::array<int, 3> got = pixel_at(x, y);
        // Sixel colours are whole percentages, and one percent is about 2.5 levels of 255, so a
        // tolerance of 3 allows for that rounding.
        if (!NearRgb(got, want, 3)) {
            ADD_FAILURE() << "block " << block << " shows " << got[0] << "," << got[1] << ","
                          << got[2];
            ++wrong;
        }
    }
    return wrong;
}

TEST(ChafaImages, SixelImageFillsTheCellsAndDecodesBack)
{
    const Palette16 palette = DefaultPalette();
    const std::string bytes = frontends::RenderImage(
            BlockFrame(), palette, PictureProtocol::Sixel, 59, 22, frontends::Size{10, 20}, 1);
    std::string error;
    const auto image = DecodeSixel(bytes, &error);
    ASSERT_TRUE(image.has_value()) << error;
    EXPECT_EQ(image->length, bytes.size()) << "bytes after the image";
    // 59 columns of 10 pixels; 22 rows of 20 pixels give the 440 below.
    EXPECT_EQ(image->width, 590);
    // Whole bands of six pixel rows, at most one band short of the cells.
    EXPECT_LE(image->height, 440);
    // 73 whole bands make 438 rows, and a 74th would pass the bottom of the cells.
    EXPECT_GT(image->height, 440 - 6);
    EXPECT_EQ(WrongBlockCentres(
                      image->width,
                      image->height,
                      palette,
                      [&](int x, int y) {
                          const int reg =
                                  image->pixels[static_cast<std::size_t>(y * image->width + x)];
                          // The decoder gives registers as percentages, so 33 becomes 33 * 255 /
                          // 100 = 84, close to the EGA level 85.
                          const std::array<int, 3> percent = image->registers.at(reg);
                          return std::array<int, 3>{percent[0] * 255 / 100,
                                                    percent[1] * 255 / 100,
                                                    percent[2] * 255 / 100};
                      }),
              0);
}

TEST(ChafaImages, KittyImageCarriesItsIdAndTheFramesPixels)
{
    const Palette16 palette = DefaultPalette();
    const std::string bytes = frontends::RenderImage(
            BlockFrame(), palette, PictureProtocol::Kitty, 59, 22, frontends::Size{10, 20}, 42);
    // Control blocks "ESC _ G keys ; payload ESC \", the first with the image's keys.
    std::vector<std::string> keys;
    std::string payload;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Each block has to start right where the last one ended, so stray bytes between blocks
        // fail the test.
        ASSERT_EQ(bytes.compare(i, 3, "\033_G"), 0) << "at " << i;
        // Base64 has no escape character, so the first terminator found is the end of this block.
        const std::size_t end = bytes.find("\033\\", i);
        ASSERT_NE(end, std::string::npos);
        const std::string block = bytes.substr(i + 3, end - i - 3);
        // Without a semicolon the whole block counts as keys and adds nothing to the payload.
        const std::size_t semicolon = block.find(';');
        keys.push_back(block.substr(0, semicolon));
        if (semicolon != std::string::npos) {
            payload += block.substr(semicolon + 1);
        }
        i = end + 2;
    }
    // The first and the last block must be different ones, as their keys are checked separately
    // below.
    ASSERT_GE(keys.size(), 2u);
    // The id is the 42 passed in, the pixel size is 59 * 10 by 22 * 20, and the cells are given as
    // well. m=1 says that more blocks follow; the last one says m=0.
    EXPECT_EQ(keys.front(), "i=42,q=2,a=T,f=32,s=590,v=440,c=59,r=22,o=z,m=1");
    EXPECT_EQ(keys.back(), "m=0");
    for (std::size_t k = 1; k + 1 < keys.size(); ++k) {
        EXPECT_EQ(keys[k], "m=1");
    }
    // The blocks carry pieces of one compressed stream, so they are joined before anything is
    // inflated.
    const auto packed = DecodeBase64(payload);
    ASSERT_TRUE(packed.has_value());
    // Deflated RGBA, four bytes a pixel.
    std::vector<uint8_t> pixels(590 * 440 * 4 + 1);
    // The buffer has one byte more than the 1,038,400 expected, so a stream one byte too long
    // still inflates and is caught by the size check.
    uLongf size = static_cast<uLongf>(pixels.size());
    ASSERT_EQ(uncompress(pixels.data(), &size, packed->data(), static_cast<uLong>(packed->size())),
              Z_OK);
    ASSERT_EQ(size, 590u * 440u * 4u);
    // Less than one byte for each pixel.
    EXPECT_LT(packed->size(), size / 4) << "flat colours should deflate well";
    EXPECT_EQ(WrongBlockCentres(
                      590,
                      440,
                      palette,
                      [&](int x, int y) {
                          const std::size_t at = static_cast<std::size_t>(y * 590 + x) * 4;
                          return std::array<int, 3>{pixels[at], pixels[at + 1], pixels[at + 2]};
                      }),
              0);
}

// The PNG file of an iTerm2 image decoded by libpng into 8-bit RGB, with its colour type and
// bit depth; nothing when it is not one.
struct DecodedPng {
    int width = 0;
    int height = 0;
    int color_type = -1;
    int bit_depth = 0;
    std::vector<uint8_t> rgb;
};

// Checks the wrapper around the file strictly, then decodes the PNG inside. Each failure is
// reported to GoogleTest here and returns nothing; file_size is written on success alone.
std::optional<DecodedPng>
DecodeItermPng(const std::string& bytes, int columns, int rows, std::size_t* file_size)
{
    const std::string head = "\033]1337;File=inline=1;size=";
    const std::string cells = ";width=" + std::to_string(columns) +
                              ";height=" + std::to_string(rows) + ";preserveAspectRatio=0:";
    // An empty string already fails the comparison, so back() is never called on one.
    if (bytes.compare(0, head.size(), head) != 0 || bytes.back() != '\a') {
        ADD_FAILURE() << "not an inline file: " << testing::PrintToString(bytes.substr(0, 80));
        return std::nullopt;
    }
    const std::size_t colon = bytes.find(cells, head.size());
    if (colon == std::string::npos) {
        ADD_FAILURE() << "cells not given: " << testing::PrintToString(bytes.substr(0, 80));
        return std::nullopt;
    }
    // The size stands between the head and the cell settings, and it counts the bytes of the file
    // before Base64.
    const std::size_t size = std::stoul(bytes.substr(head.size(), colon - head.size()));
    const std::size_t start = colon + cells.size();
    // The last byte, the bell that ends the sequence, is left out.
    const auto file = DecodeBase64(std::string_view(bytes).substr(start, bytes.size() - start - 1));
    // 33 bytes are the signature and a complete IHDR chunk: 8 + 12 + 13. The header bytes read
    // below lie within them.
    if (!file || file->size() != size || file->size() < 33) {
        ADD_FAILURE() << "payload is not the size it says";
        return std::nullopt;
    }
    DecodedPng png;
    // Read from the file itself, because libpng is asked for RGB below and the result no longer
    // shows how the pixels were stored. In IHDR, depth and colour type follow the signature,
    // length, type, width and height: 8 + 4 + 4 + 4 + 4 = 24.
    png.bit_depth = (*file)[24];
    png.color_type = (*file)[25];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file->data(), file->size()) == 0) {
        ADD_FAILURE() << image.message;
        return std::nullopt;
    }
    // The format has to be set after the header is read and before the size is computed, since
    // PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without gaps, which the index arithmetic in the tests relies
    // on.
    if (png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << image.message;
        return std::nullopt;
    }
    *file_size = file->size();
    return png;
}

TEST(ChafaImages, ItermImageIsThePaletteFrameOrItsAreaScaledPng)
{
    const Palette16 palette = DefaultPalette();
    {
        // Cells that hold the frame's pixels: the frame itself, 4-bit palette, every pixel.
        const frontends::IndexedImage frame = KnownImage(640, 350);
        // 80 x 24 cells of 10 x 20 pixels make 800 x 480, more than the frame needs in both
        // directions.
        const std::string bytes = frontends::RenderImage(
                frame, palette, PictureProtocol::Iterm, 80, 24, frontends::Size{10, 20}, 1);
        std::size_t file_size = 0;
        const auto png = DecodeItermPng(bytes, 80, 24, &file_size);
        ASSERT_TRUE(png.has_value());
        // Type 3 is a palette image.
        EXPECT_EQ(png->color_type, 3);
        EXPECT_EQ(png->bit_depth, 4);
        ASSERT_EQ(png->width, 640);
        ASSERT_EQ(png->height, 350);
        int wrong = 0;
        for (std::size_t i = 0; i < frame.indexes.size(); ++i) {
            // The palette version loses nothing, so each pixel is compared exactly, without a
            // tolerance.
            const pc::Rgb888& want = palette[frame.indexes[i] & 15];
            wrong += png->rgb[i * 3] != want.red8 || png->rgb[i * 3 + 1] != want.green8 ||
                     png->rgb[i * 3 + 2] != want.blue8;
        }
        EXPECT_EQ(wrong, 0);
        // Four bits a pixel would take 112,000 bytes.
        EXPECT_LT(file_size, 640u * 350u / 2) << "no smaller than the raw 4-bit pixels";
    }
    {
        // Fewer pixels than the frame: scaled down to the cells, in RGB.
        const std::string bytes = frontends::RenderImage(
                BlockFrame(), palette, PictureProtocol::Iterm, 8, 3, frontends::Size{10, 20}, 1);
        std::size_t file_size = 0;
        const auto png = DecodeItermPng(bytes, 8, 3, &file_size);
        ASSERT_TRUE(png.has_value());
        // Type 2 is plain RGB: averaging over an area makes colours that a palette of sixteen does
        // not have.
        EXPECT_EQ(png->color_type, 2);
        // 8 columns of 10 pixels and 3 rows of 20. A block is then 20 x 30 pixels, so its centre
        // lies far from the mixed colours at the edges.
        ASSERT_EQ(png->width, 80);
        ASSERT_EQ(png->height, 60);
        EXPECT_EQ(WrongBlockCentres(80,
                                    60,
                                    palette,
                                    [&](int x, int y) {
                                        const std::size_t at =
                                                static_cast<std::size_t>(y * 80 + x) * 3;
                                        return std::array<int, 3>{
                                                png->rgb[at], png->rgb[at + 1], png->rgb[at + 2]};
                                    }),
                  0);
    }
}

TEST(ChafaPictures, NothingForAnEmptyArea)
{
    // No columns here and no rows in the call below: either one alone is enough for an empty
    // result.
    EXPECT_TRUE(frontends::RenderSymbolRows(BlockFrame(), DefaultPalette(), 0, 5, ColorMode::Rgb24)
                        .empty());
    EXPECT_TRUE(frontends::RenderImage(BlockFrame(),
                                       DefaultPalette(),
                                       PictureProtocol::Sixel,
                                       5,
                                       0,
                                       frontends::Size{10, 20},
                                       1)
                        .empty());
}

} // namespace
