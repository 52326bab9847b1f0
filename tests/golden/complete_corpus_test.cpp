// The corpus (tests/corpus) in the complete command set. Pictures that use a command that the
// complete set draws differently from the viewer's own set are drawn in the complete set and
// compared pixel for pixel with their goldens under tests/golden/corpus-complete/; the other
// pictures must draw exactly the same pixels and palette in both sets.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "ripshow/ripshow.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;

const fs::path CorpusDir = CORPUS_DIR;
const std::string GoldenRelativeDir = "tests/golden/corpus-complete/";
const std::string ProgramPath = std::string(PROJECT_BINARY_DIR) + "/bin/rip2png";

// The commands of a picture as level digit and letter ("0l", "1U"), and whether it has raw text
// lines or lines ended by a line feed alone. A rough scan that is enough to sort the corpus.
struct Survey {
    std::set<std::string> commands;
    bool raw_text = false;
    bool lone_line_feeds = false;
    bool xor_mode = false;
};

Survey Scan(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Survey survey;
    std::string joined;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && i + 1 < bytes.size() &&
            (bytes[i + 1] == '\r' || bytes[i + 1] == '\n')) {
            while (i + 1 < bytes.size() && (bytes[i + 1] == '\r' || bytes[i + 1] == '\n')) {
                ++i;
            }
            continue;
        }
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            survey.lone_line_feeds = true;
        }
        joined += bytes[i];
    }
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string line = joined.substr(start, end - start);
        start = end + 1;
        if (line.rfind("!|", 0) != 0) {
            if (!line.empty() && line[0] != 26) {
                survey.raw_text = true;
            }
            continue;
        }
        std::size_t at = 2;
        while (at <= line.size()) {
            std::size_t bar = line.find('|', at);
            if (bar == std::string::npos) {
                bar = line.size();
            }
            const std::string command = line.substr(at, bar - at);
            std::size_t digits = 0;
            while (digits < command.size() && command[digits] >= '0' && command[digits] <= '9') {
                ++digits;
            }
            if (digits < command.size()) {
                const char level = digits > 0 ? command[0] : '0';
                survey.commands.insert(std::string{level, command[digits]});
                if (level == '0' && command[digits] == 'W' &&
                    command.substr(digits + 1, 2) != "00") {
                    survey.xor_mode = true;
                }
            }
            at = bar + 1;
        }
    }
    return survey;
}

// True when the two command sets may draw the picture differently: it uses a command of 1.54
// that the viewer leaves undrawn, one that 1.54 draws differently, raw text, or lines that only
// the complete set's framing ends at a line feed. "X" counts only with XOR in force, "*" and "w"
// only with commands whose result they change (text, clipboard).
bool MayDiffer(const Survey& s)
{
    static const std::set<std::string> differing{"0l",
                                                 "0e",
                                                 "0E",
                                                 "0g",
                                                 "0H",
                                                 "0>",
                                                 "0v",
                                                 "1B",
                                                 "1U",
                                                 "1T",
                                                 "1t",
                                                 "1E",
                                                 "1C",
                                                 "1P",
                                                 "1G",
                                                 "1I",
                                                 "1R",
                                                 "1\x1b"};
    if (s.raw_text || s.lone_line_feeds || (s.xor_mode && s.commands.count("0X") != 0)) {
        return true;
    }
    return std::any_of(s.commands.begin(), s.commands.end(), [](const std::string& c) {
        return differing.count(c) != 0;
    });
}

std::vector<std::string> Stems(bool differing)
{
    std::vector<std::string> stems;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(CorpusDir, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".rip" &&
            MayDiffer(Scan(entry.path())) == differing) {
            stems.push_back(entry.path().stem().string());
        }
    }
    std::sort(stems.begin(), stems.end());
    if (stems.empty()) {
        stems.emplace_back(); // one case that fails and names the folder
    }
    return stems;
}

struct Rendered {
    frontends::RgbImage image;
    std::string console;
    int code = 0;
};

Rendered Render(const std::string& stem, ripshow::CommandSet set)
{
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    ripshow::RenderOptions options;
    options.command_set = set;
    Rendered out;
    out.code = ripshow::RenderPicture(
            *machine, ProgramPath, (CorpusDir / (stem + ".rip")).string(), options);
    out.image = frontends::FrameToRgb(*machine);
    out.console = host.ConsoleOutput();
    machine->host = nullptr;
    return out;
}

class CompleteGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(CompleteGolden, MatchesGoldenImage)
{
    const std::string stem = GetParam();
    ASSERT_FALSE(stem.empty()) << "no corpus pictures in " << CorpusDir.string();
    const Rendered complete = Render(stem, ripshow::CommandSet::Complete);
    ASSERT_EQ(complete.code, 0) << complete.console;
    EXPECT_TRUE(test_support::MatchesGolden(complete.image, GoldenRelativeDir + stem + ".png"))
            << "  or draw every golden again: scripts/update-goldens.sh";
}

INSTANTIATE_TEST_SUITE_P(Corpus,
                         CompleteGolden,
                         ::testing::ValuesIn(Stems(true)),
                         test_support::CorpusCaseName);

class BothSetsAgree : public ::testing::TestWithParam<std::string> {};

TEST_P(BothSetsAgree, SamePixelsInBothCommandSets)
{
    const std::string stem = GetParam();
    ASSERT_FALSE(stem.empty()) << "no corpus pictures in " << CorpusDir.string();
    const Rendered viewer = Render(stem, ripshow::CommandSet::Viewer);
    const Rendered complete = Render(stem, ripshow::CommandSet::Complete);
    ASSERT_EQ(viewer.code, 0) << viewer.console;
    ASSERT_EQ(complete.code, 0) << complete.console;
    ASSERT_EQ(viewer.image.rgb.size(), complete.image.rgb.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < viewer.image.rgb.size(); ++i) {
        differing += viewer.image.rgb[i] != complete.image.rgb[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << stem << " draws differently in the complete command set";
}

INSTANTIATE_TEST_SUITE_P(Corpus,
                         BothSetsAgree,
                         ::testing::ValuesIn(Stems(false)),
                         test_support::CorpusCaseName);

TEST(CompleteGoldenSet, OneGoldenForEachDifferingPicture)
{
    if (test_support::UpdatingGoldens()) {
        GTEST_SKIP() << "goldens are being written";
    }
    const std::vector<std::string> goldens =
            test_support::FileStems(fs::path(PROJECT_SOURCE_DIR) / GoldenRelativeDir, ".png");
    EXPECT_EQ(goldens, Stems(true)) << "run scripts/update-goldens.sh";
}

} // namespace
