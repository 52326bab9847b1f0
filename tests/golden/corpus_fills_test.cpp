// Flood fills of real pictures that fill the insides of letters, with the border set to the
// text colour: each must stay inside its letters (or find nothing to fill), not flood the
// picture. Each picture is drawn up to the fill and up to just after it, and the two frames are
// compared.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/ripshow.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The frame after drawing the picture text, written to a file of its own.
std::vector<uint8_t> Render(const std::string& text, const fs::path& path)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    pc::Machine machine;
    frontends::HeadlessHost host;
    machine.host = &host;
    const std::string program = std::string(PROJECT_BINARY_DIR) + "/bin/rip2png";
    EXPECT_EQ(ripshow::RenderPicture(machine, program, path.string()), 0);
    std::vector<uint8_t> frame(machine.ega.Pixels(), machine.ega.Pixels() + 640 * 350);
    machine.host = nullptr;
    return frame;
}

struct LetterFill {
    const char* picture;
    const char* command; // the fill command as it stands in the file, first occurrence
};

void PrintTo(const LetterFill& fill, std::ostream* out)
{
    *out << fill.picture << " " << fill.command;
}

class CorpusLetterFill : public ::testing::TestWithParam<LetterFill> {};

TEST_P(CorpusLetterFill, ChangesFewerThanThirtyThousandPixels)
{
    const LetterFill& fill = GetParam();
    const std::string picture =
            ReadFile(fs::path(CORPUS_DIR) / (std::string(fill.picture) + ".rip"));
    ASSERT_FALSE(picture.empty()) << "missing corpus picture " << fill.picture;
    const std::string command = std::string("|") + fill.command;
    const size_t at = picture.find(command);
    ASSERT_NE(at, std::string::npos) << fill.command << " not in " << fill.picture;
    const fs::path dir =
            fs::temp_directory_path() /
            ("corpus_fills_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + fill.picture + "_" + fill.command);
    fs::create_directories(dir);
    const std::vector<uint8_t> before = Render(picture.substr(0, at) + "\r\n", dir / "BEFORE.RIP");
    const std::vector<uint8_t> after =
            Render(picture.substr(0, at + command.size()) + "\r\n", dir / "AFTER.RIP");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        changed += before[i] != after[i] ? 1 : 0;
    }
    EXPECT_LT(changed, 30000) << fill.picture << " " << fill.command;
    std::printf("%s %s changes %d pixels\n", fill.picture, fill.command, changed);
}

INSTANTIATE_TEST_SUITE_P(LettersOfRealPictures,
                         CorpusLetterFill,
                         ::testing::Values(LetterFill{"set1-11fv", "F4J3O0F"},
                                           LetterFill{"set1-11fv", "FAN3B0F"},
                                           LetterFill{"set1-11fv", "FEW4P0F"},
                                           LetterFill{"set1-11fv", "F6X6Q0B"},
                                           LetterFill{"set1-bear", "FAJ7400"},
                                           LetterFill{"set1-bear", "FAX7600"},
                                           LetterFill{"set1-bear", "FDS7900"},
                                           LetterFill{"set1-bear", "FEY8P00"},
                                           LetterFill{"set1-leaves", "F5U3Y02"},
                                           LetterFill{"set1-leaves", "FAX4302"},
                                           LetterFill{"set1-leaves", "F5L5L02"},
                                           LetterFill{"set1-leaves", "F6J5J02"},
                                           LetterFill{"set1-leaves", "FCI5A02"},
                                           LetterFill{"set1-no-l", "FCK7M0E"},
                                           LetterFill{"set1-no-l", "FEI7D0E"},
                                           LetterFill{"set1-prelog", "F5Z4J0C"},
                                           LetterFill{"set1-prelog", "F6E4N04"}),
                         [](const ::testing::TestParamInfo<LetterFill>& param_info) {
                             std::string name = std::string(param_info.param.picture) + "_" +
                                                param_info.param.command;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
