/*
 * Rebuilds the screen that a terminal would show from the bytes written to it, so that tests can
 * compare cells, cursor and modes. Feed splits the stream into glyphs, control characters and
 * control sequences, and keeps an unfinished tail in m_pending for the next call. ControlSequence
 * moves the cursor, sets modes and passes colours to SelectGraphicRendition, which changes the
 * current attributes that Print copies into the cells. Input that is not supported is counted in
 * m_unknown and otherwise skipped, so a test can demand that the count stays 0.
 */
#include "vt_screen.h"

#include <algorithm>

namespace {

// The first byte tells the length, and each further byte carries six bits. ♥ is U+2665: 0xE0 | 2,
// 0x80 | 0x19 and 0x80 | 0x25 give E2 99 A5.
void AppendUtf8(std::string& out, char32_t cp)
{
    auto byte = [&out](uint32_t v) { out.push_back(static_cast<char>(static_cast<uint8_t>(v))); };
    uint32_t c = cp;
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

// Splits at the semicolons and marks a missing number with -1, because its default depends on the
// sequence. "1;;31" gives 1, -1, 31, and an empty string gives a single -1, so the result is never
// empty.
std::vector<int> Numbers(std::string_view parameters)
{
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            values.push_back(any ? value : -1);
            value = 0;
            any = false;
        }
    }
    values.push_back(any ? value : -1);
    return values;
}

int Or(int value, int fallback)
{
    return value < 0 ? fallback : value;
}

} // namespace

VtScreen::VtScreen(int columns, int rows, VtEncoding encoding)
    : m_columns(columns)
    , m_rows(rows)
    , m_encoding(encoding)
    , m_cells(static_cast<std::size_t>(columns * rows))
{}

// The cells lie row by row. There is no range check, so column and row must be on the screen.
const VtCell& VtScreen::At(int column, int row) const
{
    return m_cells[static_cast<std::size_t>(row * m_columns + column)];
}

// Keeps the top left part that fits both sizes, without reflowing lines; new cells are blank.
void VtScreen::Resize(int columns, int rows)
{
    std::vector<VtCell> cells(static_cast<std::size_t>(columns * rows));
    for (int row = 0; row < std::min(rows, m_rows); ++row) {
        for (int column = 0; column < std::min(columns, m_columns); ++column) {
            // At still works with the old width here, which is why m_columns changes only after
            // the loop.
            cells[static_cast<std::size_t>(row * columns + column)] = At(column, row);
        }
    }
    m_cells = std::move(cells);
    m_columns = columns;
    m_rows = rows;
    m_column = std::min(m_column, columns - 1);
    m_row = std::min(m_row, rows - 1);
    m_wrap_pending = false;
}

std::string VtScreen::Text(int column, int row, int count) const
{
    std::string text;
    // Stops at the right edge instead of going on in the next row, so the text may be shorter than
    // count.
    for (int i = 0; i < count && column + i < m_columns; ++i) {
        AppendUtf8(text, At(column + i, row).glyph);
    }
    return text;
}

