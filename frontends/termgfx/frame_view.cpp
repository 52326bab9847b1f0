/*
 * Works out the geometry for showing a frame: which source position feeds each output position,
 * and how large a 4:3 picture an area can hold. LetterboxRect builds on FitScreenShape with square
 * pixels and centres the result. Nothing is kept between calls.
 */
#include "frame_view.h"

#include <algorithm>
#include <cmath>

namespace frontends {

std::vector<int> NearestSourceIndexes(int from, int to)
{
    std::vector<int> indexes(static_cast<std::size_t>(std::max(to, 0)));
    for (int i = 0; i < to; ++i) {
        // The centre of output position i, (i + 1/2) * from / to, in whole numbers.
        const int64_t source =
                ((2 * static_cast<int64_t>(i) + 1) * from) / (2 * static_cast<int64_t>(to));
        // Going from 2 to 5 positions gives 0, 0, 1, 1, 1.
        indexes[static_cast<std::size_t>(i)] =
                static_cast<int>(std::min<int64_t>(source, from - 1));
    }
    return indexes;
}

Size FitScreenShape(int max_width, int max_height, double pixel_aspect)
{
    max_width = std::max(max_width, 1);
    max_height = std::max(max_height, 1);
    // Written as a negation so that NaN is replaced too; a test for <= 0 would let it through.
    if (!(pixel_aspect > 0.0)) {
        pixel_aspect = 1.0;
    }
    // Height in output pixels for a given width: width * 3 / 4 square units, each output pixel
    // pixel_aspect units tall.
    const double height_per_width = ScreenAspectHeight / (ScreenAspectWidth * pixel_aspect);
    Size size;
    size.width = max_width;
    size.height = static_cast<int>(std::lround(max_width * height_per_width));
    // Width is tried first. For 80 x 23 cells of aspect 2 the ratio is 0.375, so height 30 is too
    // much; height becomes 23 and width 61.
    if (size.height > max_height) {
        size.height = max_height;
        size.width = static_cast<int>(std::lround(max_height / height_per_width));
    }
    size.width = std::clamp(size.width, 1, max_width);
    size.height = std::clamp(size.height, 1, max_height);
    return size;
}

Rect LetterboxRect(int window_width, int window_height)
{
    const Size size = FitScreenShape(window_width, window_height, 1.0);
    Rect rect;
    rect.width = size.width;
    rect.height = size.height;
    rect.x = (std::max(window_width, 1) - size.width) / 2;
    rect.y = (std::max(window_height, 1) - size.height) / 2;
    return rect;
}

} // namespace frontends
