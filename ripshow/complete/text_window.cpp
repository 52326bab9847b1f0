// The text window: raw text lines drawn in character cells of the graphics screen with the 8 x 8
// font, the cursor, wrapping and scrolling, the erase commands, and a subset of ANSI sequences
// (colours, cursor movement, erase).
//
// Choices where the format leaves room:
// - Text starts in light grey (7) on colour 0; ANSI colour numbers map to the palette indexes of
//   the same colours (ANSI 1 red is index 4, and so on), bold adds 8.
// - The 8 x 8 glyph sits at the top of a 14-line cell with 3 lines above it, is cut to 7
//   columns in a 7-wide cell and doubled across in a 16-wide cell. Every written cell is first
//   filled with the background colour.
// - The window starts as the whole 80 x 43 grid of 8 x 8 cells, as the reset command leaves it.
// - A character past the right margin wraps (wrap on) or is dropped (wrap off); a line feed on
//   the last row scrolls the window up by one cell row (wrap on) or stays there (wrap off).
#include <algorithm>
#include <cstring>
#include <string>

#include "../viewer.h"
#include "graph/bitmap_font.h"
#include "pc/machine.h"
#include "state.h"

namespace ripshow::complete {

namespace {

struct Grid {
    int cell_width;
    int cell_height;
    int columns;
    int rows;
};

constexpr std::array<Grid, 5> Grids{
        {
         {8, 8, 80, 43},
         {7, 8, 91, 43},
         {8, 14, 80, 25},
         {7, 14, 91, 25},
         {16, 14, 40, 25},
         }
};

const Grid& GridOf(const TextWindow& w)
{
    return Grids[static_cast<std::size_t>(std::clamp(w.size, 0, 4))];
}

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to palette indexes.
constexpr std::array<int, 8> AnsiToIndex{0, 4, 2, 6, 1, 5, 3, 7};

int Columns(const TextWindow& w)
{
    return w.x1 - w.x0 + 1;
}

int Rows(const TextWindow& w)
{
    return w.y1 - w.y0 + 1;
}

Rect CellPixels(const TextWindow& w, int column, int row)
{
    const Grid& g = GridOf(w);
    const int x = (w.x0 + column) * g.cell_width;
    const int y = (w.y0 + row) * g.cell_height;
    return Rect{x, y, x + g.cell_width - 1, y + g.cell_height - 1};
}

void DrawGlyph(Viewer& viewer, const TextWindow& w, int column, int row, uint8_t c)
{
    const Rect cell = CellPixels(w, column, row);
    FillRect(viewer, cell, w.background, Screen);
    const Grid& g = GridOf(w);
    const int top = cell.y0 + (g.cell_height - 8) / 2;
    const int scale = g.cell_width == 16 ? 2 : 1;
    const int color = w.foreground + (w.bold ? 8 : 0);
    const auto& glyph = graph::BitmapFont8x8[c];
    for (int r = 0; r < 8; ++r) {
        for (int b = 0; b < 8; ++b) {
            if ((glyph[static_cast<std::size_t>(r)] & (0x80 >> b)) == 0) {
                continue;
            }
            for (int k = 0; k < scale; ++k) {
                const int x = cell.x0 + b * scale + k;
                if (x <= cell.x1) {
                    PutPixel(viewer, x, top + r, color, cell);
                }
            }
        }
    }
}

void Scroll(Viewer& viewer, const TextWindow& w)
{
    const Rect area = TextWindowPixels(viewer);
    const int step = GridOf(w).cell_height;
    uint8_t* frame = viewer.machine.ega.Pixels();
    const auto width = static_cast<std::size_t>(area.x1 - area.x0 + 1);
    // A row moved whole counts as a unit for each eight pixels.
    viewer.graphics.AddPixelWork(width * static_cast<uint64_t>(area.y1 - area.y0 + 1) / 8);
    for (int y = area.y0; y + step <= area.y1; ++y) {
        std::memmove(frame + y * ScreenWidth + area.x0,
                     frame + (y + step) * ScreenWidth + area.x0,
                     width);
    }
    FillRect(viewer,
             Rect{area.x0, std::max(area.y0, area.y1 - step + 1), area.x1, area.y1},
             0,
             Screen);
}

void LineFeed(Viewer& viewer)
{
    TextWindow& w = viewer.complete.text;
    if (w.row + 1 < Rows(w)) {
        ++w.row;
    } else if (w.wrap) {
        Scroll(viewer, w);
    }
}

std::vector<int> Numbers(Viewer& viewer)
{
    std::vector<int> numbers;
    int value = -1;
    for (const char c : viewer.complete.escape_parameters) {
        if (c >= '0' && c <= '9') {
            value = std::max(value, 0) * 10 + (c - '0');
            value = std::min(value, 9999);
        } else if (c == ';') {
            numbers.push_back(std::max(value, 0));
            value = -1;
        }
    }
    numbers.push_back(std::max(value, 0));
    return numbers;
}

void Attributes(Viewer& viewer, const std::vector<int>& numbers)
{
    TextWindow& w = viewer.complete.text;
    for (const int n : numbers) {
        if (n == 0) {
            w.foreground = 7;
            w.background = 0;
            w.bold = false;
        } else if (n == 1) {
            w.bold = true;
        } else if (n == 22) {
            w.bold = false;
        } else if (n >= 30 && n <= 37) {
            w.foreground = AnsiToIndex[static_cast<std::size_t>(n - 30)];
        } else if (n >= 40 && n <= 47) {
            w.background = AnsiToIndex[static_cast<std::size_t>(n - 40)];
        }
    }
}

void Sequence(Viewer& viewer, char final)
{
    TextWindow& w = viewer.complete.text;
    if (!viewer.complete.escape_parameters.empty() &&
        (viewer.complete.escape_parameters[0] == '?' ||
         viewer.complete.escape_parameters[0] == '=')) {
        return;
    }
    const std::vector<int> n = Numbers(viewer);
    const int first = n[0];
    const int count = std::max(first, 1);
    switch (final) {
    case 'm': Attributes(viewer, n); break;
    case 'H':
    case 'f': {
        const int row = std::max(first, 1) - 1;
        const int column = (n.size() > 1 ? std::max(n[1], 1) : 1) - 1;
        w.row = std::clamp(row, 0, Rows(w) - 1);
        w.column = std::clamp(column, 0, Columns(w) - 1);
        break;
    }
    case 'A': w.row = std::max(w.row - count, 0); break;
    case 'B': w.row = std::min(w.row + count, Rows(w) - 1); break;
    case 'C': w.column = std::min(w.column + count, Columns(w) - 1); break;
    case 'D': w.column = std::max(w.column - count, 0); break;
    case 'J':
        if (first == 2) {
            EraseTextWindow(viewer);
        }
        break;
    case 'K': EraseToEndOfLine(viewer); break;
    default: break; // ESC [ ! (version query) and everything else draw nothing
    }
}

} // namespace

Rect TextWindowPixels(Viewer& viewer)
{
    const TextWindow& w = viewer.complete.text;
    const Rect a = CellPixels(w, 0, 0);
    const Rect b = CellPixels(w, Columns(w) - 1, Rows(w) - 1);
    return Rect{a.x0, a.y0, std::min(b.x1, ScreenWidth - 1), std::min(b.y1, ScreenHeight - 1)};
}

void DefineTextWindow(Viewer& viewer, int x0, int y0, int x1, int y1, int wrap, int size)
{
    TextWindow& w = viewer.complete.text;
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0 && wrap == 0 && size == 0) {
        w.active = false;
        return;
    }
    if (size < 0 || size > 4) {
        return;
    }
    const Grid& g = Grids[static_cast<std::size_t>(size)];
    if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1 || x1 >= g.columns || y1 >= g.rows) {
        return;
    }
    const bool same =
            w.active && w.x0 == x0 && w.y0 == y0 && w.x1 == x1 && w.y1 == y1 && w.size == size;
    w.active = true;
    w.x0 = x0;
    w.y0 = y0;
    w.x1 = x1;
    w.y1 = y1;
    w.size = size;
    w.wrap = wrap != 0;
    if (!same) {
        w.column = 0;
        w.row = 0;
    }
}

