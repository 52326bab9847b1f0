// The terminal front end during fades: how many bytes each fade level costs, and how long a
// whole FadeIn takes when it is drawn into a pseudo-terminal that a reader drains, against the
// 64 x step milliseconds that the fade asks for.
//
// Screens: "busy" is a test screen of shade characters in all 128 attributes; "title" is the
// program's own title screen (built only when joinform is in the tree).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "pc/machine.h"
#include "slow_terminal.h"
#include "terminal/screen_renderer.h"
#include "terminal/terminal_session.h"

#if BENCH_HAS_JOINFORM
#include "console/console.h"
#include "joinform/fader.h"
#include "joinform/screens.h"
#endif

namespace {

enum ScreenKind {
    Busy = 0,
    Title = 1,
};

#if BENCH_HAS_JOINFORM
const std::vector<int64_t> ScreenKinds = {Busy, Title};
#else
const std::vector<int64_t> ScreenKinds = {Busy};
#endif
// The fader's three step delays.
const std::vector<int64_t> StepsMs = {1, 2, 4};

void LoadScreen(pc::Machine& machine, int kind)
{
#if BENCH_HAS_JOINFORM
    if (kind == Title) {
        std::memcpy(machine.color_text.data(),
                    joinform::TitleImage.data(),
                    joinform::TitleImage.size());
        machine.TextChanged();
        return;
    }
#endif
    for (std::size_t i = 0; i < machine.color_text.size(); i += 2) {
        std::size_t cell = i / 2;
        machine.color_text[i] = static_cast<uint8_t>(0xB0 + cell % 3);
        machine.color_text[i + 1] = static_cast<uint8_t>((cell * 37 + cell / 80) % 128);
    }
    machine.TextChanged();
}

// The fader's effect on the DAC: the saved palette scaled by level / 63, truncated.
struct Fader {
    explicit Fader(pc::Machine& m)
        : machine(m)
    {
        for (int i = 0; i < 256; ++i) {
            saved[static_cast<std::size_t>(i)] = m.dac.Entry(i);
        }
    }
    void SetLevel(int level)
    {
        for (int i = 0; i < 256; ++i) {
            const pc::Rgb666& c = saved[static_cast<std::size_t>(i)];
            machine.dac.SetEntry(i,
                                 pc::Rgb666{static_cast<uint8_t>(c.red6 * level / 63),
                                            static_cast<uint8_t>(c.green6 * level / 63),
                                            static_cast<uint8_t>(c.blue6 * level / 63)});
        }
    }
    void FadeIn(int step_ms)
    {
        for (int level = 0; level <= 63; ++level) {
            SetLevel(level);
            machine.Delay(step_ms);
        }
    }
    pc::Machine& machine;
    std::array<pc::Rgb666, 256> saved{};
};

// Bytes and cells of every level of a fade-in, drawn by the renderer alone.
void BM_BytesPerFadeLevel(benchmark::State& state)
{
    int kind = static_cast<int>(state.range(0));
    pc::Machine machine;
    Fader fader(machine);
    LoadScreen(machine, kind);
    double bytes_total = 0;
    double bytes_max = 0;
    double cells_changed_max = 0;
    double excess_cells = 0;
    double levels = 0;
    for (auto _ : state) {
        frontends::ScreenRenderer renderer;
        renderer.Begin();
        fader.SetLevel(0);
        frontends::ShownFrame previous = frontends::ShowMachine(machine);
        renderer.Draw(previous);
        for (int level = 1; level <= 63; ++level) {
            fader.SetLevel(level);
            frontends::ShownFrame frame = frontends::ShowMachine(machine);
            std::string bytes = renderer.Draw(frame);
            int changed = 0;
            for (std::size_t i = 0; i < frame.cells.size(); ++i) {
                changed += frontends::LooksTheSame(previous.cells[i], frame.cells[i]) ? 0 : 1;
            }
            bytes_total += static_cast<double>(bytes.size());
            bytes_max = std::max(bytes_max, static_cast<double>(bytes.size()));
            cells_changed_max = std::max(cells_changed_max, static_cast<double>(changed));
            excess_cells += std::max(0, renderer.CellsSent() - changed);
            levels += 1;
            previous = frame;
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.counters["bytes_per_level"] = bytes_total / levels;
    state.counters["bytes_level_max"] = bytes_max;
    state.counters["cells_changed_max"] = cells_changed_max;
    state.counters["cells_beyond_changed"] = excess_cells;
    state.SetLabel(kind == Title ? "title" : "busy");
}

// A pseudo-terminal whose master side a thread drains as fast as it can.
struct DrainedPty {
    DrainedPty()
    {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        ok = openpty(&master, &slave, nullptr, nullptr, &size) == 0;
        if (ok) {
            reader = std::thread([this] {
                char buffer[65536];
                while (!stop) {
                    pollfd fd{master, POLLIN, 0};
                    if (poll(&fd, 1, 5) > 0 && read(master, buffer, sizeof buffer) > 0) {
                    }
                }
            });
        }
    }
    ~DrainedPty()
    {
        stop = true;
        if (reader.joinable()) {
            reader.join();
        }
        if (ok) {
            close(master);
            close(slave);
        }
    }
    bool ok = false;
    int master = -1;
    int slave = -1;
    std::atomic<bool> stop{false};
    std::thread reader;
};

// Runs FadeIn on the terminal behind fd for each iteration and reports its wall time.
void FadeInOn(benchmark::State& state, int kind, int step_ms, int fd)
{
    double worst_ratio = 0;
    double total_ms = 0;
    double drawn = 0;
    double bytes = 0;
    double runs = 0;
    for (auto _ : state) {
        pc::Machine machine;
        std::chrono::duration<double, std::milli> fade{};
        frontends::RunOnTerminal(
                machine,
                [&]() -> int {
                    auto* session = dynamic_cast<frontends::TerminalSession*>(machine.host);
                    if (session == nullptr) {
                        return 1;
                    }
            // As the program does it: the palette black, the screen copied, then the fade.
#if BENCH_HAS_JOINFORM
                    console::Console console(machine);
                    joinform::Fader fader(machine, console);
                    fader.SavePalette();
                    fader.SetPaletteLevel(0);
#else
                    Fader fader(machine);
                    fader.SetLevel(0);
#endif
                    // Past the wait for the terminal's first answer.
                    machine.Delay(
                            static_cast<int>(frontends::TerminalSession::AnswerTimeoutMs + 20));
                    LoadScreen(machine, kind);
                    int drawn_before = session->FramesSent();
                    uint64_t bytes_before = session->BytesWritten();
                    auto start = std::chrono::steady_clock::now();
#if BENCH_HAS_JOINFORM
                    fader.FadeIn(static_cast<uint8_t>(step_ms));
#else
                    fader.FadeIn(step_ms);
#endif
                    fade = std::chrono::steady_clock::now() - start;
                    drawn += session->FramesSent() - drawn_before;
                    bytes += static_cast<double>(session->BytesWritten() - bytes_before);
                    return 0;
                },
                fd,
                fd);
        state.SetIterationTime(fade.count() / 1000.0);
        total_ms += fade.count();
        worst_ratio = std::max(worst_ratio, fade.count() / (64.0 * step_ms));
        runs += 1;
    }
    state.counters["fade_ms"] = total_ms / runs;
    state.counters["target_ms"] = 64.0 * step_ms;
    state.counters["worst_ratio"] = worst_ratio;
    state.counters["frames_sent"] = drawn / runs;
    state.counters["bytes_per_fade"] = bytes / runs;
    state.SetLabel(kind == Title ? "title" : "busy");
}

// Into a pseudo-terminal read as fast as it goes by a model terminal that answers the device
// attributes query.
void BM_FadeInIntoPty(benchmark::State& state)
{
    SlowTerminal pty(1 << 30);
    if (!pty.Ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    FadeInOn(
            state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), pty.Slave());
}

// The same into a pseudo-terminal that a thread only drains: it never answers, so frames go
// out as fast as the terminal takes them once the first query has gone unanswered.
void BM_FadeInIntoSilentPty(benchmark::State& state)
{
    DrainedPty pty;
    if (!pty.ok) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    FadeInOn(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), pty.slave);
}

// The same on the terminal that the benchmark runs in (a real emulator, tmux for instance),
// which parses what it is sent rather than only draining it. Only with --on-this-terminal.
void BM_FadeInOnThisTerminal(benchmark::State& state)
{
    FadeInOn(state,
             static_cast<int>(state.range(0)),
             static_cast<int>(state.range(1)),
             STDOUT_FILENO);
}

// True when the model terminal shows frame: every glyph and background, and the foreground of
// every cell that is not blank.
bool Shows(const VtScreen& vt, const frontends::ShownFrame& frame, frontends::ColorMode mode)
{
    auto code = [mode](uint32_t rgb) -> uint32_t {
        switch (mode) {
        case frontends::ColorMode::Ansi16: return static_cast<uint32_t>(frontends::Nearest16(rgb));
        case frontends::ColorMode::Xterm256:
            return static_cast<uint32_t>(frontends::Nearest256(rgb));
        case frontends::ColorMode::Rgb24: break;
        }
        return rgb;
    };
    for (int row = 0; row < frontends::ShownFrame::Rows; ++row) {
        for (int column = 0; column < frontends::ShownFrame::Columns; ++column) {
            const frontends::ShownCell& want = frame.At(column, row);
            const VtCell& got = vt.At(column, row);
            const uint32_t foreground = code(want.foreground_rgb);
            const uint32_t background = code(want.background_rgb);
            const bool blank = want.glyph == U' ' || foreground == background;
            // In 16 colours the model terminal keeps a bright foreground as bold and its base.
            const uint32_t got_foreground = mode == frontends::ColorMode::Ansi16 && got.bold
                                                    ? got.foreground_rgb + 8
                                                    : got.foreground_rgb;
            if (got.background_rgb != background) {
                return false;
            }
            if (!blank && (got.glyph != want.glyph || got_foreground != foreground)) {
                return false;
            }
        }
    }
    return true;
}

// FadeIn(4) of a screen over a link read at range(1) bytes per second (0: as fast as it
// goes), in range(2) colours, by a terminal that answers the device attributes query: how long
// until the whole faded-in screen is on the terminal, the bytes it took, and how long the fade
// itself ran.
void BM_FadeInOverLink(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int bytes_per_s = static_cast<int>(state.range(1));
    const int colors = static_cast<int>(state.range(2));
    const frontends::ColorMode mode = colors == 16    ? frontends::ColorMode::Ansi16
                                      : colors == 256 ? frontends::ColorMode::Xterm256
                                                      : frontends::ColorMode::Rgb24;
    double complete_s = 0;
    double fade_ms = 0;
    double bytes = 0;
    double frames = 0;
    double runs = 0;
    for (auto _ : state) {
        SlowTerminal terminal(bytes_per_s > 0 ? bytes_per_s : 1 << 30);
        if (!terminal.Ok()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        pc::Machine machine;
        std::chrono::duration<double> complete{};
        std::chrono::duration<double, std::milli> fade{};
        long bytes_before = 0;
        int frames_before = 0;
        int frames_after = 0;
        frontends::RunOnTerminal(
                machine,
                [&]() -> int {
                    auto* session = dynamic_cast<frontends::TerminalSession*>(machine.host);
#if BENCH_HAS_JOINFORM
                    console::Console console(machine);
                    joinform::Fader fader(machine, console);
                    fader.SavePalette();
                    fader.SetPaletteLevel(0);
#else
                    Fader fader(machine);
                    fader.SetLevel(0);
#endif
                    // The terminal has shown the empty screen before the fade starts.
                    for (int i = 0; i < 100 && terminal.With([](const VtScreen& vt) {
                             return vt.Queries() < 2;
                         });
                         ++i) {
                        machine.Delay(10);
                    }
                    LoadScreen(machine, kind);
                    bytes_before = terminal.BytesRead();
                    frames_before = session->FramesSent();
                    const auto start = std::chrono::steady_clock::now();
#if BENCH_HAS_JOINFORM
                    fader.FadeIn(4);
#else
                    fader.FadeIn(4);
#endif
                    fade = std::chrono::steady_clock::now() - start;
                    const frontends::ShownFrame final_frame = frontends::ShowMachine(machine);
                    const auto deadline = start + std::chrono::seconds(120);
                    while (!terminal.With([&](const VtScreen& vt) {
                        return Shows(vt, final_frame, mode);
                    }) && std::chrono::steady_clock::now() < deadline) {
                        machine.Delay(5);
                    }
                    complete = std::chrono::steady_clock::now() - start;
                    frames_after = session->FramesSent();
                    return 0;
                },
                terminal.Slave(),
                terminal.Slave(),
                frontends::TerminalCaps{mode, frontends::Charset::Utf8});
        state.SetIterationTime(complete.count());
        complete_s += complete.count();
        fade_ms += fade.count();
        bytes += static_cast<double>(terminal.BytesRead() - bytes_before);
        frames += frames_after - frames_before;
        runs += 1;
    }
    state.counters["complete_s"] = complete_s / runs;
    state.counters["fade_ms"] = fade_ms / runs;
    state.counters["bytes"] = bytes / runs;
    state.counters["frames"] = frames / runs;
    state.SetLabel(std::string(kind == Title ? "title" : "busy") + " at " +
                   (bytes_per_s > 0 ? std::to_string(bytes_per_s) + " bytes/s" : "full speed") +
                   ", " + frontends::ColorModeName(mode) + " colours");
}

} // namespace

BENCHMARK(BM_FadeInOverLink)
        ->ArgsProduct({
                {ScreenKinds.back()},
                { 960,   3840, 11520, 0},
                { 24, 256, 16}
})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BytesPerFadeLevel)->ArgsProduct({ScreenKinds});

BENCHMARK(BM_FadeInIntoPty)
        ->ArgsProduct({ScreenKinds, StepsMs})
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FadeInIntoSilentPty)
        ->ArgsProduct({ScreenKinds, StepsMs})
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bool on_this_terminal = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--on-this-terminal") {
            on_this_terminal = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (on_this_terminal && isatty(STDOUT_FILENO) == 1) {
        benchmark::RegisterBenchmark("BM_FadeInOnThisTerminal", BM_FadeInOnThisTerminal)
                ->ArgsProduct({ScreenKinds, StepsMs})
                ->UseManualTime()
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
