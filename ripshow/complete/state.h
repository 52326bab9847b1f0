#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "pc/ega_graphics.h"

namespace ripshow {
struct Command;
struct Viewer;
} // namespace ripshow

// The state that the complete command set keeps between commands, beside what the graphics
// library, the palette and the clipboard hold, and the operations its files share. Each
// operation is handed the run (ripshow::Viewer) whose state it changes.
namespace ripshow::complete {

// A rectangle in screen coordinates, inclusive.
struct Rect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

inline constexpr int ScreenWidth = pc::EgaGraphics::Width;
inline constexpr int ScreenHeight = pc::EgaGraphics::Height;
inline constexpr Rect Screen{0, 0, ScreenWidth - 1, ScreenHeight - 1};

// The text window, in cells of its grid.
struct TextWindow {
    bool active = true;
    int x0 = 0;
    int y0 = 0;
    int x1 = 79;
    int y1 = 42;
    bool wrap = true;
    int size = 0;
    int column = 0; // cursor, relative to the window
    int row = 0;
    int foreground = 7;
    int background = 0;
    bool bold = false;
};

// The fields of the button style, as 1B gives them.
struct ButtonStyle {
    int width = 0;
    int height = 0;
    int orientation = 2;
    int flags = 0;
    int bevel_size = 0;
    int label_color = 15;
    int shadow_color = 0;
    int bright = 15;
    int dark = 8;
    int surface = 7;
    int group = 0;
    int flags2 = 0;
    int underline_color = 15;
    int corner_color = 7;
};

// Button style flags.
inline constexpr int ClipboardButton = 1;
inline constexpr int Chisel = 8;
inline constexpr int Recess = 16;
inline constexpr int DropShadow = 32;
inline constexpr int AutoStamp = 64;
inline constexpr int IconButton = 128;
inline constexpr int PlainButton = 256;
inline constexpr int Bevel = 512;
inline constexpr int UnderlineHotKey = 2048;
inline constexpr int AdjustVerticalCentre = 8192;
inline constexpr int Sunken = 32768;
inline constexpr int HighlightHotKey = 2;
inline constexpr int LeftJustify = 8;
inline constexpr int RightJustify = 16;

// A screen kept by $SAVE$: its pixels and the viewport in force.
struct SavedScreen {
    std::vector<uint8_t> pixels;
    Rect viewport;
    bool viewport_disabled = false;
};

// A clipboard kept by $SCB$: the library image and its corners.
struct SavedClipboard {
    std::vector<uint8_t> image; // empty when no clipboard was held
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A decoded icon: one colour index per pixel, row by row.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

struct State {
    std::string picture_dir; // Linux folder of the picture
    bool viewport_disabled = false;
    TextWindow text;
    ButtonStyle button;
    // The text block between 1T and 1E.
    bool in_text_block = false;
    Rect text_block;
    int text_block_y = 0;
    // Screens of $SAVE$ (slot 10) and $SAVE0$ to $SAVE9$.
    std::array<std::optional<SavedScreen>, 11> saved_screens;
    std::optional<SavedClipboard> saved_clipboard;
    std::optional<TextWindow> saved_text_window;
    // The viewport in force when the clipboard was last taken, for $PCB$.
    Rect clip_viewport = Screen;
    // Nested scenes and the scenes played in all.
    int scene_depth = 0;
    int scenes_played = 0;
    // Icons read so far, by upper-cased name; a name that could not be read maps to nothing.
    std::map<std::string, std::optional<Icon>> icons;
    // The decoded size of the icons held, and whether a new icon was once refused for going
    // past the most a run may hold: no icon is read after that.
    std::size_t icon_bytes = 0;
    bool icons_full = false;
    std::set<std::string> warned;
    // The files of each folder searched, by upper-cased name.
    std::map<std::string, dos::FolderNames> listings;
    // The ANSI sequence being read in raw text: 0 outside one, 1 after ESC, 2 after ESC [, and
    // the parameter characters after the bracket.
    int escape = 0;
    std::string escape_parameters;
};

// Screen helpers (screen.cpp).
Rect ViewportRect(const Viewer& viewer);
// The rectangle that drawing through the viewport is clipped to.
Rect ClipRect(const Viewer& viewer);
void PutPixel(Viewer& viewer, int x, int y, int color, const Rect& clip);
void FillRect(Viewer& viewer, Rect r, int color, const Rect& clip);
void FrameRect(Viewer& viewer, Rect r, int color, const Rect& clip);
// Inverts the colour of each pixel of r (colour XOR 15), clipped.
void InvertRect(Viewer& viewer, Rect r, const Rect& clip);
// Copies columns x0 to x1 of rows y0 to y1 so that they start on row dest, a row at a time;
// source and destination may overlap. Callers keep both on the screen.
void CopyRows(Viewer& viewer, int x0, int x1, int y0, int y1, int dest);
void FrameChanged(Viewer& viewer);

// Text window (text_window.cpp).
void DefineTextWindow(Viewer& viewer, int x0, int y0, int x1, int y1, int wrap, int size);
void EraseTextWindow(Viewer& viewer);
void EraseToEndOfLine(Viewer& viewer);
void TextGotoXY(Viewer& viewer, int x, int y);
void TextHome(Viewer& viewer);
// One character of a raw text line (control characters and ANSI sequences included).
void TextCharacter(Viewer& viewer, uint8_t c);
// The end of a raw text line.
void TextLineEnd(Viewer& viewer);
void ResetTextWindow(Viewer& viewer);
Rect TextWindowPixels(Viewer& viewer);

// Buttons (buttons.cpp).
void SetButtonStyle(Viewer& viewer);
void DrawButton(Viewer& viewer);

// Text blocks (text_block.cpp).
void BeginTextBlock(Viewer& viewer);
void RegionText(Viewer& viewer);
void EndTextBlock(Viewer& viewer);

// Icons and scenes (icons.cpp).
std::optional<Icon> DecodeIcon(const std::vector<uint8_t>& bytes);
// The icon of that file name, read once per run; nothing when it cannot be read (with a
// warning on standard error).
const Icon* FindIcon(Viewer& viewer, std::string_view name);
// Stamps the icon with its upper-left at viewport-relative (x, y) in a put-image mode.
void StampIcon(Viewer& viewer, const Icon& icon, int x, int y, int mode);
// The box drawn where an icon could not be read.
void DrawMissingIcon(Viewer& viewer, int x, int y);
// Replaces the clipboard with the pixels of an icon taken at viewport-relative (x, y).
void StoreClipboard(Viewer& viewer, const Icon& icon, int x, int y);
void LoadIcon(Viewer& viewer);
// Plays a scene file as if its lines stood here.
void PlayScene(Viewer& viewer, std::string_view name);

// Text variables of immediate queries (variables.cpp).
void RunQuery(Viewer& viewer);
void ResetWindows(Viewer& viewer);

// The polyline (polyline.cpp).
void DrawPolyline(Viewer& viewer);

// The command table (commands.cpp).
void ExecuteComplete(Viewer& viewer, const Command& command);

// The reader (reader.cpp): runs the lines of a scene held in memory.
void RunSceneText(Viewer& viewer, const std::string& text);

// Characters with a descender (descenders.cpp).
bool HasDescender(uint8_t c);

} // namespace ripshow::complete
