/*
 * Translates one parsed RIP command into calls on a graphics library. Dispatch picks a table by
 * the command's level, and the table picks a case by letter, reads the parameters at fixed places
 * and makes the calls. The same templates serve the drawing library and the recording one, so both
 * see the same sequence. Drawing state such as colour and position lives behind the library, which
 * is why the order of commands matters.
 */
#include "commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "library.h"
#include "reader.h"

namespace ripshow {

namespace {

// Two base-36 digits reach 1295, more than a byte holds: 1295 is 50Fh and becomes 0Fh.
uint8_t LowByte(uint16_t value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

// The buffer holds a two-digit point count, then four digits per point: point 0 has x at offset 2
// and y at 4, point 1 has them at 6 and 8.
template<typename Library> void ReadPolygon(const Command& command, Library& library, bool filled)
{
    // The cap keeps the loop inside the fixed array: a count of 600 reads and draws 512 points,
    // and the rest of the parameters are ignored.
    const int count = std::min<int>(command.ReadParam(0, 2), PointListCapacity);
    std::array<PointType, PointListCapacity> point_list{};
    for (int j = 0; j < count; ++j) {
        point_list[static_cast<std::size_t>(j)].x =
                static_cast<int16_t>(command.ReadParam(4 * j + 2, 2));
        point_list[static_cast<std::size_t>(j)].y =
                static_cast<int16_t>(command.ReadParam(4 * j + 4, 2));
    }
    if (filled) {
        library.FillPoly(count, point_list.data());
    } else {
        library.DrawPoly(count, point_list.data());
    }
}

// Sets the library's write mode, then the raster operation, then draws a one-pixel line at the
// screen's corner. The line comes last so that it is drawn with the new raster operation in place.
template<typename Library> void SetWriteModeSequence(const Command& command, Library& library)
{
    const int mode = command.ReadCoordinate(0);
    library.SetWriteMode(mode);
    if (mode == 0) {
        library.SetRasterOp(0);
        // The one-pixel line must leave screen pixel (0, 0) as it was, so its colour is read
        // from the screen itself: the library's GetPixel counts from the viewport's corner.
        library.DrawLineDirect(0, 0, 0, 0, static_cast<uint8_t>(library.ScreenPixel(0, 0)));
    } else {
        // Every nonzero mode comes this way, not just 1, and the line takes the fixed colour 0
        // instead of a pixel read back from the screen.
        library.SetRasterOp(24);
        library.DrawLineDirect(0, 0, 0, 0, 0);
    }
}

// Restores the full text window of 80 by 43 cells and the full 640 by 350 viewport before
// clearing, so that the clearing is not confined to an earlier, smaller area. It makes no call for
// drawing colour, line style, fill style or write mode.
template<typename Library> void ResetSequence(Library& library)
{
    library.Window(0, 0, 79, 42);
    library.SetViewPort(0, 0, 639, 349, true);
    library.ClrScr();
    library.ClearDevice();
    library.ResetPalette();
}

// Case matters in the letters: 'e' clears the text window and 'E' the graphics screen.
// ReadCoordinate takes the number of a two-digit field, while ReadParam takes a character offset
// and a width, so field 3 starts at offset 6. An unknown letter does nothing.
template<typename Library> void ExecuteLevel0(const Command& command, Library& library, char letter)
{
    switch (letter) {
    case 'w': {
        const int x0 = command.ReadCoordinate(0);
        const int y0 = command.ReadCoordinate(1);
        const int x1 = command.ReadCoordinate(2);
        const int y1 = command.ReadCoordinate(3);
        library.Window(x0, y0, x1, y1);
        break;
    }
    case 'v': {
        const int x0 = command.ReadCoordinate(0);
        const int y0 = command.ReadCoordinate(1);
        const int x1 = command.ReadCoordinate(2);
        const int y1 = command.ReadCoordinate(3);
        library.SetViewPort(x0, y0, x1, y1, true);
        break;
    }
    case '*': ResetSequence(library); break;
    case 'e': library.ClrScr(); break;
    case 'E': library.ClearDevice(); break;
    case 'g': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        library.GotoXY(x, y);
        break;
    }
    case 'H': library.GotoXY(0, 0); break;
    case '>': library.ClrEol(); break;
    case 'c': library.SetColor(command.ReadCoordinate(0)); break;
    // Sixteen two-digit values with no separators, one per palette register: register 15 is read
    // from offset 30.
    case 'Q':
        for (int i = 0; i < 16; ++i) {
            library.SetPaletteRegister(static_cast<uint8_t>(i),
                                       LowByte(command.ReadParam(2 * i, 2)));
        }
        break;
    case 'a': {
        const uint8_t index = LowByte(command.ReadParam(0, 2));
        const uint8_t value = LowByte(command.ReadParam(2, 2));
        library.SetPaletteRegister(index, value);
        break;
    }
    case 'W': SetWriteModeSequence(command, library); break;
    case 'm': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        library.MoveTo(x, y);
        break;
    }
    // The whole buffer is the text. It is drawn at the library's current position, so an earlier
    // move decides where it appears.
    case 'T': library.OutText(command.BufferText(1, command.CommandBuffer.Len)); break;
    case '@': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        // Text positions count from 1, unlike parameter offsets: x and y fill characters 1 to 4,
        // and the text starts at 5.
        const std::string text = command.BufferTextFrom(5);
        library.OutTextXY(x, y, text);
        break;
    }
    case 'Y': {
        const int font = command.ReadCoordinate(0);
        const int direction = command.ReadCoordinate(1);
        const int size = command.ReadCoordinate(2);
        library.SetTextStyle(font, direction, size);
        break;
    }
    case 'X': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        // The command carries no colour of its own here; the pixel takes the library's current
        // drawing colour, cut to a byte.
        library.PutPixelDirect(x, y, static_cast<uint8_t>(library.GetColor()));
        break;
    }
    // These three share one layout of two corner points and differ only in the call made.
    case 'L':
    case 'R':
    case 'B': {
        const int x0 = command.ReadCoordinate(0);
        const int y0 = command.ReadCoordinate(1);
        const int x1 = command.ReadCoordinate(2);
        const int y1 = command.ReadCoordinate(3);
        if (letter == 'L') {
            library.Line(x0, y0, x1, y1);
        } else if (letter == 'R') {
            library.Rectangle(x0, y0, x1, y1);
        } else {
            library.Bar(x0, y0, x1, y1);
        }
        break;
    }
    case 'C': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        const int radius = command.ReadCoordinate(2);
        library.Circle(x, y, radius);
        break;
    }
    // Both letters make the same call, with the angles read before the two radii.
    case 'O':
    case 'V': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        const int start = command.ReadCoordinate(2);
        const int end = command.ReadCoordinate(3);
        const int x_radius = command.ReadCoordinate(4);
        const int y_radius = command.ReadCoordinate(5);
        library.Ellipse(x, y, start, end, x_radius, y_radius);
        break;
    }
    // A filled ellipse has no angles, so its radii are fields 2 and 3, not 4 and 5 as in the case
    // above.
    case 'o': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        const int x_radius = command.ReadCoordinate(2);
        const int y_radius = command.ReadCoordinate(3);
        library.FillEllipse(x, y, x_radius, y_radius);
        break;
    }
    case 'A':
    case 'I': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        const int start = command.ReadCoordinate(2);
        const int end = command.ReadCoordinate(3);
        const int radius = command.ReadCoordinate(4);
        if (letter == 'A') {
            library.Arc(x, y, start, end, radius);
        } else {
            library.PieSlice(x, y, start, end, radius);
        }
        break;
    }
    case 'i': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        const int start = command.ReadCoordinate(2);
        const int end = command.ReadCoordinate(3);
        const int x_radius = command.ReadCoordinate(4);
        const int y_radius = command.ReadCoordinate(5);
        library.Sector(x, y, start, end, x_radius, y_radius);
        break;
    }
    // Four control points as x and y pairs, then the number of segments in p[8]. A count of 0
    // draws nothing, as the curve code returns before its first MoveTo.
    case 'Z': {
        std::array<int, 9> p{};
        for (int k = 0; k < 9; ++k) {
            p[static_cast<std::size_t>(k)] = command.ReadCoordinate(k);
        }
        library.DrawBezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
        break;
    }
    case 'P': ReadPolygon(command, library, false); break;
    case 'p': ReadPolygon(command, library, true); break;
    case 'F': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        const int border = command.ReadCoordinate(2);
        library.FloodFill(x, y, border);
        break;
    }
    // The pattern is a 16-bit value of four digits at offset 2, which fills the places of fields 1
    // and 2. The thickness is therefore field 3, at offset 6.
    case '=': {
        const int style = command.ReadCoordinate(0);
        const uint16_t pattern = command.ReadParam(2, 4);
        const int thickness = command.ReadCoordinate(3);
        library.SetLineStyle(style, pattern, thickness);
        break;
    }
    case 'S': {
        const int pattern = command.ReadCoordinate(0);
        const int color = command.ReadCoordinate(1);
        library.SetFillStyle(pattern, color);
        break;
    }
    // Eight pattern bytes at offsets 0 to 14, each cut to 8 bits, followed by the colour as field
    // 8, at offset 16.
    case 's': {
        FillPatternType pattern{};
        for (int i = 0; i < 8; ++i) {
            pattern[static_cast<std::size_t>(i)] = LowByte(command.ReadParam(2 * i, 2));
        }
        library.SetFillPattern(pattern, command.ReadCoordinate(8));
        break;
    }
    default: break;
    }
}

