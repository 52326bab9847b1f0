// Where the texts of pictures put their ink: every text of the project's sampler and of the real
// pictures lies within the 640 x 350 screen, and the sampler's texts do not run into each other.
// A text that runs off the screen means letters wider or taller than the pictures were laid out
// for.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture_texts.h"

namespace {

namespace fs = std::filesystem;

const std::string FontsDir = std::string(PROJECT_BINARY_DIR) + "/bin/FONTS";
const test_support::PixelBox Screen = {0, 0, 639, 349};

std::string Describe(const test_support::PictureText& text)
{
    const test_support::PixelBox& ink = text.ink;
    return "\"" + text.text + "\" (font " + std::to_string(text.font) + ", size " +
           std::to_string(text.size) + ") inks (" + std::to_string(ink.x0) + ", " +
           std::to_string(ink.y0) + ") to (" + std::to_string(ink.x1) + ", " +
           std::to_string(ink.y1) + ")";
}

bool Overlap(const test_support::PixelBox& a, const test_support::PixelBox& b)
{
    return !a.Empty() && !b.Empty() && a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

TEST(SamplerTexts, EveryTextLiesWithinTheScreenApartFromTheOthers)
{
    const test_support::PictureScan scan = test_support::ScanPicture(
            std::string(PROJECT_SOURCE_DIR) + "/RIP/SAMPLER.RIP", FontsDir);
    std::vector<int> fonts_shown;
    for (size_t i = 0; i < scan.texts.size(); ++i) {
        const test_support::PictureText& text = scan.texts[i];
        EXPECT_TRUE(Screen.Contains(text.ink)) << Describe(text);
        for (size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(Overlap(text.ink, scan.texts[j].ink))
                    << Describe(text) << " runs into " << Describe(scan.texts[j]);
        }
        fonts_shown.push_back(text.font);
    }
    // Each stroked font is shown by a text of its own.
    for (int font = 1; font <= 10; ++font) {
        EXPECT_NE(std::count(fonts_shown.begin(), fonts_shown.end(), font), 0) << "font " << font;
    }
}

TEST(CorpusTexts, EveryTextStaysOnTheScreen)
{
    int texts = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(CORPUS_DIR)) {
        if (entry.path().extension() != ".rip") {
            continue;
        }
        const std::string name = entry.path().stem().string();
        const test_support::PictureScan scan =
                test_support::ScanPicture(entry.path().string(), FontsDir);
        for (const test_support::PictureText& text : scan.texts) {
            ++texts;
            EXPECT_TRUE(Screen.Contains(text.ink)) << name << " " << Describe(text);
        }
    }
    std::printf("%d texts\n", texts);
    EXPECT_GT(texts, 0);
}

} // namespace
