#include "screen_renderer.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cp437.h"

namespace frontends {

namespace {

constexpr const char* ResetColors = "\x1b[0m";
constexpr const char* ClearScreen = "\x1b[H\x1b[2J";
constexpr const char* WrapOff = "\x1b[?7l";
constexpr const char* WrapOn = "\x1b[?7h";
constexpr const char* CursorOff = "\x1b[?25l";
constexpr const char* CursorOn = "\x1b[?25h";
constexpr const char* CursorSteadyUnderline = "\x1b[4 q";
constexpr const char* CursorDefaultShape = "\x1b[0 q";

uint32_t Rgb(const pc::Rgb666& entry)
{
    return static_cast<uint32_t>(pc::Intensity6To8(entry.red6)) << 16 |
           static_cast<uint32_t>(pc::Intensity6To8(entry.green6)) << 8 |
           static_cast<uint32_t>(pc::Intensity6To8(entry.blue6));
}

void AppendNumber(std::string& out, int value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    out += digits;
}

void AppendColor(std::string& out, const char* introducer, uint32_t rgb)
{
    char text[32];
    std::snprintf(text,
                  sizeof text,
                  "%s;2;%u;%u;%u",
                  introducer,
                  (rgb >> 16) & 0xFF,
                  (rgb >> 8) & 0xFF,
                  rgb & 0xFF);
    out += text;
}

std::string CursorPosition(int column, int row)
{
    std::string move = "\x1b[";
    if (row > 0 || column > 0) {
        AppendNumber(move, row + 1);
    }
    if (column > 0) {
        move += ';';
        AppendNumber(move, column + 1);
    }
    move += 'H';
    return move;
}

std::string CursorForward(int count)
{
    std::string move = "\x1b[";
    if (count > 1) {
        AppendNumber(move, count);
    }
    move += 'C';
    return move;
}

bool IsBlank(char32_t glyph)
{
    return glyph == U' ';
}

} // namespace

bool LooksTheSame(const ShownCell& a, const ShownCell& b)
{
    if (a.glyph != b.glyph || a.background_rgb != b.background_rgb) {
        return false;
    }
    return IsBlank(a.glyph) || (a.foreground_rgb == b.foreground_rgb && a.blink == b.blink);
}

ShownFrame ShowMachine(const pc::Machine& machine)
{
    std::array<uint32_t, 16> colors{};
    for (int i = 0; i < 16; ++i) {
        uint8_t dac_index = static_cast<uint8_t>(machine.attribute.PaletteRegister(i) & 0x3F);
        colors[static_cast<std::size_t>(i)] = Rgb(machine.dac.Entry(dac_index));
    }
    bool blink_enabled = machine.attribute.BlinkEnabled();
    const auto& text = machine.ActiveText();
    ShownFrame frame;
    for (std::size_t i = 0; i < frame.cells.size(); ++i) {
        uint8_t character = text[2 * i];
        uint8_t attribute = text[2 * i + 1];
        ShownCell& cell = frame.cells[i];
        cell.glyph = Cp437ToUnicode(character);
        cell.foreground_rgb = colors[attribute & 0x0F];
        if (blink_enabled) {
            cell.background_rgb = colors[(attribute >> 4) & 0x07];
            cell.blink = (attribute & 0x80) != 0;
        } else {
            cell.background_rgb = colors[attribute >> 4];
        }
    }
    frame.cursor.visible = machine.CursorVisible();
    frame.cursor.column = std::clamp(machine.CursorColumn(), 0, ShownFrame::Columns - 1);
    frame.cursor.row = std::clamp(machine.CursorRow(), 0, ShownFrame::Rows - 1);
    return frame;
}

std::string ScreenRenderer::Begin()
{
    m_need_clear = true;
    return WrapOff;
}

std::string ScreenRenderer::Draw(const ShownFrame& frame)
{
    std::string out;
    if (m_need_clear) {
        out += ResetColors;
        out += ClearScreen;
        m_foreground_rgb.reset();
        m_background_rgb.reset();
        m_blink = false;
        m_column = 0;
        m_row = 0;
        m_last.reset();
        m_need_clear = false;
    }
    m_cells_sent = 0;
    for (int row = 0; row < ShownFrame::Rows; ++row) {
        for (int column = 0; column < ShownFrame::Columns; ++column) {
            const ShownCell& cell = frame.At(column, row);
            if (m_last && LooksTheSame(m_last->At(column, row), cell)) {
                continue;
            }
            MoveTo(out, column, row);
            SetColors(out, cell);
            AppendUtf8(out, cell.glyph);
            ++m_cells_sent;
            if (++m_column >= ShownFrame::Columns) {
                // The terminal holds the cursor in the last column or moves it beyond: the row
                // is still known (line wrap is off, and a carriage return ends a pending wrap).
                m_column = -1;
            }
        }
    }
    if (frame.cursor.visible) {
        MoveTo(out, frame.cursor.column, frame.cursor.row);
        if (!m_cursor_shape_set) {
            out += CursorSteadyUnderline;
            m_cursor_shape_set = true;
        }
        if (m_cursor_visible != true) {
            out += CursorOn;
            m_cursor_visible = true;
        }
    } else if (m_cursor_visible != false) {
        out += CursorOff;
        m_cursor_visible = false;
    }
    m_last = frame;
    return out;
}

std::string ScreenRenderer::Finish(const ShownFrame& frame)
{
    std::string out = Draw(frame);
    out += ResetColors;
    out += CursorDefaultShape;
    out += CursorOn;
    out += WrapOn;
    out += CursorPosition(0, frame.cursor.row);
    m_foreground_rgb.reset();
    m_background_rgb.reset();
    m_blink = false;
    m_cursor_visible = true;
    m_cursor_shape_set = false;
    m_column = 0;
    m_row = frame.cursor.row;
    return out;
}

void ScreenRenderer::MoveTo(std::string& out, int column, int row)
{
    if (m_row == row && m_column == column) {
        return;
    }
    std::string best = CursorPosition(column, row);
    auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size()) {
            best = std::move(candidate);
        }
    };
    if (m_row == row) {
        if (m_column >= 0 && column > m_column) {
            consider(CursorForward(column - m_column));
        } else if (column == 0) {
            consider("\r");
        } else {
            std::string absolute = "\x1b[";
            AppendNumber(absolute, column + 1);
            absolute += 'G';
            consider(absolute);
            consider("\r" + CursorForward(column));
        }
    } else if (m_row >= 0 && row == m_row + 1) {
        // Carriage return and line feed: the next row never lies below the terminal's last.
        consider(column == 0 ? std::string("\r\n") : "\r\n" + CursorForward(column));
    }
    out += best;
    m_column = column;
    m_row = row;
}

void ScreenRenderer::SetColors(std::string& out, const ShownCell& cell)
{
    std::string parameters;
    auto add = [&parameters](const std::string& part) {
        if (!parameters.empty()) {
            parameters += ';';
        }
        parameters += part;
    };
    if (!IsBlank(cell.glyph)) {
        if (m_blink != cell.blink) {
            add(cell.blink ? "5" : "25");
            m_blink = cell.blink;
        }
        if (m_foreground_rgb != cell.foreground_rgb) {
            std::string color;
            AppendColor(color, "38", cell.foreground_rgb);
            add(color);
            m_foreground_rgb = cell.foreground_rgb;
        }
    }
    if (m_background_rgb != cell.background_rgb) {
        std::string color;
        AppendColor(color, "48", cell.background_rgb);
        add(color);
        m_background_rgb = cell.background_rgb;
    }
    if (!parameters.empty()) {
        out += "\x1b[";
        out += parameters;
        out += 'm';
    }
}

} // namespace frontends
