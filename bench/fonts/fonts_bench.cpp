// Stroked text speed: glyphs per second through StrokedFont::Draw with lines drawn into a
// 640 x 350 byte frame by Bresenham (as the library's own line drawing costs about the same
// per pixel), and the time that loading all ten fonts adds to start-up.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "graph/stroked_font.h"
#include "pc/ega_graphics.h"

namespace {

constexpr int WidthPx = pc::EgaGraphics::Width;
constexpr int HeightPx = pc::EgaGraphics::Height;
constexpr std::array<const char*, 10> FontNames = {
        "TRIP", "LITT", "SANS", "GOTH", "SCRI", "SIMP", "TSCR", "LCOM", "EURO", "BOLD"};

std::array<uint8_t, WidthPx * HeightPx> frame{};

void PlotLine(int x0, int y0, int x1, int y1)
{
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        if (x0 >= 0 && y0 >= 0 && x0 < WidthPx && y0 < HeightPx) {
            frame[static_cast<size_t>(y0 * WidthPx + x0)] ^= 15;
        }
        if (x0 == x1 && y0 == y1) {
            return;
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

std::string FontPath(const char* name)
{
    return std::string(FONTS_DIR) + "/" + name + ".CHR";
}

void LoadAllFonts(benchmark::State& state)
{
    for (auto _ : state) {
        for (const char* name : FontNames) {
            std::optional<graph::StrokedFont> font = graph::StrokedFont::Load(FontPath(name));
            if (!font) {
                state.SkipWithError("a font file is missing");
                return;
            }
            benchmark::DoNotOptimize(font);
        }
    }
}
BENCHMARK(LoadAllFonts)->Unit(benchmark::kMicrosecond);

// Arguments: font index, size. Counts glyphs drawn, with lines drawn into the frame, or with
// an empty line callback to measure the font code alone.
template<bool Rasterise> void DrawText(benchmark::State& state)
{
    const char* name = FontNames[static_cast<size_t>(state.range(0))];
    const int size = static_cast<int>(state.range(1));
    const std::optional<graph::StrokedFont> font = graph::StrokedFont::Load(FontPath(name));
    if (!font) {
        state.SkipWithError("font file missing");
        return;
    }
    // Text that stays on the 640-pixel screen at either size, so that no time goes to clipping.
    const std::string text = size <= 4 ? "The quick brown fox jumps over the lazy dog" : "Quick";
    const std::function<void(int, int, int, int)> line =
            Rasterise ? std::function<void(int, int, int, int)>(PlotLine)
                      : std::function<void(int, int, int, int)>([](int, int, int, int) {});
    for (auto _ : state) {
        font->Draw(text, 4, 10, 0, size, line);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(name) + " size " + std::to_string(size));
    state.counters["glyphs/s"] = benchmark::Counter(
            static_cast<double>(state.iterations() * static_cast<int64_t>(text.size())),
            benchmark::Counter::kIsRate);
}

void FontsAndSizes(benchmark::internal::Benchmark* b)
{
    for (int f = 0; f < static_cast<int>(FontNames.size()); ++f) {
        b->Args({f, 1});
        b->Args({f, 10});
    }
}
BENCHMARK(DrawText<true>)->Apply(FontsAndSizes);
BENCHMARK(DrawText<false>)->Apply(FontsAndSizes);

} // namespace

BENCHMARK_MAIN();
