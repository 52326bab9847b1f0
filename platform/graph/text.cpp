// Text: the 8 x 8 bitmap font at sizes 1 to 10 in both directions, the stroked fonts,
// justification, TextWidth and TextHeight. Which stroked font each number stands for and where
// it is read from is the font table's (font_table.cpp).
#include <algorithm>

#include "graph/bitmap_font.h"
#include "graph/graph_state.h"

namespace graph {

namespace {

// Size 0 with a stroked font uses the user character size around the design size 4.
constexpr int DesignSize = 4;

int BitmapSize(const detail::State& s)
{
    return std::max(s.char_size, 1);
}

int StrokedSize(const detail::State& s)
{
    if (s.char_size > 0) {
        return s.char_size;
    }
    const int scaled = (DesignSize * s.user_mult_x * 2 + s.user_div_x) / (2 * s.user_div_x);
    return std::clamp(scaled, 1, 10);
}

int Width(const detail::Context& c, std::string_view text)
{
    if (const StrokedFont* font = detail::SelectedFont(c)) {
        return font->TextWidth(text, StrokedSize(c.state));
    }
    return static_cast<int>(text.size()) * 8 * BitmapSize(c.state);
}

int Height(const detail::Context& c)
{
    if (const StrokedFont* font = detail::SelectedFont(c)) {
        return font->TextHeight(StrokedSize(c.state));
    }
    return 8 * BitmapSize(c.state);
}

void DrawBitmapText(
        detail::Painter& painter, int x, int y, std::string_view text, int direction, int n)
{
    const ClipRect& bounds = painter.Bounds();
    const int cell = 8 * n;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int64_t along0 = static_cast<int64_t>(k) * cell;
        // Skip characters wholly outside the clip rectangle.
        int64_t bx1 = 0;
        int64_t by1 = 0;
        if (direction == HorizDir) {
            bx1 = x + along0;
            by1 = y;
        } else {
            bx1 = x;
            by1 = y - along0 - cell + 1;
        }
        if (bx1 > bounds.x2 || bx1 + cell - 1 < bounds.x1 || by1 > bounds.y2 ||
            by1 + cell - 1 < bounds.y1) {
            continue;
        }
        const auto& glyph = BitmapFont8x8[static_cast<unsigned char>(text[k])];
        for (int r = 0; r < 8; ++r) {
            const uint8_t bits = glyph[static_cast<std::size_t>(r)];
            for (int c = 0; c < 8; ++c) {
                if (((bits >> (7 - c)) & 1) == 0) {
                    continue;
                }
                const int64_t along = along0 + c * n;
                const int down = r * n;
                for (int i = 0; i < n; ++i) {
                    for (int j = 0; j < n; ++j) {
                        if (direction == HorizDir) {
                            painter.Put(static_cast<int>(x + along + j), y + down + i);
                        } else {
                            // Turned a quarter turn counter-clockwise: the text runs upward and
                            // the tops of the characters face left.
                            painter.Put(x + down + i, static_cast<int>(y - along - j));
                        }
                    }
                }
            }
        }
    }
}

// Draws text with its reference point at (x, y), relative to the viewport; stroked text starts
// along_fixed (1/65536 pixels) further along.
void DrawText(detail::Context& c, int x, int y, std::string_view text, int64_t along_fixed = 0)
{
    const detail::State& s = c.state;
    const int width = Width(c, text);
    const int height = Height(c);
    int ax = s.viewport.x1 + x;
    int ay = s.viewport.y1 + y;
    // Justification moves the text so that the reference point is where the settings say.
    const int along_shift =
            s.h_justify == CenterText ? width / 2 : (s.h_justify == RightText ? width : 0);
    const int across_shift =
            s.v_justify == CenterText ? height / 2 : (s.v_justify == BottomText ? height : 0);
    if (s.direction == HorizDir) {
        ax -= along_shift;
        ay -= across_shift;
    } else {
        ay += along_shift;
        ax -= across_shift;
    }
    detail::Painter painter(c, s.color, s.write_mode == XORPut, detail::Clip(s));
    if (const StrokedFont* font = detail::SelectedFont(c)) {
        font->Draw(
                text,
                ax,
                ay,
                s.direction,
                StrokedSize(s),
                [&](int x0, int y0, int x1, int y1) {
                    detail::DrawLine(painter, x0, y0, x1, y1, 0xFFFF, NormWidth);
                },
                along_fixed);
        return;
    }
    DrawBitmapText(painter, ax, ay, text, s.direction, BitmapSize(s));
}

} // namespace

