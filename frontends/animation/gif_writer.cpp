#include "gif_writer.h"

#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "pc/ega_colors.h"

namespace frontends {

namespace {

// giflib's sentence for an error code; it has none for codes it does not know.
const char* GifErrorText(int code)
{
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "giflib error";
}

// A GIF delay is a 16-bit count of hundredths of a second.
constexpr uint64_t MaxDelayCs = 65535;

// Hundredths of a second, rounded half up, so that delays taken from frame times do not drift.
uint64_t Centiseconds(uint64_t us)
{
    return (us + 5000) / 10000;
}

ColorMapObject* MakeColorMap(const EgaPalette& palette)
{
    GifColorType colors[16];
    for (int i = 0; i < 16; ++i) {
        const pc::Rgb888 c = pc::EgaColorToRgb888(static_cast<uint8_t>(palette[i] & 0x3F));
        colors[i].Red = c.red8;
        colors[i].Green = c.green8;
        colors[i].Blue = c.blue8;
    }
    return GifMakeMapObject(16, colors);
}

} // namespace

struct GifWriter::State {
    // giflib hands its output over in pieces of at most 256 bytes; they go to the sink in
    // blocks of this size.
    static constexpr std::size_t BlockBytes = 64 * 1024;

    // giflib's output function: every byte of the file passes through here to the sink. A
    // refusal is remembered, because giflib does not check the write of the file's last byte.
    static int Put(GifFileType* gif, const GifByteType* data, int size)
    {
        auto* state = static_cast<State*>(gif->UserData);
        if (state->sink_failed) {
            return 0;
        }
        state->block.insert(state->block.end(), data, data + size);
        if (state->block.size() >= BlockBytes && !state->Flush()) {
            return 0;
        }
        return size;
    }

    bool Flush()
    {
        if (!sink_failed && !block.empty() && !sink(block.data(), block.size())) {
            sink_failed = true;
        }
        block.clear();
        return !sink_failed;
    }

    GifFileType* gif = nullptr;
    std::string path;
    ByteSink sink;
    std::vector<uint8_t> block; // bytes not yet given to the sink
    bool sink_failed = false;
    EgaPalette global{};
    bool have_screen = false;
    // The screen in EGA colours as the images so far leave it.
    std::vector<uint8_t> shown =
            std::vector<uint8_t>(static_cast<std::size_t>(AnimationWidth) * AnimationHeight, 0xFF);
    std::vector<uint8_t> line;
    std::vector<uint8_t> colors; // the rectangle in EGA colours
    int images = 0;

    ~State()
    {
        if (gif != nullptr) {
            int ignored = 0;
            EGifCloseFile(gif, &ignored);
        }
    }

    bool Fail(std::string& error, const std::string& what)
    {
        const int code = gif != nullptr ? gif->Error : 0;
        error = "cannot write " + path + ": " + what;
        if (code != 0) {
            error += std::string(" (") + GifErrorText(code) + ")";
        }
        return false;
    }

    bool PutImage(const PixelRect& rect,
                  const uint8_t* pixels,
                  int stride,
                  int transparent,
                  const EgaPalette& palette,
                  uint64_t delay_cs,
                  std::string& error)
    {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(delay_cs);
        control.TransparentColor = transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) {
            return Fail(error, "frame header");
        }
        ColorMapObject* local = palette == global ? nullptr : MakeColorMap(palette);
        const int put =
                EGifPutImageDesc(gif, rect.x, rect.y, rect.width, rect.height, false, local);
        GifFreeMapObject(local);
        if (put == GIF_ERROR) {
            return Fail(error, "image header");
        }
        for (int y = 0; y < rect.height; ++y) {
            // giflib takes the row as writable bytes but only reads them.
            auto* row = const_cast<GifPixelType*>(pixels + static_cast<std::size_t>(y) * stride);
            if (EGifPutLine(gif, row, rect.width) == GIF_ERROR) {
                return Fail(error, "image data");
            }
        }
        ++images;
        return true;
    }
};

GifWriter::GifWriter() = default;
GifWriter::~GifWriter() = default;

bool GifWriter::Open(ByteSink sink, const std::string& name, std::string& error)
{
    m_state = std::make_unique<State>();
    m_state->path = name;
    m_state->sink = std::move(sink);
    int code = 0;
    m_state->gif = EGifOpen(m_state.get(), &State::Put, &code);
    if (m_state->gif == nullptr) {
        error = "cannot create " + name + ": " + GifErrorText(code);
        return false;
    }
    EGifSetGifVersion(m_state->gif, true);
    return true;
}

