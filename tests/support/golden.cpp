/*
 * Compares rendered images with golden PNG files kept in the source tree, and gathers the file
 * lists, case names and bytes that tests over a folder of files need. A comparison first asks
 * whether goldens are being updated; if so it writes the image as the new golden and compares
 * nothing. Otherwise it reads the golden and wants every pixel equal. On a mismatch it leaves the
 * actual image, and a difference image when there is a golden to compare, in the build tree and
 * names both in the failure message.
 */
#include "golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test_support {

namespace {

std::filesystem::path SourcePath(const std::string& relative)
{
    return std::filesystem::path(PROJECT_SOURCE_DIR) / relative;
}

std::filesystem::path OutputPath(const std::string& relative, const std::string& suffix)
{
    std::filesystem::path path =
            std::filesystem::path(PROJECT_BINARY_DIR) / "golden-output" / relative;
    path.replace_filename(path.stem().string() + suffix);
    return path;
}

// Red marks a differing pixel; the others show the golden at a quarter of its brightness, 200
// becoming 50, as a dim backdrop.
frontends::RgbImage Difference(const frontends::RgbImage& golden, const frontends::RgbImage& actual)
{
    frontends::RgbImage diff;
    diff.width = actual.width;
    diff.height = actual.height;
    diff.rgb.assign(actual.rgb.size(), 0);
    const bool same_size = golden.width == actual.width && golden.height == actual.height;
    for (std::size_t i = 0; i + 2 < actual.rgb.size(); i += 3) {
        // With different sizes the first test settles it and golden is not indexed, which could
        // run past its end. The whole image is then red.
        const bool differs = !same_size || golden.rgb[i] != actual.rgb[i] ||
                             golden.rgb[i + 1] != actual.rgb[i + 1] ||
                             golden.rgb[i + 2] != actual.rgb[i + 2];
        if (differs) {
            diff.rgb[i] = 255;
        } else {
            for (std::size_t c = 0; c < 3; ++c) {
                diff.rgb[i + c] = static_cast<uint8_t>(golden.rgb[i + c] / 4);
            }
        }
    }
    return diff;
}

// True when the test program was started with --update among its arguments; GoogleTest
// passes over arguments that it does not know.
bool UpdateFlagGiven()
{
    // Linux lists the arguments here, each ended by a zero byte. Where the file cannot be opened
    // the loop does not run and the answer is false.
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string argument;
    while (std::getline(cmdline, argument, '\0')) {
        if (argument == "--update") {
            return true;
        }
    }
    return false;
}

} // namespace

bool UpdatingGoldens()
{
    const char* value = std::getenv("UPDATE_GOLDENS");
    // The null test must come before the string is built. Only the exact value 1 counts.
    return UpdateFlagGiven() || (value != nullptr && std::string(value) == "1");
}

::testing::AssertionResult MatchesGolden(const frontends::RgbImage& actual,
                                         const std::string& golden_path)
{
    const std::filesystem::path golden_file = SourcePath(golden_path);
    std::string error;
    if (UpdatingGoldens()) {
        // A golden for a new test may need its folder made first.
        std::filesystem::create_directories(golden_file.parent_path());
        if (!frontends::WritePng(actual, golden_file.string(), &error)) {
            return ::testing::AssertionFailure() << "cannot update golden: " << error;
        }
        return ::testing::AssertionSuccess() << "golden updated: " << golden_file.string();
    }
    // current_test_info is null outside a running test, so this function must be called from
    // within one.
    const std::string update_command =
            "UPDATE_GOLDENS=1 ctest --test-dir " + std::string(PROJECT_BINARY_DIR) + " -R '" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "'";
    std::optional<frontends::RgbImage> golden = frontends::ReadPng(golden_file.string(), &error);

    int mismatches = 0;
    int first_x = -1;
    int first_y = -1;
    if (golden && golden->width == actual.width && golden->height == actual.height) {
        for (int y = 0; y < actual.height; ++y) {
            for (int x = 0; x < actual.width; ++x) {
                // Three bytes per pixel, row by row: at width 640, pixel (3, 2) starts at (2 * 640
                // + 3) * 3 = 3849.
                const std::size_t i =
                        (static_cast<std::size_t>(y) * static_cast<std::size_t>(actual.width) +
                         static_cast<std::size_t>(x)) *
                        3;
                if (golden->rgb[i] != actual.rgb[i] || golden->rgb[i + 1] != actual.rgb[i + 1] ||
                    golden->rgb[i + 2] != actual.rgb[i + 2]) {
                    // The scan goes by rows, so this is the topmost difference, and the leftmost
                    // in its row.
                    if (mismatches == 0) {
                        first_x = x;
                        first_y = y;
                    }
                    ++mismatches;
                }
            }
        }
        if (mismatches == 0) {
            return ::testing::AssertionSuccess();
        }
    }

    const std::filesystem::path actual_file = OutputPath(golden_path, ".actual.png");
    const std::filesystem::path diff_file = OutputPath(golden_path, ".diff.png");
    std::filesystem::create_directories(actual_file.parent_path());
    std::string write_error;
    frontends::WritePng(actual, actual_file.string(), &write_error);
    std::ostringstream message;
    // This case must come first, as the other two read through golden.
    if (!golden) {
        message << "golden missing or unreadable: " << error << "\n";
    } else if (golden->width != actual.width || golden->height != actual.height) {
        message << "golden is " << golden->width << " x " << golden->height << ", actual is "
                << actual.width << " x " << actual.height << "\n";
        frontends::WritePng(Difference(*golden, actual), diff_file.string(), &write_error);
        message << "  diff:   " << diff_file.string() << "\n";
    } else {
        message << mismatches << " pixels differ from " << golden_file.string()
                << ", the first at (" << first_x << ", " << first_y << ")\n";
        frontends::WritePng(Difference(*golden, actual), diff_file.string(), &write_error);
        message << "  diff:   " << diff_file.string() << "\n";
    }
    message << "  actual: " << actual_file.string() << "\n";
    message << "  to accept the actual image: " << update_command;
    return ::testing::AssertionFailure() << message.str();
}

std::vector<std::string> FileStems(const std::filesystem::path& dir, const std::string& extension)
{
    std::vector<std::string> stems;
    std::error_code error;
    // With the error code a missing folder gives an empty list instead of an exception. The
    // extension includes its dot.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) {
            stems.push_back(entry.path().stem().string());
        }
    }
    // Directory order is unspecified; sorting keeps the order of the tests stable.
    std::sort(stems.begin(), stems.end());
    return stems;
}

std::string CorpusCaseName(const ::testing::TestParamInfo<std::string>& info)
{
    // GoogleTest wants names that are not empty, of letters, digits and underscores, and unique:
    // a-b and a.b would both become a_b.
    std::string name = info.param.empty() ? "no_corpus" : info.param;
    for (char& c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            c = '_';
        }
    }
    return name;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::string bytes;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
            bytes.append(chunk, got);
        }
        std::fclose(in);
    }
    return bytes;
}

} // namespace test_support
