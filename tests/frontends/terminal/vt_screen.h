#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small model of an xterm-like terminal, enough to read back what the terminal front end
// sends: printable UTF-8 (or single bytes, for a code page 437 terminal), CR, LF, cursor
// positioning (absolute, and relative moves that stop at the edges), erase in display in the
// current background (as xterm's background colour erase), SGR in 24-bit, 256 and 16 colours
// with bold and the bright codes 90 to 97 and 100 to 107, cursor visibility and shape, line wrap
// on or off, the device attributes query (counted) and CAN. Anything else is counted as unknown.
// A resize keeps what fits from the top-left corner, as a terminal that does not reflow.
struct VtCell {
    char32_t glyph = U' '; // the byte itself on a byte terminal
    bool foreground_default = true;
    bool background_default = true;
    uint32_t foreground_rgb = 0; // 24-bit colour, or the palette index in 256 and 16 colours
    uint32_t background_rgb = 0;
    bool blink = false;
    bool bold = false;
    friend bool operator==(const VtCell&, const VtCell&) = default;
};

enum class VtEncoding {
    Utf8,
    Bytes,
};

class VtScreen {
public:
    VtScreen(int columns, int rows, VtEncoding encoding = VtEncoding::Utf8);

    // Bytes may split sequences and UTF-8 characters anywhere.
    void Feed(std::string_view bytes);

    const VtCell& At(int column, int row) const;
    const std::vector<VtCell>& Cells() const { return m_cells; }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    // The window now has this size: what fits stays, the rest is lost, the cursor is kept in.
    void Resize(int columns, int rows);
    // The glyphs of count cells from (column, row), as UTF-8.
    std::string Text(int column, int row, int count) const;
    // Every cell printed since the last ClearWritten, in order.
    const std::vector<std::pair<int, int>>& Written() const { return m_written; }
    void ClearWritten() { m_written.clear(); }

    int CursorColumn() const { return m_column; }
    int CursorRow() const { return m_row; }
    bool CursorVisible() const { return m_cursor_visible; }
    int CursorShape() const { return m_cursor_shape; } // last DECSCUSR parameter, -1 if none
    bool WrapEnabled() const { return m_wrap; }
    bool Blinking() const { return m_blink; }
    bool ColorsDefault() const { return m_foreground_default && m_background_default && !m_blink; }
    int Clears() const { return m_clears; }
    int UnknownSequences() const { return m_unknown; }
    int Scrolls() const { return m_scrolls; }
    // Device attributes queries ("ESC [ c") received.
    int Queries() const { return m_queries; }

private:
    void Print(char32_t glyph);
    void LineFeed();
    void
    ControlSequence(std::string_view parameters, std::string_view intermediates, char final_byte);
    void SelectGraphicRendition(const std::vector<int>& values);

    int m_columns;
    int m_rows;
    VtEncoding m_encoding;
    bool m_bold = false;
    int m_queries = 0;
    std::vector<VtCell> m_cells;
    std::vector<std::pair<int, int>> m_written;
    int m_column = 0;
    int m_row = 0;
    bool m_wrap_pending = false;
    bool m_cursor_visible = true;
    int m_cursor_shape = -1;
    bool m_wrap = true;
    bool m_foreground_default = true;
    bool m_background_default = true;
    uint32_t m_foreground_rgb = 0;
    uint32_t m_background_rgb = 0;
    bool m_blink = false;
    int m_clears = 0;
    int m_unknown = 0;
    int m_scrolls = 0;
    std::string m_pending; // an unfinished escape sequence or UTF-8 character
};
