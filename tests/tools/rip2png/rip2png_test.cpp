#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "ripshow/ripshow.h"

namespace {

namespace fs = std::filesystem;

// Runs rip2png as a program and keeps its exit code and output.
class Rip2PngTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        dir = fs::temp_directory_path() /
              ("rip2png-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    static std::string Slurp(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int Run(const std::string& arguments)
    {
        const std::string command = std::string(RIP2PNG_PATH) + " " + arguments + " >" +
                                    (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
        const int status = std::system(command.c_str());
        out = Slurp(dir / "out.txt");
        err = Slurp(dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string out;
    std::string err;
};

constexpr const char* Picture = "!|c0E|L00001111|S0104|B1E0A1O0K\r\n";

TEST_F(Rip2PngTest, HelpDescribesTheCommandLine)
{
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(out.find("usage: rip2png INPUT OUTPUT.png"), std::string::npos) << out;
    EXPECT_NE(out.find("-o DIR"), std::string::npos);
}

TEST_F(Rip2PngTest, WrongCommandLineShowsTheUsage)
{
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Run("one.rip"), 2);
    EXPECT_NE(err.find("usage:"), std::string::npos);
}

TEST_F(Rip2PngTest, WritesTheSameFrameAsTheViewerDraws)
{
    const std::string input = Write("Pic.rip", Picture);
    const std::string output = (dir / "pic.png").string();
    ASSERT_EQ(Run(input + " " + output), 0) << err;
    std::string error;
    const std::optional<frontends::RgbImage> image = frontends::ReadPng(output, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 350);

    pc::Machine machine;
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine.host = &host;
    ASSERT_EQ(ripshow::RenderPicture(machine, RIP2PNG_PATH, input), 0);
    machine.host = nullptr;
    EXPECT_EQ(frontends::FrameToRgb(machine).rgb, image->rgb);
    // Yellow (EGA 62) at the line's end, red (EGA 4) inside the bar.
    const std::size_t at = (37u * 640u + 37u) * 3u;
    EXPECT_EQ(image->rgb[at], 0xFF);
    EXPECT_EQ(image->rgb[at + 1], 0xFF);
    EXPECT_EQ(image->rgb[at + 2], 0x55);
    const std::size_t in_bar = (15u * 640u + 55u) * 3u;
    EXPECT_EQ(image->rgb[in_bar], 0xAA);
    EXPECT_EQ(image->rgb[in_bar + 1], 0x00);
    EXPECT_EQ(image->rgb[in_bar + 2], 0x00);
}

TEST_F(Rip2PngTest, UnreadableInputOrUnwritableOutputFailsWithAMessage)
{
    EXPECT_EQ(Run((dir / "missing.rip").string() + " " + (dir / "x.png").string()), 1);
    EXPECT_NE(err.find("cannot read " + (dir / "missing.rip").string()), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));

    EXPECT_EQ(Run(dir.string() + " " + (dir / "x.png").string()), 1);
    EXPECT_NE(err.find("cannot read"), std::string::npos) << err;

    // A FIFO without a writer is refused at once instead of waiting for one.
    ASSERT_EQ(mkfifo((dir / "pipe.rip").c_str(), 0644), 0);
    EXPECT_EQ(Run((dir / "pipe.rip").string() + " " + (dir / "x.png").string()), 1);
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;

    const std::string input = Write("ok.rip", Picture);
    EXPECT_EQ(Run(input + " " + (dir / "no" / "such" / "dir.png").string()), 1);
    EXPECT_NE(err.find("cannot create " + (dir / "no" / "such" / "dir.png").string()),
              std::string::npos)
            << err;
}

TEST_F(Rip2PngTest, BatchConvertsEveryReadableInputAndReportsTheFailure)
{
    const std::string a = Write("in/first.rip", Picture);
    const std::string b = Write("in/Second.RIP", "!|c01|C0A0A05\r\n");
    fs::create_directories(dir / "png");
    EXPECT_EQ(Run(a + " " + (dir / "in" / "gone.rip").string() + " " + b + " -o " +
                  (dir / "png").string()),
              1);
    EXPECT_TRUE(fs::exists(dir / "png" / "first.png"));
    EXPECT_TRUE(fs::exists(dir / "png" / "Second.png"));
    EXPECT_FALSE(fs::exists(dir / "png" / "gone.png"));
    EXPECT_NE(err.find("gone.rip"), std::string::npos) << err;

    EXPECT_EQ(Run(a + " " + b + " -o " + (dir / "png").string()), 0) << err;
}

} // namespace

namespace {

// Pictures converted in one batch come out as each does alone: nothing of one picture's state
// (palette, styles, viewport, clipboard) reaches the next.
TEST_F(Rip2PngTest, BatchPicturesDoNotInheritEachOthersState)
{
    const std::string first =
            Write("a/first.rip",
                  "!|Q0R1K2K3K4K5K6K7K0102030405060708|v0A0A6464|c02|S0B05|=0100000003"
                  "|W01|1C0000101000|Y03000400\r\n");
    const std::string second =
            Write("a/second.rip", "!|C64640K|B00003232|L000AZZ0A|1P0A0A000|@0505Text\r\n");
    fs::create_directories(dir / "batch");
    fs::create_directories(dir / "alone");
    ASSERT_EQ(Run(first + " " + second + " -o " + (dir / "batch").string()), 0) << err;
    ASSERT_EQ(Run(second + " " + (dir / "alone" / "second.png").string()), 0) << err;
    std::string error;
    const auto batch = frontends::ReadPng((dir / "batch" / "second.png").string(), &error);
    const auto alone = frontends::ReadPng((dir / "alone" / "second.png").string(), &error);
    ASSERT_TRUE(batch && alone) << error;
    EXPECT_TRUE(batch->rgb == alone->rgb);
}

} // namespace
