#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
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

// Walls in colour 15 on every even column, leaving 319 corridors one pixel wide between x = 1
// and x = 637 (and one at x = 639). Joined, each wall stops one row short of the top or the
// bottom in turn, so that the corridors make one winding path; apart, each is its own region.
void DrawCorridors(graph::Graph& graphics, pc::Machine& machine, bool joined)
{
    machine.ega.Clear(0);
    graphics.SetColor(15);
    for (int x = 0; x < 640; x += 2) {
        const int wall = x / 2;
        const bool from_top = wall % 2 == 0;
        const int y1 = !joined || x == 0 || from_top ? 0 : 1;
        const int y2 = !joined || x == 0 || !from_top ? 349 : 348;
        graphics.Line(x, y1, x, y2);
    }
}

// The pixels that are not colour 15.
int64_t OpenPixels(const pc::Machine& machine)
{
    return static_cast<int64_t>(std::count_if(machine.ega.Pixels(),
                                              machine.ega.Pixels() + FrameBytes,
                                              [](uint8_t p) { return p != 15; }));
}

// The winding path of the corridors filled from one end: every row of every corridor is a run
// of one pixel, the worst shape for a span fill. Items are the pixels filled, to set against
// FloodFillWholeScreen's.
void FloodFillMaze(benchmark::State& state)
{
    auto& [machine, graphics] = TheScreen();
    DrawCorridors(graphics, machine, true);
    const int64_t filled = OpenPixels(machine) - 1; // x = 639 is apart
    int color = 4;
    for (auto _ : state) {
        color = color == 4 ? 5 : 4;
        graphics.SetFillStyle(graph::SolidFill, color);
        graphics.FloodFill(1, 175, 15);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * filled);
}
BENCHMARK(FloodFillMaze);

// The floor for the maze: a bare loop writing the pixels of its winding path in the order a fill
// takes them, one row of a corridor after another, down one corridor and up the next. Items are
// the pixels written, to set against FloodFillMaze's.
void PlainColumnWalk(benchmark::State& state)
{
    auto& [machine, graphics] = TheScreen();
    DrawCorridors(graphics, machine, true);
    uint8_t* frame = machine.ega.Pixels();
    uint8_t color = 4;
    for (auto _ : state) {
        color = color == 4 ? 5 : 4;
        for (int x = 1; x < 639; x += 2) {
            const bool down = (x / 2) % 2 == 0;
            const std::ptrdiff_t stride = down ? pc::EgaGraphics::Width : -pc::EgaGraphics::Width;
            uint8_t* at = frame + (down ? 0 : 349 * pc::EgaGraphics::Width) + x;
            for (int y = 0; y < 350; ++y, at += stride) {
                *at = color;
                benchmark::DoNotOptimize(at);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 319 * 350);
}
BENCHMARK(PlainColumnWalk);

// The 319 corridors apart, filled one by one.
void FloodFillCorridors(benchmark::State& state)
{
    auto& [machine, graphics] = TheScreen();
    DrawCorridors(graphics, machine, false);
    int color = 4;
    for (auto _ : state) {
        color = color == 4 ? 5 : 4;
        graphics.SetFillStyle(graph::SolidFill, color);
        for (int x = 1; x < 639; x += 2) {
            graphics.FloodFill(x, 175, 15);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 319 * 350);
}
BENCHMARK(FloodFillCorridors);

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

// The worst picture per kilobyte for each family of primitives: one command of the family
// repeated, each drawing the most that its bytes can ask for. Bytes are those of the RIPscrip
// command that makes the call ("|L" and four two-digit numbers: 10 bytes). Counters:
// time_per_KB, the drawing time of a kilobyte of such commands, and x_memset, the drawing time
// against a memset of the pixels the command writes (measured in the same run).
struct Family {
    const char* name;
    int bytes;
    std::function<void(graph::Graph&)> setup;
    std::function<void(graph::Graph&)> draw;
    // The pixels each call writes, when counting the pixels it changes would miss some.
    int64_t pixels = 0;
};

const std::vector<Family>& Families()
{
    using G = graph::Graph;
    static const std::vector<Family> families = [] {
        std::vector<Family> all;
        all.push_back(Family{"line: thick XOR diagonal",
                             10,
                             [](G& g) {
                                 g.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth);
                                 g.SetWriteMode(graph::XORPut);
                             },
                             [](G& g) { g.Line(0, 0, 639, 349); }});
        all.push_back(Family{"rectangle: thick XOR screen",
                             10,
                             [](G& g) {
                                 g.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth);
                                 g.SetWriteMode(graph::XORPut);
                             },
                             [](G& g) { g.Rectangle(0, 0, 639, 349); }});
        all.push_back(Family{"bar: patterned screen",
                             10,
                             [](G& g) { g.SetFillStyle(9, 4); },
                             [](G& g) { g.Bar(0, 0, 639, 349); }});
        all.push_back(Family{"clear: viewport", 2, [](G&) {}, [](G& g) { g.ClearViewPort(); }});
        all.push_back(Family{"circle: thick radius 320",
                             8,
                             [](G& g) { g.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth); },
                             [](G& g) { g.Circle(320, 175, 320); }});
        all.push_back(Family{"arc: thick radius 320",
                             12,
                             [](G& g) { g.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth); },
                             [](G& g) { g.Arc(320, 175, 1, 359, 320); }});
        all.push_back(Family{"pie: radius 1295 partial",
                             12,
                             [](G& g) { g.SetFillStyle(9, 4); },
                             [](G& g) { g.PieSlice(320, 175, 10, 350, 1295); }});
        all.push_back(Family{"pie: radius 1295 full",
                             12,
                             [](G& g) { g.SetFillStyle(9, 4); },
                             [](G& g) { g.PieSlice(320, 175, 0, 360, 1295); }});
        all.push_back(Family{"sector: radii 1295 partial",
                             14,
                             [](G& g) { g.SetFillStyle(9, 4); },
                             [](G& g) { g.Sector(320, 175, 100, 80, 1295, 1295); }});
        all.push_back(Family{"polygon fill: screen triangle",
                             16,
                             [](G& g) { g.SetFillStyle(9, 4); },
                             [](G& g) {
                                 const graph::PointType points[] = {
                                         {   0,    0},
                                         {1295,    0},
                                         {   0, 1295}
                                 };
                                 g.FillPoly(3, points);
                             }});
        all.push_back(Family{"flood fill: open screen",
                             8,
                             [](G& g) { g.SetFillStyle(9, 4); },
                             [](G& g) { g.FloodFill(320, 175, 15); }});
        all.push_back(Family{"image: XOR 640 x 204",
                             9,
                             [](G&) {},
                             [](G& g) {
                                 static std::vector<uint8_t> image = [&g] {
                                     std::vector<uint8_t> bytes(G::ImageSize(0, 0, 639, 203));
                                     g.GetImage(0, 0, 639, 203, bytes.data());
                                     return bytes;
                                 }();
                                 g.PutImage(0, 0, image.data(), graph::XORPut);
                             },
                             640 * 204});
        return all;
    }();
    return families;
}

