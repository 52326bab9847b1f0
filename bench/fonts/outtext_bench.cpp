// Stroked text through the graphics library: OutTextXY into the machine's EGA frame, with the
// library's own line drawing and clipping, at sizes 1 and 10.

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "graph/graph.h"
#include "pc/machine.h"

namespace {

void OutTextXYStroked(benchmark::State& state)
{
    const int font = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    pc::Machine machine;
    graph::Graph graphics(machine);
    const std::filesystem::path old_dir = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(FONTS_DIR).parent_path());
    int driver = graph::EGA;
    int mode = graph::EGAHi;
    graphics.InitGraph(driver, mode, "FONTS");
    for (const char* name : {"SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"}) {
        graphics.InstallUserFont(name);
    }
    graphics.SetTextStyle(font, graph::HorizDir, size);
    std::filesystem::current_path(old_dir);
    if (graphics.GraphResult() != graph::grOk) {
        state.SkipWithError("font not found");
        return;
    }
    // Text that stays on the 640-pixel screen at either size, so that no time goes to clipping.
    const std::string text = size <= 4 ? "The quick brown fox jumps over the lazy dog" : "Quick";
    for (auto _ : state) {
        graphics.OutTextXY(4, 10, text);
        benchmark::ClobberMemory();
    }
    state.counters["glyphs/s"] = benchmark::Counter(
            static_cast<double>(state.iterations() * static_cast<int64_t>(text.size())),
            benchmark::Counter::kIsRate);
    graphics.CloseGraph();
}

void FontsAndSizes(benchmark::internal::Benchmark* b)
{
    for (int font = 1; font <= 10; ++font) {
        b->Args({font, 1});
        b->Args({font, 10});
    }
}
BENCHMARK(OutTextXYStroked)->Apply(FontsAndSizes);

} // namespace
