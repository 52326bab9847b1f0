// The terminal front end over links slower than the screen changes: a pseudo-terminal read at
// 3,840 and 960 bytes per second, and one that is not read at all.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "slow_terminal.h"
#include "terminal/terminal_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using frontends::RunOnTerminal;

#define REQUIRE_TERMINAL(terminal)                                                                 \
    if (!(terminal).Ok()) {                                                                        \
        GTEST_SKIP() << "no pseudo-terminal available";                                            \
    }

// Cells of art at the top of the screen, blank below, as on the title.
constexpr int ArtCells = 400;

int Attribute(int cell)
{
    return cell < ArtCells ? cell % 127 + 1 : 0;
}

// A screen that changes colour at every step, as a fade does.
void FadeStep(pc::Machine& machine, int level)
{
    for (std::size_t i = 0; i < machine.color_text.size(); i += 2) {
        const int cell = static_cast<int>(i / 2);
        machine.color_text[i] = static_cast<uint8_t>(cell < ArtCells ? 0xB0 + cell % 3 : ' ');
        machine.color_text[i + 1] = static_cast<uint8_t>(Attribute(cell));
    }
    for (int entry = 0; entry < 64; ++entry) {
        machine.dac.SetEntry(entry,
                             pc::Rgb666{static_cast<uint8_t>(level),
                                        static_cast<uint8_t>(entry),
                                        static_cast<uint8_t>(63 - level)});
    }
    machine.TextChanged();
}

// The colour of DAC entry 0 to 63 at level 63 of the fade.
uint32_t LastLevelRgb(int entry)
{
    return static_cast<uint32_t>(pc::Intensity6To8(63)) << 16 |
           static_cast<uint32_t>(pc::Intensity6To8(static_cast<uint8_t>(entry))) << 8;
}

// Every cell of the screen in the colours of the last level.
bool ShowsLastLevel(const VtScreen& vt)
{
    pc::Machine machine;
    for (int cell = 0; cell < 2000; ++cell) {
        const int attribute = Attribute(cell);
        const int foreground = machine.attribute.PaletteRegister(attribute & 0x0F) & 0x3F;
        const int background = machine.attribute.PaletteRegister((attribute >> 4) & 7) & 0x3F;
        const VtCell& shown = vt.At(cell % 80, cell / 80);
        if (shown.background_rgb != LastLevelRgb(background) ||
            (foreground != background && shown.foreground_rgb != LastLevelRgb(foreground))) {
            return false;
        }
    }
    return true;
}

TEST(SlowLink, NewestScreenArrivesAndTheFadeKeepsItsTime)
{
    for (int bytes_per_s : {3840, 960}) {
        SCOPED_TRACE(bytes_per_s);
        SlowTerminal terminal(bytes_per_s);
        REQUIRE_TERMINAL(terminal);
        pc::Machine machine;
        std::chrono::duration<double> fade{};
        int frames = 0;
        int code = RunOnTerminal(
                machine,
                [&]() -> int {
                    const auto start = Clock::now();
                    for (int level = 0; level < 64; ++level) {
                        FadeStep(machine, level);
                        machine.Delay(4);
                    }
                    fade = Clock::now() - start;
                    // The program goes on to wait for a key, as after the title.
                    auto* session = dynamic_cast<frontends::TerminalSession*>(machine.host);
                    const auto deadline = Clock::now() + std::chrono::seconds(60);
                    while (!terminal.With(ShowsLastLevel) && Clock::now() < deadline) {
                        machine.Delay(20);
                    }
                    frames = session != nullptr ? session->FramesSent() : -1;
                    return 0;
                },
                terminal.Slave(),
                terminal.Slave());
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(terminal.With(ShowsLastLevel));
        std::printf("%d bytes/s: %d frames, %ld bytes read\n",
                    bytes_per_s,
                    frames,
                    terminal.BytesRead());
        // The fade ran on its own schedule: its 64 delays were not held up by the link.
        EXPECT_LT(fade, std::chrono::seconds(2));
        // Levels the link could not carry in time were never sent.
        EXPECT_LT(frames, 20);
        EXPECT_GE(frames, 2);
    }
}

TEST(SlowLink, TerminalThatDoesNotReadBlocksNothingAndSignalsAct)
{
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal_number);
        SlowTerminal terminal(0);
        REQUIRE_TERMINAL(terminal);
        pc::Machine machine;
        std::chrono::duration<double> delays{};
        Clock::time_point raised;
        int code = RunOnTerminal(
                machine,
                [&]() -> int {
                    // Long enough for the terminal's buffer to fill and output to pile up.
                    const auto start = Clock::now();
                    for (int level = 0; level < 150; ++level) {
                        FadeStep(machine, level % 64);
                        machine.Delay(10);
                    }
                    delays = Clock::now() - start;
                    raised = Clock::now();
                    raise(signal_number);
                    for (;;) {
                        machine.Delay(10);
                    }
                },
                terminal.Slave(),
                terminal.Slave());
        const auto ended = Clock::now();
        EXPECT_EQ(code, 128 + signal_number);
        EXPECT_LT(delays, std::chrono::seconds(3)) << "the delays waited for the terminal";
        EXPECT_LT(ended - raised, std::chrono::seconds(1));
    }
}

TEST(SlowLink, TerminalThatDoesNotAnswerStillGetsTheScreen)
{
    SlowTerminal terminal(3840, false);
    REQUIRE_TERMINAL(terminal);
    pc::Machine machine;
    RunOnTerminal(
            machine,
            [&]() -> int {
                for (int level = 0; level < 64; ++level) {
                    FadeStep(machine, level);
                    machine.Delay(4);
                }
                const auto deadline = Clock::now() + std::chrono::seconds(60);
                while (!terminal.With(ShowsLastLevel) && Clock::now() < deadline) {
                    machine.Delay(20);
                }
                return 0;
            },
            terminal.Slave(),
            terminal.Slave());
    EXPECT_TRUE(terminal.With(ShowsLastLevel));
}

} // namespace
