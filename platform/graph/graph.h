#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
struct Machine;
}

// The BGI-style graphics library: the EGA 640 x 350, 16-colour mode, drawn into a machine's EGA
// frame through a graphics context (graph::Graph) bound to that machine. Procedures and
// constants keep the library's documented names; the procedures are the context's members.
//
// Coordinates are 16-bit signed integers as the library takes them, relative to the viewport
// for every drawing operation. Drawing is clipped to the viewport when clipping is on and always
// to the screen. A value that the library refuses sets GraphResult and leaves its state as it
// was. Angles are degrees counter-clockwise from three o'clock. Circles, arcs and pie slices are
// corrected for the aspect ratio of the screen so that they look round on it.
namespace graph {

// Drivers and modes.
inline constexpr int Detect = 0;
inline constexpr int EGA = 3;
inline constexpr int EGAHi = 1;

// GraphResult codes.
inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;
inline constexpr int grNotDetected = -2;
inline constexpr int grFileNotFound = -3;
inline constexpr int grInvalidDriver = -4;
inline constexpr int grNoLoadMem = -5;
inline constexpr int grNoScanMem = -6;
inline constexpr int grNoFloodMem = -7;
inline constexpr int grFontNotFound = -8;
inline constexpr int grNoFontMem = -9;
inline constexpr int grInvalidMode = -10;
inline constexpr int grError = -11;
inline constexpr int grIOerror = -12;
inline constexpr int grInvalidFont = -13;
inline constexpr int grInvalidFontNum = -14;

// Line styles and widths.
inline constexpr int SolidLn = 0;
inline constexpr int DottedLn = 1;
inline constexpr int CenterLn = 2;
inline constexpr int DashedLn = 3;
inline constexpr int UserBitLn = 4;
inline constexpr int NormWidth = 1;
inline constexpr int ThickWidth = 3;

// Fill styles 0 to 11 and the user pattern.
inline constexpr int EmptyFill = 0;
inline constexpr int SolidFill = 1;
inline constexpr int UserFill = 12;

// Write modes for lines.
inline constexpr int CopyPut = 0;
inline constexpr int XORPut = 1;
inline constexpr int OrPut = 2;
inline constexpr int AndPut = 3;
inline constexpr int NotPut = 4;

// Fonts and text directions. Fonts 1 to 4 are the library's own stroked fonts; 5 and up are
// those added with InstallUserFont.
inline constexpr int DefaultFont = 0;
inline constexpr int TriplexFont = 1;
inline constexpr int SmallFont = 2;
inline constexpr int SansSerifFont = 3;
inline constexpr int GothicFont = 4;
inline constexpr int HorizDir = 0;
inline constexpr int VertDir = 1;

// Text justification: where the reference point of OutText and OutTextXY lies on the text.
// The default is LeftText, TopText.
inline constexpr int LeftText = 0;
inline constexpr int CenterText = 1;
inline constexpr int RightText = 2;
inline constexpr int BottomText = 0;
inline constexpr int TopText = 2;

inline constexpr int MaxColors = 15;

struct PointType {
    int16_t x = 0;
    int16_t y = 0;
};

// A palette record as SetAllPalette takes it: a size, then the colour for each index.
struct PaletteType {
    uint8_t size = 0;
    std::array<int8_t, MaxColors + 1> colors{};
};

using FillPatternType = std::array<uint8_t, 8>;

// The settings in force, as the Get...Settings procedures report them.
struct ViewPortType {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool clip = true;
};
struct LineSettingsType {
    int line_style = 0;
    uint16_t pattern = 0xFFFF;
    int thickness = 1;
};
struct FillSettingsType {
    int pattern = 1;
    int color = 15;
};
// Where text of the font and size in force stands: the rows, counted down from the top of the
// character cell, of the top of the capitals, the top of the lower case, the baseline and the
// lowest pixel of a descender.
struct TextRowsType {
    int top = 0;
    int bow = 0;
    int base = 0;
    int drop = 0;
};
struct TextSettingsType {
    int font = 0;
    int direction = 0;
    int char_size = 1;
    int horiz = 0;
    int vert = 2;
};

// A rectangle in screen coordinates, corners included.
struct ClipRect {
    int x1 = 0;
    int y1 = 0;
    int x2 = 639;
    int y2 = 349;
    bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

class StrokedFont;

// Where a context reads its stroked fonts: given a file name such as "TRIP.CHR", the bytes of
// that font file, or nothing when there is none.
using FontSource = std::function<std::optional<std::vector<uint8_t>>(std::string_view file_name)>;

// Parsed fonts, shared by every context that is given the cache, so that a batch of pictures
// parses each font once. Fonts are keyed by their bytes, so a changed file is parsed afresh.
// Safe to use from several threads at once.
class FontCache {
public:
    // The font these bytes hold, parsed the first time; nullptr when they are not a font.
    std::shared_ptr<const StrokedFont> Parse(std::vector<uint8_t> bytes);
    // How many different fonts the cache holds.
    int Size() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::vector<uint8_t>, std::shared_ptr<const StrokedFont>> m_fonts;
};

// Looks for a font file as a context does: in each of the DOS folders in turn ("" is the
// current folder), the name found as dos::FolderNames finds it. The bytes of the first file
// that holds a font, which is parsed through the cache; nothing when none does.
std::optional<std::vector<uint8_t>> FindFontFile(const std::vector<std::string>& dos_folders,
                                                 std::string_view file_name,
                                                 FontCache& cache);

class Graph;

namespace detail {
struct Context;
struct Settings;
Context& ContextOf(Graph& graphics);
} // namespace detail

// One graphics context: the library's state, fonts and scratch tables for one screen, drawing
// into machine.ega and telling the machine when the frame changed. Contexts on different
// machines share nothing (apart from a FontCache given to both), so they may draw in different
// threads at once. The machine must outlive the context.
class Graph {
public:
    explicit Graph(pc::Machine& machine);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Saves the drawing settings (viewport, colours, write mode, line, fill and text styles,
    // current position) and puts them back when it goes out of scope. The frame, the palette,
    // GraphResult and the font table are not part of it.
    class StateSaver {
    public:
        explicit StateSaver(Graph& graphics);
        ~StateSaver();
        StateSaver(const StateSaver&) = delete;
        StateSaver& operator=(const StateSaver&) = delete;

    private:
        Graph& m_graphics;
        std::unique_ptr<detail::Settings> m_saved;
    };

    // The EGA/VGA driver, linked into the program. RegisterBGIdriver returns a driver number
    // (>= 0), or a negative GraphResult code when the pointer is not a driver.
    static const void* EgaVgaDriver();
    int RegisterBGIdriver(const void* driver);
    // Adds a stroked font by its four-letter name and returns its font number (5, 6, ... in the
    // order of installing; a name already known gives its number, "TRIP" 1 to "GOTH" 4). The
    // font is loaded from NAME.CHR the first time it is selected. Past font 10: grError.
    int InstallUserFont(std::string_view name);

    // Reads fonts from the source in place of the font files: it is asked for "NAME.CHR" when
    // a font is first selected. An empty source goes back to the files. Fonts read already stay
    // until InitGraph, which forgets them.
    void SetFontSource(FontSource source);
    // DOS folders searched for font files after the folder given to InitGraph and before the
    // current directory (an installed copy's data folder, say); for fonts not read yet.
    void SetFontFolders(std::vector<std::string> dos_folders);
    // Parses fonts through this cache, which other contexts may share. Each context has a cache
    // of its own until it is given one.
    void SetFontCache(std::shared_ptr<FontCache> cache);

    // Enters the graphics mode (EGA, EGAHi: 640 x 350, 16 colours) and sets every default: the
    // whole-screen viewport, colour 15, solid lines, solid white fill, the default font, the
    // default palette, position (0, 0). path_to_driver is where font files are looked for first.
    void InitGraph(int& graph_driver, int& graph_mode, std::string_view path_to_driver);
    // Returns to the text mode in force before InitGraph.
    void CloseGraph();
    // The status of the last operation that sets it, then grOk.
    int GraphResult();

    // The largest x (639) and y (349) on the screen and the largest colour index (15).
    static int GetMaxX();
    static int GetMaxY();
    static int GetMaxColor();
    // The current position, relative to the viewport.
    int GetX() const;
    int GetY() const;

    // Sets palette registers 0 to size - 1; an entry of -1 leaves its register as it is.
    void SetAllPalette(const PaletteType& palette);
    // Corners must lie on the screen with x1 <= x2 and y1 <= y2, else grError and no change.
    // Moves the current position to (0, 0) of the new viewport.
    void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
    ViewPortType GetViewSettings() const;
    // The rectangle that drawing is clipped to: the viewport when clipping is on, else the
    // screen.
    ClipRect Clip() const;
    // Clears the whole screen to colour 0 and moves the current position to (0, 0) of the
    // viewport.
    void ClearDevice();
    // Clears the viewport to colour 0 and moves the current position to (0, 0) of it.
    void ClearViewPort();

    // The drawing colour; only its low four bits count.
    void SetColor(int color);
    int GetColor() const;
    // Colours 0 to 15: palette register 0 takes the colour that register 'color' shows now.
    void SetBkColor(int color);
    // CopyPut or XORPut (other values: grError, no change), for lines, rectangles, polygon
    // outlines, arcs, circles and text; fills always replace. Under XORPut each pixel of one
    // primitive changes once, however often the primitive crosses it.
    void SetWriteMode(int mode);
    // The colour at (x, y) of the viewport; 0 off the screen.
    int GetPixel(int x, int y) const;
    // Sets the pixel at (x, y) of the viewport, clipped; always replaces.
    void PutPixel(int x, int y, int color);

    // Moves the current position to (x, y), or by (dx, dy).
    void MoveTo(int x, int y);
    void MoveRel(int dx, int dy);
    // A line from the current position, which then moves to its end.
    void LineTo(int x, int y);
    void LineRel(int dx, int dy);
    // A line in the current colour, line style, thickness and write mode; the position stays.
    void Line(int x1, int y1, int x2, int y2);
    // The four sides as lines, with thick corners filled; under XOR each corner changes once.
    void Rectangle(int x1, int y1, int x2, int y2);
    // Fills the rectangle with the fill pattern, without a border.
    void Bar(int x1, int y1, int x2, int y2);
    // Circles, arcs and pie slices take radius as the x radius and radius * 0.7292 as the y
    // radius; Ellipse, FillEllipse and Sector take their radii as given. Outlines use the
    // current colour, thickness and write mode but not the line style; equal angles draw
    // nothing, 0 to 360 the whole figure, a start above the end wraps through 360.
    void Circle(int x, int y, int radius);
    void Arc(int x, int y, int start_angle, int end_angle, int radius);
    void Ellipse(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius);
    void FillEllipse(int x, int y, int x_radius, int y_radius);
    void PieSlice(int x, int y, int start_angle, int end_angle, int radius);
    void Sector(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius);
    // Draws the outline through the points, closed from the last point back to the first
    // (unless they are already the same), in the current colour, line style, thickness and
    // write mode.
    void DrawPoly(int num_points, const PointType* points);
    // The points joined in order without the closing side, drawn as DrawPoly draws its sides
    // (one primitive under XOR, the same thick corners); one point draws that point.
    void DrawPolyline(int num_points, const PointType* points);
    // Fills the inside by the even-odd rule with the fill pattern (always replacing), then
    // draws the outline as DrawPoly does.
    void FillPoly(int num_points, const PointType* points);
    // Fills the 4-connected region of pixels other than border around (x, y) with the fill
    // pattern, within the viewport. A seed on the border colour or outside the viewport does
    // nothing.
    void FloodFill(int x, int y, int border);

    // Styles SolidLn to UserBitLn (pattern used only by UserBitLn), thickness NormWidth or
    // ThickWidth; anything else sets grError and changes nothing. Line patterns run MSB first
    // from the start point of each line.
    void SetLineStyle(int line_style, uint16_t pattern, int thickness);
    // The style, the 16-bit pattern in force (also for the predefined styles) and thickness.
    LineSettingsType GetLineSettings() const;
    // Patterns 0 to 11 (UserFill comes from SetFillPattern), colours 0 to 15. Fills are opaque:
    // the pattern's clear pixels become colour 0.
    void SetFillStyle(int pattern, int color);
    // Makes the pattern the user fill (UserFill) in colour 0 to 15.
    void SetFillPattern(const FillPatternType& pattern, int color);
    FillSettingsType GetFillSettings() const;
    // The user fill pattern, whichever pattern is in force.
    FillPatternType GetFillPattern() const;

    // Font 0 to 10, direction HorizDir or VertDir, size 0 to 10; anything else sets grError and
    // changes nothing. Selecting a stroked font that cannot be read sets grFontNotFound, and
    // text is then drawn in the 8 x 8 font. The 8 x 8 font at size n draws each pixel as n x n
    // pixels; VertDir turns text a quarter turn counter-clockwise, reading from bottom to top.
    void SetTextStyle(int font, int direction, int char_size);
    TextSettingsType GetTextSettings() const;
    // LeftText to RightText and BottomText to TopText, else grError and no change.
    void SetTextJustify(int horizontal, int vertical);
    // For size 0 with a stroked font: the size becomes 4 * mult_x / div_x (1 to 10).
    void SetUserCharSize(int mult_x, int div_x, int mult_y, int div_y);
    // Draws at the current position in the current colour and write mode, and moves the
    // position by TextWidth for horizontal, left-justified text.
    void OutText(std::string_view text);
    // Draws with its reference point at (x, y); the current position stays.
    void OutTextXY(int x, int y, std::string_view text);
    // The width along the text and the height across it, in pixels, in the font and size in
    // force.
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;
    // The rows of the font as it draws now: a stroked font's rows at its size, or the 8 x 8
    // font's (also when a stroked font could not be read).
    TextRowsType GetTextRows() const;

    // Bytes that GetImage needs for the rectangle:
    // ((|x2 - x1| + 1 + 7) div 8) * 4 * (|y2 - y1| + 1) + 6, or 0 when that does not fit in
    // 16 bits.
    static uint16_t ImageSize(int x1, int y1, int x2, int y2);
    // Copies the rectangle (any two opposite corners; the smaller first) into bitmap, which
    // must hold ImageSize bytes.
    void GetImage(int x1, int y1, int x2, int y2, void* bitmap) const;
    // Draws an image taken by GetImage with its top-left corner at (x, y), combining it with
    // the screen by CopyPut, XORPut, OrPut, AndPut or NotPut.
    void PutImage(int x, int y, const void* bitmap, int bit_blt);

    // Tells the machine that the frame changed, for callers that write machine.ega themselves.
    void FrameChanged();

    // The work the context has done since it was made, in pixels written or tested (plus one
    // for each span, curve point and line step worked through): a measure of drawing that does
    // not depend on the machine. AddPixelWork counts the pixels of callers that write
    // machine.ega themselves.
    uint64_t PixelWork() const;
    void AddPixelWork(uint64_t pixels);

private:
    friend detail::Context& detail::ContextOf(Graph& graphics);
    std::unique_ptr<detail::Context> m_context;
};

// Combines count colours with count screen pixels as PutImage combines each row of an image:
// CopyPut, XORPut, OrPut, AndPut or NotPut, any other mode copying. Colours and pixels are
// indexes 0 to 15; the two ranges may be the same but must not overlap otherwise.
void CombinePixels(int bit_blt, const uint8_t* source, uint8_t* screen, std::ptrdiff_t count);
// Writes width x height colours (one index a byte, row by row) as an image that PutImage
// draws and GetImage would have taken. bitmap must hold ImageSize(0, 0, width - 1,
// height - 1) bytes, which must be above 0.
void PixelsToImage(int width, int height, const uint8_t* pixels, void* bitmap);

} // namespace graph