// The letters mean something else at this level: 'C' copies a region where level 0 draws a circle,
// and 'P' puts the copy back where level 0 draws a polygon.
template<typename Library> void ExecuteLevel1(const Command& command, Library& library, char letter)
{
    switch (letter) {
    case 'C': {
        const int x0 = command.ReadCoordinate(0);
        const int y0 = command.ReadCoordinate(1);
        const int x1 = command.ReadCoordinate(2);
        const int y1 = command.ReadCoordinate(3);
        library.GetClipboardImage(x0, y0, x1, y1);
        break;
    }
    case 'P': {
        const int x = command.ReadCoordinate(0);
        const int y = command.ReadCoordinate(1);
        // Handed on as read, with no range check here. The put draws nothing unless an earlier
        // copy succeeded.
        const int mode = command.ReadCoordinate(2);
        library.PutClipboardImage(x, y, mode);
        break;
    }
    default: break; // "K" (kill mouse fields) and every other letter do nothing here.
    }
}

template<typename Library> void Dispatch(const Command& command, Library& library)
{
    const std::string& level = command.CommandLevel;
    // A missing level counts as level 0, and only the first character is looked at, so "10" uses
    // the level 1 table. Any other first character makes the command do nothing.
    const char table = level.empty() ? '0' : level.front();
    if (table == '0') {
        ExecuteLevel0(command, library, command.CommandLetter);
    } else if (table == '1') {
        ExecuteLevel1(command, library, command.CommandLetter);
    }
}

} // namespace

// The library object is built anew for each command; what must last from one command to the next
// is kept in the viewer it refers to.
void ExecuteCommand(Viewer& viewer, const Command& command)
{
    DirectLibrary library{viewer};
    Dispatch(command, library);
}

void ExecuteCommandRecorded(const Command& command, RecordingLibrary& library)
{
    Dispatch(command, library);
}

// Formats a call as text: name F, arguments 5 and 7 and text Hi give F(5, 7, "Hi"). With neither
// arguments nor text the result is F().
std::string ToString(const RecordedCall& call)
{
    std::string out = call.name + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        out += (i ? ", " : "") + std::to_string(call.args[i]);
    }
    // An empty text is left out, quotes included, so such a call reads the same as one that has no
    // text.
    if (!call.text.empty()) {
        out += (call.args.empty() ? "\"" : ", \"") + call.text + "\"";
    }
    return out + ")";
}

} // namespace ripshow
