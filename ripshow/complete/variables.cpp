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
#include "graph/graph_state.h"
#include "pc/machine.h"
#include "state.h"

namespace ripshow::complete {

namespace {

void SaveScreen(int slot)
{
    SavedScreen saved;
    const pc::EgaGraphics& ega = pc::Current().ega;
    saved.pixels.assign(ega.Pixels(), ega.Pixels() + ScreenWidth * ScreenHeight);
    saved.viewport = ViewportRect();
    saved.viewport_disabled = S().viewport_disabled;
    S().saved_screens[static_cast<std::size_t>(slot)] = std::move(saved);
}

// $RESTORE$ keeps its save; $RESTORE0$ to $RESTORE9$ delete theirs.
void RestoreScreen(int slot, bool forget)
{
    std::optional<SavedScreen>& saved = S().saved_screens[static_cast<std::size_t>(slot)];
    if (!saved) {
        return;
    }
    std::copy(saved->pixels.begin(), saved->pixels.end(), pc::Current().ega.Pixels());
    graph::SetViewPort(
            saved->viewport.x0, saved->viewport.y0, saved->viewport.x1, saved->viewport.y1, true);
    S().viewport_disabled = saved->viewport_disabled;
    if (forget) {
        saved.reset();
    }
    FrameChanged();
}

void SaveClipboard()
{
    SavedClipboard saved;
    if (ClipboardHeld) {
        const auto* bytes = static_cast<const uint8_t*>(ClipboardImage);
        saved.image.assign(bytes, bytes + ClipboardSize);
    }
    saved.x0 = ClipboardRect.x0;
    saved.y0 = ClipboardRect.y0;
    saved.x1 = ClipboardRect.x1;
    saved.y1 = ClipboardRect.y1;
    S().saved_clipboard = std::move(saved);
}

void RestoreClipboard()
{
    if (!S().saved_clipboard) {
        return;
    }
    const SavedClipboard& saved = *S().saved_clipboard;
    ReleaseClipboard();
    if (!saved.image.empty() && static_cast<int32_t>(saved.image.size()) < MaxAvail()) {
        void* block = GetMem(static_cast<uint16_t>(saved.image.size()));
        if (block != nullptr) {
            std::memcpy(block, saved.image.data(), saved.image.size());
            ClipboardImage = block;
            ClipboardSize = static_cast<uint16_t>(saved.image.size());
            ClipboardHeld = true;
        }
    }
    ClipboardRect = ClipboardRectType{static_cast<int16_t>(saved.x0),
                                      static_cast<int16_t>(saved.y0),
                                      static_cast<int16_t>(saved.x1),
                                      static_cast<int16_t>(saved.y1)};
}

// $PCB$: the clipboard pasted where it was taken, in the viewport of that moment.
void PasteClipboardBack()
{
    if (!ClipboardHeld) {
        return;
    }
    graph::detail::State& lib = graph::detail::Lib();
    const graph::detail::ClipRect kept = lib.viewport;
    const Rect at = S().clip_viewport;
    lib.viewport = graph::detail::ClipRect{at.x0, at.y0, at.x1, at.y1};
    PutClipboardImage(ClipboardRect.x0, ClipboardRect.y0, graph::CopyPut);
    lib.viewport = kept;
}

int Slot(std::string_view digits)
{
    return digits.size() == 1 && digits[0] >= '0' && digits[0] <= '9' ? digits[0] - '0' : -1;
}

void Variable(std::string_view name)
{
    State& s = S();
    if (name == "RESET") {
        ResetWindows();
    } else if (name == "EGW") {
        if (!s.viewport_disabled) {
            graph::ClearViewPort();
        }
    } else if (name == "ETW") {
        EraseTextWindow();
    } else if (name == "DTW") {
        s.text.active = false;
    } else if (name == "SAVE") {
        SaveScreen(10);
    } else if (name == "RESTORE") {
        RestoreScreen(10, false);
    } else if (name.substr(0, 4) == "SAVE" && Slot(name.substr(4)) >= 0) {
        SaveScreen(Slot(name.substr(4)));
    } else if (name.substr(0, 7) == "RESTORE" && Slot(name.substr(7)) >= 0) {
        RestoreScreen(Slot(name.substr(7)), true);
    } else if (name == "SAVEALL") {
        s.saved_text_window = s.text;
        SaveClipboard();
        SaveScreen(10);
    } else if (name == "RESTOREALL" || name == "RESTALL") {
        if (s.saved_text_window) {
            s.text = *s.saved_text_window;
        }
        RestoreClipboard();
        RestoreScreen(10, false);
    } else if (name == "PCB") {
        PasteClipboardBack();
    } else if (name == "SCB") {
        SaveClipboard();
    } else if (name == "RCB") {
        RestoreClipboard();
    } else if (name == "STW") {
        s.saved_text_window = s.text;
    } else if (name == "RTW") {
        if (s.saved_text_window) {
            s.text = *s.saved_text_window;
        }
    } else if (!name.empty() && name[0] == '>') {
        PlayScene(name.substr(1));
    }
    // $CON$/$COFF$ (no cursor is drawn), mouse fields, status bar, sounds, modes, $APPn$ and
    // the value variables draw nothing.
}

} // namespace

void ResetWindows()
{
    State& s = S();
    ResetTextWindow();
    s.viewport_disabled = false;
    graph::SetViewPort(0, 0, ScreenWidth - 1, ScreenHeight - 1, true);
    graph::ClearDevice();
    ReleaseClipboard();
    ResetPalette();
}

void RunQuery()
{
    const int mode = ReadParam(0, 1);
    if (mode != 0) {
        return; // queries on a click: no click ever comes
    }
    const std::string text = BufferTextFrom(5);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('$', at);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = text.find('$', open + 1);
        if (close == std::string::npos) {
            break;
        }
        Variable(std::string_view(text).substr(open + 1, close - open - 1));
        at = close + 1;
    }
}

} // namespace ripshow::complete
