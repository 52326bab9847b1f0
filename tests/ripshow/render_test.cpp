// The embedding API: ripshow::Render, drawing pictures from bytes in memory, in several threads
// at once.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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

void ExpectSameRendering(const ripshow::Rendering& actual, const ripshow::Rendering& expected)
{
    EXPECT_TRUE(actual.pixels == expected.pixels);
    EXPECT_EQ(actual.palette, expected.palette);
    EXPECT_EQ(actual.warnings, expected.warnings);
    EXPECT_EQ(actual.had_rip_commands, expected.had_rip_commands);
    EXPECT_EQ(actual.error, expected.error);
}

TEST(Render, CorpusPicturesDrawnByEightThreadsAtOnceEqualTheirRendersInOneThread)
{
    const std::vector<Picture> pictures = CorpusPictures();
    ASSERT_GE(pictures.size(), 30u) << "the corpus is missing from " << CORPUS_DIR;
    const ripshow::CommandSet sets[] = {ripshow::CommandSet::Viewer,
                                        ripshow::CommandSet::Complete};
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
                together[job] = ripshow::Render(pictures[job % pictures.size()].bytes,
                                                CorpusOptions(set));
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