void EraseTextWindow(Viewer& viewer)
{
    TextWindow& w = viewer.complete.text;
    if (!w.active) {
        return;
    }
    FillRect(viewer, TextWindowPixels(viewer), 0, Screen);
    w.column = 0;
    w.row = 0;
    FrameChanged(viewer);
}

void EraseToEndOfLine(Viewer& viewer)
{
    const TextWindow& w = viewer.complete.text;
    if (!w.active) {
        return;
    }
    const Rect from = CellPixels(w, w.column, w.row);
    const Rect to = CellPixels(w, Columns(w) - 1, w.row);
    FillRect(viewer, Rect{from.x0, from.y0, to.x1, to.y1}, 0, Screen);
    FrameChanged(viewer);
}

void TextGotoXY(Viewer& viewer, int x, int y)
{
    TextWindow& w = viewer.complete.text;
    if (!w.active || x < 0 || y < 0 || x >= Columns(w) || y >= Rows(w)) {
        return;
    }
    w.column = x;
    w.row = y;
}

void TextHome(Viewer& viewer)
{
    TextWindow& w = viewer.complete.text;
    if (w.active) {
        w.column = 0;
        w.row = 0;
    }
}

void ResetTextWindow(Viewer& viewer)
{
    TextWindow& w = viewer.complete.text;
    const int foreground = w.foreground;
    const int background = w.background;
    const bool bold = w.bold;
    w = TextWindow{};
    w.foreground = foreground;
    w.background = background;
    w.bold = bold;
    viewer.complete.escape = 0;
    viewer.complete.escape_parameters.clear();
}

