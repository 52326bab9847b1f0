// fontsheet: draws every stroked font at sizes 1, 4 and 8 into a PPM image, the specimen sheet
// of the documentation.
//
//   fontsheet FONTS_DIR OUTPUT.ppm
//
// Text is drawn through graph::StrokedFont::Draw with a plain Bresenham line into a pixel
// buffer, one pixel per screen pixel, black on white.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graph/stroked_font.h"

namespace {

constexpr int WidthPx = 1240;

// Pixels lie row by row, so gray must hold exactly width * height bytes. Plot indexes it from
// width and height alone and never looks at the vector's own size.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> gray; // 0 black .. 255 white

    // Points outside the canvas are dropped, so text that runs past the right edge is cut off
    // instead of wrapping into the next row or writing beyond the buffer.
    void Plot(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            gray[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 0;
        }
    }
    void Line(int x0, int y0, int x1, int y1)
    {
        const int dx = std::abs(x1 - x0);
        // dy is kept negative so that one error term serves both axes: an x step adds dy, a y step
        // adds dx, and slopes of every direction share the same loop.
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Plot(x0, y0);
            // Testing after the plot includes both ends and lets a line of zero length still mark
            // one pixel.
            if (x0 == x1 && y0 == y1) {
                return;
            }
            // From (0,0) to (3,1), dx is 3, dy is -1 and error starts at 2. The values of twice
            // are 4, 2 and 6, only the second is <= dx, so the pixels are (0,0), (1,0), (2,1),
            // (3,1).
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }
};

struct Row {
    int size = 0;
    const char* text = "";
};

constexpr Row Rows[] = {
        {1,
         "size 1: The quick brown fox jumps over the lazy dog. 0123456789 "
         "(){}[]<>!?@#$%&*+-=/\\|~^_`'\";:,."                    },
        {4, "size 4: The quick brown fox jumps over the lazy dog"},
        {8,                           "size 8: Battlefield {RIP}"},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontsheet FONTS_DIR OUTPUT.ppm\n");
        return 2;
    }
    // The order here is the order on the sheet. The drawing loop finds a font's label by its
    // index, so fonts must stay parallel to this array.
    const char* names[] = {
            "TRIP", "LITT", "SANS", "GOTH", "SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};
    std::vector<graph::StrokedFont> fonts;
    for (const char* name : names) {
        std::optional<graph::StrokedFont> font =
                graph::StrokedFont::Load(std::string(argv[1]) + "/" + name + ".CHR");
        if (!font) {
            std::fprintf(stderr, "fontsheet: cannot load %s.CHR\n", name);
            return 1;
        }
        fonts.push_back(*font);
    }
    const int gap_px = 6;
    int height_px = gap_px;
    // This pass must add the same heights and gaps as the drawing loop below; if the two differ,
    // the last rows are clipped or blank space is left.
    for (const graph::StrokedFont& font : fonts) {
        height_px += font.TextHeight(4) + gap_px;
        for (const Row& row : Rows) {
            height_px += font.TextHeight(row.size) + gap_px;
        }
        height_px += 2 * gap_px;
    }
    Canvas canvas{WidthPx,
                  height_px,
                  std::vector<uint8_t>(static_cast<size_t>(WidthPx * height_px), 255)};
    const auto line = [&canvas](int x0, int y0, int x1, int y1) { canvas.Line(x0, y0, x1, y1); };
    int y = gap_px;
    for (size_t f = 0; f < fonts.size(); ++f) {
        const graph::StrokedFont& font = fonts[f];
        font.Draw(std::string(names[f]) + ".CHR", 8, y, 0, 4, line);
        y += font.TextHeight(4) + gap_px;
        for (const Row& row : Rows) {
            font.Draw(row.text, 24, y, 0, row.size, line);
            y += font.TextHeight(row.size) + gap_px;
        }
        for (int x = 0; x < WidthPx; x += 2) {
            canvas.Plot(x, y + gap_px / 2);
        }
        y += 2 * gap_px;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "fontsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "P5\n%d %d\n255\n", canvas.width, canvas.height);
    const bool written =
            std::fwrite(canvas.gray.data(), 1, canvas.gray.size(), out) == canvas.gray.size();
    // fclose comes first in the test so the file is closed even after a short write, and so an
    // error while flushing buffered bytes is also reported.
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "fontsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
