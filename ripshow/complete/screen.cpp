// The complete set's state and its pixel helpers in screen coordinates.
#include <algorithm>
#include <cstring>

#include "../viewer.h"
#include "pc/machine.h"
#include "state.h"

namespace ripshow::complete {

Rect ViewportRect(const Viewer& viewer)
{
    const graph::ViewPortType v = viewer.graphics.GetViewSettings();
    return Rect{v.x1, v.y1, v.x2, v.y2};
}

Rect ClipRect(const Viewer& viewer)
{
    const graph::ClipRect c = viewer.graphics.Clip();
    return Rect{std::max(c.x1, 0),
                std::max(c.y1, 0),
                std::min(c.x2, ScreenWidth - 1),
                std::min(c.y2, ScreenHeight - 1)};
}

void PutPixel(Viewer& viewer, int x, int y, int color, const Rect& clip)
{
    viewer.graphics.AddPixelWork(1);
    if (clip.Contains(x, y) && Screen.Contains(x, y)) {
        viewer.machine.ega.SetPixel(x, y, static_cast<uint8_t>(color & 15));
    }
}

namespace {

// The part of r inside the clip rectangle and the screen; x0 > x1 or y0 > y1 when none is.
Rect Clipped(Rect r, const Rect& clip)
{
    r.x0 = std::max({r.x0, clip.x0, 0});
    r.y0 = std::max({r.y0, clip.y0, 0});
    r.x1 = std::min({r.x1, clip.x1, ScreenWidth - 1});
    r.y1 = std::min({r.y1, clip.y1, ScreenHeight - 1});
    return r;
}

} // namespace

void FillRect(Viewer& viewer, Rect r, int color, const Rect& clip)
{
    r = Clipped(r, clip);
    viewer.graphics.AddPixelWork(1);
    if (r.x0 > r.x1 || r.y0 > r.y1) {
        return;
    }
    viewer.graphics.AddPixelWork(static_cast<uint64_t>(r.x1 - r.x0 + 1) *
                                 static_cast<uint64_t>(r.y1 - r.y0 + 1));
    uint8_t* pixels = viewer.machine.ega.Pixels();
    for (int y = r.y0; y <= r.y1; ++y) {
        std::memset(pixels + y * ScreenWidth + r.x0,
                    color & 15,
                    static_cast<std::size_t>(r.x1 - r.x0 + 1));
    }
}

void InvertRect(Viewer& viewer, Rect r, const Rect& clip)
{
    r = Clipped(r, clip);
    if (r.x0 > r.x1) {
        return;
    }
    uint8_t* pixels = viewer.machine.ega.Pixels();
    for (int y = r.y0; y <= r.y1; ++y) {
        // NotPut of the row onto itself: the colour of each pixel XOR 15.
        uint8_t* row = pixels + y * ScreenWidth + r.x0;
        graph::CombinePixels(graph::NotPut, row, row, r.x1 - r.x0 + 1);
    }
}

void CopyRows(Viewer& viewer, int x0, int x1, int y0, int y1, int dest)
{
    uint8_t* pixels = viewer.machine.ega.Pixels();
    const std::size_t width = static_cast<std::size_t>(x1 - x0 + 1);
    const int rows = y1 - y0 + 1;
    // Each row goes before the copy can overwrite it: from the bottom when copying down.
    for (int i = 0; i < rows; ++i) {
        const int r = dest > y0 ? rows - 1 - i : i;
        std::memmove(pixels + (dest + r) * ScreenWidth + x0,
                     pixels + (y0 + r) * ScreenWidth + x0,
                     width);
    }
}

void FrameRect(Viewer& viewer, Rect r, int color, const Rect& clip)
{
    FillRect(viewer, Rect{r.x0, r.y0, r.x1, r.y0}, color, clip);
    FillRect(viewer, Rect{r.x0, r.y1, r.x1, r.y1}, color, clip);
    FillRect(viewer, Rect{r.x0, r.y0, r.x0, r.y1}, color, clip);
    FillRect(viewer, Rect{r.x1, r.y0, r.x1, r.y1}, color, clip);
}

void FrameChanged(Viewer& viewer)
{
    viewer.graphics.FrameChanged();
}

} // namespace ripshow::complete
