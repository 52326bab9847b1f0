/*
 * Checks how screens are cut down to their changed rectangles, and how those are written as
 * animated GIF and PNG and read back. A screen is a buffer of one colour index per pixel with a
 * palette beside it. FrameDeltas turns screens into DeltaFrames, a writer encodes these into a
 * ByteSink, and FileSink gathers the bytes and puts them on disk for the readers. The order
 * matters: Open, the frames, Finish on the deltas, Close, the flush, then the reader. Some tests
 * hand their own DeltaFrames straight to a writer, to reach long delays, the scratch file and
 * sinks that refuse bytes.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "animation/apng_writer.h"
#include "animation/frame_delta.h"
#include "animation/gif_writer.h"
#include "apng_frames.h"
#include "gif_frames.h"
#include "pc/ega_colors.h"

namespace {

using frontends::AnimationHeight;
using frontends::AnimationWidth;
using frontends::DeltaFrame;
using frontends::EgaPalette;
using frontends::FrameDeltas;
using frontends::PixelRect;

// Entry i is the EGA colour value shown for pixel index i. The two differ at 6 and from 8 on:
// index 6 shows value 20 and index 8 shows value 56.
constexpr EgaPalette Default = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// One byte per pixel, row after row, all of colour index 0, which Default shows as black.
std::vector<uint8_t> Blank()
{
    return std::vector<uint8_t>(static_cast<std::size_t>(AnimationWidth) * AnimationHeight, 0);
}

// Paints r without clipping, so r must lie inside the screen: pixel (x, y) is written at y *
// AnimationWidth + x whatever the values are.
void Fill(std::vector<uint8_t>& frame, PixelRect r, uint8_t color)
{
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            frame[static_cast<std::size_t>(y) * AnimationWidth + static_cast<std::size_t>(x)] =
                    color;
        }
    }
}

// The position counts even when the size is zero, so "nothing changed" has to come back as exactly
// PixelRect{}.
bool SameRect(const PixelRect& a, const PixelRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(ChangedRectTest, CoversEveryPixelWhoseShownColourChanged)
{
    const std::vector<uint8_t> blank = Blank();
    std::vector<uint8_t> drawn = Blank();
    Fill(drawn, {5, 7, 1, 1}, 3);
    // Together with the pixel at (5, 7) this block, which ends at x 640 and y 350, needs a
    // rectangle 640 - 5 = 635 wide and 350 - 7 = 343 high.
    Fill(drawn, {600, 300, 40, 50}, 9);
    EgaPalette other_unused = Default;
    other_unused[12] = 1; // colour 12 is on no pixel
    EgaPalette other_used = Default;
    // Colour 9 is in the block alone, so this change must give the block's rectangle and leave out
    // the pixel at (5, 7), although no index differs between the two screens.
    other_used[9] = 4;
    // The screens are held by pointer, since blank and drawn outlive the table; the palettes are
    // held by value.
    struct Case {
        const char* what;
        const std::vector<uint8_t>* before;
        EgaPalette before_palette;
        const std::vector<uint8_t>* after;
        EgaPalette after_palette;
        PixelRect expected;
    };
    for (const Case& c : {
                 Case{                 "nothing",&drawn,      Default, &drawn,Default,                 {}                                                                                       },
                 Case{             "two corners", &blank,              Default, &drawn,      Default,   {5, 7, 635, 343}},
                 Case{"an unused colour changed", &drawn,              Default, &drawn, other_unused,                 {}},
                 Case{   "a used colour changed",
                      &drawn,
                      Default, &drawn,
                      other_used, {600, 300, 40, 50}                                                                    },
    }) {
        const PixelRect got = frontends::ChangedRect(
                c.before->data(), c.before_palette, c.after->data(), c.after_palette);
        EXPECT_TRUE(SameRect(got, c.expected))
                << c.what << ": " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

// A frame's length is known only when a different one arrives or Finish gives the end time. Four
// screens go in here and two frames come out.
TEST(FrameDeltasTest, UnchangedFramesLengthenTheOneBefore)
{
    std::vector<DeltaFrame> emitted;
    // The callback keeps a copy of each frame; its true tells FrameDeltas that the frame was
    // taken.
    FrameDeltas deltas([&](const DeltaFrame& f) {
        emitted.push_back(f);
        return true;
    });
    std::vector<uint8_t> frame = Blank();
    ASSERT_TRUE(deltas.Add(frame.data(), Default, 0));
    ASSERT_TRUE(deltas.Add(frame.data(), Default, 100'000));
    Fill(frame, {10, 20, 3, 2}, 14);
    // The first change, at 200'000 us, ends the blank frame and sends it out with the length of
    // both blank screens.
    ASSERT_TRUE(deltas.Add(frame.data(), Default, 200'000));
    ASSERT_TRUE(deltas.Add(frame.data(), Default, 300'000));
    EXPECT_EQ(emitted.size(), 1u); // the last frame waits for its length
    ASSERT_TRUE(deltas.Finish(1'200'000));
    ASSERT_EQ(emitted.size(), 2u);
    // The screens at 100'000 and 300'000 us were equal to the ones before them and became part of
    // those.
    EXPECT_EQ(deltas.Merged(), 2);
    // The first frame has nothing before it to differ from, so it covers the whole screen even
    // though it is blank.
    EXPECT_TRUE(SameRect(emitted[0].rect, {0, 0, AnimationWidth, AnimationHeight}));
    EXPECT_EQ(emitted[0].duration_us, 200'000u);
    EXPECT_TRUE(SameRect(emitted[1].rect, {10, 20, 3, 2}));
    // Only the pixels inside the rectangle are carried: 3 * 2 = 6 of them, all of colour 14.
    EXPECT_EQ(emitted[1].pixels, std::vector<uint8_t>(6, 14));
    EXPECT_EQ(emitted[1].start_us, 200'000u);
    // From its start at 200'000 us to the end given to Finish: 1'200'000 - 200'000.
    EXPECT_EQ(emitted[1].duration_us, 1'000'000u);
}

// The bytes a writer makes, written to a file when the test is done with it, for the readers.
class FileSink {
public:
    // Nothing is opened here: the file first appears at a Flush that has bytes to write.
    explicit FileSink(std::string path)
        : m_path(std::move(path))
    {}
    ~FileSink() { Flush(); }
    // The function made by Sink holds this object's address, so a copy would leave the writer
    // filling the first object's buffer.
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // The returned function must not be called after this object is gone. It accepts whatever it
    // is given, so a writer using it never sees a refusal.
    frontends::ByteSink Sink()
    {
        return [this](const uint8_t* data, std::size_t size) {
            m_bytes.insert(m_bytes.end(), data, data + size);
            return true;
        };
    }
    // Writes the whole buffer over the file and keeps the bytes, so the destructor's flush after
    // an explicit one makes the same file again. With no bytes, no file is made.
    void Flush()
    {
        if (!m_bytes.empty()) {
            std::ofstream(m_path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(m_bytes.data()),
                           static_cast<std::streamsize>(m_bytes.size()));
        }
    }

private:
    std::string m_path;
    std::vector<uint8_t> m_bytes;
};

// Also used by the animated PNG tests: it gives each test an empty folder and removes it
// afterwards.
class GifWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("gif-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
};

// Gives the three bytes per pixel that the readers also produce, so that a written and a read
// screen can be compared directly.
std::vector<uint8_t> ToRgb(const std::vector<uint8_t>& frame, const EgaPalette& palette)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(frame.size() * 3);
    for (uint8_t index : frame) {
        // The mask keeps the lookup within the palette's 16 entries.
        const pc::Rgb888 c = pc::EgaColorToRgb888(palette[index & 15]);
        rgb.push_back(c.red8);
        rgb.push_back(c.green8);
        rgb.push_back(c.blue8);
    }
    return rgb;
}

// Three screens: blank, a bar, then the bar's colour changed through the palette alone.
struct Screens {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<EgaPalette> palettes;
    // When each screen appears, in microseconds: thirtieths of a second, which are not whole
    // hundredths, so the delays have to be rounded.
    std::vector<uint64_t> times_us = {0, 33'333, 66'667};
    uint64_t end_us = 5'066'667;

    Screens()
    {
        pixels.push_back(Blank());
        palettes.push_back(Default);
        pixels.push_back(Blank());
        Fill(pixels.back(), {100, 50, 200, 10}, 4);
        palettes.push_back(Default);
        pixels.push_back(pixels.back());
        palettes.push_back(Default);
        // The pixels stay those of the second screen, so the bar's rectangle can only be found by
        // comparing the colours shown.
        palettes.back()[4] = 0x3E;
    }

    // Works with any writer that has Open, Write and Close. The file is complete when this
    // returns, because the local FileSink writes it on destruction, after Close has added the last
    // bytes.
    template<typename Writer> void WriteTo(Writer& writer, const std::string& path) const
    {
        std::string error;
        FileSink file(path);
        ASSERT_TRUE(writer.Open(file.Sink(), path, error)) << error;
        std::string write_error;
        // The callback can only return true or false, so the writer's message goes into a string
        // of its own, which is checked at the end.
        FrameDeltas deltas([&](const DeltaFrame& f) { return writer.Write(f, write_error); });
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_TRUE(deltas.Add(pixels[i].data(), palettes[i], times_us[i]));
        }
        // Sends out the last screen, which is still waiting for its length, and so has to come
        // before Close.
        ASSERT_TRUE(deltas.Finish(end_us));
        ASSERT_TRUE(writer.Close(error)) << error;
        EXPECT_TRUE(write_error.empty());
    }

    // Takes the GIF result type, from which ReadApng is derived, so both formats are held to the
    // same pictures and delays.
    void ExpectShown(const animation_test::ReadGif& read) const
    {
        EXPECT_EQ(read.width, AnimationWidth);
        EXPECT_EQ(read.height, AnimationHeight);
        ASSERT_EQ(read.frames.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read.frames[i].rgb, ToRgb(pixels[i], palettes[i])) << "frame " << i;
        }
        // Delays from the rounded frame times: 0, 3 and 7 hundredths, then the end at 507.
        EXPECT_EQ(read.frames[0].delay_cs, 3);
        // This screen lasts 33'334 us, which alone would round to 3. The delay is the difference
        // of the rounded times, 7 - 3 = 4, so rounding errors do not add up over a long animation.
        EXPECT_EQ(read.frames[1].delay_cs, 4);
        EXPECT_EQ(read.frames[2].delay_cs, 500);
        // Just the bar is stored for the second screen, though the reader's rgb is the whole
        // screen.
        EXPECT_EQ(read.frames[1].width, 200);
        EXPECT_EQ(read.frames[1].height, 10);
    }
};

TEST_F(GifWriterTest, FramesReadBackAsTheyWereShownWithTheirDelays)
{
    const Screens screens;
    const std::string path = (dir / "out.gif").string();
    {
        frontends::GifWriter gif;
        screens.WriteTo(gif, path);
    }
    const animation_test::ReadGif read = animation_test::ReadAnimatedGif(path);
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.loops); // plays once and holds the last frame
    screens.ExpectShown(read);
    // The second screen has the palette of the first and needs none of its own; the third changes
    // entry 4 and has to bring its own.
    EXPECT_FALSE(read.frames[1].local_palette);
    EXPECT_TRUE(read.frames[2].local_palette);
}

TEST_F(GifWriterTest, AnimatedPngShowsTheSameFramesAndTheFinishedPictureAsItsStill)
{
    const Screens screens;
    const std::string path = (dir / "out.png").string();
    {
        frontends::ApngWriter apng;
        screens.WriteTo(apng, path);
    }
    const animation_test::ReadApng read = animation_test::ReadAnimatedPng(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.plays, 1u);
    screens.ExpectShown(read);
    // A viewer that knows no animation shows the still, so it must be the last screen and not the
    // blank first one.
    EXPECT_EQ(read.still, read.frames.back().rgb);
}

// Both formats store a delay in 16 bits, at most 65535. A frame of 100000 hundredths therefore
// becomes two images whose delays add up to the full time.
TEST_F(GifWriterTest, AFrameLongerThanADelayHoldsIsContinued)
{
    const std::string path = (dir / "long.gif").string();
    frontends::GifWriter gif;
    std::string error;
    FileSink gif_file(path);
    ASSERT_TRUE(gif.Open(gif_file.Sink(), path, error)) << error;
    DeltaFrame frame;
    frame.rect = {0, 0, AnimationWidth, AnimationHeight};
    frame.pixels = Blank();
    frame.palette = Default;
    frame.duration_us = 1'000'000'000; // 100000 hundredths
    ASSERT_TRUE(gif.Write(frame, error)) << error;
    ASSERT_TRUE(gif.Close(error)) << error;
    // The FileSink lives until the end of the test, so without this call the reader would find no
    // file.
    gif_file.Flush();
    const animation_test::ReadGif read = animation_test::ReadAnimatedGif(path);
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[0].delay_cs + read.frames[1].delay_cs, 100000);
    // The second image is there only for its delay, so it is a single pixel.
    EXPECT_EQ(read.frames[1].width * read.frames[1].height, 1);
    EXPECT_EQ(gif.Images(), 2);

    const std::string png_path = (dir / "long.png").string();
    frontends::ApngWriter apng;
    FileSink png_file(png_path);
    ASSERT_TRUE(apng.Open(png_file.Sink(), png_path, error)) << error;
    ASSERT_TRUE(apng.Write(frame, error)) << error;
    ASSERT_TRUE(apng.Close(error)) << error;
    png_file.Flush();
    const animation_test::ReadApng png = animation_test::ReadAnimatedPng(png_path);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.frames.size(), 2u);
    EXPECT_EQ(png.frames[0].delay_cs + png.frames[1].delay_cs, 100000);
}

// A whole screen of colour indexes from a fixed seed, which compresses to about half its size.
std::vector<uint8_t> Noise(uint32_t seed)
{
    std::vector<uint8_t> pixels = Blank();
    for (uint8_t& pixel : pixels) {
        // The unsigned product wraps at 32 bits, so a seed gives the same screen on every
        // platform.
        seed = seed * 1664525u + 1013904223u;
        // The top four bits give an index from 0 to 15. The low bits of such a generator repeat
        // after a short period and would compress far too well.
        pixel = static_cast<uint8_t>(seed >> 28);
    }
    return pixels;
}

DeltaFrame WholeScreen(std::vector<uint8_t> pixels, uint64_t start_us, uint64_t duration_us)
{
    DeltaFrame frame;
    frame.rect = {0, 0, AnimationWidth, AnimationHeight};
    frame.pixels = std::move(pixels);
    frame.palette = Default;
    frame.start_us = start_us;
    frame.duration_us = duration_us;
    return frame;
}

// Runs a table of frame lists through the PNG writer and checks the chunk order, the declared
// count, every screen shown and the still.
TEST_F(GifWriterTest, AnimatedPngChunksComeInOrderWithTheirFrameCount)
{
    DeltaFrame bar;
    bar.rect = {100, 50, 200, 10};
    bar.pixels.assign(2000, 4);
    bar.palette = Default;
    bar.start_us = 1'000'000;
    bar.duration_us = 20'000;
    std::vector<DeltaFrame> many;
    for (uint32_t i = 0; i < 14; ++i) {
        many.push_back(WholeScreen(Noise(i), i * 100'000ull, 100'000));
    }
    // The fourteen screens of 100'000 us end at 1'400'000 us, where the bar follows.
    bar.start_us = 1'400'000;
    many.push_back(bar);
    struct Case {
        const char* what;
        std::vector<DeltaFrame> frames;
        int images; // fcTL chunks expected, continuations of long frames included
        bool beyond_memory;
    };
    const Case cases[] = {
            {                                      "no frames",{},0, false                                                                                                          },
            {                                      "one frame",      {WholeScreen(Blank(), 0, 3'000'000)},  1, false},
            {                        "a frame and a rectangle", {WholeScreen(Blank(), 0, 1'000'000), bar},  2, false},
            {           "frames beyond what is held in memory",                                      many, 15,  true},
            {"a frame longer than a delay holds, then another",
             {WholeScreen(Noise(7), 0, 1'000'000'000), bar},
             3, false                                                                                               },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir / "chunks.png").string();
        std::string error;
        {
            FileSink file(path);
            frontends::ApngWriter apng;
            // The last argument is the folder for the writer's scratch file, here the test's own,
            // so that TearDown removes whatever is left there.
            ASSERT_TRUE(apng.Open(file.Sink(), path, error, dir.string())) << error;
            for (const DeltaFrame& frame : c.frames) {
                ASSERT_TRUE(apng.Write(frame, error)) << error;
            }
            // Shows that the case really is on the intended side of the memory limit; otherwise
            // the scratch file could go untested unnoticed.
            EXPECT_EQ(apng.Bytes() > frontends::ApngWriter::HeldInMemory, c.beyond_memory);
            ASSERT_TRUE(apng.Close(error)) << error;
            EXPECT_EQ(apng.Images(), c.images);
        }
        const animation_test::ReadApng read = animation_test::ReadAnimatedPng(path);
        ASSERT_TRUE(read.ok);
        // The IDAT comes before the first fcTL, which by the format's rules keeps the still out of
        // the animation. Each image then has one fcTL and one fdAT. Without images there is no
        // acTL.
        std::vector<std::string> expected = {"IHDR", "PLTE"};
        if (c.images > 0) {
            expected.push_back("acTL");
        }
        expected.push_back("IDAT");
        for (int i = 0; i < c.images; ++i) {
            expected.push_back("fcTL");
            expected.push_back("fdAT");
        }
        expected.push_back("IEND");
        EXPECT_EQ(read.chunks, expected);
        EXPECT_EQ(read.declared_frames, c.images > 0 ? c.images : -1);
        // Every image shows the screen as the frames so far leave it; the continuation of a
        // long frame changes nothing.
        std::vector<uint8_t> screen = Blank();
        // Counts on through the images of all frames, since a long frame takes up more than one.
        std::size_t image = 0;
        for (const DeltaFrame& frame : c.frames) {
            for (int y = 0; y < frame.rect.height; ++y) {
                std::memcpy(&screen[static_cast<std::size_t>(frame.rect.y + y) * AnimationWidth +
                                    static_cast<std::size_t>(frame.rect.x)],
                            &frame.pixels[static_cast<std::size_t>(y * frame.rect.width)],
                            static_cast<std::size_t>(frame.rect.width));
            }
            const std::vector<uint8_t> rgb = ToRgb(screen, Default);
            // Rounded to the nearest hundredth: 20'000 us gives 2 and 1'000'000'000 us gives
            // 100000.
            const uint64_t cs = (frame.duration_us + 5000) / 10000;
            uint64_t delays = 0;
            // Takes images until their delays fill the frame's time: one for an ordinary frame,
            // two for the long one. The bound on image ends the loop when the file has too few.
            for (; delays < cs && image < read.frames.size(); ++image) {
                EXPECT_EQ(read.frames[image].rgb, rgb) << "image " << image;
                delays += static_cast<uint64_t>(read.frames[image].delay_cs);
            }
            EXPECT_EQ(delays, cs);
        }
        // No image may be left over once every frame has had its time.
        EXPECT_EQ(image, read.frames.size());
        EXPECT_EQ(read.still, ToRgb(screen, Default));
    }
}

TEST_F(GifWriterTest, AnimatedPngWithoutRoomForItsScratchFileFailsNamingTheFile)
{
    const char* old_tmpdir = std::getenv("TMPDIR");
    // A copy, because setenv may invalidate the text that getenv pointed to.
    const std::string saved = old_tmpdir != nullptr ? old_tmpdir : "";
    const std::string missing = (dir / "missing").string();
    setenv("TMPDIR", missing.c_str(), 1);
    frontends::ApngWriter apng;
    std::string error;
    ASSERT_TRUE(
            apng.Open([](const uint8_t*, std::size_t) { return true; }, "out.png", error, missing));
    bool written = true;
    // The sink takes everything, so only the scratch file can make a write fail. Early frames may
    // still fit in memory; fourteen such screens exceed it in the chunk test, so twenty are
    // enough.
    for (uint32_t i = 0; i < 20 && written; ++i) {
        written = apng.Write(WholeScreen(Noise(i), i * 100'000ull, 100'000), error);
    }
    // The variable is put back before the checks, and removed if it was not set, so later tests
    // find the environment as it was.
    if (old_tmpdir != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write out.png: no scratch file"), std::string::npos) << error;
}

// Writes frame through writer into a sink that takes limit bytes and refuses the rest; true when
// the writer reports success. taken is how many bytes were offered.
template<typename Writer>
bool WriteWithLimit(const DeltaFrame& frame,
                    std::size_t limit,
                    const std::string& name,
                    std::size_t& taken,
                    std::string& error)
{
    taken = 0;
    const frontends::ByteSink sink = [&](const uint8_t*, std::size_t size) {
        // Refused bytes are counted as well, so once the limit is passed every later call is
        // refused too.
        taken += size;
        return taken <= limit;
    };
    Writer writer;
    // The first step that fails ends the chain, so error holds that step's message.
    return writer.Open(sink, name, error) && writer.Write(frame, error) && writer.Close(error);
}

template<typename Writer> void ExpectEveryRefusalFails(const std::string& name)
{
    DeltaFrame frame;
    frame.rect = {0, 0, AnimationWidth, AnimationHeight};
    frame.pixels = Blank();
    frame.palette = Default;
    std::size_t total = 0;
    std::string error;
    // A run without a limit measures the full size, from which the limits below are worked out.
    ASSERT_TRUE(WriteWithLimit<Writer>(frame, SIZE_MAX, name, total, error)) << error;
    // Wherever the sink stops taking bytes, in the header, the frame or the end, the writer
    // reports a failure naming the file.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{10}, total / 2, total - 1}) {
        SCOPED_TRACE(name + " limit " + std::to_string(limit));
        std::size_t taken = 0;
        error.clear();
        EXPECT_FALSE(WriteWithLimit<Writer>(frame, limit, name, taken, error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    std::size_t taken = 0;
    // A limit of exactly the full size must succeed, which shows that the failure at total - 1
    // came from the last bytes alone.
    EXPECT_TRUE(WriteWithLimit<Writer>(frame, total, name, taken, error)) << error;
}

TEST_F(GifWriterTest, ASinkThatRefusesBytesFailsTheWriter)
{
    ExpectEveryRefusalFails<frontends::GifWriter>("out.gif");
    ExpectEveryRefusalFails<frontends::ApngWriter>("out.png");
}

} // namespace