void VtScreen::Feed(std::string_view bytes)
{
    m_pending.append(bytes);
    std::size_t i = 0;
    while (i < m_pending.size()) {
        auto c = static_cast<uint8_t>(m_pending[i]);
        if (c == 0x1B) {
            // A lone ESC at the end may be the start of a sequence cut in two. It stays in
            // m_pending until more bytes come.
            if (i + 1 >= m_pending.size()) {
                break;
            }
            char second = m_pending[i + 1];
            if (second != '[') {
                ++m_unknown;
                i += 2;
                continue;
            }
            std::size_t j = i + 2;
            std::size_t parameters_end = 0;
            bool cancelled = false;
            while (j < m_pending.size()) {
                auto d = static_cast<uint8_t>(m_pending[j]);
                // Any byte from @ to ~ ends the sequence and names its function.
                if (d >= 0x40 && d <= 0x7E) {
                    break;
                }
                if (d == 0x18) {
                    cancelled = true; // CAN ends the sequence unperformed
                    break;
                }
                // The first intermediate byte ends the parameters. In ESC [ 2 space q the
                // parameters are "2", the intermediates " " and the final byte q. Zero can stand
                // for not found, as j starts at 2 or more.
                if (d >= 0x20 && d <= 0x2F && parameters_end == 0) {
                    parameters_end = j;
                }
                ++j;
            }
            // No final byte yet: the whole sequence stays, and the next call scans it again from
            // its ESC.
            if (j >= m_pending.size()) {
                break;
            }
            if (cancelled) {
                i = j + 1;
                continue;
            }
            if (parameters_end == 0) {
                parameters_end = j;
            }
            // The views point into m_pending, which must not change before ControlSequence
            // returns; the erase waits until the end of Feed.
            std::string_view all(m_pending);
            ControlSequence(all.substr(i + 2, parameters_end - (i + 2)),
                            all.substr(parameters_end, j - parameters_end),
                            m_pending[j]);
            i = j + 1;
            continue;
        }
        if (c == '\r') {
            m_column = 0;
            m_wrap_pending = false;
            ++i;
            continue;
        }
        if (c == '\n') {
            LineFeed();
            ++i;
            continue;
        }
        if (c == 0x18) {
            ++i; // CAN outside a sequence does nothing
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            ++m_unknown;
            ++i;
            continue;
        }
        // In this mode one byte is one glyph, and its value is stored without translation to
        // Unicode.
        if (m_encoding == VtEncoding::Bytes) {
            Print(c);
            ++i;
            continue;
        }
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (i + length > m_pending.size()) {
            break;
        }
        // The lead byte gives its low bits and each following byte six more: C3 A9 is 3, then 3 <<
        // 6 | 0x29 = 0xE9, which is é.
        char32_t cp = length == 1   ? c
                      : length == 2 ? (c & 0x1F)
                      : length == 3 ? (c & 0x0F)
                                    : (c & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            cp = (cp << 6) | (static_cast<uint8_t>(m_pending[i + k]) & 0x3F);
        }
        Print(cp);
        i += length;
    }
    // Removes what was handled and keeps an incomplete sequence or character.
    m_pending.erase(0, i);
}

void VtScreen::Print(char32_t glyph)
{
    // The wrap is put off until another glyph comes, as real terminals do. Filling the last column
    // of the last row therefore does not scroll the screen by itself.
    if (m_wrap_pending && m_wrap) {
        m_column = 0;
        LineFeed();
    }
    m_wrap_pending = false;
    VtCell& cell = m_cells[static_cast<std::size_t>(m_row * m_columns + m_column)];
    cell.glyph = glyph;
    cell.foreground_default = m_foreground_default;
    cell.background_default = m_background_default;
    cell.foreground_rgb = m_foreground_rgb;
    cell.background_rgb = m_background_rgb;
    cell.blink = m_blink;
    cell.bold = m_bold;
    // Logs the position of every glyph printed, even if the cell already looked the same.
    m_written.emplace_back(m_column, m_row);
    if (m_column + 1 < m_columns) {
        ++m_column;
    } else {
        // The cursor stays in the last column. With wrap turned off, later glyphs overwrite that
        // cell.
        m_wrap_pending = true;
    }
}

// Moves down without changing the column, which needs a carriage return. On the last row the
// contents move up instead.
void VtScreen::LineFeed()
{
    m_wrap_pending = false;
    if (m_row + 1 < m_rows) {
        ++m_row;
        return;
    }
    ++m_scrolls;
    // Brings the top row round to the bottom, where the fill then blanks it.
    std::rotate(m_cells.begin(), m_cells.begin() + m_columns, m_cells.end());
    std::fill(m_cells.end() - m_columns, m_cells.end(), VtCell{});
}

