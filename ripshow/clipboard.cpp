#include "clipboard.h"

#include "platform.h"

namespace ripshow {

bool ClipboardHeld = false;
void* ClipboardImage = nullptr;
uint16_t ClipboardSize = 0;
ClipboardRectType ClipboardRect;

void ResetClipboard()
{
    ClipboardHeld = false;
    ClipboardImage = nullptr;
    ClipboardSize = 0;
    ClipboardRect = ClipboardRectType{};
}

void GetClipboardImage(int x0, int y0, int x1, int y1)
{
    ClipboardRect = ClipboardRectType{static_cast<int16_t>(x0),
                                      static_cast<int16_t>(y0),
                                      static_cast<int16_t>(x1),
                                      static_cast<int16_t>(y1)};
    // The memory test runs while the old image is still allocated.
    const int32_t free_bytes = MaxAvail();
    const auto size = static_cast<int32_t>(static_cast<uint32_t>(ImageSize(x0, y0, x1, y1)));
    if (!(size < free_bytes)) {
        return;
    }
    if (ImageSize(x0, y0, x1, y1) == 0) {
        return;
    }
    if (ClipboardHeld) {
        FreeMem(ClipboardImage, ClipboardSize);
        ClipboardHeld = false;
        ClipboardImage = nullptr;
    }
    ClipboardSize = ImageSize(x0, y0, x1, y1);
    ClipboardImage = GetMem(ClipboardSize);
    if (ClipboardImage == nullptr) {
        // The free-block test above rules this out; an empty clipboard is the safe state.
        ClipboardSize = 0;
        return;
    }
    ClipboardHeld = true;
    GetImage(x0, y0, x1, y1, ClipboardImage);
}

void PutClipboardImage(int x, int y, int mode)
{
    if (ClipboardHeld) {
        PutImage(x, y, ClipboardImage, mode);
    }
}

void ReleaseClipboard()
{
    if (ClipboardHeld) {
        FreeMem(ClipboardImage, ClipboardSize);
    }
    ClipboardHeld = false;
    ClipboardImage = nullptr;
    ClipboardSize = 0;
}

} // namespace ripshow
