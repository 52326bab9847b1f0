#include <cmath>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "graph/graph.h"
#include "pc/machine.h"

namespace {

// A machine and its graphics context in graphics mode, for the whole run.
struct Screen {
    Screen()
    {
        int driver = graph::EGA;
        int mode = graph::EGAHi;
        graphics.InitGraph(driver, mode, "");
    }
    pc::Machine machine;
    graph::Graph graphics{machine};
};

Screen& TheScreen()
{
    static Screen screen;
    return screen;
}

constexpr std::size_t FrameBytes = std::size_t{pc::EgaGraphics::Width} * pc::EgaGraphics::Height;

// The floor: every pixel of the 224,000-pixel frame written once, as memset does it.
void PlainFrameFill(benchmark::State& state)
{
    auto& [machine, graphics] = TheScreen();
    uint8_t color = 0;
    for (auto _ : state) {
        color = static_cast<uint8_t>((color + 1) & 15);
        std::memset(machine.ega.Pixels(), color, FrameBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(FrameBytes));
}
BENCHMARK(PlainFrameFill);

// FloodFill from the middle of an empty screen: the whole frame is one region.
void FloodFillWholeScreen(benchmark::State& state)
{
    auto& [machine, graphics] = TheScreen();
    graphics.SetFillStyle(static_cast<int>(state.range(0)), 4);
    for (auto _ : state) {
        state.PauseTiming();
        machine.ega.Clear(0);
        state.ResumeTiming();
        graphics.FloodFill(320, 175, 15);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(FrameBytes));
}
BENCHMARK(FloodFillWholeScreen)->Arg(graph::SolidFill)->Arg(7)->ArgName("pattern");

// FloodFill inside a 10 x 10 box drawn in the border colour: the common case in pictures, where
// the work should follow the size of the region, not of the screen.
void FloodFillSmallBox(benchmark::State& state)
{
    auto& [machine, graphics] = TheScreen();
    machine.ega.Clear(0);
    graphics.SetColor(15);
    graphics.Rectangle(100, 100, 111, 111);
    graphics.SetFillStyle(graph::SolidFill, 4);
    int color = 4;
    for (auto _ : state) {
        // A fill of another colour each time, so that every pass fills the same 100 pixels.
        color = color == 4 ? 5 : 4;
        graphics.SetFillStyle(graph::SolidFill, color);
        graphics.FloodFill(105, 105, 15);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(FloodFillSmallBox);

// Bar over the whole screen, the library's own fastest fill.
void BarWholeScreen(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    graphics.SetFillStyle(graph::SolidFill, 4);
    for (auto _ : state) {
        graphics.Bar(0, 0, 639, 349);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BarWholeScreen);

// Radius 1295: centred on the screen the circle lies wholly off it; at (0, 175) it crosses it.
void CircleRadius1295(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    const int x = static_cast<int>(state.range(0));
    for (auto _ : state) {
        graphics.Circle(x, 175, 1295);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CircleRadius1295)->Arg(320)->Arg(-1000)->ArgName("x");

void CircleRadius100(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    for (auto _ : state) {
        graphics.Circle(320, 175, 100);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CircleRadius100);

void FillEllipseRadius1295(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    graphics.SetFillStyle(graph::SolidFill, 4);
    for (auto _ : state) {
        graphics.FillEllipse(320, 175, 1295, 1295);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FillEllipseRadius1295);

// A line from the screen to (30000, -30000): only its visible part costs time.
void HugeLine(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    for (auto _ : state) {
        graphics.Line(320, 175, 30000, -30000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HugeLine);

// The floor for a line: a bare incremental loop writing the 640 pixels of the screen's diagonal.
void PlainIncrementalLine(benchmark::State& state)
{
    auto& [machine, graphics] = TheScreen();
    uint8_t* frame = machine.ega.Pixels();
    for (auto _ : state) {
        int y = 0;
        int error = 639;
        for (int x = 0; x <= 639; ++x) {
            frame[y * pc::EgaGraphics::Width + x] = 15;
            error += 2 * 349;
            if (error >= 2 * 639) {
                error -= 2 * 639;
                ++y;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(PlainIncrementalLine);

// Lines of 640 pixels across the screen by thickness (1 or 3), write mode (copy or XOR) and
// whether the ends lie far beyond the screen (100 screens along the line) or on it.
void LineAcrossScreen(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    const int thickness = static_cast<int>(state.range(0));
    graphics.SetLineStyle(graph::SolidLn, 0, thickness);
    graphics.SetWriteMode(static_cast<int>(state.range(1)));
    const int far = state.range(2) != 0 ? 100 : 0;
    for (auto _ : state) {
        graphics.Line(-639 * far, -349 * far, 639 + 639 * far, 349 + 349 * far);
        benchmark::ClobberMemory();
    }
    graphics.SetLineStyle(graph::SolidLn, 0, graph::NormWidth);
    graphics.SetWriteMode(graph::CopyPut);
    state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(LineAcrossScreen)
        ->ArgNames({
                "thickness", "xor", "far"
})
        ->ArgsProduct({{1, 3}, {0, 1}, {0, 1}});

// GetImage and PutImage of a 320 x 200 block (64,000 pixels), PutImage by write mode.
void GetImage320x200(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    std::vector<uint8_t> image(graphics.ImageSize(0, 0, 319, 199));
    for (auto _ : state) {
        graphics.GetImage(13, 17, 332, 216, image.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(GetImage320x200);

void PutImage320x200(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    std::vector<uint8_t> image(graphics.ImageSize(0, 0, 319, 199));
    graphics.GetImage(0, 0, 319, 199, image.data());
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        graphics.PutImage(13, 17, image.data(), mode);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 200);
}
BENCHMARK(PutImage320x200)->Arg(graph::CopyPut)->Arg(graph::XORPut)->ArgName("mode");

// FillPoly of a star with 'points' tips (twice as many vertices) of radius 170 in the middle of
// the screen.
void FillPolyStar(benchmark::State& state)
{
    graph::Graph& graphics = TheScreen().graphics;
    graphics.SetFillStyle(7, 4);
    const int tips = static_cast<int>(state.range(0));
    std::vector<graph::PointType> points;
    for (int i = 0; i < 2 * tips; ++i) {
        const double angle = 3.14159265358979 * i / tips;
        const double radius = i % 2 == 0 ? 170 : 60;
        points.push_back({static_cast<int16_t>(320 + radius * std::cos(angle)),
                          static_cast<int16_t>(175 + radius * std::sin(angle))});
    }
    for (auto _ : state) {
        graphics.FillPoly(static_cast<int>(points.size()), points.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FillPolyStar)->Arg(3)->Arg(50)->ArgName("tips");

} // namespace

BENCHMARK_MAIN();