void VtScreen::ControlSequence(std::string_view parameters,
                               std::string_view intermediates,
                               char final_byte)
{
    bool is_private = !parameters.empty() && parameters[0] == '?';
    std::vector<int> values = Numbers(is_private ? parameters.substr(1) : parameters);
    int first = values.empty() ? -1 : values[0];
    if (intermediates == " " && final_byte == 'q') {
        m_cursor_shape = Or(first, 0);
        return;
    }
    if (!intermediates.empty()) {
        ++m_unknown;
        return;
    }
    // Mode 25 is the visible cursor and mode 7 the automatic wrap. Only the first number of the
    // sequence is looked at.
    if (is_private && (final_byte == 'h' || final_byte == 'l')) {
        bool on = final_byte == 'h';
        if (first == 25) {
            m_cursor_visible = on;
        } else if (first == 7) {
            m_wrap = on;
        } else {
            ++m_unknown;
        }
        return;
    }
    // A colour change leaves the put-off wrap standing, while any other sequence that gets here
    // cancels it.
    m_wrap_pending = final_byte == 'm' && m_wrap_pending;
    switch (final_byte) {
    case 'H':
    case 'f':
        // Positions count from 1 in the stream and from 0 here, and a missing number means 1. ESC
        // [ 13 H is row 12, column 0, and values off the screen are moved to its edge.
        m_row = std::clamp(Or(first, 1) - 1, 0, m_rows - 1);
        m_column = std::clamp(Or(values.size() > 1 ? values[1] : -1, 1) - 1, 0, m_columns - 1);
        return;
    // For the four relative moves a missing number and 0 both mean one step, and the edge stops
    // the cursor without a scroll.
    case 'C': m_column = std::min(m_column + std::max(Or(first, 1), 1), m_columns - 1); return;
    case 'A': m_row = std::max(m_row - std::max(Or(first, 1), 1), 0); return;
    case 'B': m_row = std::min(m_row + std::max(Or(first, 1), 1), m_rows - 1); return;
    case 'D': m_column = std::max(m_column - std::max(Or(first, 1), 1), 0); return;
    case 'G': m_column = std::clamp(Or(first, 1) - 1, 0, m_columns - 1); return;
    case 'J':
        if (Or(first, 0) == 2) {
            // Erased cells take the current background, so a clear sent before the colours are
            // reset leaves a coloured screen. The cursor does not move.
            VtCell erased;
            erased.background_default = m_background_default;
            erased.background_rgb = m_background_rgb;
            std::fill(m_cells.begin(), m_cells.end(), erased);
            ++m_clears;
        } else {
            ++m_unknown;
        }
        return;
    case 'm': SelectGraphicRendition(values); return;
    case 'c':
        if (Or(first, 0) == 0 && !is_private) {
            // The device attributes query is counted but gets no answer.
            ++m_queries;
            return;
        }
        ++m_unknown;
        return;
    default: ++m_unknown; return;
    }
}

void VtScreen::SelectGraphicRendition(const std::vector<int>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A missing number is 0, so the bare ESC [ m resets the colours, blink and bold.
        int v = Or(values[i], 0);
        if (v == 0) {
            m_foreground_default = m_background_default = true;
            m_blink = false;
            m_bold = false;
        } else if (v == 1) {
            m_bold = true;
        } else if (v == 22) {
            m_bold = false;
        } else if (v >= 30 && v <= 37) {
            // The field holds a palette index here and not an RGB value: 31 stores 1, and the
            // bright 91 stores 9. A test must know which form of colour it fed.
            m_foreground_rgb = static_cast<uint32_t>(v - 30);
            m_foreground_default = false;
        } else if (v >= 90 && v <= 97) {
            m_foreground_rgb = static_cast<uint32_t>(v - 90 + 8);
            m_foreground_default = false;
        } else if (v >= 40 && v <= 47) {
            m_background_rgb = static_cast<uint32_t>(v - 40);
            m_background_default = false;
        } else if (v >= 100 && v <= 107) {
            m_background_rgb = static_cast<uint32_t>(v - 100 + 8);
            m_background_default = false;
        } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            if (v == 38) {
                m_foreground_rgb = static_cast<uint32_t>(values[i + 2]);
                m_foreground_default = false;
            } else {
                m_background_rgb = static_cast<uint32_t>(values[i + 2]);
                m_background_default = false;
            }
            // Steps over the two arguments; otherwise the 5 would be taken for blink.
            i += 2;
        } else if (v == 5) {
            m_blink = true;
        } else if (v == 25) {
            m_blink = false;
        } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
            // 38;2;255;0;0 gives 0xFF0000. If fewer than three components follow, the 38 is
            // counted as unknown instead.
            uint32_t rgb = static_cast<uint32_t>(values[i + 2]) << 16 |
                           static_cast<uint32_t>(values[i + 3]) << 8 |
                           static_cast<uint32_t>(values[i + 4]);
            if (v == 38) {
                m_foreground_rgb = rgb;
                m_foreground_default = false;
            } else {
                m_background_rgb = rgb;
                m_background_default = false;
            }
            i += 4;
        } else if (v == 39) {
            m_foreground_default = true;
        } else if (v == 49) {
            m_background_default = true;
        } else {
            ++m_unknown;
        }
    }
}
