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

// The stems of the corpus pictures, in name order; none when the folder is missing.
std::vector<std::string> CorpusStems()
{
    std::vector<std::string> stems;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(CorpusDir, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".rip") {
            stems.push_back(entry.path().stem().string());
        }
    }
    std::sort(stems.begin(), stems.end());
    return stems;
}

std::vector<std::string> GoldenStems()
{
    std::vector<std::string> stems;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(GoldenDir, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            stems.push_back(entry.path().stem().string());
        }
    }
    std::sort(stems.begin(), stems.end());
    return stems;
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

std::string CaseName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param.empty() ? "no_corpus" : info.param;
    for (char& c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusGolden, ::testing::ValuesIn(Cases()), CaseName);

TEST(CorpusGoldenSet, OneGoldenForEachPicture)
{
    const std::vector<std::string> pictures = CorpusStems();
    if (pictures.empty()) {
        GTEST_SKIP() << "no corpus at " << CorpusDir.string();
    }
    if (test_support::UpdatingGoldens()) {
        GTEST_SKIP() << "goldens are being written";
    }
    EXPECT_EQ(GoldenStems(), pictures) << "the goldens under " << GoldenDir.string()
                                       << " do not match the corpus; run scripts/update-goldens.sh";
}

} // namespace
