// Flood fills of real pictures that fill the hollow insides of bold letters: every fill whose
// border is the colour of a bold text drawn before it, with its seed on the rows of that text,
// must have its seed inside a hollow of a letter (not on the letter's outline), fill it, and stay
// inside the box of the letter. A fill whose hollow an earlier fill of the picture has filled
// already (artists often click twice in a letter) finds nothing left to change. Each picture is
// drawn up to the fill, up to just after it and up to just after the text, and the frames are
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
#include "picture_texts.h"
#include "ripshow/reader.h"
#include "ripshow/ripshow.h"

namespace {

namespace fs = std::filesystem;

constexpr int BoldFont = 10;
const std::string FontsDir = std::string(PROJECT_BINARY_DIR) + "/bin/FONTS";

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

int Param(const test_support::PictureCommand& command, size_t k)
{
    return ripshow::DecodeMegaNum(std::string_view(command.parameters).substr(2 * k, 2));
}

struct BoldPicture {
    const char* picture;
    int fills; // how many fills of the picture fill bold letters
};

void PrintTo(const BoldPicture& picture, std::ostream* out)
{
    *out << picture.picture;
}

class CorpusLetterFill : public ::testing::TestWithParam<BoldPicture> {};

TEST_P(CorpusLetterFill, EachFillChangesPixelsOnlyInsideItsLetter)
{
    const BoldPicture& param = GetParam();
    const fs::path path = fs::path(CORPUS_DIR) / (std::string(param.picture) + ".rip");
    const std::string picture = ReadFile(path);
    ASSERT_FALSE(picture.empty()) << "missing corpus picture " << param.picture;
    const test_support::PictureScan scan = test_support::ScanPicture(path.string(), FontsDir);
    const fs::path dir =
            fs::temp_directory_path() /
            ("corpus_fills_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + param.picture);
    fs::create_directories(dir);
    int fills = 0;
    for (size_t i = 1; i < scan.commands.size(); ++i) {
        const test_support::PictureCommand& command = scan.commands[i];
        if (command.level != "0" || command.letter != 'F' || command.parameters.size() < 6) {
            continue;
        }
        const int x = Param(command, 0);
        const int y = Param(command, 1);
        const int border = Param(command, 2);
        std::vector<test_support::PixelBox> letters;
        std::string held; // the characters whose boxes hold the seed
        bool on_bold_rows = false;
        size_t text_command = 0;
        for (const test_support::PictureText& text : scan.texts) {
            if (text.command < i && text.font == BoldFont && text.color == border &&
                y >= text.ink.y0 && y <= text.ink.y1) {
                on_bold_rows = true;
                text_command = text.command;
                for (size_t k = 0; k < text.letters.size(); ++k) {
                    if (text.letters[k].Contains(x, y)) {
                        letters.push_back(text.letters[k]);
                        held += text.text[k];
                    }
                }
            }
        }
        if (!on_bold_rows || letters.empty()) {
            continue; // not in a bold letter: the artist's own shapes next to the text
        }
        ++fills;
        const std::string name = "F" + command.parameters.substr(0, 6);
        const std::vector<uint8_t> before = Render(
                picture.substr(0, scan.commands[i - 1].end_offset) + "\r\n", dir / "BEFORE.RIP");
        const std::vector<uint8_t> after =
                Render(picture.substr(0, command.end_offset) + "\r\n", dir / "AFTER.RIP");
        const std::vector<uint8_t> lettered =
                Render(picture.substr(0, scan.commands[text_command].end_offset) + "\r\n",
                       dir / "TEXT.RIP");
        ASSERT_EQ(before.size(), after.size());
        const size_t seed = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
        EXPECT_NE(lettered[seed], border)
                << param.picture << " " << name << " at (" << x << ", " << y
                << "): the seed is on the outline of \"" << held << "\"";
        test_support::PixelBox changed;
        int count = 0;
        for (size_t p = 0; p < before.size(); ++p) {
            if (before[p] != after[p]) {
                changed.Add(static_cast<int>(p % 640), static_cast<int>(p / 640));
                ++count;
            }
        }
        std::printf("%s %s at (%d, %d) in \"%s\" changes %d pixels%s\n",
                    param.picture,
                    name.c_str(),
                    x,
                    y,
                    held.c_str(),
                    count,
                    count == 0 && before[seed] != lettered[seed] ? ", filled before" : "");
        const bool filled_before = before[seed] != lettered[seed];
        EXPECT_TRUE(count > 0 || filled_before)
                << param.picture << " " << name << " at (" << x << ", " << y << ") fills nothing";
        if (count == 0 && filled_before) {
            continue; // a second click in a hollow that is filled already
        }
        bool inside = false;
        for (const test_support::PixelBox& letter : letters) {
            inside = inside || letter.Contains(changed);
        }
        EXPECT_TRUE(inside) << param.picture << " " << name << " at (" << x << ", " << y
                            << ") changes (" << changed.x0 << ", " << changed.y0 << ") to ("
                            << changed.x1 << ", " << changed.y1 << "), outside the box of "
                            << (letters.empty() ? "every letter" : "its letter");
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    EXPECT_EQ(fills, param.fills) << param.picture;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(LettersOfRealPictures,
                         CorpusLetterFill,
                         ::testing::Values(BoldPicture{"set1-11fv", 16},
                                           BoldPicture{"set1-bear", 37},
                                           BoldPicture{"set1-leaves", 22},
                                           BoldPicture{"set1-no-l", 4},
                                           BoldPicture{"set1-prelog", 6}),
                         [](const ::testing::TestParamInfo<BoldPicture>& param_info) {
                             std::string name = param_info.param.picture;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });
// clang-format on

} // namespace
