// The page's entry points into the renderer: a picture is opened, fed its bytes as they arrive,
// and shown as RGBA pixels for a canvas. Plain C functions, called from JavaScript through
// the module's cwrap.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "headless/headless_host.h"
#include "pc/ega_colors.h"
#include "pc/machine.h"
#include "ripshow/ripshow.h"

namespace {

struct WebPicture {
    ripshow::RenderOptions options;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> input;
    std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 350 * 4, 0);
    std::vector<std::string> warnings;
    pc::Machine machine;
};

void Draw(WebPicture& picture)
{
    {
        std::ofstream out("/picture.rip", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(picture.bytes.data()),
                  static_cast<std::streamsize>(picture.bytes.size()));
    }
    picture.machine = pc::Machine();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    picture.machine.host = &host;
    ripshow::RenderPicture(picture.machine, "/ripshow", "/picture.rip", picture.options);
    picture.machine.host = nullptr;
    const uint8_t* pixels = picture.machine.ega.Pixels();
    for (int i = 0; i < 640 * 350; ++i) {
        const pc::Rgb888 c = pc::EgaColorToRgb888(static_cast<uint8_t>(
                picture.machine.attribute.PaletteRegister(pixels[i] & 15) & 0x3F));
        picture.rgba[static_cast<std::size_t>(i) * 4] = c.red8;
        picture.rgba[static_cast<std::size_t>(i) * 4 + 1] = c.green8;
        picture.rgba[static_cast<std::size_t>(i) * 4 + 2] = c.blue8;
        picture.rgba[static_cast<std::size_t>(i) * 4 + 3] = 255;
    }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE WebPicture* ripshow_web_open(int complete, const char* icon_dir)
{
    auto* picture = new WebPicture;
    picture->options.command_set =
            complete != 0 ? ripshow::CommandSet::Complete : ripshow::CommandSet::Viewer;
    picture->options.icon_dir = icon_dir != nullptr ? icon_dir : "";
    return picture;
}

EMSCRIPTEN_KEEPALIVE uint8_t* ripshow_web_input(WebPicture* picture, int size)
{
    picture->input.resize(static_cast<std::size_t>(size > 0 ? size : 1));
    return picture->input.data();
}

EMSCRIPTEN_KEEPALIVE void ripshow_web_feed(WebPicture* picture, const uint8_t* bytes, int size)
{
    picture->bytes.insert(picture->bytes.end(), bytes, bytes + size);
    Draw(*picture);
}

EMSCRIPTEN_KEEPALIVE void ripshow_web_finish(WebPicture* picture)
{
    Draw(*picture);
}

EMSCRIPTEN_KEEPALIVE const uint8_t* ripshow_web_rgba(WebPicture* picture)
{
    return picture->rgba.data();
}

EMSCRIPTEN_KEEPALIVE int ripshow_web_warning_count(WebPicture* picture)
{
    return static_cast<int>(picture->warnings.size());
}

EMSCRIPTEN_KEEPALIVE const char* ripshow_web_warning(WebPicture* picture, int index)
{
    return picture->warnings[static_cast<std::size_t>(index)].c_str();
}

EMSCRIPTEN_KEEPALIVE void ripshow_web_close(WebPicture* picture)
{
    delete picture;
}

} // extern "C"
