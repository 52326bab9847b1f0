#pragma once

#include <cstdint>

// The one screen region that a picture can copy and draw again, held in a heap block in the
// graphics library's image format.
namespace ripshow {

struct ClipboardRectType {
    int16_t x0 = 0;
    int16_t y0 = 0;
    int16_t x1 = 0;
    int16_t y1 = 0;
};

// True while a block is allocated.
extern bool ClipboardHeld;
extern void* ClipboardImage;
// The size handed to GetMem, and back to FreeMem.
extern uint16_t ClipboardSize;
// The corners of the last get-image command, kept whether or not an image was taken.
extern ClipboardRectType ClipboardRect;

// Takes the rectangle into the clipboard when its image is smaller than the largest free heap
// block and under 64 KB; otherwise the old image, if any, stays.
void GetClipboardImage(int x0, int y0, int x1, int y1);
// Draws the held image with its top-left corner at (x, y); nothing while none is held.
void PutClipboardImage(int x, int y, int mode);
// Gives the block back to the heap; the clipboard is empty afterwards.
void ReleaseClipboard();

// Forgets any image without touching the heap (the run time's heap is reset with it).
void ResetClipboard();

} // namespace ripshow
