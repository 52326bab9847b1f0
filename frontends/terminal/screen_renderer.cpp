/*
 * Turns the machine's text page into the bytes that bring a terminal to the same picture.
 * ShowMachine resolves characters and attributes to glyphs and RGB colours, ToSent reduces those
 * to what the terminal's colour mode can express, and DrawSent sends the cells that differ from
 * m_last, the picture the terminal is taken to hold. The renderer also mirrors the terminal's
 * cursor, colours and blink, so the returned strings must be written completely and in order.
 * Begin comes before the first drawing, and Finish or Restore hands the terminal back.
 */
#include "screen_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "cp437.h"

namespace frontends {

namespace {

constexpr const char* ResetColors = "\x1b[0m";
// Homes the cursor as well, because the erase alone leaves it where it was on xterm, and DrawSent
// counts on column 0, row 0 afterwards.
constexpr const char* ClearScreen = "\x1b[H\x1b[2J";
constexpr const char* WrapOff = "\x1b[?7l";
constexpr const char* WrapOn = "\x1b[?7h";
constexpr const char* CursorOff = "\x1b[?25l";
constexpr const char* CursorOn = "\x1b[?25h";
constexpr const char* CursorSteadyUnderline = "\x1b[4 q";
constexpr const char* CursorDefaultShape = "\x1b[0 q";

// Packs the colour as 0xRRGGBB, the layout that Distance, Nearest256 and SetColors take apart
// again by shifting.
uint32_t Rgb(const pc::Rgb666& entry)
{
    return static_cast<uint32_t>(pc::Intensity6To8(entry.red6)) << 16 |
           static_cast<uint32_t>(pc::Intensity6To8(entry.green6)) << 8 |
           static_cast<uint32_t>(pc::Intensity6To8(entry.blue6));
}

void AppendNumber(std::string& out, int value)
{
    // Room enough for a 32-bit int: at most eleven characters with the sign, and the terminating
    // NUL.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    out += digits;
}

// Takes zero-based coordinates, where the terminal counts from 1. Parameters equal to 1 are left
// out where possible: column 0, row 0 gives "ESC [ H" and column 0, row 4 gives "ESC [ 5 H", but
// column 4, row 0 needs "ESC [ 1 ; 5 H".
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

// The count must be at least 1: a count of 0 would come out as "ESC [ C", which moves by one
// column.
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

int Squared(int value)
{
    return value * value;
}

// The square root is left out since distances are only compared with each other. The largest
// value, 3 * 255 * 255 = 195075, fits an int easily.
int Distance(uint32_t rgb, int red8, int green8, int blue8)
{
    return Squared(static_cast<int>((rgb >> 16) & 0xFF) - red8) +
           Squared(static_cast<int>((rgb >> 8) & 0xFF) - green8) +
           Squared(static_cast<int>(rgb & 0xFF) - blue8);
}

// The six levels of each axis of the xterm colour cube (indexes 16 to 231).
constexpr std::array<int, 6> CubeLevels = {0, 95, 135, 175, 215, 255};

// Only a strictly closer level replaces the best so far, so a tie goes to the darker one: 115 is
// 20 away from both 95 and 135 and gives step 1.
int NearestCubeStep(int value8)
{
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(CubeLevels[static_cast<std::size_t>(i)] - value8) <
            std::abs(CubeLevels[static_cast<std::size_t>(best)] - value8)) {
            best = i;
        }
    }
    return best;
}

// clang-format off
// The PC's 16 text colours as the default DAC gives them, in ANSI order (so that index i is
// SGR 30 + i, and 8 + i the bright form).
constexpr std::array<std::array<int, 3>, 16> AnsiColors = {{
    {  0,   0,   0}, {170,   0,   0}, {  0, 170,   0}, {170,  85,   0},
    {  0,   0, 170}, {170,   0, 170}, {  0, 170, 170}, {170, 170, 170},
    { 85,  85,  85}, {255,  85,  85}, { 85, 255,  85}, {255, 255,  85},
    { 85,  85, 255}, {255,  85, 255}, { 85, 255, 255}, {255, 255, 255},
}};

// Printable look-alikes of the glyphs of the control codes 0 to 31, for terminals that would
// act on the codes themselves.
constexpr std::array<uint8_t, 32> ControlLookAlikes = {
    ' ',  'o',  'o',  'v',  '*',  '*',  '*',  0xF9, 0xDB, 'o',  0xDB, '*',  '*',  '*',  '*',  '*',
    '>',  '<',  '|',  '!',  'P',  'S',  0xDC, '|',  '^',  'v',  '>',  '<',  0xC0, '-',  '^',  'v',
};
// clang-format on

} // namespace

