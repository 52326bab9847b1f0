// Text: the 8 x 8 bitmap font at sizes 1 to 10 in both directions, the stroked fonts, font
// numbers and InstallUserFont, justification, TextWidth and TextHeight.
//
// Font 0 is the bitmap font; 1 to 4 are "TRIP", "LITT", "SANS" and "GOTH"; InstallUserFont adds
// 5 to 10. A stroked font is read from NAME.CHR the first time it is selected: first in the
// directory given to InitGraph, then in the current directory. A font that cannot be read is
// drawn in the bitmap font.
#include <algorithm>
#include <cctype>
#include <optional>

#include "graph/bitmap_font.h"
#include "graph/graph_state.h"

#if defined(GRAPH_HAS_STROKED_FONT) && __has_include("graph/stroked_font.h")
#include "graph/stroked_font.h"
#define GRAPH_STROKED 1
#endif
#if defined(GRAPH_HAS_DOS)
#include "dos/dos.h"
#endif

namespace graph {

namespace detail {

struct LoadedFont {
#if defined(GRAPH_STROKED)
    std::optional<StrokedFont> font;
#endif
    bool tried = false;
};

} // namespace detail

namespace {

// Size 0 with a stroked font uses the user character size around the design size 4.
constexpr int DesignSize = 4;

void EnsureFontTable()
{
    detail::State& s = detail::Lib();
    if (s.font_names.empty()) {
        s.font_names = {"TRIP", "LITT", "SANS", "GOTH"};
        s.fonts.resize(s.font_names.size());
    }
}

std::string UpperName(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// The Linux path for a DOS file name.
std::string LinuxPath(const std::string& dos_name)
{
#if defined(GRAPH_HAS_DOS)
    return dos::ResolvePath(dos_name);
#else
    std::string path = dos_name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
#endif
}

#if defined(GRAPH_STROKED)
// The stroked font in force, loading it on first use; nullptr for the bitmap font.
const StrokedFont* SelectedFont()
{
    detail::State& s = detail::Lib();
    if (s.font == DefaultFont || s.font > static_cast<int>(s.fonts.size())) {
        return nullptr;
    }
    const std::shared_ptr<detail::LoadedFont>& loaded =
            s.fonts[static_cast<std::size_t>(s.font - 1)];
    return (loaded && loaded->font) ? &*loaded->font : nullptr;
}
#endif

// Tries to read the font selected now; sets grFontNotFound when it cannot be had.
void LoadSelectedFont()
{
    detail::State& s = detail::Lib();
    if (s.font == DefaultFont) {
        return;
    }
    if (s.font > static_cast<int>(s.font_names.size())) {
        s.result = grFontNotFound;
        return;
    }
    std::shared_ptr<detail::LoadedFont>& loaded = s.fonts[static_cast<std::size_t>(s.font - 1)];
    if (!loaded) {
        loaded = std::make_shared<detail::LoadedFont>();
    }
    if (!loaded->tried) {
        loaded->tried = true;
#if defined(GRAPH_STROKED)
        const std::string file = s.font_names[static_cast<std::size_t>(s.font - 1)] + ".CHR";
        std::vector<std::string> candidates;
        if (!s.font_path.empty()) {
            const char last = s.font_path.back();
            candidates.push_back(s.font_path + ((last == '\\' || last == '/') ? "" : "\\") + file);
        }
#if defined(GRAPH_HAS_DOS)
        // An installed copy keeps its fonts in its data directory.
        if (const std::string installed = dos::InstalledDataDirectory(); !installed.empty()) {
            candidates.push_back(installed + "FONTS\\" + file);
        }
#endif
        candidates.push_back(file);
        for (const std::string& candidate : candidates) {
            loaded->font = StrokedFont::Load(LinuxPath(candidate));
            if (loaded->font) {
                break;
            }
        }
#endif
    }
#if defined(GRAPH_STROKED)
    if (!loaded->font) {
        s.result = grFontNotFound;
    }
#else
    s.result = grFontNotFound;
#endif
}

int BitmapSize()
{
    return std::max(detail::Lib().char_size, 1);
}

#if defined(GRAPH_STROKED)
int StrokedSize()
{
    const detail::State& s = detail::Lib();
    if (s.char_size > 0) {
        return s.char_size;
    }
    const int scaled = (DesignSize * s.user_mult_x * 2 + s.user_div_x) / (2 * s.user_div_x);
    return std::clamp(scaled, 1, 10);
}
#endif

void DrawBitmapText(
        detail::Painter& painter, int x, int y, std::string_view text, int direction, int n)
{
    const detail::ClipRect& bounds = painter.Bounds();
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
void DrawText(int x, int y, std::string_view text, int64_t along_fixed = 0)
{
    const detail::State& s = detail::Lib();
    const int width = TextWidth(text);
    const int height = TextHeight(text);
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
    detail::Painter painter(s.color, s.write_mode == XORPut, detail::Clip());
#if defined(GRAPH_STROKED)
    if (const StrokedFont* font = SelectedFont()) {
        font->Draw(
                text,
                ax,
                ay,
                s.direction,
                StrokedSize(),
                [&](int x0, int y0, int x1, int y1) {
                    detail::DrawLine(painter, x0, y0, x1, y1, 0xFFFF, NormWidth);
                },
                along_fixed);
        return;
    }
#else
    (void)along_fixed;
#endif
    DrawBitmapText(painter, ax, ay, text, s.direction, BitmapSize());
}

} // namespace

int InstallUserFont(std::string_view name)
{
    EnsureFontTable();
    detail::State& s = detail::Lib();
    const std::string upper = UpperName(name);
    for (std::size_t i = 0; i < s.font_names.size(); ++i) {
        if (s.font_names[i] == upper) {
            return static_cast<int>(i) + 1;
        }
    }
    if (upper.empty() || static_cast<int>(s.font_names.size()) >= detail::MaxFontNumber) {
        s.result = grError;
        return grError;
    }
    s.font_names.push_back(upper);
    s.fonts.emplace_back();
    return static_cast<int>(s.font_names.size());
}

void SetTextStyle(int font, int direction, int char_size)
{
    detail::State& s = detail::Lib();
    if (font < DefaultFont || font > detail::MaxFontNumber ||
        (direction != HorizDir && direction != VertDir) || char_size < 0 || char_size > 10) {
        s.result = grError;
        return;
    }
    EnsureFontTable();
    s.font = font;
    s.direction = direction;
    s.char_size = char_size;
    LoadSelectedFont();
}

void SetTextJustify(int horizontal, int vertical)
{
    detail::State& s = detail::Lib();
    if (horizontal < LeftText || horizontal > RightText || vertical < BottomText ||
        vertical > TopText) {
        s.result = grError;
        return;
    }
    s.h_justify = horizontal;
    s.v_justify = vertical;
}

void SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y)
{
    detail::State& s = detail::Lib();
    if (mult_x <= 0 || div_x <= 0 || mult_y <= 0 || div_y <= 0) {
        s.result = grError;
        return;
    }
    // Stroked fonts scale evenly, so the horizontal ratio sets the size.
    s.user_mult_x = mult_x;
    s.user_div_x = div_x;
}

void OutText(std::string_view text)
{
    detail::State& s = detail::Lib();
    const bool advances = s.direction == HorizDir && s.h_justify == LeftText;
#if defined(GRAPH_STROKED)
    if (const StrokedFont* font = SelectedFont(); font != nullptr && advances) {
        // The position moves by the unrounded width, so that the next piece starts exactly
        // where this one ends.
        DrawText(s.cp_x, s.cp_y, text, s.cp_fraction);
        const int64_t end = s.cp_fraction + font->TextAdvanceFixed(text, StrokedSize());
        const int64_t whole = (end + 0x8000) >> 16;
        s.cp_x = static_cast<int>(s.cp_x + whole);
        s.cp_fraction = static_cast<int>(end - whole * 65536);
        return;
    }
#endif
    DrawText(s.cp_x, s.cp_y, text);
    if (advances) {
        s.cp_x += TextWidth(text);
        s.cp_fraction = 0;
    }
}

void OutTextXY(int x, int y, std::string_view text)
{
    DrawText(x, y, text);
}

int TextWidth(std::string_view text)
{
#if defined(GRAPH_STROKED)
    if (const StrokedFont* font = SelectedFont()) {
        return font->TextWidth(text, StrokedSize());
    }
#endif
    return static_cast<int>(text.size()) * 8 * BitmapSize();
}

int TextHeight(std::string_view text)
{
    (void)text;
#if defined(GRAPH_STROKED)
    if (const StrokedFont* font = SelectedFont()) {
        return font->TextHeight(StrokedSize());
    }
#endif
    return 8 * BitmapSize();
}

TextRowsType GetTextRows()
{
    TextRowsType rows;
#if defined(GRAPH_STROKED)
    if (const StrokedFont* font = SelectedFont()) {
        font->Rows(StrokedSize(), rows.top, rows.bow, rows.base, rows.drop);
        return rows;
    }
#endif
    // The 8 x 8 font: capitals from the top row, lower case from row 2, the baseline on row 6
    // and descenders to row 7, each row n pixels tall.
    const int n = BitmapSize();
    rows.bow = 2 * n;
    rows.base = 7 * n - 1;
    rows.drop = 8 * n - 1;
    return rows;
}

TextSettingsType GetTextSettings()
{
    const detail::State& s = detail::Lib();
    return TextSettingsType{s.font, s.direction, s.char_size, s.h_justify, s.v_justify};
}

} // namespace graph
