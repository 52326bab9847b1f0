// One terminal picture of the demo (RIP/DEMO.RIP) as the terminal front end draws it: symbol
// rows at two terminal sizes and three colour depths, and images in the three protocols; the
// "bytes" counter is what goes to the terminal for the whole picture.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/ripshow.h"
#include "termgfx/chafa_picture.h"

namespace {

struct DemoFrame {
    frontends::IndexedImage frame;
    frontends::Palette16 palette{};
};

const DemoFrame& Demo()
{
    static const DemoFrame demo = [] {
        auto machine = std::make_unique<pc::Machine>();
        frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
        machine->host = &host;
        if (ripshow::RenderPicture(*machine,
                                   PROJECT_BINARY_DIR "/bin/ripshow",
                                   PROJECT_SOURCE_DIR "/RIP/DEMO.RIP") != 0) {
            std::abort();
        }
        machine->host = nullptr;
        return DemoFrame{frontends::CaptureFrame(*machine), frontends::CurrentPalette(*machine)};
    }();
    return demo;
}

// Arguments: columns, rows, depth (0 direct, 1 256 colours, 2 16 colours).
void BM_SymbolRows(benchmark::State& state)
{
    const DemoFrame& demo = Demo();
    const auto depth = static_cast<frontends::ColorMode>(state.range(2));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::string> rows =
                frontends::RenderSymbolRows(demo.frame,
                                            demo.palette,
                                            static_cast<int>(state.range(0)),
                                            static_cast<int>(state.range(1)),
                                            depth);
        bytes = 0;
        for (const std::string& row : rows) {
            bytes += row.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// The pictures of 80 x 25 and 160 x 50 terminals.
BENCHMARK(BM_SymbolRows)
        ->Args({64, 24, 0})
        ->Args({64, 24, 1})
        ->Args({64, 24, 2})
        ->Args({131, 49, 0})
        ->Unit(benchmark::kMillisecond);

// Arguments: protocol (0 kitty, 1 iTerm2, 2 sixel), columns, rows; cells of 10 x 20 pixels.
void BM_Image(benchmark::State& state)
{
    const DemoFrame& demo = Demo();
    const auto protocol = static_cast<frontends::PictureProtocol>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string image = frontends::RenderImage(demo.frame,
                                                         demo.palette,
                                                         protocol,
                                                         static_cast<int>(state.range(1)),
                                                         static_cast<int>(state.range(2)),
                                                         frontends::Size{10, 20},
                                                         1);
        bytes = image.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// The pictures of 80 x 24 and 160 x 50 terminals of 10 x 20 pixel cells.
BENCHMARK(BM_Image)
        ->Args({2, 59, 22})
        ->Args({2, 128, 48})
        ->Args({0, 59, 22})
        ->Args({1, 59, 22})
        ->Args({1, 128, 48})
        ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