void Graph::SetTextStyle(int font, int direction, int char_size)
{
    detail::State& s = m_context->state;
    if (font < DefaultFont || font > detail::MaxFontNumber ||
        (direction != HorizDir && direction != VertDir) || char_size < 0 || char_size > 10) {
        s.result = grError;
        return;
    }
    detail::EnsureFontTable(m_context->fonts);
    s.font = font;
    s.direction = direction;
    s.char_size = char_size;
    detail::LoadSelectedFont(*m_context);
}

void Graph::SetTextJustify(int horizontal, int vertical)
{
    detail::State& s = m_context->state;
    if (horizontal < LeftText || horizontal > RightText || vertical < BottomText ||
        vertical > TopText) {
        s.result = grError;
        return;
    }
    s.h_justify = horizontal;
    s.v_justify = vertical;
}

void Graph::SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y)
{
    detail::State& s = m_context->state;
    if (mult_x <= 0 || div_x <= 0 || mult_y <= 0 || div_y <= 0) {
        s.result = grError;
        return;
    }
    // Stroked fonts scale evenly, so the horizontal ratio sets the size.
    s.user_mult_x = mult_x;
    s.user_div_x = div_x;
}

void Graph::OutText(std::string_view text)
{
    detail::State& s = m_context->state;
    const bool advances = s.direction == HorizDir && s.h_justify == LeftText;
    if (const StrokedFont* font = detail::SelectedFont(*m_context); font != nullptr && advances) {
        // The position moves by the unrounded width, so that the next piece starts exactly
        // where this one ends.
        DrawText(*m_context, s.cp_x, s.cp_y, text, s.cp_fraction);
        const int64_t end = s.cp_fraction + font->TextAdvanceFixed(text, StrokedSize(s));
        const int64_t whole = (end + 0x8000) >> 16;
        s.cp_x = static_cast<int>(s.cp_x + whole);
        s.cp_fraction = static_cast<int>(end - whole * 65536);
        return;
    }
    DrawText(*m_context, s.cp_x, s.cp_y, text);
    if (advances) {
        s.cp_x += Width(*m_context, text);
        s.cp_fraction = 0;
    }
}

void Graph::OutTextXY(int x, int y, std::string_view text)
{
    DrawText(*m_context, x, y, text);
}

int Graph::TextWidth(std::string_view text) const
{
    return Width(*m_context, text);
}

int Graph::TextHeight(std::string_view text) const
{
    (void)text;
    return Height(*m_context);
}

TextRowsType Graph::GetTextRows() const
{
    TextRowsType rows;
    if (const StrokedFont* font = detail::SelectedFont(*m_context)) {
        font->Rows(StrokedSize(m_context->state), rows.top, rows.bow, rows.base, rows.drop);
        return rows;
    }
    // The 8 x 8 font: capitals from the top row, lower case from row 2, the baseline on row 6
    // and descenders to row 7, each row n pixels tall.
    const int n = BitmapSize(m_context->state);
    rows.bow = 2 * n;
    rows.base = 7 * n - 1;
    rows.drop = 8 * n - 1;
    return rows;
}

TextSettingsType Graph::GetTextSettings() const
{
    const detail::State& s = m_context->state;
    return TextSettingsType{s.font, s.direction, s.char_size, s.h_justify, s.v_justify};
}

} // namespace graph
