#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/machine.h"
#include "terminal_caps.h"

namespace frontends {

// One text cell as the person sees it: the glyph and the 24-bit colours that the attribute
// palette and the DAC give its attribute now.
struct ShownCell {
    char32_t glyph = U' ';
    uint32_t foreground_rgb = 0; // 0xRRGGBB
    uint32_t background_rgb = 0;
    bool blink = false;
    friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

// A blank cell, or one drawn in its background colour, shows only its background, so its glyph
// (for the second kind), foreground and blink do not matter.
bool LooksTheSame(const ShownCell& a, const ShownCell& b);

// The xterm palette index (16 to 255: the 6 x 6 x 6 cube and the grey ramp) nearest to a
// colour. The first 16 entries are left out, as terminals give them colours of their own.
int Nearest256(uint32_t rgb);
// The ANSI colour (0 to 7 normal, 8 to 15 bright, in the ANSI order black, red, green, yellow,
// blue, magenta, cyan, white) nearest to a colour, against the PC's own 16 colours.
int Nearest16(uint32_t rgb);
// The byte sent for a code page 437 character on a code page 437 terminal: the character
// itself, except the control codes 0 to 31 and 127, which the terminal would act on and which
// are sent as a printable character that looks like their glyph, and 255 sent as a space.
uint8_t Cp437OutputByte(uint8_t character);

struct ShownCursor {
    bool visible = false;
    int column = 0; // 0-based
    int row = 0;
    friend bool operator==(const ShownCursor&, const ShownCursor&) = default;
};

// The whole 80 x 25 text screen as shown.
struct ShownFrame {
    static constexpr int Columns = pc::Machine::TextColumns;
    static constexpr int Rows = pc::Machine::TextRows;

    std::array<ShownCell, static_cast<std::size_t>(Columns* Rows)> cells{};
    ShownCursor cursor{};

    ShownCell& At(int column, int row)
    {
        return cells[static_cast<std::size_t>(row * Columns + column)];
    }
    const ShownCell& At(int column, int row) const
    {
        return cells[static_cast<std::size_t>(row * Columns + column)];
    }
};

// What the machine's text screen shows now. Each attribute nibble selects an attribute palette
// register, whose 6-bit value selects the DAC entry that gives the colour; attribute bit 7 is
// blink when the attribute controller has blink enabled and a bright background bit otherwise.
// The page 0 cursor shows unless its start line has the "off" value in bits 5 and 6.
ShownFrame ShowMachine(const pc::Machine& machine);

// Where the cursor is left for the shell when the terminal is given back.
enum class PromptRow {
    DosCursor,   // column 1 of the row of the frame's cursor, as after the DOS program
    BelowScreen, // column 1 of a fresh line below the 25 rows, so the prompt cannot hit the art
};

// The bytes that move the cursor to a fresh line below the screen.
std::string LeaveBelowScreen();

// Turns frames into the bytes that bring a terminal from the frame sent last to the new one:
// only the cells that look different on that terminal are written, colours as SGR in the
// terminal's colour mode changed only where they differ from the colours in force, the cursor
// moved by the shortest sequence, glyphs in the terminal's character set. Pure: it writes
// nothing itself and keeps only what it sent.
class ScreenRenderer {
public:
    ScreenRenderer() = default;
    explicit ScreenRenderer(TerminalCaps caps)
        : m_caps(caps)
    {}

    // Prepares the terminal: line wrap off, so that nothing drawn in the last column moves
    // the screen. The first Draw clears the terminal to the frame's commonest background and
    // sends every other cell. Rows are reached by absolute moves and cursor down, never by a
    // line feed, so that nothing scrolls.
    std::string Begin();
    // The bytes from the frame sent last to this one: the changed cells, or the whole frame on
    // a cleared screen where that is shorter.
    std::string Draw(const ShownFrame& frame);
    // Draws frame, then gives the terminal back: colours reset, cursor shown in the terminal's
    // default shape, line wrap on, and the cursor where prompt says, so that what the shell
    // writes next follows the screen.
    std::string Finish(const ShownFrame& frame, PromptRow prompt = PromptRow::DosCursor);
    // Gives the terminal back as Finish does, over whatever it shows now.
    std::string Restore(PromptRow prompt, int cursor_row);
    // The terminal's contents are no longer known (it was resized): the next Draw clears it
    // and sends every cell.
    void Invalidate() { m_need_clear = true; }

    // The number of cells that the last Draw wrote.
    int CellsSent() const { return m_cells_sent; }

private:
    // A cell as this terminal shows it: colours as the codes of the colour mode, and a cell
    // that shows only its background as a space.
    struct SentCell {
        char32_t glyph = U' ';
        uint32_t foreground = 0;
        uint32_t background = 0;
        bool blink = false;
        friend bool operator==(const SentCell&, const SentCell&) = default;
    };
    using SentFrame = std::array<SentCell, ShownFrame::Columns * ShownFrame::Rows>;
    SentCell ToSent(const ShownCell& cell) const;
    std::string DrawSent(const SentFrame& sent, const ShownCursor& cursor);
    void MoveTo(std::string& out, int column, int row);
    void SetColors(std::string& out, const SentCell& cell);
    void AppendGlyph(std::string& out, char32_t glyph) const;

    TerminalCaps m_caps{};
    std::optional<SentFrame> m_last;
    bool m_need_clear = true;
    // What the terminal is known to be in; -1 and nullopt stand for not known.
    int m_column = -1;
    int m_row = -1;
    std::optional<uint32_t> m_foreground;
    std::optional<uint32_t> m_background;
    std::optional<bool> m_blink;
    std::optional<bool> m_cursor_visible;
    bool m_cursor_shape_set = false;
    int m_cells_sent = 0;
};

} // namespace frontends
