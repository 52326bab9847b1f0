#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png/png_writer.h"

// Golden-image checks shared by the tests: an image is compared pixel for pixel with a PNG kept
// in the source tree. On a mismatch the actual image and a difference image (mismatching pixels
// in red over a dimmed copy of the golden) are written under the build tree and their paths are
// printed with the command that updates the golden. Goldens change only when the environment
// variable UPDATE_GOLDENS is set to 1 or the test program runs with --update, for example
// build/bin/ripshow_test --gtest_filter='*Golden*' --update.
namespace test_support {

// golden_path is relative to the source tree, e.g. "tests/ripshow/golden/lines.png".
::testing::AssertionResult MatchesGolden(const frontends::RgbImage& actual,
                                         const std::string& golden_path);

// True when goldens are to be rewritten instead of compared.
bool UpdatingGoldens();

// The names, without extension, of the regular files in dir that end in extension (".rip"),
// in name order; none when dir cannot be read.
std::vector<std::string> FileStems(const std::filesystem::path& dir, const std::string& extension);

// The bytes of the file at path; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// A corpus picture's stem as a test case name: letters and digits kept, anything else "_";
// "no_corpus" for the empty stem that stands for a missing corpus.
std::string CorpusCaseName(const ::testing::TestParamInfo<std::string>& info);

} // namespace test_support
