/*
 * Gives graph tests a pc::Machine with a graph::Graph opened on it, and ways to fill, read and
 * compare its 640 by 350 pixels. SetUp runs before the test body, so a test starts with graphics
 * mode on. Fill and Scribble write straight to the machine, and At, Lit and Frame read straight
 * from it, so the drawing library has no part in preparing or judging a frame.
 */
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graph/graph.h"
#include "pc/machine.h"

namespace graph_test {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

inline std::string Describe(const PixelSet& pixels)
{
    std::string text;
    for (const auto& [x, y] : pixels) {
        text += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
    }
    return text;
}

// A fresh machine and graphics context in graphics mode with the library's defaults.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int driver = graph::EGA;
        int mode = graph::EGAHi;
        graphics.InitGraph(driver, mode, "");
        (void)graphics.GraphResult();
    }

    int At(int x, int y) const { return machine.ega.Pixel(x, y); }
    void Fill(int color) { machine.ega.Clear(static_cast<uint8_t>(color)); }
    // Screen pixels whose colour is not 'background'.
    PixelSet Lit(int background = 0) const
    {
        PixelSet pixels;
        for (int y = 0; y < 350; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (machine.ega.Pixel(x, y) != background) {
                    pixels.insert({x, y});
                }
            }
        }
        return pixels;
    }
    std::vector<uint8_t> Frame() const
    {
        return std::vector<uint8_t>(machine.ega.Pixels(), machine.ega.Pixels() + 640 * 350);
    }
    // A busy frame to draw over: colour (x * 7 + y * 3) mod 16.
    void Scribble()
    {
        for (int y = 0; y < 350; ++y) {
            for (int x = 0; x < 640; ++x) {
                // Since 7 is odd, 16 neighbouring pixels in a row take 16 different colours, so a
                // shift by one pixel shows up.
                machine.ega.SetPixel(x, y, static_cast<uint8_t>((x * 7 + y * 3) & 15));
            }
        }
    }

    // Declared before graphics, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    pc::Machine machine;
    graph::Graph graphics{machine};
};

} // namespace graph_test
