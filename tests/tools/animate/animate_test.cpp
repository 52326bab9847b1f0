#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frontends/animation/apng_frames.h"
#include "frontends/animation/gif_frames.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "rip2png/animate.h"
#include "ripshow/playback.h"
#include "ripshow/ripshow.h"

namespace {

namespace fs = std::filesystem;

const std::string ProgramPath = std::string(PROJECT_BINARY_DIR) + "/bin/rip2png";

class AnimateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("animate-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The still that rip2png writes: the frame as RenderPicture leaves it.
    static std::vector<uint8_t> Still(const std::string& picture, ripshow::CommandSet set)
    {
        auto machine = std::make_unique<pc::Machine>();
        frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
        machine->host = &host;
        ripshow::RenderOptions options;
        options.command_set = set;
        EXPECT_EQ(ripshow::RenderPicture(*machine, ProgramPath, picture, options), 0);
        machine->host = nullptr;
        return frontends::FrameToRgb(*machine).rgb;
    }

    fs::path dir;
};

TEST_F(AnimateTest, TheLastFrameIsTheStillAndTheFramesCoverTheArrivalTime)
{
    // Every corpus picture, in both command sets: the finished animation is the still image,
    // and its frames last as long as the picture took to arrive.
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(CORPUS_DIR)) {
        if (entry.path().extension() != ".rip") {
            continue;
        }
        ++pictures;
        const std::string picture = entry.path().string();
        for (const ripshow::CommandSet set :
             {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete}) {
            SCOPED_TRACE(picture + (set == ripshow::CommandSet::Complete ? " complete" : ""));
            rip2png::AnimationOptions options;
            options.render.command_set = set;
            rip2png::AnimationStats stats;
            std::string error;
            const std::string out = (dir / "out.gif").string();
            ASSERT_TRUE(rip2png::WriteAnimation(ProgramPath, picture, out, options, &stats, error))
                    << error;
            const ripshow::PlaybackSchedule schedule(14400, 100'000);
            EXPECT_EQ(stats.frames_taken,
                      schedule.FrameOfByte(fs::file_size(entry.path()) - 1) + 1);
            EXPECT_LE(stats.frames_written, static_cast<int>(stats.frames_taken));

            const animation_test::ReadGif gif = animation_test::ReadAnimatedGif(out);
            ASSERT_TRUE(gif.ok);
            ASSERT_EQ(static_cast<int>(gif.frames.size()), stats.images);
            EXPECT_EQ(gif.frames.back().rgb, Still(picture, set));
            // The frames last until the whole picture had arrived, then the still is held.
            EXPECT_GE(gif.frames.back().delay_cs, 500);
            uint64_t playing_cs = 0;
            for (const animation_test::ShownFrame& frame : gif.frames) {
                playing_cs += static_cast<uint64_t>(frame.delay_cs);
            }
            EXPECT_EQ(playing_cs, (stats.duration_us + 5'000'000 + 5'000) / 10'000);
            EXPECT_EQ(stats.duration_us, schedule.TimeUs(stats.frames_taken - 1));

            // The animated PNG shows the same frames, and the still outside its animation.
            const std::string png = (dir / "out.png").string();
            ASSERT_TRUE(rip2png::WriteAnimation(ProgramPath, picture, png, options, &stats, error))
                    << error;
            const animation_test::ReadApng apng = animation_test::ReadAnimatedPng(png);
            ASSERT_TRUE(apng.ok);
            ASSERT_EQ(apng.frames.size(), gif.frames.size());
            for (std::size_t i = 0; i < gif.frames.size(); ++i) {
                ASSERT_EQ(apng.frames[i].rgb, gif.frames[i].rgb) << "frame " << i;
                ASSERT_EQ(apng.frames[i].delay_cs, gif.frames[i].delay_cs) << "frame " << i;
            }
            EXPECT_EQ(apng.still, gif.frames.back().rgb);
        }
    }
    EXPECT_GT(pictures, 20);
}

TEST_F(AnimateTest, EachFrameShowsTheCommandsThatHadArrivedByItsTime)
{
    // Forty white lines, one a command, on rows 0, 2, 4 and so on: 2400 bit/s and 20 frames a
    // second give 12 bytes a frame.
    std::string picture = "!|c0F\r\n";
    std::vector<uint64_t> ends;
    for (int row = 0; row < 40; ++row) {
        const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const std::string y = {digits[(2 * row) / 36], digits[(2 * row) % 36]};
        picture += "!|L00" + y + "HS" + y + "\r\n";
        ends.push_back(picture.size() - 1); // through the CR
    }
    const std::string path = (dir / "lines.rip").string();
    std::ofstream(path, std::ios::binary) << picture;
    rip2png::AnimationOptions options;
    options.baud = 2400;
    options.fps = 20;
    rip2png::AnimationStats stats;
    std::string error;
    const std::string out = (dir / "lines.gif").string();
    ASSERT_TRUE(rip2png::WriteAnimation(ProgramPath, path, out, options, &stats, error)) << error;
    const animation_test::ReadGif gif = animation_test::ReadAnimatedGif(out);
    ASSERT_TRUE(gif.ok);
    // Every line command changes the screen, and no two end in the same frame, so each one
    // ends its own frame; the frames of the colour command and the start merge.
    EXPECT_EQ(gif.frames.size(), 41u);
    const ripshow::PlaybackSchedule schedule(2400, 50'000);
    int time_cs = 0;
    for (const animation_test::ShownFrame& frame : gif.frames) {
        const uint64_t arrived = schedule.BytesAtFrame(static_cast<uint64_t>(time_cs) / 5);
        for (int row = 0; row < 40; ++row) {
            const uint8_t shown = frame.rgb[static_cast<std::size_t>(2 * row) * 640 * 3];
            EXPECT_EQ(shown != 0, ends[static_cast<std::size_t>(row)] <= arrived)
                    << "row " << 2 * row << " at " << time_cs << " cs";
        }
        time_cs += frame.delay_cs;
    }
}

int RunRip2Png(const std::string& arguments)
{
    const std::string command = ProgramPath + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AnimateTest, CommandLine)
{
    const std::string picture = std::string(CORPUS_DIR) + "/top-acoma.rip";
    const std::string gif = (dir / "a.gif").string();
    const std::string png = (dir / "a.PNG").string();
    struct Case {
        std::string arguments;
        int code;
        std::string written; // the file that must be there afterwards, if any
    };
    const std::string animate = "--animate " + picture + " ";
    const std::vector<Case> cases = {
            {               animate + gif + " --baud 9600 --fps 25", 0, gif},
            {                         animate + gif + " --complete", 0, gif},
            {                                         animate + png, 0, png},
            {                                "--animate " + picture, 2,  ""},
            {                            animate + gif + " --fps 0", 2,  ""},
            {                           animate + gif + " --fps 51", 2,  ""},
            {                       animate + gif + " --baud 9600x", 2,  ""},
            {                             animate + gif + " --baud", 2,  ""},
            {                             animate + gif + " --loud", 2,  ""},
            {                    animate + (dir / "a.bmp").string(), 1,  ""},
            {"--animate " + (dir / "none.rip").string() + " " + gif, 1,  ""},
            {               "--animate " + dir.string() + " " + gif, 1,  ""},
            {             animate + (dir / "no" / "a.gif").string(), 1,  ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunRip2Png(c.arguments), c.code) << c.arguments;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            EXPECT_EQ(entry.path().string(), c.written) << c.arguments;
            ++files;
        }
        EXPECT_EQ(files, c.written.empty() ? 0 : 1) << c.arguments;
        if (!c.written.empty()) {
            EXPECT_TRUE(c.written == gif ? animation_test::ReadAnimatedGif(gif).ok
                                         : animation_test::ReadAnimatedPng(png).ok);
            fs::remove(c.written);
        }
    }
}

} // namespace