void TextCharacter(Viewer& viewer, uint8_t c)
{
    TextWindow& w = viewer.complete.text;
    if (viewer.complete.escape == 1) {
        viewer.complete.escape = c == '[' ? 2 : 0;
        viewer.complete.escape_parameters.clear();
        return;
    }
    if (viewer.complete.escape == 2) {
        if (c >= 0x40 && c <= 0x7E) {
            viewer.complete.escape = 0;
            if (w.active) {
                Sequence(viewer, static_cast<char>(c));
            }
        } else if (viewer.complete.escape_parameters.size() < 64) {
            viewer.complete.escape_parameters += static_cast<char>(c);
        }
        return;
    }
    if (c == 27) {
        viewer.complete.escape = 1;
        return;
    }
    if (!w.active) {
        return;
    }
    switch (c) {
    case 13: w.column = 0; return;
    case 10: LineFeed(viewer); return;
    case 8: w.column = std::max(w.column - 1, 0); return;
    case 9: w.column = std::min((w.column / 8 + 1) * 8, Columns(w) - 1); return;
    case 12: EraseTextWindow(viewer); return;
    default: break;
    }
    if (c < 32 || c == 127) {
        return; // other control characters (bell, music markers) draw nothing
    }
    if (w.column >= Columns(w)) {
        if (!w.wrap) {
            return;
        }
        w.column = 0;
        LineFeed(viewer);
    }
    DrawGlyph(viewer, w, w.column, w.row, c);
    ++w.column;
    FrameChanged(viewer);
}

void TextLineEnd(Viewer& viewer)
{
    TextWindow& w = viewer.complete.text;
    viewer.complete.escape = 0;
    if (!w.active) {
        return;
    }
    w.column = 0;
    LineFeed(viewer);
}

} // namespace ripshow::complete
