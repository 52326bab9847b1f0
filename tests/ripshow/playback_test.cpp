#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/playback.h"
#include "ripshow/reader.h"
#include "ripshow/ripshow.h"
#include "ripshow/viewer.h"

namespace {

using ripshow::PlaybackSchedule;

TEST(PlaybackScheduleTest, FrameKHoldsTheBytesThatArrivedByThen)
{
    // 9600 bit/s is 960 bytes a second: 19.2 bytes every 20 ms.
    const PlaybackSchedule schedule(9600, 20'000);
    const std::vector<uint64_t> expected = {0, 19, 38, 57, 76, 96, 115};
    for (uint64_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(schedule.BytesAtFrame(k), expected[k]) << "frame " << k;
    }
    EXPECT_EQ(schedule.TimeUs(5), 100'000u);
}

TEST(PlaybackScheduleTest, EachByteFallsInTheFirstFrameByWhichItArrived)
{
    struct Case {
        long baud;
        uint64_t period_us;
    };
    // Slower than a byte a frame, about a byte a frame, and many bytes a frame.
    for (const Case c : {
                 Case{        300,  20'000},
                 Case{        500,  20'000},
                 Case{       2400, 100'000},
                 Case{      14400, 100'000},
                 Case{     115200,  33'333},
                 Case{100'000'000,  20'000}
    }) {
        const PlaybackSchedule schedule(c.baud, c.period_us);
        for (uint64_t n = 0; n < 5000; ++n) {
            const uint64_t frame = schedule.FrameOfByte(n);
            ASSERT_GE(frame, 1u);
            ASSERT_GE(schedule.BytesAtFrame(frame), n + 1) << c.baud << " byte " << n;
            ASSERT_LT(schedule.BytesAtFrame(frame - 1), n + 1) << c.baud << " byte " << n;
        }
    }
}

// A host that notes, at every wait of paced playback, how far the reader has got and what the
// screen shows at two pixels.
class RecordingHost : public frontends::HeadlessHost {
public:
    RecordingHost()
        : HeadlessHost(EndOfInput::Enter)
    {}

    struct Wait {
        uint64_t bytes_read;
        int delay_ms;
        uint8_t first_line_pixel;
        uint8_t second_line_pixel;
    };

    void Delay(pc::Machine& machine, int delay_ms) override
    {
        waits.push_back(Wait{viewer->PictureBytesRead(),
                             delay_ms,
                             machine.ega.Pixels()[10],
                             machine.ega.Pixels()[100 * 640 + 10]});
        if (key_at_wait >= 0 && static_cast<int>(waits.size()) == key_at_wait) {
            for (const pc::KeyStroke& key : keys_pressed) {
                machine.keyboard.Push(key);
            }
            if (break_at_wait) {
                machine.keyboard.PressCtrlBreak();
            }
        }
        HeadlessHost::Delay(machine, delay_ms);
    }

    const ripshow::Viewer* viewer = nullptr;
    std::vector<Wait> waits;
    int key_at_wait = -1;
    std::vector<pc::KeyStroke> keys_pressed;
    bool break_at_wait = false;
};

class PacedViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("ripshow-playback-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    int RunPaced(const std::string& picture, long baud, RecordingHost& host)
    {
        const std::string path = (dir / "paced.rip").string();
        std::ofstream(path, std::ios::binary) << picture;
        machine = std::make_unique<pc::Machine>();
        machine->host = &host;
        ripshow::Viewer viewer(*machine, {});
        host.viewer = &viewer;
        const int code = ripshow::Run(viewer, {(dir / "ripshow").string(), path}, baud);
        host.viewer = nullptr;
        machine->host = nullptr;
        return code;
    }

    // A white line along the top, filler, then a white line across row 100.
    static std::string TwoLines()
    {
        return "!|c0F|L0000HS00\r\n" + std::string(200, '-') + "\r\n!|L002SHS2S\r\n";
    }

    std::filesystem::path dir;
    std::unique_ptr<pc::Machine> machine;
};

TEST_F(PacedViewerTest, FramesAreTakenAtTheBytesThatArrivedInEachInterval)
{
    const std::string picture = TwoLines();
    RecordingHost host;
    ASSERT_EQ(RunPaced(picture, 9600, host), 0);
    const PlaybackSchedule schedule(9600, ripshow::ViewerFramePeriodMs * 1000);
    ASSERT_FALSE(host.waits.empty());
    for (std::size_t k = 0; k < host.waits.size(); ++k) {
        EXPECT_EQ(host.waits[k].bytes_read, schedule.BytesAtFrame(k)) << "frame " << k;
        EXPECT_EQ(host.waits[k].delay_ms, ripshow::ViewerFramePeriodMs);
    }
    // The last wait is the one before the last byte arrived; the clock ran for the time the
    // whole file took at 960 bytes a second.
    EXPECT_EQ(host.waits.size(), schedule.FrameOfByte(picture.size() - 1));
    EXPECT_EQ(machine->clock.NowMs(), host.waits.size() * ripshow::ViewerFramePeriodMs);
    EXPECT_NEAR(static_cast<double>(machine->clock.NowMs()),
                static_cast<double>(picture.size()) * 10000.0 / 9600,
                ripshow::ViewerFramePeriodMs);

    // A command shows from the first frame after its delimiter arrived, and not before.
    const uint64_t first_end = picture.find("|L") + 1 + 10; // "L0000HS00" and its CR
    const uint64_t second_end = picture.rfind("\r\n") + 1;  // through the CR that ends it
    for (const RecordingHost::Wait& wait : host.waits) {
        EXPECT_EQ(wait.first_line_pixel, wait.bytes_read >= first_end ? 15 : 0)
                << "at byte " << wait.bytes_read;
        EXPECT_EQ(wait.second_line_pixel, wait.bytes_read >= second_end ? 15 : 0)
                << "at byte " << wait.bytes_read;
    }
    EXPECT_EQ(machine->ega.Pixels()[100 * 640 + 10], 15);
}

TEST_F(PacedViewerTest, SlowLinesWaitSeveralFramesForOneByte)
{
    // At 300 bit/s a byte takes 33 1/3 ms: some waits span two frames, none is empty.
    RecordingHost host;
    ASSERT_EQ(RunPaced("!|c0F|L0000HS00\r\n", 300, host), 0);
    const PlaybackSchedule schedule(300, ripshow::ViewerFramePeriodMs * 1000);
    uint64_t frames = 0;
    for (const RecordingHost::Wait& wait : host.waits) {
        EXPECT_EQ(wait.bytes_read, schedule.BytesAtFrame(frames));
        EXPECT_EQ(wait.delay_ms % ripshow::ViewerFramePeriodMs, 0);
        frames += static_cast<uint64_t>(wait.delay_ms / ripshow::ViewerFramePeriodMs);
    }
    EXPECT_EQ(frames, schedule.FrameOfByte(16));
}

TEST_F(PacedViewerTest, AKeySkipsToTheEndAndTheViewerThenWaitsForAnother)
{
    struct Case {
        const char* what;
        std::vector<pc::KeyStroke> keys;
    };
    for (const Case& c : {
                 Case{                                   "a letter",{pc::KeyForCharacter('x')}                                            },
                 Case{"an extended key and a letter typed after it",
                      {pc::ExtendedKey(0x48), pc::KeyForCharacter('y')}}
    }) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        host.key_at_wait = 3;
        host.keys_pressed = c.keys;
        host.Script({pc::KeyForCharacter('z')});
        ASSERT_EQ(RunPaced(TwoLines(), 2400, host), 0);
        // No wait after the key, the picture drawn whole, and the end's key read from the script.
        EXPECT_EQ(host.waits.size(), 3u);
        EXPECT_EQ(machine->ega.Pixels()[100 * 640 + 10], 15);
        EXPECT_EQ(host.KeyWaits(), 1);
        EXPECT_TRUE(host.ScriptUsedUp());
        EXPECT_EQ(host.ConsoleOutput(),
                  std::string(65, ' ') + "\r\n" + std::string(32, ' ') + "\r\n");
    }
}

TEST_F(PacedViewerTest, CtrlBreakDuringTheDrawingEndsTheViewerAndThePacingWithIt)
{
    RecordingHost host;
    host.key_at_wait = 2;
    host.break_at_wait = true;
    EXPECT_EQ(RunPaced(TwoLines(), 2400, host), 255);
    EXPECT_EQ(host.waits.size(), 2u);
    EXPECT_EQ(host.ConsoleOutput(), "^C\r\n");
    // The next run is not paced by what was left of this one.
    RecordingHost next;
    ASSERT_EQ(RunPaced(TwoLines(), 0, next), 0);
    EXPECT_TRUE(next.waits.empty());
}

TEST_F(PacedViewerTest, WithoutABaudNothingWaits)
{
    RecordingHost host;
    ASSERT_EQ(RunPaced(TwoLines(), 0, host), 0);
    EXPECT_TRUE(host.waits.empty());
    EXPECT_EQ(machine->clock.NowMs(), 0u);
}

} // namespace
