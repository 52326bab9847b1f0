// The complete set's command table. Commands that 1.54 draws as the viewer does go to the
// viewer's own dispatcher; the rest are here or in the files of their subject.
#include "../commands.h"

#include <algorithm>
#include <string>

#include "../clipboard.h"
#include "../platform.h"
#include "../reader.h"
#include "../viewer.h"
#include "state.h"

namespace ripshow::complete {

namespace {

// Level-0 letters that draw through the viewport: while it is 0,0,0,0 they are read and
// ignored.
bool UsesViewport0(char letter)
{
    switch (letter) {
    case 'm':
    case 'T':
    case '@':
    case 'X':
    case 'L':
    case 'R':
    case 'B':
    case 'C':
    case 'O':
    case 'o':
    case 'A':
    case 'V':
    case 'I':
    case 'i':
    case 'Z':
    case 'P':
    case 'p':
    case 'l':
    case 'F': return true;
    default: return false;
    }
}

bool UsesViewport1(char letter)
{
    switch (letter) {
    case 'M':
    case 'T':
    case 't':
    case 'E':
    case 'C':
    case 'P':
    case 'I':
    case 'U': return true;
    default: return false;
    }
}

void SetViewport(Viewer& viewer)
{
    const int x0 = viewer.command.ReadCoordinate(0);
    const int y0 = viewer.command.ReadCoordinate(1);
    const int x1 = viewer.command.ReadCoordinate(2);
    const int y1 = viewer.command.ReadCoordinate(3);
    if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
        viewer.complete.viewport_disabled = true;
        return;
    }
    // Corners in the wrong order or off the screen leave the viewport as it was.
    if (x0 < 0 || y0 < 0 || x0 >= x1 || y0 >= y1 || x1 >= ScreenWidth || y1 >= ScreenHeight) {
        return;
    }
    viewer.complete.viewport_disabled = false;
    viewer.graphics.SetViewPort(x0, y0, x1, y1, true);
}

void GetImage(Viewer& viewer)
{
    const int x0 = viewer.command.ReadCoordinate(0);
    const int y0 = viewer.command.ReadCoordinate(1);
    const int x1 = viewer.command.ReadCoordinate(2);
    const int y1 = viewer.command.ReadCoordinate(3);
    // The corners must be upper-left then lower-right, on the screen; anything else is ignored.
    const Rect vp = ViewportRect(viewer);
    if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1 || vp.x0 + x1 >= ScreenWidth ||
        vp.y0 + y1 >= ScreenHeight) {
        return;
    }
    GetClipboardImage(viewer, x0, y0, x1, y1);
    viewer.complete.clip_viewport = vp;
}

void PutImage(Viewer& viewer)
{
    if (!viewer.clipboard.ClipboardHeld) {
        return;
    }
    const int x = viewer.command.ReadCoordinate(0);
    const int y = viewer.command.ReadCoordinate(1);
    const int mode = viewer.command.ReadCoordinate(2);
    const int width =
            std::abs(viewer.clipboard.ClipboardRect.x1 - viewer.clipboard.ClipboardRect.x0) + 1;
    // A paste whose right edge would leave the screen is ignored.
    if (ViewportRect(viewer).x0 + x + width - 1 >= ScreenWidth) {
        return;
    }
    PutClipboardImage(viewer, x, y, mode);
}