// A glyph drawn in its own background colour cannot be seen, so it counts as blank. Two blank
// cells on the same background are equal whatever their glyph, foreground or blink: a red A on red
// looks like a space on red.
bool LooksTheSame(const ShownCell& a, const ShownCell& b)
{
    if (a.background_rgb != b.background_rgb) {
        return false;
    }
    const bool a_blank = IsBlank(a.glyph) || a.foreground_rgb == a.background_rgb;
    const bool b_blank = IsBlank(b.glyph) || b.foreground_rgb == b.background_rgb;
    if (a_blank || b_blank) {
        return a_blank && b_blank;
    }
    return a.glyph == b.glyph && a.foreground_rgb == b.foreground_rgb && a.blink == b.blink;
}

// Finds the best cube entry and the best grey, then takes the closer, the cube winning a tie. For
// 0x808080 the cube offers 135 on each axis (index 102, distance 147), while the ramp has 128
// exactly at step 12, so the result is 244.
int Nearest256(uint32_t rgb)
{
    const int red8 = static_cast<int>((rgb >> 16) & 0xFF);
    const int green8 = static_cast<int>((rgb >> 8) & 0xFF);
    const int blue8 = static_cast<int>(rgb & 0xFF);
    const int r = NearestCubeStep(red8);
    const int g = NearestCubeStep(green8);
    const int b = NearestCubeStep(blue8);
    const int cube = 16 + 36 * r + 6 * g + b;
    const int cube_distance = Distance(rgb,
                                       CubeLevels[static_cast<std::size_t>(r)],
                                       CubeLevels[static_cast<std::size_t>(g)],
                                       CubeLevels[static_cast<std::size_t>(b)]);
    // The grey ramp 232 to 255 runs from 8 to 238 in steps of 10.
    const int mean = (red8 + green8 + blue8) / 3;
    // Adding 5 rounds to the nearest step instead of down. The clamp keeps white on the ramp: a
    // mean of 255 would give step 25, past the last one.
    const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
    const int grey = 8 + 10 * step;
    return Distance(rgb, grey, grey, grey) < cube_distance ? 232 + step : cube;
}

// The result is an index in ANSI order, not a PC attribute number: pure blue (0, 0, 170) gives 4.
// On a tie the lower index stays.
int Nearest16(uint32_t rgb)
{
    int best = 0;
    int best_distance = Distance(rgb, 0, 0, 0);
    for (int i = 1; i < 16; ++i) {
        const auto& color = AnsiColors[static_cast<std::size_t>(i)];
        const int distance = Distance(rgb, color[0], color[1], color[2]);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// Gives a byte the terminal will print rather than act on, so that a cell advances the cursor by
// exactly one column, as DrawSent assumes.
uint8_t Cp437OutputByte(uint8_t character)
{
    if (character < 32) {
        return ControlLookAlikes[character];
    }
    if (character == 127) {
        return '^'; // the house glyph
    }
    if (character == 255) {
        return ' ';
    }
    return character;
}

// A colour takes two lookups: the attribute's four bits choose a palette register, and that
// register chooses the DAC entry. All 16 are resolved once up front, so the loop over the cells
// only indexes.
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
        // Each cell takes two bytes, the character and then its attribute, so the text must hold
        // at least twice as many bytes as the frame has cells.
        uint8_t character = text[2 * i];
        uint8_t attribute = text[2 * i + 1];
        ShownCell& cell = frame.cells[i];
        cell.glyph = Cp437ToUnicode(character);
        cell.foreground_rgb = colors[attribute & 0x0F];
        // Bit 7 means either blink or a bright background. Attribute 0x9E is colour 14 blinking on
        // colour 1 with blink enabled, and colour 14 steady on colour 9 without.
        if (blink_enabled) {
            cell.background_rgb = colors[(attribute >> 4) & 0x07];
            cell.blink = (attribute & 0x80) != 0;
        } else {
            cell.background_rgb = colors[attribute >> 4];
        }
    }
    frame.cursor.visible = machine.CursorVisible();
    // A machine can place its cursor outside the visible page; the clamp keeps the coordinates
    // within what MoveTo can address.
    frame.cursor.column = std::clamp(machine.CursorColumn(), 0, ShownFrame::Columns - 1);
    frame.cursor.row = std::clamp(machine.CursorRow(), 0, ShownFrame::Rows - 1);
    return frame;
}

// Only line wrap is switched off here; the clear waits for the next Draw, which knows the
// background to clear to. With wrap on, writing the last column of the last row could scroll the
// screen.
std::string ScreenRenderer::Begin()
{
    m_need_clear = true;
    return WrapOff;
}

