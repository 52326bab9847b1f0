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

void FillRect(Viewer& viewer, Rect r, int color, const Rect& clip)
{
    r.x0 = std::max({r.x0, clip.x0, 0});
    r.y0 = std::max({r.y0, clip.y0, 0});
    r.x1 = std::min({r.x1, clip.x1, ScreenWidth - 1});
    r.y1 = std::min({r.y1, clip.y1, ScreenHeight - 1});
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
