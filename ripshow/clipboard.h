#pragma once

#include <cstdint>

// The one screen region that a picture can copy and draw again, held in a heap block in the
// graphics library's image format.
namespace ripshow {

struct Viewer;

struct ClipboardRectType {
    int16_t x0 = 0;
    int16_t y0 = 0;
    int16_t x1 = 0;
    int16_t y1 = 0;
};

// The clipboard of one run.
struct Clipboard {
    // True while a block is allocated.
    bool ClipboardHeld = false;
    void* ClipboardImage = nullptr;
    // The size handed to GetMem, and back to FreeMem.
    uint16_t ClipboardSize = 0;
    // The corners of the last get-image command, kept whether or not an image was taken.
    ClipboardRectType ClipboardRect;
};

// Takes the rectangle into the clipboard when its image is smaller than the largest free heap
// block and under 64 KB; otherwise the old image, if any, stays.
void GetClipboardImage(Viewer& viewer, int x0, int y0, int x1, int y1);
// Draws the held image with its top-left corner at (x, y); nothing while none is held.
void PutClipboardImage(Viewer& viewer, int x, int y, int mode);
// Gives the block back to the heap; the clipboard is empty afterwards.
void ReleaseClipboard(Viewer& viewer);

} // namespace ripshow