// Cells are compared in this reduced form, so a change of colour that ends in the same terminal
// code costs no bytes. Where only the background shows, glyph, foreground and blink keep their
// defaults, which makes all such cells of one background equal.
ScreenRenderer::SentCell ScreenRenderer::ToSent(const ShownCell& cell) const
{
    auto code = [this](uint32_t rgb) -> uint32_t {
        switch (m_caps.color) {
        case ColorMode::Ansi16: return static_cast<uint32_t>(Nearest16(rgb));
        case ColorMode::Xterm256: return static_cast<uint32_t>(Nearest256(rgb));
        case ColorMode::Rgb24: break;
        }
        return rgb;
    };
    SentCell sent;
    sent.background = code(cell.background_rgb);
    if (m_caps.color == ColorMode::Ansi16) {
        // Compared as the terminal will show it: without bright backgrounds on code page 437.
        sent.background = static_cast<uint32_t>(Ansi16Shown(
                ColorLayer::Background, static_cast<int>(sent.background), m_caps.charset));
    }
    const uint32_t foreground = code(cell.foreground_rgb);
    // Tested on the reduced codes, because two different RGB colours may fall on the same code and
    // hide the glyph on this terminal.
    if (IsBlank(cell.glyph) || foreground == sent.background) {
        return sent; // only the background shows
    }
    sent.glyph = cell.glyph;
    sent.foreground = foreground;
    sent.blink = cell.blink;
    return sent;
}

void ScreenRenderer::AppendGlyph(std::string& out, char32_t glyph) const
{
    if (m_caps.charset == Charset::Utf8) {
        AppendUtf8(out, glyph);
        return;
    }
    // A glyph without a code page 437 byte becomes a question mark, so the cell is still filled
    // and the column count stays right.
    const std::optional<uint8_t> character = UnicodeToCp437(glyph);
    out.push_back(static_cast<char>(Cp437OutputByte(character.value_or('?'))));
}

std::string ScreenRenderer::Draw(const ShownFrame& frame)
{
    SentFrame sent{};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = ToSent(frame.cells[i]);
    }
    if (m_need_clear || !m_last) {
        return DrawSent(sent, frame.cursor);
    }
    // A frame that is mostly new (another screen, or one gone blank) costs less drawn whole on
    // a screen cleared to its commonest background.
    ScreenRenderer cleared = *this;
    // Both drawings start from the same state, one on a copy. The state kept must belong to the
    // string returned, since it describes the terminal after exactly those bytes; a tie keeps the
    // incremental one and spares an erase.
    cleared.m_need_clear = true;
    std::string whole = cleared.DrawSent(sent, frame.cursor);
    std::string changes = DrawSent(sent, frame.cursor);
    if (whole.size() < changes.size()) {
        *this = std::move(cleared);
        return whole;
    }
    return changes;
}