// 1G: rows y0..y1 of whole display bytes copied to start on dest_line; not clipped to the
// viewport. The left edge is rounded down and the right edge up to a byte boundary: pixel x1 is
// always copied, and the copy ends at the last pixel of x1's byte (38 gives 39, 40 gives 47).
void CopyRegion(Viewer& viewer)
{
    const int x0 = viewer.command.ReadCoordinate(0);
    const int y0 = viewer.command.ReadCoordinate(1);
    const int x1 = viewer.command.ReadCoordinate(2);
    const int y1 = viewer.command.ReadCoordinate(3);
    const int dest = viewer.command.ReadCoordinate(5);
    if (x0 < 0 || y0 < 0 || x0 > x1 || y0 > y1 || x1 >= ScreenWidth || y1 >= ScreenHeight) {
        return;
    }
    const int left = x0 / 8 * 8;
    const int right = std::min(x1 / 8 * 8 + 7, ScreenWidth - 1);
    const int rows = y1 - y0 + 1;
    if (dest < 0 || dest + rows - 1 >= ScreenHeight || dest == y0) {
        return;
    }
    viewer.graphics.AddPixelWork(2 * static_cast<uint64_t>(right - left + 1) *
                                 static_cast<uint64_t>(rows));
    CopyRows(viewer, left, right, y0, y1, dest);
    FrameChanged(viewer);
}

void Level0(Viewer& viewer, char letter)
{
    switch (letter) {
    case 'w':
        DefineTextWindow(viewer,
                         viewer.command.ReadCoordinate(0),
                         viewer.command.ReadCoordinate(1),
                         viewer.command.ReadCoordinate(2),
                         viewer.command.ReadCoordinate(3),
                         viewer.command.ReadParam(8, 1),
                         viewer.command.ReadParam(9, 1));
        break;
    case 'v': SetViewport(viewer); break;
    case '*': ResetWindows(viewer); break;
    case 'e': EraseTextWindow(viewer); break;
    case 'E':
        // Only the viewport is cleared; nothing while it is 0,0,0,0.
        if (!viewer.complete.viewport_disabled) {
            viewer.graphics.ClearViewPort();
        }
        break;
    case 'g':
        TextGotoXY(viewer, viewer.command.ReadCoordinate(0), viewer.command.ReadCoordinate(1));
        break;
    case 'H': TextHome(viewer); break;
    case '>': EraseToEndOfLine(viewer); break;
    case 'X':
        // One pixel in the drawing colour; the write mode does not apply.
        viewer.graphics.PutPixel(viewer.command.ReadCoordinate(0),
                                 viewer.command.ReadCoordinate(1),
                                 viewer.graphics.GetColor());
        break;
    case 'W':
        // The library's write mode only: nothing here writes through the adapter directly.
        viewer.graphics.SetWriteMode(viewer.command.ReadCoordinate(0));
        break;
    case 'l': DrawPolyline(viewer); break;
    case '#': break; // end of a scene: nothing is drawn
    default: ExecuteCommand(viewer, viewer.command); break;
    }
}

void Level1(Viewer& viewer, char letter)
{
    switch (letter) {
    case 'B': SetButtonStyle(viewer); break;
    case 'U': DrawButton(viewer); break;
    case 'T': BeginTextBlock(viewer); break;
    case 't': RegionText(viewer); break;
    case 'E': EndTextBlock(viewer); break;
    case 'C': GetImage(viewer); break;
    case 'P': PutImage(viewer); break;
    case 'G': CopyRegion(viewer); break;
    case 'I': LoadIcon(viewer); break;
    case 'R': PlayScene(viewer, viewer.command.BufferTextFrom(9)); break;
    case 27: RunQuery(viewer); break;
    // 1M mouse fields, 1K, 1W (never writes a file), 1D, 1F and every other letter draw
    // nothing.
    default: break;
    }
}

} // namespace

void ExecuteComplete(Viewer& viewer, const Command& command)
{
    const std::string& level = command.CommandLevel;
    const char letter = command.CommandLetter;
    const char table = level.empty() ? '0' : level.front();
    if (table == '0') {
        if (viewer.complete.viewport_disabled && UsesViewport0(letter)) {
            return;
        }
        Level0(viewer, letter);
    } else if (table == '1') {
        if (viewer.complete.viewport_disabled && UsesViewport1(letter)) {
            return;
        }
        Level1(viewer, letter);
    }
    // Level 9 (block mode transfers) and every other level draw nothing.
}

} // namespace ripshow::complete
