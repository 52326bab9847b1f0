#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frame/frame.h"

namespace frontends {

// Nearest-neighbour scaling for each of `to` output positions: the source position under its
// centre, so that the centre of every source pixel, when enlarged, lands on an output position of
// its own.
std::vector<int> NearestSourceIndexes(int from, int to);

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The EGA screen's shape: 640 x 350 pixels on a 4:3 monitor, each pixel 1.37 times as tall as
// it is wide.
inline constexpr int ScreenAspectWidth = 4;
inline constexpr int ScreenAspectHeight = 3;

// The largest picture, in output pixels, that fits in max_width x max_height and looks 4:3,
// where one output pixel is pixel_aspect times as tall as it is wide. At least 1 x 1.
Size FitScreenShape(int max_width, int max_height, double pixel_aspect);
// Where the picture goes in a window of square pixels: the largest 4:3 rectangle, centred, with
// black bars on the two other sides.
Rect LetterboxRect(int window_width, int window_height);

} // namespace frontends
