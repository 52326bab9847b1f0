// The page's entry points into the renderer: a picture is opened, fed its bytes as they arrive
// (all at once, or a slice per animation frame for playback at a modem's pace), and shown as
// RGBA pixels for a canvas. Plain C functions, called from JavaScript through cwrap; a picture
// is an opaque handle.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "ripshow/render.h"

namespace {

struct WebPicture {
    explicit WebPicture(const ripshow::RenderOptions& options)
        : renderer(options)
    {}

    ripshow::Renderer renderer;
    // Where the page copies the next bytes before feeding them.
    std::vector<uint8_t> input;
    std::vector<uint8_t> rgba = std::vector<uint8_t>(
            static_cast<std::size_t>(ripshow::RenderWidth * ripshow::RenderHeight) * 4, 255);
    std::optional<ripshow::Rendering> result;
};

void ToRgba(std::span<const uint8_t> pixels,
            const std::array<ripshow::Rgb8, 16>& palette,
            std::vector<uint8_t>& rgba)
{
    uint8_t* out = rgba.data();
    for (const uint8_t index : pixels) {
        const ripshow::Rgb8& c = palette[index & 15];
        out[0] = c.red;
        out[1] = c.green;
        out[2] = c.blue;
        out[3] = 255;
        out += 4;
    }
}

} // namespace

extern "C" {

// complete: 0 for the viewer's command set, 1 for all of RIPscrip 1.54. icon_dir: a folder of
// the module's file system searched for icons, or "".
EMSCRIPTEN_KEEPALIVE WebPicture* ripshow_web_open(int complete, const char* icon_dir)
{
    ripshow::RenderOptions options;
    options.command_set =
            complete != 0 ? ripshow::CommandSet::Complete : ripshow::CommandSet::Viewer;
    options.icon_dir = icon_dir != nullptr ? icon_dir : "";
    return new WebPicture(options);
}

// Room for size bytes, which the page fills and then hands to ripshow_web_feed.
EMSCRIPTEN_KEEPALIVE uint8_t* ripshow_web_input(WebPicture* picture, int size)
{
    picture->input.resize(static_cast<std::size_t>(size > 0 ? size : 1));
    return picture->input.data();
}

EMSCRIPTEN_KEEPALIVE void ripshow_web_feed(WebPicture* picture, const uint8_t* bytes, int size)
{
    if (picture->result || size <= 0) {
        return;
    }
    picture->renderer.Feed(std::span<const uint8_t>(bytes, static_cast<std::size_t>(size)));
}

// The end of the picture: what is left of the last command is drawn.
EMSCRIPTEN_KEEPALIVE void ripshow_web_finish(WebPicture* picture)
{
    if (!picture->result) {
        picture->result = picture->renderer.Finish();
    }
}

// The screen as it stands, 640 x 350 RGBA bytes, row by row.
EMSCRIPTEN_KEEPALIVE const uint8_t* ripshow_web_rgba(WebPicture* picture)
{
    if (picture->result) {
        ToRgba(picture->result->pixels, picture->result->palette, picture->rgba);
    } else {
        ToRgba(picture->renderer.Pixels(), picture->renderer.Palette(), picture->rgba);
    }
    return picture->rgba.data();
}

// The warnings of a finished picture, the run-time error line first if drawing stopped.
EMSCRIPTEN_KEEPALIVE int ripshow_web_warning_count(WebPicture* picture)
{
    if (!picture->result) {
        return 0;
    }
    return static_cast<int>(picture->result->warnings.size()) +
           (picture->result->error != 0 ? 1 : 0);
}

EMSCRIPTEN_KEEPALIVE const char* ripshow_web_warning(WebPicture* picture, int index)
{
    const ripshow::Rendering& r = *picture->result;
    if (r.error != 0) {
        if (index == 0) {
            return r.error_line.c_str();
        }
        --index;
    }
    return r.warnings[static_cast<std::size_t>(index)].c_str();
}

// 1 when the finished picture held at least one command of its command set.
EMSCRIPTEN_KEEPALIVE int ripshow_web_had_commands(WebPicture* picture)
{
    return picture->result && picture->result->had_rip_commands ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void ripshow_web_close(WebPicture* picture)
{
    delete picture;
}

} // extern "C"