std::string ScreenRenderer::DrawSent(const SentFrame& sent, const ShownCursor& cursor)
{
    std::string out;
    if (m_need_clear) {
        // Erasing fills the screen with the background in force (as on xterm, tmux and
        // ANSI.SYS), so the cells of that background need not be sent one by one.
        std::vector<uint32_t> backgrounds;
        backgrounds.reserve(sent.size());
        for (const SentCell& cell : sent) {
            backgrounds.push_back(cell.background);
        }
        // Sorting puts equal backgrounds side by side, so the length of a run is a count: 0, 0, 4,
        // 4, 4 has runs of 2 and 3 and yields 4. On a tie the lowest code wins.
        std::sort(backgrounds.begin(), backgrounds.end());
        uint32_t commonest = backgrounds.front();
        std::size_t best_run = 0;
        for (std::size_t start = 0; start < backgrounds.size();) {
            std::size_t end = start;
            while (end < backgrounds.size() && backgrounds[end] == backgrounds[start]) {
                ++end;
            }
            if (end - start > best_run) {
                best_run = end - start;
                commonest = backgrounds[start];
            }
            start = end;
        }
        // The remembered colours are dropped together with the reset, so SetColors is bound to
        // send the background again. It has to be in force before the erase, which fills with it.
        out += ResetColors;
        m_foreground.reset();
        m_background.reset();
        m_blink = false;
        SentCell blank;
        blank.background = commonest;
        SetColors(out, blank);
        out += ClearScreen;
        m_column = 0;
        m_row = 0;
        // The terminal now shows blanks of one background everywhere; recording that lets the loop
        // below skip the cells which already match.
        m_last.emplace();
        m_last->fill(blank);
        m_need_clear = false;
    }
    // Restarts with each drawing, so after Draw it counts the cells of the string returned, not of
    // the one discarded.
    m_cells_sent = 0;
    for (int row = 0; row < ShownFrame::Rows; ++row) {
        for (int column = 0; column < ShownFrame::Columns; ++column) {
            const auto index = static_cast<std::size_t>(row * ShownFrame::Columns + column);
            const SentCell& cell = sent[index];
            if (m_last && (*m_last)[index] == cell) {
                continue;
            }
            MoveTo(out, column, row);
            SetColors(out, cell);
            AppendGlyph(out, cell.glyph);
            ++m_cells_sent;
            if (++m_column >= ShownFrame::Columns) {
                // The terminal holds the cursor in the last column or moves it beyond: the row
                // is still known (line wrap is off, and a carriage return ends a pending wrap).
                m_column = -1;
            }
        }
    }
    // The cursor is placed after the cells, as writing them moves it. A hidden cursor may stay
    // wherever the drawing left it.
    if (cursor.visible) {
        MoveTo(out, cursor.column, cursor.row);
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
    m_last = sent;
    return out;
}

std::string ScreenRenderer::Finish(const ShownFrame& frame, PromptRow prompt)
{
    std::string out = Draw(frame);
    out += Restore(prompt, frame.cursor.row);
    return out;
}

// Puts back colours, cursor shape, cursor and line wrap, and brings the mirrored state into line.
// Line wrap is on afterwards, so Begin is needed before drawing again.
std::string ScreenRenderer::Restore(PromptRow prompt, int cursor_row)
{
    std::string out = ResetColors;
    out += CursorDefaultShape;
    out += CursorOn;
    out += WrapOn;
    if (prompt == PromptRow::BelowScreen) {
        out += LeaveBelowScreen();
    } else {
        out += CursorPosition(0, cursor_row);
    }
    m_foreground.reset();
    m_background.reset();
    m_blink = false;
    m_cursor_visible = true;
    m_cursor_shape_set = false;
    m_column = 0;
    // The line feed may or may not have scrolled, so the row is marked unknown and the next MoveTo
    // uses an absolute position.
    m_row = prompt == PromptRow::BelowScreen ? -1 : cursor_row;
    return out;
}

std::string LeaveBelowScreen()
{
    // The line feed moves on from the last row (scrolling the screen up by one where the
    // terminal has only 25 rows), so that the prompt never writes over the last row.
    return CursorPosition(0, ShownFrame::Rows - 1) + "\r\n";
}

// Starts from the absolute position, which works from anywhere, and replaces it only with a
// strictly shorter move. From column 10 to 12 in row 4, "ESC [ 5 ; 1 3 H" takes seven bytes and
// "ESC [ 2 C" four. A value of -1 in m_column or m_row means unknown and rules out the moves that
// depend on it.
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
        // Cursor down, which stops at the terminal's last row where a line feed would scroll a
        // terminal smaller than the screen.
        if (column == m_column) {
            consider("\x1b[B");
        } else {
            // The carriage return makes the column known, so this also works after a full row has
            // left m_column at -1. Going on to the start of row 10 takes four bytes this way
            // against five for "ESC [ 1 1 H".
            consider(column == 0 ? std::string("\r\x1b[B") : "\r\x1b[B" + CursorForward(column));
        }
    }
    out += best;
    m_column = column;
    m_row = row;
}

// Collects only the attributes that differ from those in force into one sequence. On a 256-colour
// terminal, a new foreground 15 and background 4 give "ESC [ 38;5;15;48;5;4 m".
void ScreenRenderer::SetColors(std::string& out, const SentCell& cell)
{
    std::string parameters;
    auto add = [&parameters](const std::string& part) {
        if (!parameters.empty()) {
            parameters += ';';
        }
        parameters += part;
    };
    auto color = [this](bool foreground, uint32_t code) {
        char text[32];
        switch (m_caps.color) {
        case ColorMode::Rgb24:
            std::snprintf(text,
                          sizeof text,
                          "%s;2;%u;%u;%u",
                          foreground ? "38" : "48",
                          (code >> 16) & 0xFF,
                          (code >> 8) & 0xFF,
                          code & 0xFF);
            break;
        case ColorMode::Xterm256:
            std::snprintf(text, sizeof text, "%s;5;%u", foreground ? "38" : "48", code);
            break;
        case ColorMode::Ansi16:
            return Ansi16Parameters(foreground ? ColorLayer::Foreground : ColorLayer::Background,
                                    static_cast<int>(code),
                                    m_caps.charset);
        }
        return std::string(text);
    };
    // A blank shows neither foreground nor blink, so both stay as the terminal has them and the
    // next visible glyph may need no change.
    if (!IsBlank(cell.glyph)) {
        if (m_blink != cell.blink) {
            add(cell.blink ? "5" : "25");
            m_blink = cell.blink;
        }
        if (m_foreground != cell.foreground) {
            add(color(true, cell.foreground));
            m_foreground = cell.foreground;
        }
    }
    if (m_background != cell.background) {
        add(color(false, cell.background));
        m_background = cell.background;
    }
    // With nothing to change, nothing may be sent: "ESC [ m" without parameters would reset all
    // attributes and leave the remembered colours wrong.
    if (!parameters.empty()) {
        out += "\x1b[";
        out += parameters;
        out += 'm';
    }
}

} // namespace frontends
