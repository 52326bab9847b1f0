/*
 * Gives the drawing code one set of operations with two outcomes: acting on a Viewer, or leaving a
 * list of what was asked. The two structs share no base class and have no virtual methods; they
 * match by method name and parameters, so the choice falls at compile time and an operation added
 * to one is needed in the other wherever both are used. In the direct layer a call passes through
 * the viewer to its console, graphics, machine or run time, or to a free function of this
 * namespace. In the recording layer the operations go through Record to one list in call order,
 * with Round as the exception, and queries are answered from two preset fields.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bezier.h"
#include "clipboard.h"
#include "direct_ega.h"
#include "platform.h"
#include "startup.h"
#include "viewer.h"

// The operations that the dispatcher and the curve drawer call, as two interchangeable layers:
// DirectLibrary forwards each call inline to the console, the graphics library and the viewer's
// own operations on the run it holds (production code pays nothing for the layer), and
// RecordingLibrary writes each
// call with its arguments to a list, so that tests can see what a command hands on.
namespace ripshow {

// Has no state of its own. It refers to the viewer without owning it, so the viewer must outlive
// it, and copies of the layer act on the same viewer.
struct DirectLibrary {
    Viewer& viewer;

    // These four work on the text console's window and cursor, which are separate from the
    // graphics viewport and position set further down.
    void Window(int x0, int y0, int x1, int y1) { viewer.console.Window(x0, y0, x1, y1); }
    void GotoXY(int x, int y) { viewer.console.GotoXY(x, y); }
    void ClrScr() { viewer.console.ClrScr(); }
    void ClrEol() { viewer.console.ClrEol(); }

    void SetViewPort(int x0, int y0, int x1, int y1, bool clip)
    {
        viewer.graphics.SetViewPort(x0, y0, x1, y1, clip);
    }
    void ClearDevice() { viewer.graphics.ClearDevice(); }
    void SetColor(int color) { viewer.graphics.SetColor(color); }
    int GetColor() { return viewer.graphics.GetColor(); }
    void SetWriteMode(int mode) { viewer.graphics.SetWriteMode(mode); }
    // Takes a position relative to the viewport, as the graphics library counts it; ScreenPixel
    // below reads the display itself.
    int GetPixel(int x, int y) { return viewer.graphics.GetPixel(x, y); }
    // The colour index of a screen pixel, whatever the viewport.
    int ScreenPixel(int x, int y) { return viewer.machine.ega.Pixel(x, y); }
    // MoveTo, LineTo and OutText share the library's current position, so their order matters:
    // LineTo starts where the call before it ended.
    void MoveTo(int x, int y) { viewer.graphics.MoveTo(x, y); }
    void LineTo(int x, int y) { viewer.graphics.LineTo(x, y); }
    void OutText(std::string_view text) { viewer.graphics.OutText(text); }
    void OutTextXY(int x, int y, std::string_view text) { viewer.graphics.OutTextXY(x, y, text); }
    void SetTextStyle(int font, int direction, int size)
    {
        viewer.graphics.SetTextStyle(font, direction, size);
    }
    void Line(int x0, int y0, int x1, int y1) { viewer.graphics.Line(x0, y0, x1, y1); }
    void Rectangle(int x0, int y0, int x1, int y1) { viewer.graphics.Rectangle(x0, y0, x1, y1); }
    void Bar(int x0, int y0, int x1, int y1) { viewer.graphics.Bar(x0, y0, x1, y1); }
    void Circle(int x, int y, int radius) { viewer.graphics.Circle(x, y, radius); }
    void Ellipse(int x, int y, int start, int end, int x_radius, int y_radius)
    {
        viewer.graphics.Ellipse(x, y, start, end, x_radius, y_radius);
    }
    void FillEllipse(int x, int y, int x_radius, int y_radius)
    {
        viewer.graphics.FillEllipse(x, y, x_radius, y_radius);
    }
    void Arc(int x, int y, int start, int end, int radius)
    {
        viewer.graphics.Arc(x, y, start, end, radius);
    }
    void PieSlice(int x, int y, int start, int end, int radius)
    {
        viewer.graphics.PieSlice(x, y, start, end, radius);
    }
    void Sector(int x, int y, int start, int end, int x_radius, int y_radius)
    {
        viewer.graphics.Sector(x, y, start, end, x_radius, y_radius);
    }
    // The count is passed on unchecked by this layer, so points must hold at least that many
    // entries.
    void DrawPoly(int count, const PointType* points) { viewer.graphics.DrawPoly(count, points); }
    void FillPoly(int count, const PointType* points) { viewer.graphics.FillPoly(count, points); }
    void FloodFill(int x, int y, int border) { viewer.graphics.FloodFill(x, y, border); }
    void SetLineStyle(int style, uint16_t pattern, int thickness)
    {
        viewer.graphics.SetLineStyle(style, pattern, thickness);
    }
    void SetFillStyle(int pattern, int color) { viewer.graphics.SetFillStyle(pattern, color); }
    void SetFillPattern(const FillPatternType& pattern, int color)
    {
        viewer.graphics.SetFillPattern(pattern, color);
    }
    // Uses the run time's own rounding, which raises its error when the result does not fit 32
    // bits.
    int32_t Round(double value) { return viewer.run_time.Round(value); }

    void SetPaletteRegister(uint8_t reg, uint8_t value)
    {
        // The ripshow:: is needed here and in the methods below: inside the struct the plain name
        // finds the member, which hides the free function and does not take a machine or viewer.
        ripshow::SetPaletteRegister(viewer.machine, reg, value);
    }
    // Sets the adapter's function select, which DrawLineDirect and PutPixelDirect obey.
    // SetWriteMode above is a separate setting that goes to the graphics library.
    void SetRasterOp(uint8_t value) { ripshow::SetRasterOp(viewer.machine, value); }
    // The colour comes with the call; SetColor is not consulted.
    void DrawLineDirect(int x1, int y1, int x2, int y2, uint8_t color)
    {
        ripshow::DrawLineDirect(viewer.machine, x1, y1, x2, y2, color);
    }
    void PutPixelDirect(int x, int y, uint8_t color)
    {
        ripshow::PutPixelDirect(viewer.machine, x, y, color);
    }
    // Hands over the whole viewer and not this layer, so what the curve draws goes to that viewer.
    void DrawBezier(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int n)
    {
        ripshow::DrawBezier(viewer, x1, y1, x2, y2, x3, y3, x4, y4, n);
    }
    void GetClipboardImage(int x0, int y0, int x1, int y1)
    {
        ripshow::GetClipboardImage(viewer, x0, y0, x1, y1);
    }
    // The image comes from the clipboard held in the viewer, so only its position and a put mode,
    // such as graph::CopyPut, are passed.
    void PutClipboardImage(int x, int y, int mode)
    {
        ripshow::PutClipboardImage(viewer, x, y, mode);
    }
    void ResetPalette() { ripshow::ResetPalette(viewer); }
};

// One call that reached the recording layer: the operation's name, its numeric arguments in
// order (a point list as its count followed by x, y pairs; a fill pattern as its eight bytes
// followed by the colour) and its text argument, if any.
struct RecordedCall {
    std::string name;
    // Narrower numbers are widened to int, and a bool is stored as 1 or 0.
    std::vector<int> args;
    // Empty when the operation has no text, so it cannot tell such a call from one that was given
    // an empty text.
    std::string text;
    // Compares name, arguments and text member by member, which also lets a test compare a whole
    // list of calls with an expected one.
    friend bool operator==(const RecordedCall&, const RecordedCall&) = default;
};

// Readable form for test failure messages, such as Line(0, 0, 37, 37).
std::string ToString(const RecordedCall& call);

// Draws nothing and needs no viewer. The list grows until its owner clears it, so a test that
// checks one command after another has to empty it in between.
struct RecordingLibrary {
    std::vector<RecordedCall> calls;
    // What GetColor and GetPixel answer.
    int color = 15;
    // ScreenPixel answers with this as well, whatever the position asked for.
    int pixel = 0;

    // Takes its arguments by value and moves them into the list, so a recorded call owns its data.
    void Record(std::string name, std::vector<int> args, std::string text = {})
    {
        calls.push_back(RecordedCall{std::move(name), std::move(args), std::move(text)});
    }

    void Window(int x0, int y0, int x1, int y1) { Record("Window", {x0, y0, x1, y1}); }
    void GotoXY(int x, int y) { Record("GotoXY", {x, y}); }
    void ClrScr() { Record("ClrScr", {}); }
    void ClrEol() { Record("ClrEol", {}); }
    void SetViewPort(int x0, int y0, int x1, int y1, bool clip)
    {
        // The clip flag becomes the fifth number: a clipped full screen is recorded as {0, 0, 639,
        // 349, 1}.
        Record("SetViewPort", {x0, y0, x1, y1, clip ? 1 : 0});
    }
    void ClearDevice() { Record("ClearDevice", {}); }
    // Recorded without touching the color field, so a GetColor after SetColor(4) still answers 15
    // unless the test sets the field itself.
    void SetColor(int c) { Record("SetColor", {c}); }
    int GetColor()
    {
        // Queries are recorded too, so an expected list has to include them.
        Record("GetColor", {});
        return color;
    }
    void SetWriteMode(int mode) { Record("SetWriteMode", {mode}); }
    int GetPixel(int x, int y)
    {
        Record("GetPixel", {x, y});
        return pixel;
    }
    int ScreenPixel(int x, int y)
    {
        Record("ScreenPixel", {x, y});
        return pixel;
    }
    void MoveTo(int x, int y) { Record("MoveTo", {x, y}); }
    void LineTo(int x, int y) { Record("LineTo", {x, y}); }
    // The view is copied into a string, because the caller's buffer may have changed or gone by
    // the time the list is examined.
    void OutText(std::string_view text) { Record("OutText", {}, std::string(text)); }
    void OutTextXY(int x, int y, std::string_view text)
    {
        Record("OutTextXY", {x, y}, std::string(text));
    }
    void SetTextStyle(int font, int direction, int size)
    {
        Record("SetTextStyle", {font, direction, size});
    }
    void Line(int x0, int y0, int x1, int y1) { Record("Line", {x0, y0, x1, y1}); }
    void Rectangle(int x0, int y0, int x1, int y1) { Record("Rectangle", {x0, y0, x1, y1}); }
    void Bar(int x0, int y0, int x1, int y1) { Record("Bar", {x0, y0, x1, y1}); }
    void Circle(int x, int y, int radius) { Record("Circle", {x, y, radius}); }
    void Ellipse(int x, int y, int start, int end, int x_radius, int y_radius)
    {
        Record("Ellipse", {x, y, start, end, x_radius, y_radius});
    }
    void FillEllipse(int x, int y, int x_radius, int y_radius)
    {
        Record("FillEllipse", {x, y, x_radius, y_radius});
    }
    void Arc(int x, int y, int start, int end, int radius)
    {
        Record("Arc", {x, y, start, end, radius});
    }
    void PieSlice(int x, int y, int start, int end, int radius)
    {
        Record("PieSlice", {x, y, start, end, radius});
    }
    void Sector(int x, int y, int start, int end, int x_radius, int y_radius)
    {
        Record("Sector", {x, y, start, end, x_radius, y_radius});
    }
    // RecordPoints copies the points at once, so the caller may reuse its array after the call.
    void DrawPoly(int count, const PointType* points) { RecordPoints("DrawPoly", count, points); }
    void FillPoly(int count, const PointType* points) { RecordPoints("FillPoly", count, points); }
    void FloodFill(int x, int y, int border) { Record("FloodFill", {x, y, border}); }
    void SetLineStyle(int style, uint16_t pattern, int thickness)
    {
        Record("SetLineStyle", {style, pattern, thickness});
    }
    void SetFillStyle(int pattern, int c) { Record("SetFillStyle", {pattern, c}); }
    // Not recorded. The curve drawer's offsets stay within 3 * 32768 of its start, so the run
    // time's error for a value no 32-bit integer holds never arises there.
    int32_t Round(double value) { return static_cast<int32_t>(std::round(value)); }
    void SetFillPattern(const FillPatternType& pattern, int c)
    {
        std::vector<int> args(pattern.begin(), pattern.end());
        // The colour goes after the pattern bytes, so it is the last argument, while SetFillStyle
        // has it second.
        args.push_back(c);
        Record("SetFillPattern", std::move(args));
    }
    void SetPaletteRegister(uint8_t reg, uint8_t value)
    {
        Record("SetPaletteRegister", {reg, value});
    }
    void SetRasterOp(uint8_t value) { Record("SetRasterOp", {value}); }
    void DrawLineDirect(int x1, int y1, int x2, int y2, uint8_t c)
    {
        // Holds the ends in the order the caller gave them; the swapping done by the real line
        // drawer does not show here.
        Record("DrawLineDirect", {x1, y1, x2, y2, c});
    }
    void PutPixelDirect(int x, int y, uint8_t c) { Record("PutPixelDirect", {x, y, c}); }
    void DrawBezier(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int n)
    {
        // One entry for the whole curve: it is not broken down into the lines that would draw it.
        Record("DrawBezier", {x1, y1, x2, y2, x3, y3, x4, y4, n});
    }
    void GetClipboardImage(int x0, int y0, int x1, int y1)
    {
        Record("GetClipboardImage", {x0, y0, x1, y1});
    }
    void PutClipboardImage(int x, int y, int mode) { Record("PutClipboardImage", {x, y, mode}); }
    void ResetPalette() { Record("ResetPalette", {}); }

private:
    void RecordPoints(std::string name, int count, const PointType* points)
    {
        // The braces make a list with one element, the count; parentheses would make count zeros.
        // Two points (1, 2) and (3, 4) end as {2, 1, 2, 3, 4}. With a count of zero or less the
        // loop does not run, so points is not read and the count stands alone.
        std::vector<int> args{count};
        for (int i = 0; i < count; ++i) {
            args.push_back(points[i].x);
            args.push_back(points[i].y);
        }
        Record(std::move(name), std::move(args));
    }
};

} // namespace ripshow
