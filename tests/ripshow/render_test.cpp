// The embedding API: ripshow::Render, drawing pictures from bytes in memory, in several threads
// at once.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rendering_checks.h"
#include "ripshow/playback.h"
#include "ripshow/render.h"
#include "support/golden.h"

namespace {

struct Picture {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Picture> CorpusPictures()
{
    std::vector<Picture> pictures;
    for (const std::string& stem : test_support::FileStems(CORPUS_DIR, ".rip")) {
        const std::string bytes =
                test_support::ReadFileBytes(std::filesystem::path(CORPUS_DIR) / (stem + ".rip"));
        pictures.push_back(Picture{stem, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
    return pictures;
}

ripshow::RenderOptions CorpusOptions(ripshow::CommandSet set)
{
    ripshow::RenderOptions options;
    options.command_set = set;
    options.font_dir = std::string(PROJECT_BINARY_DIR) + "/bin/FONTS";
    options.picture_dir = CORPUS_DIR;
    return options;
}

using ripshow_test::ExpectSameRendering;

TEST(Render, CorpusPicturesDrawnByEightThreadsAtOnceEqualTheirRendersInOneThread)
{
    const std::vector<Picture> pictures = CorpusPictures();
    ASSERT_GE(pictures.size(), 30u) << "the corpus is missing from " << CORPUS_DIR;
    const ripshow::CommandSet sets[] = {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete};
    // Every picture in both command sets, one after another in this thread.
    std::vector<ripshow::Rendering> alone;
    for (const ripshow::CommandSet set : sets) {
        for (const Picture& picture : pictures) {
            alone.push_back(ripshow::Render(picture.bytes, CorpusOptions(set)));
        }
    }
    // The same jobs taken by eight threads from one counter, so that different pictures and
    // both command sets are drawn at the same moment.
    std::vector<ripshow::Rendering> together(alone.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (std::size_t job = next++; job < together.size(); job = next++) {
                const ripshow::CommandSet set = sets[job / pictures.size()];
                together[job] =
                        ripshow::Render(pictures[job % pictures.size()].bytes, CorpusOptions(set));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t job = 0; job < alone.size(); ++job) {
        SCOPED_TRACE(pictures[job % pictures.size()].name +
                     (job >= pictures.size() ? " (complete)" : " (viewer)"));
        ExpectSameRendering(together[job], alone[job]);
    }
}

const ripshow::CommandSet BothSets[] = {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete};

std::string SetName(ripshow::CommandSet set)
{
    return set == ripshow::CommandSet::Complete ? " (complete)" : " (viewer)";
}

TEST(Renderer, PiecesOfAnySizeGiveWhatRenderGives)
{
    const std::vector<Picture> pictures = CorpusPictures();
    ASSERT_GE(pictures.size(), 30u);
    std::mt19937 random(17);
    for (const ripshow::CommandSet set : BothSets) {
        for (const Picture& picture : pictures) {
            const ripshow::Rendering whole = ripshow::Render(picture.bytes, CorpusOptions(set));
            // Fixed sizes, and sizes from 1 to 40 drawn at random (0 for an empty piece).
            for (const int size : {1, 2, 5, 13, 100, 4096, 0}) {
                SCOPED_TRACE(picture.name + SetName(set) + " in pieces of " +
                             (size > 0 ? std::to_string(size) : std::string("random size")));
                ripshow::Renderer renderer(CorpusOptions(set));
                const std::span<const uint8_t> bytes(picture.bytes);
                for (std::size_t at = 0; at < bytes.size();) {
                    const std::size_t piece =
                            size > 0 ? static_cast<std::size_t>(size) : random() % 41;
                    const std::size_t taken = std::min(piece, bytes.size() - at);
                    renderer.Feed(bytes.subspan(at, taken));
                    at += taken;
                }
                EXPECT_EQ(renderer.BytesFed(), bytes.size());
                const ripshow::Rendering pieces = renderer.Finish();
                ExpectSameRendering(pieces, whole);
                EXPECT_TRUE(std::equal(
                        renderer.Pixels().begin(), renderer.Pixels().end(), whole.pixels.begin()));
                EXPECT_EQ(renderer.Palette(), whole.palette);
            }
        }
    }
}

TEST(Renderer, TheScreenAfterNBytesIsThePacedFrameByWhichNBytesHadArrived)
{
    // Paced playback at 2400 bit/s with a frame every 50 ms (12 bytes a frame): each frame k is
    // the screen of a second renderer fed the first BytesAtFrame(k) bytes, fed as the frames
    // come. Frames at or past the end show the finished picture.
    const std::vector<Picture> pictures = CorpusPictures();
    ASSERT_GE(pictures.size(), 30u);
    for (const ripshow::CommandSet set : BothSets) {
        for (const Picture& picture : pictures) {
            SCOPED_TRACE(picture.name + SetName(set));
            ripshow::RenderOptions paced = CorpusOptions(set);
            paced.baud = 2400;
            paced.frame_period_us = 50'000;
            const ripshow::PlaybackSchedule schedule(paced.baud, paced.frame_period_us);
            ripshow::Renderer fed(CorpusOptions(set));
            const std::span<const uint8_t> bytes(picture.bytes);
            std::vector<std::vector<uint8_t>> frames_past_the_end;
            int frames = 0;
            int mismatches = 0;
            paced.on_frame = [&](const ripshow::RenderFrame& frame) {
                ++frames;
                EXPECT_EQ(frame.time_us, frame.number * 50'000);
                const uint64_t arrived = schedule.BytesAtFrame(frame.number);
                if (arrived >= bytes.size()) {
                    frames_past_the_end.emplace_back(frame.pixels.begin(), frame.pixels.end());
                    return true;
                }
                if (arrived > fed.BytesFed()) {
                    fed.Feed(bytes.subspan(fed.BytesFed(), arrived - fed.BytesFed()));
                }
                EXPECT_EQ(fed.BytesFed(), arrived) << "frames come in order";
                const bool same = std::equal(frame.pixels.begin(),
                                             frame.pixels.end(),
                                             fed.Pixels().begin()) &&
                                  frame.palette == fed.Palette();
                mismatches += same ? 0 : 1;
                EXPECT_TRUE(same) << "frame " << frame.number << ", " << arrived << " bytes";
                return mismatches < 3;
            };
            const ripshow::Rendering rendering = ripshow::Render(picture.bytes, paced);
            EXPECT_GT(frames, static_cast<int>(bytes.size() / 12) - 1);
            ASSERT_FALSE(frames_past_the_end.empty());
            for (const std::vector<uint8_t>& frame : frames_past_the_end) {
                EXPECT_TRUE(frame == rendering.pixels);
            }
            fed.Feed(bytes.subspan(fed.BytesFed()));
            EXPECT_TRUE(fed.Finish().pixels == rendering.pixels);
        }
    }
}

TEST(Renderer, BeforeAnyByteTheScreenIsTheClearedGraphicsScreen)
{
    ripshow::Renderer renderer(ripshow::RenderOptions{});
    EXPECT_EQ(renderer.BytesFed(), 0u);
    ASSERT_EQ(renderer.Pixels().size(), 640u * 350u);
    EXPECT_TRUE(std::all_of(
            renderer.Pixels().begin(), renderer.Pixels().end(), [](uint8_t i) { return i == 0; }));
    // The palette is the mode's default: index 6 shows brown, 7 light grey.
    EXPECT_EQ(renderer.Palette()[6], (ripshow::Rgb8{0xAA, 0x55, 0x00}));
    EXPECT_EQ(renderer.Palette()[7], (ripshow::Rgb8{0xAA, 0xAA, 0xAA}));
}

TEST(Renderer, ACommandIsDrawnOnceItsDelimiterHasCome)
{
    // The line's command is decided by its bar; the colour command before it by its own.
    const std::string text = "!|c0F|L00001010|c01";
    ripshow::Renderer renderer(ripshow::RenderOptions{});
    const auto feed = [&renderer](std::string_view piece) {
        renderer.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(piece.data()),
                                               piece.size()));
    };
    feed(text.substr(0, 15)); // up to the line's last digit
    EXPECT_EQ(renderer.Pixels()[0], 0);
    feed(text.substr(15, 1)); // its bar
    EXPECT_EQ(renderer.Pixels()[0], 15);
    feed(text.substr(16)); // a command that only the end decides
    const ripshow::Rendering rendering = renderer.Finish();
    EXPECT_EQ(rendering.pixels[0], 15);
    EXPECT_TRUE(rendering.had_rip_commands);
    // Bytes after the end are ignored; Finish gives the same again.
    feed("|L00001010");
    EXPECT_TRUE(renderer.Finish().pixels == rendering.pixels);
}

TEST(Render, CommandsAreFoundInTheFramingOfTheCommandSet)
{
    // A command after Ctrl-A is a command for the 1.54 line framing only; the viewer's framing
    // finds none in it.
    const std::string text = "\x01|c0F|L00001010\r\n";
    const std::vector<uint8_t> picture(text.begin(), text.end());
    ripshow::RenderOptions options;
    options.command_set = ripshow::CommandSet::Complete;
    const ripshow::Rendering complete = ripshow::Render(picture, options);
    EXPECT_TRUE(complete.had_rip_commands);
    int white = 0;
    for (const uint8_t index : complete.pixels) {
        white += index == 15 ? 1 : 0;
    }
    EXPECT_EQ(white, 37); // the line from (0, 0) to (36, 36)
    options.command_set = ripshow::CommandSet::Viewer;
    EXPECT_FALSE(ripshow::Render(picture, options).had_rip_commands);
}

} // namespace