bool GifWriter::Write(const DeltaFrame& frame, std::string& error)
{
    State& s = *m_state;
    if (!s.have_screen) {
        s.global = frame.palette;
        ColorMapObject* map = MakeColorMap(s.global);
        const int put = EGifPutScreenDesc(s.gif, AnimationWidth, AnimationHeight, 4, 0, map);
        GifFreeMapObject(map);
        if (put == GIF_ERROR) {
            return s.Fail(error, "screen header");
        }
        s.have_screen = true;
    }
    // Pixels of the rectangle that already show their colour become transparent, so that the
    // image compresses to little more than what changed. The transparent index is one that no
    // changed pixel uses, so the table keeps its 16 colours; with all 16 in use there is none.
    const PixelRect& r = frame.rect;
    const std::size_t width = static_cast<std::size_t>(r.width);
    s.line.resize(frame.pixels.size());
    s.colors.resize(frame.pixels.size());
    uint8_t color_of[16];
    for (int i = 0; i < 16; ++i) {
        color_of[i] = frame.palette[static_cast<std::size_t>(i)];
    }
    bool used[16] = {};
    const uint8_t* pixels = frame.pixels.data();
    uint8_t* colors = s.colors.data();
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * width;
        uint8_t* color = colors + static_cast<std::size_t>(y) * width;
        const uint8_t* shown = s.shown.data() + static_cast<std::size_t>(r.y + y) * AnimationWidth +
                               static_cast<std::size_t>(r.x);
        for (std::size_t x = 0; x < width; ++x) {
            const uint8_t index = in[x] & 15;
            color[x] = color_of[index];
            used[index] |= shown[x] != color[x];
        }
    }
    int transparent = NO_TRANSPARENT_COLOR;
    for (int i = 15; i >= 0 && transparent == NO_TRANSPARENT_COLOR; --i) {
        if (!used[i]) {
            transparent = i;
        }
    }
    for (int y = 0; y < r.height; ++y) {
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * width;
        const uint8_t* color = colors + static_cast<std::size_t>(y) * width;
        uint8_t* out = s.line.data() + static_cast<std::size_t>(y) * width;
        uint8_t* shown = s.shown.data() + static_cast<std::size_t>(r.y + y) * AnimationWidth +
                         static_cast<std::size_t>(r.x);
        if (transparent == NO_TRANSPARENT_COLOR) {
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = in[x] & 15;
            }
        } else {
            const auto clear = static_cast<uint8_t>(transparent);
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = shown[x] == color[x] ? clear : static_cast<uint8_t>(in[x] & 15);
            }
        }
        std::memcpy(shown, color, width);
    }
    const uint64_t start_cs = Centiseconds(frame.start_us);
    uint64_t delay_cs = Centiseconds(frame.start_us + frame.duration_us) - start_cs;
    const uint64_t first_delay = delay_cs < MaxDelayCs ? delay_cs : MaxDelayCs;
    if (!s.PutImage(r, s.line.data(), r.width, transparent, frame.palette, first_delay, error)) {
        return false;
    }
    // A frame longer than one delay holds is continued by one unchanged pixel per delay.
    delay_cs -= first_delay;
    while (delay_cs > 0) {
        const uint64_t step = delay_cs < MaxDelayCs ? delay_cs : MaxDelayCs;
        const PixelRect corner{frame.rect.x, frame.rect.y, 1, 1};
        if (!s.PutImage(corner,
                        frame.pixels.data(),
                        1,
                        NO_TRANSPARENT_COLOR,
                        frame.palette,
                        step,
                        error)) {
            return false;
        }
        delay_cs -= step;
    }
    return true;
}

bool GifWriter::Close(std::string& error)
{
    State& s = *m_state;
    int code = 0;
    const int closed = EGifCloseFile(s.gif, &code);
    s.gif = nullptr;
    if (closed == GIF_ERROR || !s.Flush()) {
        error = "cannot write " + s.path;
        if (closed == GIF_ERROR) {
            error += std::string(": ") + GifErrorText(code);
        }
        return false;
    }
    return true;
}

int GifWriter::Images() const
{
    return m_state ? m_state->images : 0;
}

} // namespace frontends
