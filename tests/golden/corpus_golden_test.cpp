// Every picture of the corpus (tests/corpus) drawn by rip2png and compared pixel for pixel with
// its golden image under tests/golden/corpus/, so that any change in the drawing shows as a
// failing picture with the actual and a difference image written into the build tree. The
// goldens are made again on purpose with scripts/update-goldens.sh. A missing or empty corpus
// folder is a failure, never a skip.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../faults/child_process.h"
#include "png/png_writer.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;

const fs::path CorpusDir = CORPUS_DIR;
const fs::path GoldenDir = fs::path(PROJECT_SOURCE_DIR) / "tests/golden/corpus";
const fs::path OutputDir = fs::path(PROJECT_BINARY_DIR) / "golden-output/corpus";
const std::string GoldenRelativeDir = "tests/golden/corpus/";

std::vector<std::string> CorpusStems()
{
    return test_support::FileStems(CorpusDir, ".rip");
}

class CorpusGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusGolden, MatchesGoldenImage)
{
    const std::string stem = GetParam();
    if (stem.empty()) {
        FAIL() << "no corpus pictures in " << CorpusDir.string()
               << ": the folder tests/corpus of the repository is missing or empty";
    }
    fs::create_directories(OutputDir);
    const fs::path picture = CorpusDir / (stem + ".rip");
    const fs::path rendered = OutputDir / (stem + ".rendered.png");
    faults::ChildOptions options;
    options.time_limit_s = 120;
    const faults::ChildResult result =
            faults::RunChild({RIP2PNG_PATH, picture.string(), rendered.string()}, options);
    ASSERT_TRUE(result.exited && result.exit_code == 0) << faults::Describe(result);

    std::string error;
    const std::optional<frontends::RgbImage> actual = frontends::ReadPng(rendered.string(), &error);
    ASSERT_TRUE(actual.has_value()) << error;
    EXPECT_TRUE(test_support::MatchesGolden(*actual, GoldenRelativeDir + stem + ".png"))
            << "  or draw every corpus golden again: scripts/update-goldens.sh";
}

std::vector<std::string> Cases()
{
    std::vector<std::string> stems = CorpusStems();
    if (stems.empty()) {
        stems.emplace_back(); // one case that fails and names the folder
    }
    return stems;
}

INSTANTIATE_TEST_SUITE_P(Corpus,
                         CorpusGolden,
                         ::testing::ValuesIn(Cases()),
                         test_support::CorpusCaseName);

TEST(CorpusGoldenSet, OneGoldenForEachPicture)
{
    const std::vector<std::string> pictures = CorpusStems();
    if (pictures.empty()) {
        GTEST_SKIP() << "no corpus at " << CorpusDir.string();
    }
    if (test_support::UpdatingGoldens()) {
        GTEST_SKIP() << "goldens are being written";
    }
    EXPECT_EQ(test_support::FileStems(GoldenDir, ".png"), pictures)
            << "the goldens under " << GoldenDir.string()
            << " do not match the corpus; run scripts/update-goldens.sh";
}

} // namespace
