#include "apng_writer.h"

#include <optional>
#include <utility>
#include <vector>

#include <zlib.h>

#include "pc/ega_colors.h"
#include "png/png_writer.h"

// libpng as Debian builds it writes no animation chunks, so the few chunks of an APNG are
// written here: IHDR, PLTE, acTL, the still as IDAT, then fcTL and fdAT for each frame, IEND.
namespace frontends {

namespace {

constexpr uint64_t MaxDelayCs = 65535;

uint64_t Centiseconds(uint64_t us)
{
    return (us + 5000) / 10000;
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// Rows of EGA colours compressed as the still PNGs are (see DeflateRows).
bool Compress(const uint8_t* pixels, int width, int height, int stride, std::vector<uint8_t>& out)
{
    std::optional<std::vector<uint8_t>> stream = DeflateRows(pixels,
                                                             static_cast<std::size_t>(width),
                                                             height,
                                                             static_cast<std::size_t>(stride),
                                                             PngOptions{}.zlib_level);
    if (!stream) {
        return false;
    }
    out = std::move(*stream);
    return true;
}

} // namespace

struct ApngWriter::State {
    std::string path;
    ByteSink sink;
    // The chunks of the frames, kept until the frame count is known for acTL.
    std::vector<uint8_t> frames;
    std::vector<uint8_t> shown; // the screen in EGA colours, as the frames so far leave it
    uint32_t sequence = 0;
    int images = 0;

    void Chunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data)
    {
        Put32(out, static_cast<uint32_t>(data.size()));
        const std::size_t type_at = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(data.size() + 4));
        Put32(out, static_cast<uint32_t>(crc));
    }

    bool Frame(int x,
               int y,
               int width,
               int height,
               const uint8_t* pixels,
               int stride,
               uint64_t delay_cs,
               std::string& error)
    {
        std::vector<uint8_t> control;
        Put32(control, sequence++);
        Put32(control, static_cast<uint32_t>(width));
        Put32(control, static_cast<uint32_t>(height));
        Put32(control, static_cast<uint32_t>(x));
        Put32(control, static_cast<uint32_t>(y));
        Put16(control, static_cast<uint16_t>(delay_cs));
        Put16(control, 100);
        control.push_back(0); // dispose: none, the frame stays
        // Blend: source, the rectangle replaces what was there. (Transparent pixels blended over
        // the screen would compress better, but common readers compose palette frames that way
        // wrongly.)
        control.push_back(0);
        Chunk(frames, "fcTL", control);
        std::vector<uint8_t> data;
        Put32(data, sequence++);
        std::vector<uint8_t> compressed;
        if (!Compress(pixels, width, height, stride, compressed)) {
            error = "cannot write " + path + ": compression failed";
            return false;
        }
        data.insert(data.end(), compressed.begin(), compressed.end());
        Chunk(frames, "fdAT", data);
        ++images;
        return true;
    }
};

ApngWriter::ApngWriter() = default;
ApngWriter::~ApngWriter() = default;

bool ApngWriter::Open(ByteSink sink, const std::string& name, std::string& /*error*/)
{
    m_state = std::make_unique<State>();
    m_state->path = name;
    // Everything is written at Close, once the frame count is known.
    m_state->sink = std::move(sink);
    m_state->shown.assign(static_cast<std::size_t>(AnimationWidth) * AnimationHeight, 0xFF);
    return true;
}

bool ApngWriter::Write(const DeltaFrame& frame, std::string& error)
{
    State& s = *m_state;
    const PixelRect& r = frame.rect;
    std::vector<uint8_t> colors(frame.pixels.size());
    for (int y = 0; y < r.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width);
        const std::size_t at =
                static_cast<std::size_t>(r.y + y) * AnimationWidth + static_cast<std::size_t>(r.x);
        for (int x = 0; x < r.width; ++x) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            colors[i] = static_cast<uint8_t>(frame.palette[frame.pixels[i] & 15] & 0x3F);
            s.shown[at + static_cast<std::size_t>(x)] = colors[i];
        }
    }
    const uint64_t start_cs = Centiseconds(frame.start_us);
    uint64_t delay_cs = Centiseconds(frame.start_us + frame.duration_us) - start_cs;
    const uint64_t first = delay_cs < MaxDelayCs ? delay_cs : MaxDelayCs;
    if (!s.Frame(r.x, r.y, r.width, r.height, colors.data(), r.width, first, error)) {
        return false;
    }
    // A frame longer than one delay holds is continued by one unchanged pixel per delay.
    delay_cs -= first;
    while (delay_cs > 0) {
        const uint64_t step = delay_cs < MaxDelayCs ? delay_cs : MaxDelayCs;
        if (!s.Frame(r.x, r.y, 1, 1, colors.data(), 1, step, error)) {
            return false;
        }
        delay_cs -= step;
    }
    return true;
}

bool ApngWriter::Close(std::string& error)
{
    State& s = *m_state;
    std::vector<uint8_t> out(PngSignature.begin(), PngSignature.end());
    std::vector<uint8_t> header;
    Put32(header, AnimationWidth);
    Put32(header, AnimationHeight);
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8-bit palette indexes, no interlace
    s.Chunk(out, "IHDR", header);
    std::vector<uint8_t> palette;
    for (int c = 0; c < 64; ++c) {
        const pc::Rgb888 rgb = pc::EgaColorToRgb888(static_cast<uint8_t>(c));
        palette.insert(palette.end(), {rgb.red8, rgb.green8, rgb.blue8});
    }
    s.Chunk(out, "PLTE", palette);
    std::vector<uint8_t> animation;
    Put32(animation, static_cast<uint32_t>(s.images));
    Put32(animation, 1); // plays once
    s.Chunk(out, "acTL", animation);
    // The still, outside the animation (no fcTL before it): what a plain viewer shows.
    std::vector<uint8_t> still;
    if (!Compress(s.shown.data(), AnimationWidth, AnimationHeight, AnimationWidth, still)) {
        error = "cannot write " + s.path + ": compression failed";
        return false;
    }
    s.Chunk(out, "IDAT", still);
    out.insert(out.end(), s.frames.begin(), s.frames.end());
    s.Chunk(out, "IEND", {});

    if (!s.sink(out.data(), out.size())) {
        error = "cannot write " + s.path;
        return false;
    }
    return true;
}

int ApngWriter::Images() const
{
    return m_state ? m_state->images : 0;
}

} // namespace frontends
