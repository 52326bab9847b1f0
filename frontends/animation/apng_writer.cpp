#include "apng_writer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "pc/ega_colors.h"
#include "png/png_writer.h"

// libpng as Debian builds it writes no animation chunks, so the few chunks of an APNG are
// written here: IHDR, PLTE, acTL, the still as IDAT, then fcTL and fdAT for each frame, IEND.
namespace frontends {

namespace {

constexpr uint64_t MaxDelayCs = 65535;

// The chunks before the frames other than the still's IDAT, and IEND: the signature, IHDR (13
// bytes of data), PLTE (64 colours), acTL (8 bytes), each chunk 12 bytes more than its data.
constexpr uint64_t FixedBytes = 8 + (12 + 13) + (12 + 64 * 3) + (12 + 8) + 12;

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

// Ends the chunk whose data runs from data_at (as BeginChunk returned it) to the end of out:
// fills in its length and appends its CRC.
void EndChunk(std::vector<uint8_t>& out, std::size_t data_at)
{
    const std::size_t length = out.size() - data_at;
    const std::size_t type_at = data_at - 4;
    const std::size_t length_at = type_at - 4;
    for (int i = 0; i < 4; ++i) {
        out[length_at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(length + 4));
    Put32(out, static_cast<uint32_t>(crc));
}

// Starts a chunk of type in out: room for its length, then the type. Returns where its data
// starts, for EndChunk.
std::size_t BeginChunk(std::vector<uint8_t>& out, const char type[5])
{
    Put32(out, 0);
    out.insert(out.end(), type, type + 4);
    return out.size();
}

void Chunk(std::vector<uint8_t>& out, const char type[5], std::span<const uint8_t> data)
{
    const std::size_t at = BeginChunk(out, type);
    out.insert(out.end(), data.begin(), data.end());
    EndChunk(out, at);
}

// A file without a name in folder, open for reading and writing; the system removes it when it
// is closed, also when the process is killed. -1 with errno when the file system has none.
int UnnamedFile(const std::string& folder)
{
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

struct ApngWriter::State {
    std::string path;
    ByteSink sink;
    std::string scratch_folder;
    RowDeflater deflater{PngOptions{}.zlib_level};
    // The chunks of the frames not yet in the scratch file, in file order.
    std::vector<uint8_t> held;
    int scratch = -1;
    uint64_t scratch_bytes = 0;
    std::vector<uint8_t> shown; // the screen in EGA colours, as the frames so far leave it
    std::vector<uint8_t> colors;
    uint32_t sequence = 0;
    int images = 0;

    ~State()
    {
        if (scratch >= 0) {
            ::close(scratch);
        }
    }

    bool Fail(std::string& error, const std::string& why)
    {
        error = "cannot write " + path + (why.empty() ? "" : ": " + why);
        return false;
    }

    // Moves the held chunks to the scratch file, making it first when there is none.
    bool Spill(std::string& error)
    {
        if (scratch < 0) {
            if (!scratch_folder.empty()) {
                scratch = UnnamedFile(scratch_folder);
            }
            if (scratch < 0) {
                const char* tmpdir = std::getenv("TMPDIR");
                scratch = UnnamedFile(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
            }
            if (scratch < 0) {
                return Fail(error, std::string("no scratch file: ") + std::strerror(errno));
            }
        }
        if (!WriteAll(scratch, held.data(), held.size())) {
            return Fail(error, std::string("scratch file: ") + std::strerror(errno));
        }
        scratch_bytes += held.size();
        held.clear();
        return true;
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
        const std::size_t control = BeginChunk(held, "fcTL");
        Put32(held, sequence++);
        Put32(held, static_cast<uint32_t>(width));
        Put32(held, static_cast<uint32_t>(height));
        Put32(held, static_cast<uint32_t>(x));
        Put32(held, static_cast<uint32_t>(y));
        Put16(held, static_cast<uint16_t>(delay_cs));
        Put16(held, 100);
        held.push_back(0); // dispose: none, the frame stays
        // Blend: source, the rectangle replaces what was there. (Transparent pixels blended over
        // the screen would compress better, but common readers compose palette frames that way
        // wrongly.)
        held.push_back(0);
        EndChunk(held, control);
        const std::span<const uint8_t> compressed = deflater.Deflate(
                pixels, static_cast<std::size_t>(width), height, static_cast<std::size_t>(stride));
        if (compressed.empty()) {
            return Fail(error, "compression failed");
        }
        const std::size_t data = BeginChunk(held, "fdAT");
        Put32(held, sequence++);
        held.insert(held.end(), compressed.begin(), compressed.end());
        EndChunk(held, data);
        ++images;
        return held.size() < HeldInMemory || Spill(error);
    }

    bool Send(const std::vector<uint8_t>& bytes, std::string& error)
    {
        return sink(bytes.data(), bytes.size()) || Fail(error, "");
    }

    // Sends the frames: those in the scratch file, then those still held.
    bool SendFrames(std::string& error)
    {
        if (scratch >= 0) {
            std::vector<uint8_t> block(HeldInMemory);
            for (uint64_t at = 0; at < scratch_bytes;) {
                const ssize_t got =
                        ::pread(scratch, block.data(), block.size(), static_cast<off_t>(at));
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    return Fail(error,
                                std::string("scratch file: ") +
                                        (got == 0 ? "it ended early" : std::strerror(errno)));
                }
                if (!sink(block.data(), static_cast<std::size_t>(got))) {
                    return Fail(error, "");
                }
                at += static_cast<uint64_t>(got);
            }
        }
        return Send(held, error);
    }
};

ApngWriter::ApngWriter() = default;
ApngWriter::~ApngWriter() = default;

bool ApngWriter::Open(ByteSink sink,
                      const std::string& name,
                      std::string& /*error*/,
                      const std::string& scratch_folder)
{
    m_state = std::make_unique<State>();
    m_state->path = name;
    m_state->sink = std::move(sink);
    m_state->scratch_folder = scratch_folder;
    m_state->shown.assign(static_cast<std::size_t>(AnimationWidth) * AnimationHeight, 0);
    return true;
}

bool ApngWriter::Write(const DeltaFrame& frame, std::string& error)
{
    State& s = *m_state;
    const PixelRect& r = frame.rect;
    // The palette as a table of all 256 indexes, so that the loop below is one lookup a pixel.
    uint8_t color_of[256];
    for (int i = 0; i < 256; ++i) {
        color_of[i] = static_cast<uint8_t>(frame.palette[static_cast<std::size_t>(i & 15)] & 0x3F);
    }
    s.colors.resize(frame.pixels.size());
    for (int y = 0; y < r.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width);
        uint8_t* shown = &s.shown[static_cast<std::size_t>(r.y + y) * AnimationWidth +
                                  static_cast<std::size_t>(r.x)];
        for (int x = 0; x < r.width; ++x) {
            s.colors[row + static_cast<std::size_t>(x)] =
                    color_of[frame.pixels[row + static_cast<std::size_t>(x)]];
        }
        std::memcpy(shown, &s.colors[row], static_cast<std::size_t>(r.width));
    }
    const uint64_t start_cs = Centiseconds(frame.start_us);
    uint64_t delay_cs = Centiseconds(frame.start_us + frame.duration_us) - start_cs;
    const uint64_t first = delay_cs < MaxDelayCs ? delay_cs : MaxDelayCs;
    if (!s.Frame(r.x, r.y, r.width, r.height, s.colors.data(), r.width, first, error)) {
        return false;
    }
    // A frame longer than one delay holds is continued by one unchanged pixel per delay.
    delay_cs -= first;
    while (delay_cs > 0) {
        const uint64_t step = delay_cs < MaxDelayCs ? delay_cs : MaxDelayCs;
        if (!s.Frame(r.x, r.y, 1, 1, s.colors.data(), 1, step, error)) {
            return false;
        }
        delay_cs -= step;
    }
    return true;
}

bool ApngWriter::Close(std::string& error)
{
    State& s = *m_state;
    std::vector<uint8_t> head(PngSignature.begin(), PngSignature.end());
    std::vector<uint8_t> header;
    Put32(header, AnimationWidth);
    Put32(header, AnimationHeight);
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8-bit palette indexes, no interlace
    Chunk(head, "IHDR", header);
    std::vector<uint8_t> palette;
    for (int c = 0; c < 64; ++c) {
        const pc::Rgb888 rgb = pc::EgaColorToRgb888(static_cast<uint8_t>(c));
        palette.insert(palette.end(), {rgb.red8, rgb.green8, rgb.blue8});
    }
    Chunk(head, "PLTE", palette);
    // An animation of no frames is not one (acTL may not count 0): the file is then a plain PNG.
    if (s.images > 0) {
        std::vector<uint8_t> animation;
        Put32(animation, static_cast<uint32_t>(s.images));
        Put32(animation, 1); // plays once
        Chunk(head, "acTL", animation);
    }
    // The still, outside the animation (no fcTL before it): what a plain viewer shows.
    const std::span<const uint8_t> still =
            s.deflater.Deflate(s.shown.data(), AnimationWidth, AnimationHeight, AnimationWidth);
    if (still.empty()) {
        return s.Fail(error, "compression failed");
    }
    Chunk(head, "IDAT", still);
    if (!s.Send(head, error) || !s.SendFrames(error)) {
        return false;
    }
    std::vector<uint8_t> end;
    Chunk(end, "IEND", {});
    return s.Send(end, error);
}

int ApngWriter::Images() const
{
    return m_state ? m_state->images : 0;
}

uint64_t ApngWriter::Bytes() const
{
    return m_state ? FixedBytes + m_state->scratch_bytes + m_state->held.size() : 0;
}

} // namespace frontends
