// Graphics contexts share nothing: two contexts on two machines, drawing in two threads at
// once, each draw what they draw alone, so no table of one context is another's.
#include <latch>
#include <random>
#include <thread>

#include "graph_fixture.h"

namespace graph_test {
namespace {

// Some hundreds of primitives of every kind from a fixed seed: lines, rectangles, polygons and
// polylines in copy and XOR, thin and thick, with patterns; curves and pie slices; bars; flood
// fills; text in the bitmap and stroked fonts; images copied about; viewports.
void DrawScene(graph::Graph& graphics, uint32_t seed)
{
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    int driver = graph::EGA;
    int mode = graph::EGAHi;
    graphics.InitGraph(driver, mode, FONTS_DIR);
    std::vector<uint8_t> image;
    for (int i = 0; i < 400; ++i) {
        graphics.SetColor(pick(0, 15));
        if (i % 8 == 0) {
            // The screen's diagonal, there and back four times, in XOR: each of its pixels
            // changes once, unless the XOR stamps of another context meet it on the way.
            const std::array<graph::PointType, 9> bounce = {
                    {{0, 0},
                     {639, 349},
                     {0, 0},
                     {639, 349},
                     {0, 0},
                     {639, 349},
                     {0, 0},
                     {639, 349},
                     {0, 0}}
            };
            graphics.SetViewPort(0, 0, 639, 349, true);
            graphics.SetWriteMode(graph::XORPut);
            graphics.SetLineStyle(graph::SolidLn, 0, graph::ThickWidth);
            graphics.DrawPolyline(static_cast<int>(bounce.size()), bounce.data());
            continue;
        }
        switch (pick(0, 9)) {
        case 0:
            graphics.SetWriteMode(pick(graph::CopyPut, graph::XORPut));
            graphics.SetLineStyle(pick(graph::SolidLn, graph::UserBitLn),
                                  static_cast<uint16_t>(pick(0, 0xFFFF)),
                                  pick(0, 1) == 0 ? graph::NormWidth : graph::ThickWidth);
            graphics.Line(pick(-50, 700), pick(-50, 400), pick(-50, 700), pick(-50, 400));
            break;
        case 1: graphics.Rectangle(pick(0, 639), pick(0, 349), pick(0, 639), pick(0, 349)); break;
        case 2: {
            // Up to 40 points: under XOR a long polyline crosses its own pixels many times.
            graphics.SetWriteMode(pick(graph::CopyPut, graph::XORPut));
            std::vector<graph::PointType> points(static_cast<std::size_t>(pick(1, 40)));
            for (graph::PointType& point : points) {
                point = {static_cast<int16_t>(pick(-20, 660)),
                         static_cast<int16_t>(pick(-20, 370))};
            }
            const int count = static_cast<int>(points.size());
            switch (pick(0, 2)) {
            case 0: graphics.DrawPoly(count, points.data()); break;
            case 1: graphics.DrawPolyline(count, points.data()); break;
            default: graphics.FillPoly(count, points.data()); break;
            }
            break;
        }
        case 3:
            graphics.Arc(pick(0, 639), pick(0, 349), pick(0, 360), pick(0, 360), pick(0, 200));
            break;
        case 4:
            graphics.SetFillStyle(pick(graph::EmptyFill, graph::UserFill - 1), pick(0, 15));
            graphics.PieSlice(pick(0, 639), pick(0, 349), pick(0, 360), pick(0, 360), pick(0, 150));
            break;
        case 5:
            graphics.SetFillStyle(pick(graph::EmptyFill, graph::UserFill - 1), pick(0, 15));
            graphics.Bar(pick(0, 639), pick(0, 349), pick(0, 639), pick(0, 349));
            break;
        case 6:
            graphics.SetFillStyle(pick(graph::EmptyFill, graph::UserFill - 1), pick(0, 15));
            graphics.FloodFill(pick(0, 639), pick(0, 349), pick(0, 15));
            break;
        case 7:
            graphics.SetWriteMode(pick(graph::CopyPut, graph::XORPut));
            graphics.SetTextStyle(pick(graph::DefaultFont, graph::GothicFont),
                                  pick(graph::HorizDir, graph::VertDir),
                                  pick(1, 4));
            graphics.OutTextXY(pick(0, 600), pick(0, 340), "Threads {RIP} 42");
            break;
        case 8: {
            const int x = pick(0, 600);
            const int y = pick(0, 320);
            image.resize(graph::Graph::ImageSize(x, y, x + 39, y + 29));
            graphics.GetImage(x, y, x + 39, y + 29, image.data());
            graphics.PutImage(pick(-20, 620), pick(-20, 340), image.data(), pick(0, 4));
            break;
        }
        default:
            if (pick(0, 1) == 0) {
                const int x1 = pick(0, 320);
                const int y1 = pick(0, 175);
                graphics.SetViewPort(x1, y1, pick(x1, 639), pick(y1, 349), pick(0, 1) == 1);
            } else {
                graphics.SetViewPort(0, 0, 639, 349, true);
            }
            break;
        }
    }
}

std::vector<uint8_t> FrameOf(const pc::Machine& machine)
{
    return std::vector<uint8_t>(machine.ega.Pixels(), machine.ega.Pixels() + 640 * 350);
}

TEST(Contexts, TwoContextsInTwoThreadsDrawWhatEachDrawsAlone)
{
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    GTEST_SKIP() << "the WebAssembly build has no threads";
#endif
    constexpr std::array<uint32_t, 2> Seeds = {17, 4242};
    std::array<std::vector<uint8_t>, 2> alone;
    for (std::size_t i = 0; i < Seeds.size(); ++i) {
        pc::Machine machine;
        graph::Graph graphics(machine);
        DrawScene(graphics, Seeds[i]);
        alone[i] = FrameOf(machine);
    }
    ASSERT_NE(alone[0], alone[1]);

    // Both contexts read their fonts through one cache, as a batch of pictures does.
    const auto cache = std::make_shared<graph::FontCache>();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::array<pc::Machine, 2> machines;
        std::array<std::vector<uint8_t>, 2> together;
        std::latch start(2);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < Seeds.size(); ++i) {
            threads.emplace_back([&, i] {
                graph::Graph graphics(machines[i]);
                graphics.SetFontCache(cache);
                start.arrive_and_wait();
                DrawScene(graphics, Seeds[i]);
                together[i] = FrameOf(machines[i]);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(together[0], alone[0]);
        EXPECT_EQ(together[1], alone[1]);
    }
    // The four fonts the scenes select, each parsed once for every round and both threads.
    EXPECT_EQ(cache->Size(), 4);
}

} // namespace
} // namespace graph_test
