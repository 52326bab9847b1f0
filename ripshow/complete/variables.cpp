// The reset command and the text variables that change the picture when an immediate query
// (1 ESC, mode 0) names them. Every other variable only answers the host, which a picture file
// has not got, so it draws nothing; $APP0$ to $APP9$ would run a program and are never acted on.
// Variables are expanded only in host-command texts: drawn text shows a "$" as it is.
#include <algorithm>
#include <cstring>
#include <string>

#include "../clipboard.h"
#include "../platform.h"
#include "../reader.h"
#include "../startup.h"
#include "../viewer.h"
#include "pc/machine.h"
#include "state.h"

namespace ripshow::complete {

namespace {

void SaveScreen(Viewer& viewer, int slot)
{
    SavedScreen saved;
    const pc::EgaGraphics& ega = viewer.machine.ega;
    saved.pixels.assign(ega.Pixels(), ega.Pixels() + ScreenWidth * ScreenHeight);
    viewer.graphics.AddPixelWork(ScreenWidth * ScreenHeight);
    saved.viewport = ViewportRect(viewer);
    saved.viewport_disabled = viewer.complete.viewport_disabled;
    viewer.complete.saved_screens[static_cast<std::size_t>(slot)] = std::move(saved);
}

// $RESTORE$ keeps its save; $RESTORE0$ to $RESTORE9$ delete theirs.
void RestoreScreen(Viewer& viewer, int slot, bool forget)
{
    std::optional<SavedScreen>& saved =
            viewer.complete.saved_screens[static_cast<std::size_t>(slot)];
    if (!saved) {
        return;
    }
    std::copy(saved->pixels.begin(), saved->pixels.end(), viewer.machine.ega.Pixels());
    viewer.graphics.AddPixelWork(ScreenWidth * ScreenHeight);
    viewer.graphics.SetViewPort(
            saved->viewport.x0, saved->viewport.y0, saved->viewport.x1, saved->viewport.y1, true);
    viewer.complete.viewport_disabled = saved->viewport_disabled;
    if (forget) {
        saved.reset();
    }
    FrameChanged(viewer);
}

void SaveClipboard(Viewer& viewer)
{
    SavedClipboard saved;
    if (viewer.clipboard.ClipboardHeld) {
        const auto* bytes = static_cast<const uint8_t*>(viewer.clipboard.ClipboardImage);
        saved.image.assign(bytes, bytes + viewer.clipboard.ClipboardSize);
    }
    saved.x0 = viewer.clipboard.ClipboardRect.x0;
    saved.y0 = viewer.clipboard.ClipboardRect.y0;
    saved.x1 = viewer.clipboard.ClipboardRect.x1;
    saved.y1 = viewer.clipboard.ClipboardRect.y1;
    viewer.complete.saved_clipboard = std::move(saved);
}

void RestoreClipboard(Viewer& viewer)
{
    if (!viewer.complete.saved_clipboard) {
        return;
    }
    const SavedClipboard& saved = *viewer.complete.saved_clipboard;
    ReleaseClipboard(viewer);
    if (!saved.image.empty() &&
        static_cast<int32_t>(saved.image.size()) < viewer.run_time.MaxAvail()) {
        void* block = viewer.run_time.GetMem(static_cast<uint16_t>(saved.image.size()));
        if (block != nullptr) {
            std::memcpy(block, saved.image.data(), saved.image.size());
            viewer.clipboard.ClipboardImage = block;
            viewer.clipboard.ClipboardSize = static_cast<uint16_t>(saved.image.size());
            viewer.clipboard.ClipboardHeld = true;
        }
    }
    viewer.clipboard.ClipboardRect = ClipboardRectType{static_cast<int16_t>(saved.x0),
                                                       static_cast<int16_t>(saved.y0),
                                                       static_cast<int16_t>(saved.x1),
                                                       static_cast<int16_t>(saved.y1)};
}

// $PCB$: the clipboard pasted where it was taken, in the viewport of that moment.
void PasteClipboardBack(Viewer& viewer)
{
    if (!viewer.clipboard.ClipboardHeld) {
        return;
    }
    graph::Graph& graphics = viewer.graphics;
    // The viewport and the position in force come back afterwards.
    const graph::Graph::StateSaver saved(graphics);
    const Rect at = viewer.complete.clip_viewport;
    graphics.SetViewPort(at.x0, at.y0, at.x1, at.y1, graphics.GetViewSettings().clip);
    PutClipboardImage(viewer,
                      viewer.clipboard.ClipboardRect.x0,
                      viewer.clipboard.ClipboardRect.y0,
                      graph::CopyPut);
}

int Slot(std::string_view digits)
{
    return digits.size() == 1 && digits[0] >= '0' && digits[0] <= '9' ? digits[0] - '0' : -1;
}

void Variable(Viewer& viewer, std::string_view name)
{
    State& s = viewer.complete;
    if (name == "RESET") {
        ResetWindows(viewer);
    } else if (name == "EGW") {
        if (!s.viewport_disabled) {
            viewer.graphics.ClearViewPort();
        }
    } else if (name == "ETW") {
        EraseTextWindow(viewer);
    } else if (name == "DTW") {
        s.text.active = false;
    } else if (name == "SAVE") {
        SaveScreen(viewer, 10);
    } else if (name == "RESTORE") {
        RestoreScreen(viewer, 10, false);
    } else if (name.substr(0, 4) == "SAVE" && Slot(name.substr(4)) >= 0) {
        SaveScreen(viewer, Slot(name.substr(4)));
    } else if (name.substr(0, 7) == "RESTORE" && Slot(name.substr(7)) >= 0) {
        RestoreScreen(viewer, Slot(name.substr(7)), true);
    } else if (name == "SAVEALL") {
        s.saved_text_window = s.text;
        SaveClipboard(viewer);
        SaveScreen(viewer, 10);
    } else if (name == "RESTOREALL" || name == "RESTALL") {
        if (s.saved_text_window) {
            s.text = *s.saved_text_window;
        }
        RestoreClipboard(viewer);
        RestoreScreen(viewer, 10, false);
    } else if (name == "PCB") {
        PasteClipboardBack(viewer);
    } else if (name == "SCB") {
        SaveClipboard(viewer);
    } else if (name == "RCB") {
        RestoreClipboard(viewer);
    } else if (name == "STW") {
        s.saved_text_window = s.text;
    } else if (name == "RTW") {
        if (s.saved_text_window) {
            s.text = *s.saved_text_window;
        }
    } else if (!name.empty() && name[0] == '>') {
        PlayScene(viewer, name.substr(1));
    }
    // $CON$/$COFF$ (no cursor is drawn), mouse fields, status bar, sounds, modes, $APPn$ and
    // the value variables draw nothing.
}

} // namespace

void ResetWindows(Viewer& viewer)
{
    State& s = viewer.complete;
    ResetTextWindow(viewer);
    s.viewport_disabled = false;
    viewer.graphics.SetViewPort(0, 0, ScreenWidth - 1, ScreenHeight - 1, true);
    viewer.graphics.ClearDevice();
    ReleaseClipboard(viewer);
    ResetPalette(viewer);
}

void RunQuery(Viewer& viewer)
{
    const int mode = viewer.command.ReadParam(0, 1);
    if (mode != 0) {
        return; // queries on a click: no click ever comes
    }
    const std::string text = viewer.command.BufferTextFrom(5);
    std::size_t at = 0;
    while (at < text.size() && viewer.WithinWorkLimit()) {
        const std::size_t open = text.find('$', at);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = text.find('$', open + 1);
        if (close == std::string::npos) {
            break;
        }
        Variable(viewer, std::string_view(text).substr(open + 1, close - open - 1));
        at = close + 1;
    }
}

} // namespace ripshow::complete
