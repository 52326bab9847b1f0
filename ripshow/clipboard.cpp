/*
 * Keeps one copied screen region in a block from the emulated DOS heap. Taking an image replaces
 * the block, putting one draws from it, and releasing frees it. ClipboardHeld guards the pointer
 * and must agree with it, and ClipboardSize must stay the size that was allocated until the block
 * is freed.
 */
#include "clipboard.h"

#include "platform.h"
#include "viewer.h"

namespace ripshow {

void GetClipboardImage(Viewer& viewer, int x0, int y0, int x1, int y1)
{
    Clipboard& c = viewer.clipboard;
    dos::RunTime& run_time = viewer.run_time;
    // Stored before any test, so the corners change even when the old image stays.
    c.ClipboardRect = ClipboardRectType{static_cast<int16_t>(x0),
                                        static_cast<int16_t>(y0),
                                        static_cast<int16_t>(x1),
                                        static_cast<int16_t>(y1)};
    // The memory test runs while the old image is still allocated.
    const int32_t free_bytes = run_time.MaxAvail();
    const auto size =
            static_cast<int32_t>(static_cast<uint32_t>(graph::Graph::ImageSize(x0, y0, x1, y1)));
    // An image exactly as large as the largest free block is refused too.
    if (!(size < free_bytes)) {
        return;
    }
    // A size of 0 can pass the memory test, so it is turned away separately, before the old image
    // is freed.
    if (graph::Graph::ImageSize(x0, y0, x1, y1) == 0) {
        return;
    }
    if (c.ClipboardHeld) {
        // Must come before ClipboardSize is overwritten below, because the block goes back with
        // its old size.
        run_time.FreeMem(c.ClipboardImage, c.ClipboardSize);
        c.ClipboardHeld = false;
        c.ClipboardImage = nullptr;
    }
    c.ClipboardSize = graph::Graph::ImageSize(x0, y0, x1, y1);
    c.ClipboardImage = run_time.GetMem(c.ClipboardSize);
    if (c.ClipboardImage == nullptr) {
        // The free-block test above rules this out; an empty clipboard is the safe state.
        c.ClipboardSize = 0;
        return;
    }
    c.ClipboardHeld = true;
    viewer.graphics.GetImage(x0, y0, x1, y1, c.ClipboardImage);
}

void PutClipboardImage(Viewer& viewer, int x, int y, int mode)
{
    if (viewer.clipboard.ClipboardHeld) {
        viewer.graphics.PutImage(x, y, viewer.clipboard.ClipboardImage, mode);
    }
}

void ReleaseClipboard(Viewer& viewer)
{
    Clipboard& c = viewer.clipboard;
    if (c.ClipboardHeld) {
        viewer.run_time.FreeMem(c.ClipboardImage, c.ClipboardSize);
    }
    // Clears everything except the last corners, so a second release finds nothing held and frees
    // nothing.
    c = Clipboard{.ClipboardRect = c.ClipboardRect};
}

} // namespace ripshow
