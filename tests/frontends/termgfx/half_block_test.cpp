/*
 * Checks pictures drawn as text, where a cell carries two pixels, one above the other. ParseRow
 * plays the terminal: it follows the colour changes in a rendered row and turns it back into
 * cells, or says what it could not accept. The tests then compare those cells with the palette
 * colours of the pixels they should show, first on a tiny picture and then on a scaled frame. The
 * last test looks at the raw bytes instead, to see that unchanged colours are not sent again.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "termgfx/half_block.h"
#include "test_frames.h"

namespace {

struct Cell {
    // Colour of the upper half of the cell, which the block glyph paints.
    pc::Rgb888 foreground;
    // Colour of the lower half, which the glyph leaves uncovered.
    pc::Rgb888 background;
};

// Reads one rendered row as a terminal would: SGR colour changes and upper half blocks.
std::vector<Cell> ParseRow(const std::string& row, std::string* error)
{
    std::vector<Cell> cells;
    // The colours in force. They are empty at the start and after a reset, so a block drawn before
    // both are set is caught instead of being given a default.
    std::optional<pc::Rgb888> foreground;
    std::optional<pc::Rgb888> background;
    std::size_t i = 0;
    // Three bytes in UTF-8, so the index moves on by block.size() for a cell, not by one.
    const std::string block = "\u2580";
    while (i < row.size()) {
        if (row.compare(i, 2, "\033[") == 0) {
            const std::size_t end = row.find('m', i);
            if (end == std::string::npos) {
                *error = "unterminated SGR";
                return cells;
            }
            std::vector<int> params;
            std::string number;
            // The loop takes in the closing 'm', which ends the last number as ';' ends the
            // others. An empty number counts as 0, so "\033[m" is read as a reset.
            for (std::size_t k = i + 2; k <= end; ++k) {
                if (row[k] == ';' || row[k] == 'm') {
                    params.push_back(number.empty() ? 0 : std::stoi(number));
                    number.clear();
                } else {
                    number.push_back(row[k]);
                }
            }
            for (std::size_t k = 0; k < params.size(); ++k) {
                // 38 or 48 followed by 2 is a direct colour and needs three more numbers; a
                // shorter one falls through to the error.
                if ((params[k] == 38 || params[k] == 48) && k + 4 < params.size() &&
                    params[k + 1] == 2) {
                    pc::Rgb888 c{static_cast<uint8_t>(params[k + 2]),
                                 static_cast<uint8_t>(params[k + 3]),
                                 static_cast<uint8_t>(params[k + 4])};
                    (params[k] == 38 ? foreground : background) = c;
                    // Together with the loop's own step this passes the five numbers of one
                    // colour, so 38;2;r;g;b;48;2;r;g;b in a single sequence sets both.
                    k += 4;
                } else if (params[k] == 0) {
                    foreground.reset();
                    background.reset();
                } else {
                    *error = "unexpected SGR " + std::to_string(params[k]);
                    return cells;
                }
            }
            i = end + 1;
        } else if (row.compare(i, block.size(), block) == 0) {
            if (!foreground || !background) {
                *error = "a cell without colours";
                return cells;
            }
            cells.push_back(Cell{*foreground, *background});
            i += block.size();
        } else {
            *error = "unexpected byte at " + std::to_string(i);
            return cells;
        }
    }
    // A row has to end with a reset, or its background would run on into what is printed next. The
    // cells are still returned, so callers must look at the error as well.
    if (foreground || background) {
        *error = "colours left set at the end of the row";
    }
    return cells;
}

TEST(HalfBlocks, EachCellShowsItsUpperPixelInFrontAndItsLowerPixelBehind)
{
    // 4 x 4 pixels in 4 columns and 2 rows: every pixel is one half of one cell.
    frontends::IndexedImage image;
    image.width = 4;
    image.height = 4;
    // Cell (0, 0) therefore shows index 1 over 5, and cell (3, 1) shows 12 over 0.
    image.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
    const frontends::Palette16 palette = KnownPalette();
    const std::vector<std::string> rows = frontends::RenderHalfBlockRows(image, palette, 4, 2);
    ASSERT_EQ(rows.size(), 2u);
    for (int r = 0; r < 2; ++r) {
        std::string error;
        const std::vector<Cell> cells = ParseRow(rows[static_cast<std::size_t>(r)], &error);
        ASSERT_EQ(error, "") << "row " << r;
        ASSERT_EQ(cells.size(), 4u);
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << ", " << r);
            EXPECT_EQ(cells[static_cast<std::size_t>(x)].foreground, palette[image.At(x, 2 * r)]);
            EXPECT_EQ(cells[static_cast<std::size_t>(x)].background,
                      palette[image.At(x, 2 * r + 1)]);
        }
    }
}

TEST(HalfBlocks, TheFrameScaledToATerminalHasTheColoursOfTheNearestPixels)
{
    const frontends::IndexedImage frame = KnownImage(640, 350);
    const frontends::Palette16 palette = KnownPalette();
    const int columns = 80;
    const int rows = 30;
    const std::vector<std::string> lines =
            frontends::RenderHalfBlockRows(frame, palette, columns, rows);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows));
    // 80 columns by 30 rows hold 80 x 60 pixels, hence twice the rows. The renderer has to choose
    // the same source pixels as the scaler.
    const frontends::IndexedImage scaled = frontends::ScaleNearest(frame, columns, 2 * rows);
    for (int r = 0; r < rows; ++r) {
        std::string error;
        const std::vector<Cell> cells = ParseRow(lines[static_cast<std::size_t>(r)], &error);
        ASSERT_EQ(error, "") << "row " << r;
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(columns));
        for (int x = 0; x < columns; ++x) {
            ASSERT_EQ(cells[static_cast<std::size_t>(x)].foreground, palette[scaled.At(x, 2 * r)])
                    << x << "," << r;
            ASSERT_EQ(cells[static_cast<std::size_t>(x)].background,
                      palette[scaled.At(x, 2 * r + 1)])
                    << x << "," << r;
        }
    }
    // Cell (0, 0) covers the top-left pixels: the checkerboard's 0 over 15.
    const pc::Rgb888 zero = palette[0];
    const pc::Rgb888 fifteen = palette[15];
    std::string error;
    const std::vector<Cell> first = ParseRow(lines[0], &error);
    ASSERT_FALSE(first.empty());
    // Either of the two colours passes here; the exact one has been compared with the scaled
    // picture above.
    EXPECT_TRUE(first[0].foreground == zero || first[0].foreground == fifteen);
}

TEST(HalfBlocks, ColoursAreSentOnlyWhereTheyChange)
{
    frontends::IndexedImage image;
    image.width = 10;
    image.height = 2;
    image.pixels.assign(20, 3);
    const std::vector<std::string> rows =
            frontends::RenderHalfBlockRows(image, KnownPalette(), 10, 1);
    ASSERT_EQ(rows.size(), 1u);
    // The search from 1 skips the sequence that opens the row. The next one found must already be
    // the final reset, so one sequence sets both colours for all ten cells.
    EXPECT_EQ(rows[0].find("\033[", 1), rows[0].rfind("\033[0m"))
            << "one colour change, then the reset";
}

} // namespace
