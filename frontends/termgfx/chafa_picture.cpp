#include "chafa_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include <chafa.h>
#include <zlib.h>

#include "png/png_writer.h"
#include "terminal/cp437.h"

namespace frontends {

namespace {

struct CanvasConfigUnref {
    void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
};
struct CanvasUnref {
    void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
};
struct SymbolMapUnref {
    void operator()(ChafaSymbolMap* map) const { chafa_symbol_map_unref(map); }
};
struct TermInfoUnref {
    void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
using CanvasConfig = std::unique_ptr<ChafaCanvasConfig, CanvasConfigUnref>;
using Canvas = std::unique_ptr<ChafaCanvas, CanvasUnref>;

// The pixels of the symbol cells that chafa works on.
constexpr int SymbolCellPx = 8;

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The frame in RGBA, each pixel repeated so that the image is at least as large as target in
// both directions. chafa then only ever shrinks it, by area sampling, so that an enlarged
// picture keeps its sharp pixels (every output pixel is the mean of the area it covers) where
// chafa's own enlarging would interpolate between them.
RgbaImage FrameRgba(const IndexedImage& frame, const Palette16& palette, Size target)
{
    const int repeat_x = std::clamp((target.width + frame.width - 1) / frame.width, 1, 8);
    const int repeat_y = std::clamp((target.height + frame.height - 1) / frame.height, 1, 8);
    RgbaImage image;
    image.width = frame.width * repeat_x;
    image.height = frame.height * repeat_y;
    image.pixels.resize(static_cast<std::size_t>(image.width) *
                        static_cast<std::size_t>(image.height) * 4);
    std::size_t out = 0;
    for (int y = 0; y < image.height; ++y) {
        const std::size_t row =
                static_cast<std::size_t>(y / repeat_y) * static_cast<std::size_t>(frame.width);
        for (int x = 0; x < image.width; ++x) {
            const pc::Rgb888& c =
                    palette[frame.indexes[row + static_cast<std::size_t>(x / repeat_x)] & 15];
            image.pixels[out++] = c.red8;
            image.pixels[out++] = c.green8;
            image.pixels[out++] = c.blue8;
            image.pixels[out++] = 255;
        }
    }
    return image;
}

CanvasConfig NewConfig(int columns, int rows)
{
    CanvasConfig config(chafa_canvas_config_new());
    chafa_canvas_config_set_geometry(config.get(), std::max(columns, 1), std::max(rows, 1));
    // The picture's sixteen colours as they are: no contrast boost, no dithering, and the
    // slowest and best symbol search (the canvas is small).
    chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
    chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_work_factor(config.get(), 1.0f);
    return config;
}

Canvas DrawCanvas(const ChafaCanvasConfig* config,
                  const IndexedImage& frame,
                  const Palette16& palette,
                  Size target)
{
    Canvas canvas(chafa_canvas_new(config));
    const RgbaImage rgba = FrameRgba(frame, palette, target);
    chafa_canvas_draw_all_pixels(canvas.get(),
                                 CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                 rgba.pixels.data(),
                                 rgba.width,
                                 rgba.height,
                                 rgba.width * 4);
    return canvas;
}

void AppendColor(std::string& out, bool foreground, int value, ColorMode depth, Charset charset)
{
    char text[32];
    switch (depth) {
    case ColorMode::Rgb24:
        std::snprintf(text,
                      sizeof text,
                      "%d;2;%d;%d;%d",
                      foreground ? 38 : 48,
                      (value >> 16) & 255,
                      (value >> 8) & 255,
                      value & 255);
        break;
    case ColorMode::Xterm256:
        std::snprintf(text, sizeof text, "%d;5;%d", foreground ? 38 : 48, value & 255);
        break;
    case ColorMode::Ansi16:
        // joinform's rule for the character set (bold for bright on code page 437).
        out += Ansi16Parameters(
                foreground ? ColorLayer::Foreground : ColorLayer::Background, value & 15, charset);
        return;
    }
    out += text;
}

// The symbol that covers the other part of the cell, among the code page's halves and shades.
std::optional<gunichar> OppositeSymbol(gunichar symbol)
{
    switch (symbol) {
    case U'\u2580': return U'\u2584'; // upper and lower half
    case U'\u2584': return U'\u2580';
    case U'\u258C': return U'\u2590'; // left and right half
    case U'\u2590': return U'\u258C';
    case U'\u2591': return U'\u2593'; // light and dark shade
    case U'\u2593': return U'\u2591';
    case U'\u2592': return U'\u2592'; // medium shade
    default: return std::nullopt;
    }
}

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(const std::vector<uint8_t>& bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const uint32_t group = (uint32_t{bytes[i]} << 16) |
                               (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (left > 2 ? uint32_t{bytes[i + 2]} : 0);
        text.push_back(Base64Digits[(group >> 18) & 63]);
        text.push_back(Base64Digits[(group >> 12) & 63]);
        text.push_back(left > 1 ? Base64Digits[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? Base64Digits[group & 63] : '=');
    }
    return text;
}

// Appends the bytes of one base64 piece; false on a byte that is not base64.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& bytes)
{
    uint32_t value = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        const char* digit = std::strchr(Base64Digits, c);
        if (c == '\0' || digit == nullptr) {
            return false;
        }
        value = (value << 6) | static_cast<uint32_t>(digit - Base64Digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>((value >> bits) & 255));
        }
    }
    return true;
}

// chafa sends kitty images as raw RGBA, four bytes a pixel before base64; the same image
// deflated (the protocol's "o=z") is a tenth of that or less for a picture of flat colours.
// Also gives the image its id and asks the terminal not to answer (answers would come in as
// keys). chafa's form: a first block of keys, then blocks "m=1;" with a piece of the pixels
// each, the last "m=0".
std::string CompressKittyImage(const std::string& chafa_image, int image_id)
{
    constexpr std::string_view Start = "\033_G";
    constexpr std::string_view End = "\033\\";
    std::string keys;
    std::vector<uint8_t> pixels;
    std::size_t at = 0;
    bool first = true;
    while (at < chafa_image.size()) {
        const std::size_t end = chafa_image.find(End, at);
        if (chafa_image.compare(at, Start.size(), Start) != 0 || end == std::string::npos) {
            return {};
        }
        const std::string_view block =
                std::string_view(chafa_image).substr(at + Start.size(), end - at - Start.size());
        const std::size_t semicolon = block.find(';');
        if (first) {
            keys = std::string(block.substr(0, semicolon));
            first = false;
        }
        if (semicolon != std::string_view::npos &&
            !DecodeBase64(block.substr(semicolon + 1), pixels)) {
            return {};
        }
        at = end + End.size();
    }
    // Keys "a=T,f=32,s=W,v=H,c=C,r=R,m=1": the last one goes, the chunks say it.
    const std::size_t more = keys.rfind(",m=");
    if (keys.empty() || more == std::string::npos || pixels.empty()) {
        return {};
    }
    keys.resize(more);
    uLongf packed_size = compressBound(static_cast<uLong>(pixels.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(
                packed.data(), &packed_size, pixels.data(), static_cast<uLong>(pixels.size()), 6) !=
        Z_OK) {
        return {};
    }
    packed.resize(packed_size);
    const std::string payload = EncodeBase64(packed);
    // Pieces of at most 4096 base64 bytes, as the protocol asks.
    constexpr std::size_t Piece = 4096;
    std::string out;
    for (std::size_t offset = 0; offset < payload.size(); offset += Piece) {
        const bool last = offset + Piece >= payload.size();
        out += Start;
        if (offset == 0) {
            out += "i=" + std::to_string(image_id) + ",q=2," + keys + ",o=z,";
        }
        out += last ? "m=0;" : "m=1;";
        out.append(payload, offset, Piece);
        out += End;
    }
    return out;
}

// iTerm2's inline image: a PNG file the terminal shows over columns x rows cells. When the cells
// hold at least the frame's pixels, the frame goes as it is, a 4-bit palette PNG (a few KB),
// and the terminal enlarges it; a smaller area gets the frame scaled down by area sampling to
// the cells' pixels, in RGB.
std::string
ItermImage(const IndexedImage& frame, const Palette16& palette, int columns, int rows, Size cell_px)
{
    const int width = columns * std::max(cell_px.width, 1);
    const int height = rows * std::max(cell_px.height, 1);
    IndexedImage indexed;
    indexed.width = frame.width;
    indexed.height = frame.height;
    indexed.indexes.resize(frame.indexes.size());
    std::transform(frame.indexes.begin(),
                   frame.indexes.end(),
                   indexed.indexes.begin(),
                   [](uint8_t index) { return static_cast<uint8_t>(index & 15); });
    indexed.palette = palette;
    std::optional<std::vector<uint8_t>> png;
    if (width >= frame.width && height >= frame.height) {
        png = EncodePng(indexed, PngOptions{}, nullptr);
    } else {
        png = EncodePng(ScaleByArea(IndexedToRgb(indexed), width, height), PngOptions{}, nullptr);
    }
    if (!png) {
        return {};
    }
    return "\033]1337;File=inline=1;size=" + std::to_string(png->size()) +
           ";width=" + std::to_string(columns) + ";height=" + std::to_string(rows) +
           ";preserveAspectRatio=0:" + EncodeBase64(*png) + "\a";
}

} // namespace

std::vector<std::string> RenderSymbolRows(const IndexedImage& frame,
                                          const Palette16& palette,
                                          int columns,
                                          int rows,
                                          ColorMode depth,
                                          Charset charset)
{
    std::vector<std::string> lines;
    if (columns <= 0 || rows <= 0 || frame.width <= 0 || frame.height <= 0) {
        return lines;
    }
    CanvasConfig config = NewConfig(columns, rows);
    switch (depth) {
    case ColorMode::Rgb24:
        chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
        break;
    case ColorMode::Xterm256:
        // The 240 colours of the cube and the grey ramp, whose shades every terminal agrees on.
        chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_INDEXED_240);
        break;
    case ColorMode::Ansi16:
        chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_INDEXED_16);
        break;
    }
    std::unique_ptr<ChafaSymbolMap, SymbolMapUnref> symbols(chafa_symbol_map_new());
    if (charset == Charset::Cp437) {
        // The space, and the shades, box drawing characters and blocks of bytes 176 to 223.
        chafa_symbol_map_add_by_range(symbols.get(), U' ', U' ');
        for (int byte = 176; byte <= 223; ++byte) {
            const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(byte));
            chafa_symbol_map_add_by_range(symbols.get(), c, c);
        }
    } else {
        chafa_symbol_map_add_by_tags(symbols.get(),
                                     static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                                  CHAFA_SYMBOL_TAG_BORDER |
                                                                  CHAFA_SYMBOL_TAG_SPACE));
        chafa_symbol_map_remove_by_tags(symbols.get(),
                                        static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE |
                                                                     CHAFA_SYMBOL_TAG_INVERTED |
                                                                     CHAFA_SYMBOL_TAG_DIAGONAL));
    }
    chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
    const Canvas canvas = DrawCanvas(
            config.get(), frame, palette, Size{columns * SymbolCellPx, rows * SymbolCellPx});
    lines.reserve(static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        std::string line;
        int foreground = -1;
        int background = -1;
        for (int x = 0; x < columns; ++x) {
            gint fg = 0;
            gint bg = 0;
            if (depth == ColorMode::Rgb24) {
                chafa_canvas_get_colors_at(canvas.get(), x, y, &fg, &bg);
                fg &= 0xFFFFFF;
                bg &= 0xFFFFFF;
            } else {
                // An index below 0 is a colour that the cell does not show (the foreground
                // of a space): it takes the other one, so that no colour change is sent for it.
                chafa_canvas_get_raw_colors_at(canvas.get(), x, y, &fg, &bg);
                if (fg < 0) {
                    fg = bg;
                }
                if (bg < 0) {
                    bg = fg;
                }
                if (fg < 0) {
                    fg = bg = depth == ColorMode::Xterm256 ? 16 : 0;
                }
            }
            gunichar symbol = chafa_canvas_get_char_at(canvas.get(), x, y);
            // A colour that the cell does not show is left as it is, which saves its change:
            // the foreground of a space (or of any cell of one colour, drawn as a space), the
            // background of a full block.
            if (fg == bg) {
                symbol = U' ';
            }
            if (depth == ColorMode::Ansi16 && charset == Charset::Cp437 && bg >= 8) {
                // A code page 437 terminal has no bright backgrounds (ANSI.SYS): a cell of one
                // bright colour is a full block in it; another is drawn with the opposite symbol
                // and the colours swapped where the code page has one; else the background
                // shows as its normal colour.
                if (symbol == U' ') {
                    symbol = U'\u2588';
                    fg = bg;
                    bg = background >= 0 && background < 8 ? background : 0;
                } else if (const std::optional<gunichar> opposite = OppositeSymbol(symbol);
                           opposite && fg < 8) {
                    symbol = *opposite;
                    std::swap(fg, bg);
                }
            }
            if (symbol == U' ' && foreground >= 0) {
                fg = foreground;
            } else if (symbol == U'\u2588' && background >= 0) {
                bg = background;
            }
            const bool new_foreground = fg != foreground;
            const bool new_background = bg != background;
            if (new_foreground || new_background) {
                line += "\033[";
                if (new_foreground) {
                    AppendColor(line, true, fg, depth, charset);
                }
                if (new_background) {
                    if (new_foreground) {
                        line.push_back(';');
                    }
                    AppendColor(line, false, bg, depth, charset);
                }
                line.push_back('m');
                foreground = fg;
                background = bg;
            }
            if (charset == Charset::Cp437) {
                line.push_back(static_cast<char>(UnicodeToCp437(symbol).value_or(' ')));
            } else {
                AppendUtf8(line, symbol);
            }
        }
        line += "\033[0m";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string RenderImage(const IndexedImage& frame,
                        const Palette16& palette,
                        PictureProtocol protocol,
                        int columns,
                        int rows,
                        Size cell_px,
                        int image_id)
{
    if (columns <= 0 || rows <= 0 || frame.width <= 0 || frame.height <= 0) {
        return {};
    }
    if (protocol == PictureProtocol::Iterm) {
        return ItermImage(frame, palette, columns, rows, cell_px);
    }
    CanvasConfig config = NewConfig(columns, rows);
    chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_cell_geometry(
            config.get(), std::max(cell_px.width, 1), std::max(cell_px.height, 1));
    chafa_canvas_config_set_pixel_mode(
            config.get(),
            protocol == PictureProtocol::Kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
    const Canvas canvas = DrawCanvas(
            config.get(),
            frame,
            palette,
            Size{columns * std::max(cell_px.width, 1), rows * std::max(cell_px.height, 1)});
    // The sequences of every protocol, whatever the terminal database made of this terminal:
    // the protocol was chosen already.
    std::unique_ptr<ChafaTermInfo, TermInfoUnref> info(
            chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
    GString* printed = chafa_canvas_print(canvas.get(), info.get());
    std::string out(printed->str, printed->len);
    g_string_free(printed, TRUE);
    if (protocol == PictureProtocol::Kitty) {
        std::string packed = CompressKittyImage(out, image_id);
        if (!packed.empty()) {
            return packed;
        }
        // Not in the form expected: as chafa made it, with the id and the request for silence.
        const std::size_t start = out.find("\033_G");
        if (start != std::string::npos) {
            out.insert(start + 3, "i=" + std::to_string(image_id) + ",q=2,");
        }
    }
    return out;
}

} // namespace frontends
