/*
 * Draws a frame as terminal text, packing two pixel rows into each text row. The frame is scaled
 * to the cell grid first; each row is then built left to right, remembering the colours last set.
 * A row starts with no colours known and ends in a reset, so it does not depend on the rows around
 * it.
 */
#include "half_block.h"

#include <cstdio>
#include <optional>

namespace frontends {

namespace {

void AppendColor(std::string& out, const pc::Rgb888& c)
{
    // The longest text for 8-bit channels, "2;255;255;255", needs 14 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "2;%d;%d;%d", c.red8, c.green8, c.blue8);
    out += text;
}

} // namespace

std::vector<std::string>
RenderHalfBlockRows(const IndexedImage& frame, const Palette16& palette, int columns, int rows)
{
    std::vector<std::string> lines;
    if (columns <= 0 || rows <= 0) {
        return lines;
    }
    const IndexedImage image = ScaleNearest(frame, columns, 2 * rows);
    lines.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        std::string line;
        std::optional<pc::Rgb888> foreground;
        std::optional<pc::Rgb888> background;
        for (int x = 0; x < columns; ++x) {
            // The mask keeps the index within the sixteen palette entries.
            const pc::Rgb888& upper = palette[image.At(x, 2 * row) & 15];
            const pc::Rgb888& lower = palette[image.At(x, 2 * row + 1) & 15];
            const bool new_foreground = !foreground || !(*foreground == upper);
            const bool new_background = !background || !(*background == lower);
            // Both changes share one sequence: white over black at the start of a row gives
            // "38;2;255;255;255;48;2;0;0;0" between "ESC [" and "m".
            if (new_foreground || new_background) {
                line += "\033[";
                if (new_foreground) {
                    line += "38;";
                    AppendColor(line, upper);
                }
                if (new_background) {
                    if (new_foreground) {
                        line.push_back(';');
                    }
                    line += "48;";
                    AppendColor(line, lower);
                }
                line.push_back('m');
                // Storing both is right even when one changed, since the other already matches.
                foreground = upper;
                background = lower;
            }
            line += "\u2580";
        }
        line += "\033[0m";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace frontends
