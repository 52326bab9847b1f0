// Buttons: the style (1B) and the button (1U) with its base image (plain surface, clipboard or
// icon), the sunken, chisel, bevel and recess effects, auto-stamping onto the clipboard, the
// label with its drop shadow and hot key, and the selected state. Mouse buttons are drawn the
// same as other buttons; their clicks and host commands are never acted on.
//
// Choices where the format leaves room:
// - Light falls from the upper left: a bevel has its top and left bands in the bright colour and
//   its bottom and right bands in the dark colour; an inverted bevel (sunken, recess) the other
//   way round. The bands meet on the diagonals; the two pixels of each ring where a bright band
//   meets a dark one (upper right and lower left) take the corner colour.
// - Chisel: a dark rectangle at the inset of the height table and a bright one a pixel to the
//   right and down.
// - A fixed size counts pixels: the base image is width x height pixels from (x0, y0). It
//   applies only when both are above 0; otherwise the corners of the button command count.
// - A button that is neither plain, icon nor clipboard has no base image of its own; its
//   corners still place its effects and label.
// - A label outside the button keeps two blank pixels from everything drawn (bevel and recess
//   included): above and beneath it is centred across, left and right it is centred up and
//   down. Vertical centring spans the capitals (top to baseline of the font's rows), down to
//   the lowest descender pixel when the style asks for it and the label has a descender.
// - The label is always written across, in copy mode, whatever the text direction and write
//   mode in force; the hot key matches its character without regard to case; code 255 (any
//   key) and codes that do not occur in the label mark nothing.
// - A button drawn as selected has the pixels of its image and bevel inverted (colour XOR 15)
//   after its label is drawn; the recess stays as it was.
#include <algorithm>
#include <cctype>
#include <string>

#include "../clipboard.h"
#include "../platform.h"
#include "../reader.h"
#include "../viewer.h"
#include "state.h"