// Nanoseconds for memset to write one pixel, over the frame.
double MemsetNanosecondsPerPixel(pc::Machine& machine)
{
    constexpr int Rounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i) {
        std::memset(machine.ega.Pixels(), i & 15, FrameBytes);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / (double{Rounds} * static_cast<double>(FrameBytes));
}

// The pixels a call writes: those it changes on a frame of colour 0 drawn in colour 15.
int64_t PixelsWritten(pc::Machine& machine, graph::Graph& graphics, const Family& family)
{
    graph::Graph::StateSaver saved(graphics);
    machine.ega.Clear(0);
    graphics.SetColor(15);
    family.setup(graphics);
    graphics.SetFillStyle(graph::SolidFill, 15);
    if (std::string_view(family.name).starts_with("clear")) {
        machine.ega.Clear(15);
    }
    family.draw(graphics);
    const uint8_t background = std::string_view(family.name).starts_with("clear") ? 15 : 0;
    return static_cast<int64_t>(std::count_if(machine.ega.Pixels(),
                                              machine.ega.Pixels() + FrameBytes,
                                              [background](uint8_t p) { return p != background; }));
}

void WorstPerKilobyte(benchmark::State& state)
{
    auto& [machine, graphics] = TheScreen();
    const Family& family = Families()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(family.name);
    const double memset_ns = MemsetNanosecondsPerPixel(machine);
    const int64_t written =
            family.pixels != 0 ? family.pixels : PixelsWritten(machine, graphics, family);
    graph::Graph::StateSaver saved(graphics);
    machine.ega.Clear(0);
    graphics.SetColor(15);
    family.setup(graphics);
    int64_t drawn = 0;
    for (auto _ : state) {
        family.draw(graphics);
        benchmark::ClobberMemory();
        ++drawn;
    }
    state.counters["time_per_KB"] =
            benchmark::Counter(static_cast<double>(drawn) * family.bytes / 1024.0,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_memset"] = benchmark::Counter(
            static_cast<double>(drawn) * memset_ns * 1e-9 * static_cast<double>(written),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(WorstPerKilobyte)->DenseRange(0, 11)->ArgName("family");

} // namespace

BENCHMARK_MAIN();
