#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/machine.h"

// State that the console's files share; not part of the console's interface.
namespace console::detail {

inline constexpr int ScreenColumns = pc::Machine::TextColumns;
inline constexpr int ScreenRows = pc::Machine::TextRows;
// The line editor takes at most this many characters: the 128-byte buffer keeps room for the
// carriage return and line feed that end the line.
inline constexpr int LineBufferBytes = 128;
inline constexpr int LineMaxCharacters = LineBufferBytes - 2;

struct ConsoleState {
    // The window, 0-based and inclusive, in screen cells.
    int left = 0;
    int top = 0;
    int right = ScreenColumns - 1;
    int bottom = ScreenRows - 1;
    // The scan code of the last extended key, handed out by the next ReadKey; 0 when none.
    uint8_t kept_scan_code = 0;
    // The line editor's buffer. It outlives each Readln, so that Ctrl-D and Ctrl-F can bring
    // back what an earlier, longer line left in it.
    std::array<uint8_t, LineBufferBytes> line_buffer{};
    bool break_checking = true;
};

ConsoleState& State();

// Puts bytes on the screen at the BIOS cursor, acting on the control characters, without the
// Ctrl-Break check (the break itself writes through here).
void WriteBytes(pc::Machine& machine, std::string_view text);

// Microseconds that one console Write of that many characters costs on the PC.
int WriteCost(std::size_t characters);

// Blanks the cells of a rectangle (0-based, inclusive) in TextAttr through the BIOS scroll
// service, which also paints the cells in the graphics mode.
void BlankCells(pc::Machine& machine, int left, int top, int right, int bottom);

} // namespace console::detail