namespace ripshow::complete {

namespace {

constexpr int LabelGap = 2;
constexpr int MissingIconSize = 32;

struct Inset {
    int below_height;
    int x;
    int y;
};

// The chisel's inset from the base image, by its height.
constexpr std::array<Inset, 9> ChiselInsets{
        {
         {12, 1, 1},
         {25, 3, 2},
         {40, 4, 3},
         {75, 6, 5},
         {150, 7, 5},
         {200, 8, 6},
         {250, 10, 7},
         {300, 11, 8},
         {1 << 30, 13, 9},
         }
};

Rect Grow(Rect r, int by)
{
    return Rect{r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by};
}

// A ring of bands `size` pixels thick around r: top and left in `light`, bottom and right in
// `shade`, the two mixed corner pixels of each ring in `corner`.
void Ring(
        Viewer& viewer, const Rect& r, int size, int light, int shade, int corner, const Rect& clip)
{
    for (int d = 1; d <= size; ++d) {
        const Rect o = Grow(r, d);
        FillRect(viewer, Rect{o.x0, o.y0, o.x1 - 1, o.y0}, light, clip);
        FillRect(viewer, Rect{o.x0, o.y0, o.x0, o.y1 - 1}, light, clip);
        FillRect(viewer, Rect{o.x0 + 1, o.y1, o.x1, o.y1}, shade, clip);
        FillRect(viewer, Rect{o.x1, o.y0 + 1, o.x1, o.y1}, shade, clip);
        PutPixel(viewer, o.x1, o.y0, corner, clip);
        PutPixel(viewer, o.x0, o.y1, corner, clip);
    }
}

struct ButtonText {
    std::string icon;
    std::string label;
    std::string host;
};

ButtonText SplitText(const std::string& text)
{
    ButtonText parts;
    const std::size_t first = text.find("<>");
    parts.icon = text.substr(0, first);
    if (first == std::string::npos) {
        return parts;
    }
    const std::size_t second = text.find("<>", first + 2);
    parts.label = text.substr(first + 2,
                              second == std::string::npos ? std::string::npos : second - first - 2);
    if (second != std::string::npos) {
        parts.host = text.substr(second + 2);
    }
    return parts;
}

std::string Trimmed(std::string name)
{
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    while (!name.empty() && name.front() == ' ') {
        name.erase(name.begin());
    }
    return name;
}

// Draws text with its cell's upper-left at screen (x, y) in one colour, copy mode.
void Text(Viewer& viewer, int x, int y, const std::string& text, int color)
{
    const Rect vp = ViewportRect(viewer);
    viewer.graphics.SetColor(color);
    viewer.graphics.OutTextXY(x - vp.x0, y - vp.y0, text);
}

void DrawLabel(Viewer& viewer,
               const ButtonStyle& style,
               const Rect& base,
               const Rect& outer,
               const std::string& label,
               int hotkey,
               const Rect& clip)
{
    if (label.empty()) {
        return;
    }
    graph::Graph& graphics = viewer.graphics;
    // Labels are written across in copy mode; the colour, mode and direction come back after.
    const graph::Graph::StateSaver saved(graphics);
    graphics.SetWriteMode(graph::CopyPut);
    const graph::TextSettingsType text_style = graphics.GetTextSettings();
    graphics.SetTextStyle(text_style.font, graph::HorizDir, text_style.char_size);

    const graph::TextRowsType m = graphics.GetTextRows();
    const int width = graphics.TextWidth(label);
    const bool descends = std::any_of(label.begin(), label.end(), [](char c) {
        return HasDescender(static_cast<uint8_t>(c));
    });
    // Descenders count only for labels above, inside and beneath the button.
    const bool beside = style.orientation == 1 || style.orientation == 3;
    const bool adjust = (style.flags & AdjustVerticalCentre) != 0 && !beside;
    const int bottom = adjust && descends ? m.drop : m.base;
    const int text_height = bottom - m.top + 1;
    const int base_width = base.x1 - base.x0 + 1;
    const int base_height = base.y1 - base.y0 + 1;
    const int centred_y = base.y0 + (base_height - text_height) / 2 - m.top;
    int x = base.x0 + (base_width - width) / 2;
    const int inside = (style.flags & Chisel) != 0 ? 20 : 10;
    if ((style.flags2 & LeftJustify) != 0) {
        x = base.x0 + inside;
    } else if ((style.flags2 & RightJustify) != 0) {
        x = base.x1 - inside - width + 1;
    }
    int y = centred_y;
    switch (style.orientation) {
    case 0: y = outer.y0 - 1 - LabelGap - m.drop; break;
    case 1: x = outer.x0 - LabelGap - width; break;
    case 3: x = outer.x1 + 1 + LabelGap; break;
    case 4: y = outer.y1 + 1 + LabelGap - m.top; break;
    default: break;
    }
    if ((style.flags & DropShadow) != 0) {
        Text(viewer, x + 1, y + 1, label, style.shadow_color);
    }
    Text(viewer, x, y, label, style.label_color);

    const bool underline = (style.flags & UnderlineHotKey) != 0;
    const bool highlight = (style.flags2 & HighlightHotKey) != 0;
    if ((underline || highlight) && hotkey != 255) {
        const auto key = static_cast<unsigned char>(hotkey);
        const auto at = std::find_if(label.begin(), label.end(), [key](char c) {
            return std::toupper(static_cast<unsigned char>(c)) == std::toupper(key);
        });
        if (at != label.end()) {
            const std::size_t i = static_cast<std::size_t>(at - label.begin());
            const int left = x + graphics.TextWidth(label.substr(0, i));
            const int char_width = graphics.TextWidth(label.substr(i, 1));
            if (highlight) {
                Text(viewer, left, y, label.substr(i, 1), style.underline_color);
            }
            if (underline) {
                const int row = y + (HasDescender(static_cast<uint8_t>(*at)) ? m.drop : m.base) + 1;
                FillRect(viewer,
                         Rect{left, row, left + char_width - 1, row},
                         style.underline_color,
                         clip);
            }
        }
    }
}

} // namespace

void SetButtonStyle(Viewer& viewer)
{
    ButtonStyle& b = viewer.complete.button;
    b.width = viewer.command.ReadCoordinate(0);
    b.height = viewer.command.ReadCoordinate(1);
    b.orientation = viewer.command.ReadCoordinate(2);
    b.flags = viewer.command.ReadParam(6, 4);
    b.bevel_size = viewer.command.ReadParam(10, 2);
    b.label_color = viewer.command.ReadParam(12, 2);
    b.shadow_color = viewer.command.ReadParam(14, 2);
    b.bright = viewer.command.ReadParam(16, 2);
    b.dark = viewer.command.ReadParam(18, 2);
    b.surface = viewer.command.ReadParam(20, 2);
    b.group = viewer.command.ReadParam(22, 2);
    b.flags2 = viewer.command.ReadParam(24, 2);
    b.underline_color = viewer.command.ReadParam(26, 2);
    b.corner_color = viewer.command.ReadParam(28, 2);
}

void DrawButton(Viewer& viewer)
{
    ButtonStyle& style = viewer.complete.button;
    const int x0 = viewer.command.ReadCoordinate(0);
    const int y0 = viewer.command.ReadCoordinate(1);
    const int x1 = viewer.command.ReadCoordinate(2);
    const int y1 = viewer.command.ReadCoordinate(3);
    const int hotkey = viewer.command.ReadCoordinate(4);
    const int selected = viewer.command.ReadParam(10, 1) & 1;
    const std::string text = viewer.command.BufferTextFrom(13);
    const ButtonText parts = SplitText(text);
    const Rect vp = ViewportRect(viewer);
    const Rect clip = ClipRect(viewer);

    Rect base{vp.x0 + std::min(x0, x1),
              vp.y0 + std::min(y0, y1),
              vp.x0 + std::max(x0, x1),
              vp.y0 + std::max(y0, y1)};
    if ((style.flags & ClipboardButton) != 0) {
        if (!viewer.clipboard.ClipboardHeld) {
            return; // a clipboard button without a clipboard is ignored
        }
        const int w =
                std::abs(viewer.clipboard.ClipboardRect.x1 - viewer.clipboard.ClipboardRect.x0) + 1;
        const int h =
                std::abs(viewer.clipboard.ClipboardRect.y1 - viewer.clipboard.ClipboardRect.y0) + 1;
        base = Rect{vp.x0 + x0, vp.y0 + y0, vp.x0 + x0 + w - 1, vp.y0 + y0 + h - 1};
        PutClipboardImage(viewer, x0, y0, graph::CopyPut);
    } else if ((style.flags & IconButton) != 0) {
        std::string name = Trimmed(parts.icon);
        if (name.find('.') == std::string::npos) {
            name += ".ICN";
        }
        if (const Icon* icon = FindIcon(viewer, name)) {
            base = Rect{vp.x0 + x0,
                        vp.y0 + y0,
                        vp.x0 + x0 + icon->width - 1,
                        vp.y0 + y0 + icon->height - 1};
            StampIcon(viewer, *icon, x0, y0, graph::CopyPut);
        } else {
            base = Rect{vp.x0 + x0,
                        vp.y0 + y0,
                        vp.x0 + x0 + MissingIconSize - 1,
                        vp.y0 + y0 + MissingIconSize - 1};
            DrawMissingIcon(viewer, x0, y0);
        }
    } else if ((style.flags & PlainButton) != 0) {
        if (style.width > 0 && style.height > 0) {
            base = Rect{vp.x0 + x0,
                        vp.y0 + y0,
                        vp.x0 + x0 + style.width - 1,
                        vp.y0 + y0 + style.height - 1};
        }
        FillRect(viewer, base, style.surface, clip);
    }

    const int base_height = base.y1 - base.y0 + 1;
    if ((style.flags & Sunken) != 0) {
        Ring(viewer, Grow(base, -2), 1, style.dark, style.bright, style.corner_color, clip);
    }
    if ((style.flags & Chisel) != 0) {
        const Inset* inset = &ChiselInsets[0];
        while (base_height >= inset->below_height) {
            ++inset;
        }
        const Rect dark{base.x0 + inset->x,
                        base.y0 + inset->y,
                        base.x1 - inset->x - 1,
                        base.y1 - inset->y - 1};
        if (dark.x0 <= dark.x1 && dark.y0 <= dark.y1) {
            FrameRect(viewer, dark, style.dark, clip);
            FrameRect(viewer,
                      Rect{dark.x0 + 1, dark.y0 + 1, dark.x1 + 1, dark.y1 + 1},
                      style.bright,
                      clip);
        }
    }
    const int bevel = (style.flags & Bevel) != 0 ? std::min(style.bevel_size, 255) : 0;
    if (bevel > 0) {
        Ring(viewer, base, bevel, style.bright, style.dark, style.corner_color, clip);
    }
    const Rect image = Grow(base, bevel);
    const ButtonStyle drawn = style;
    if ((style.flags & AutoStamp) != 0) {
        GetClipboardImage(
                viewer, image.x0 - vp.x0, image.y0 - vp.y0, image.x1 - vp.x0, image.y1 - vp.y0);
        viewer.complete.clip_viewport = vp;
        style.flags &= ~(IconButton | PlainButton | Chisel | Bevel | AutoStamp | Sunken);
        style.flags |= ClipboardButton;
    }
    Rect outer = image;
    if ((drawn.flags & Recess) != 0) {
        FrameRect(viewer, Grow(image, 1), 0, clip);
        Ring(viewer, Grow(image, 1), 1, drawn.dark, drawn.bright, drawn.corner_color, clip);
        outer = Grow(image, 2);
    }
    DrawLabel(viewer, drawn, base, outer, parts.label, hotkey, clip);
    if (selected != 0) {
        viewer.graphics.AddPixelWork(static_cast<uint64_t>(image.x1 - image.x0 + 1) *
                                     static_cast<uint64_t>(image.y1 - image.y0 + 1));
        InvertRect(viewer, image, clip);
    }
    FrameChanged(viewer);
}

} // namespace ripshow::complete
