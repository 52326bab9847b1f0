// screenconv: turns the application generator's ANSI art screens into the C++ source that holds
// them as 4000-byte text screens, and refuses any screen that the program could not work over.
//
//   screenconv --output FILE.cpp --title T.ans --menu M.ans --frame F.ans --closing C.ans
//
// The .ans files are the usual form: code page 437 bytes, ESC [ ... m for colours, cursor moves,
// CR and LF, ended by Ctrl-Z (a SAUCE record may follow and is skipped). A character written in
// column 80 moves the cursor to column 1 of the next row at once, as ANSI.SYS does.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Turns four ANSI art files into text screens of character and attribute byte pairs, checks each
// against the layout its screen must have, and prints them as C++ arrays. Each input goes through
// ReadFile, ParseAnsi, a copy into its Input entry, and then the check function named there, which
// records faults in a Checker. Problems are counted across all four inputs, so one run reports as
// many as it can. Output is built in memory and written only when that count is zero, first to a
// temporary file that is then renamed.
constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr int ScreenBytes = Columns * Rows * 2;
constexpr uint8_t BlankAttribute = 0x07;

using Cells = std::array<uint8_t, ScreenBytes>;

// Cells mean something only when error is empty: a parse that fails hands back the screen as it
// stood at the fault.
struct Parsed {
    Cells cells{};
    std::string error; // empty when the file was read without fault
};

// ANSI colour numbers (red = 1, green = 2, blue = 4) in the PC's order (blue = 1, red = 4).
constexpr std::array<int, 8> AnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Takes the parser's 0-based position and reports it 1-based, so row 0, column 79 reads "row 1,
// column 80". Checker works in 1-based positions already and must not pass them through here.
std::string Where(int row, int column)
{
    char text[48] = {};
    std::snprintf(text, sizeof text, "row %d, column %d", row + 1, column + 1);
    return text;
}

// Works on cell numbers, not byte offsets, and stops before to_cell: row 2 of the screen is cells
// 80 up to but not including 160. Cleared cells take BlankAttribute whatever colour is in force.
void ClearCells(Cells& cells, int from_cell, int to_cell)
{
    for (int cell = from_cell; cell < to_cell; ++cell) {
        cells[static_cast<std::size_t>(cell * 2)] = ' ';
        cells[static_cast<std::size_t>(cell * 2 + 1)] = BlankAttribute;
    }
}

// Applies one SGR parameter to the attribute, the way DOS ANSI drivers do: bold is the bright
// foreground bit and blink the top bit.
bool ApplySgr(int code, uint8_t& attribute)
{
    // The foreground keeps four bits, the bright bit included, while the background keeps three,
    // because the top bit of the attribute byte is blink.
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    bool blink = (attribute & 0x80) != 0;
    if (code == 0) {
        fg = 7;
        bg = 0;
        blink = false;
    } else if (code == 1) {
        fg |= 8;
    } else if (code == 22) {
        fg &= 7;
    } else if (code == 5) {
        blink = true;
    } else if (code == 25) {
        blink = false;
    } else if (code >= 30 && code <= 37) {
        // Keeping the bright bit lets bold and colour come in either order. From 0x07, the codes
        // 1;31 give 0x0F and then 0x0C, and 31;1 give 0x04 and then 0x0C; a following 44 sets the
        // background to 1, making 0x1C.
        fg = (fg & 8) | AnsiToPc[static_cast<std::size_t>(code - 30)];
    } else if (code == 39) {
        fg = (fg & 8) | 7;
    } else if (code >= 40 && code <= 47) {
        bg = AnsiToPc[static_cast<std::size_t>(code - 40)];
    } else if (code == 49) {
        bg = 0;
    } else if (code >= 90 && code <= 97) {
        // These codes set the bright bit themselves, so it stays on for a later 30 to 37 until 22
        // or 0 clears it.
        fg = 8 | AnsiToPc[static_cast<std::size_t>(code - 90)];
    } else {
        // An unknown code leaves the attribute as it was; the caller turns this into a parse
        // error.
        return false;
    }
    attribute = static_cast<uint8_t>(fg | (bg << 4) | (blink ? 0x80 : 0));
    return true;
}

// Walks the bytes once, keeping a 0-based cursor, one saved cursor and the current attribute.
// Plain bytes are stored at the cursor, while escape sequences move it, recolour or clear. The
// first fault ends the parse.
Parsed ParseAnsi(const std::vector<uint8_t>& bytes)
{
    Parsed result;
    // A new Parsed holds zero bytes, so cells the art never touches would otherwise carry
    // character 0 in attribute 0 instead of grey spaces.
    ClearCells(result.cells, 0, Columns * Rows);
    int row = 0;
    int column = 0;
    int saved_row = 0;
    int saved_column = 0;
    uint8_t attribute = BlankAttribute;
    std::size_t at = 0;
    // Reads the cursor at the moment of the call, so the message names the screen position reached
    // and not an offset in the file. It returns a copy of the result, ready for the caller to
    // return.
    auto fail = [&](const std::string& why) {
        result.error = Where(row, column) + ": " + why;
        return result;
    };
    while (at < bytes.size()) {
        const uint8_t byte = bytes[at++];
        if (byte == 0x1A) {
            break; // end of the art; a SAUCE record may follow
        }
        if (byte == '\r') {
            column = 0;
            continue;
        }
        if (byte == '\n') {
            // Only the row changes, as CR alone resets the column. The row may pass the last one
            // here; that becomes a fault only if a character is then written there.
            ++row;
            continue;
        }
        if (byte == '\t') {
            // Moves to the next multiple of eight without writing cells: column 5 goes to 8, and
            // column 75 reaches 80 and so wraps to the start of the next row.
            column = (column / 8 + 1) * 8;
            if (column >= Columns) {
                column = 0;
                ++row;
            }
            continue;
        }
        if (byte != 0x1B) {
            // Tested before the write, not after the cursor moves, so art that fills row 25 to
            // column 80 is accepted even though the cursor then stands on row 26. This test also
            // keeps the index below inside the array.
            if (row >= Rows) {
                return fail("character below the 25th row");
            }
            const auto cell = static_cast<std::size_t>((row * Columns + column) * 2);
            result.cells[cell] = byte;
            result.cells[cell + 1] = attribute;
            if (++column == Columns) {
                column = 0;
                ++row;
            }
            continue;
        }
        if (at >= bytes.size() || bytes[at] != '[') {
            return fail("escape character not followed by '['");
        }
        ++at;
        std::vector<int> params;
        // -1 marks a parameter that was left out, which differs from a written 0. ESC[;5H yields
        // -1 and 5, so the row takes its default of 1 and the column is 5.
        int value = -1;
        bool private_mode = false;
        uint8_t final_byte = 0;
        while (at < bytes.size()) {
            const uint8_t c = bytes[at++];
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (c - '0');
                // Checked after each digit, so a long run of digits is refused well before it
                // could overflow the int.
                if (value > 9999) {
                    return fail("escape sequence parameter out of range");
                }
            } else if (c == ';') {
                params.push_back(value);
                value = -1;
            } else if (c == '?') {
                private_mode = true;
            } else if (c >= 0x40 && c <= 0x7E) {
                final_byte = c;
                break;
            } else {
                return fail("malformed escape sequence");
            }
        }
        if (final_byte == 0) {
            return fail("escape sequence cut off at the end of the file");
        }
        // The last parameter has no semicolon after it, so it is stored here. The list therefore
        // always has at least one entry, and ESC[m holds a single -1.
        params.push_back(value);
        auto param = [&](std::size_t index, int fallback) {
            return index < params.size() && params[index] >= 0 ? params[index] : fallback;
        };
        // Cursor moves treat a missing count and a count of 0 alike, as 1.
        auto count = [&]() { return param(0, 1) == 0 ? 1 : param(0, 1); };
        if (private_mode) {
            if (final_byte != 'h' && final_byte != 'l') {
                return fail("unsupported private escape sequence");
            }
            continue; // mode switches (line wrap, cursor) do not change the cells
        }
        switch (final_byte) {
        case 'm':
            // Codes are applied from left to right onto the same attribute, and an omitted one
            // counts as 0, so ESC[m resets the colours.
            for (int code : params) {
                if (!ApplySgr(code < 0 ? 0 : code, attribute)) {
                    return fail("unsupported colour code " + std::to_string(code));
                }
            }
            break;
        case 'H':
        case 'f':
            row = param(0, 1) - 1;
            column = param(1, 1) - 1;
            // An absolute position off the screen is an error, whereas the relative moves below
            // stop at the edge.
            if (row < 0 || row >= Rows || column < 0 || column >= Columns) {
                return fail("cursor position off the screen");
            }
            break;
        case 'A': row = row - count() < 0 ? 0 : row - count(); break;
        // Also brings a cursor that has run below the screen back to the last row, since the clamp
        // looks only at the resulting row.
        case 'B': row = row + count() >= Rows ? Rows - 1 : row + count(); break;
        // Stops at the last column and does not wrap: from column index 78, a move of 5 ends at
        // 79.
        case 'C': column = column + count() >= Columns ? Columns - 1 : column + count(); break;
        case 'D': column = column - count() < 0 ? 0 : column - count(); break;
        case 's':
            saved_row = row;
            saved_column = column;
            break;
        case 'u':
            // With no earlier save this goes to the top left corner, the starting value of the
            // saved position.
            row = saved_row;
            column = saved_column;
            break;
        case 'J':
            if (param(0, 0) != 2) {
                return fail("only ESC[2J (clear the screen) is supported");
            }
            // Clears the cells and homes the cursor but keeps the current attribute, so characters
            // that follow still use the colours set before.
            ClearCells(result.cells, 0, Columns * Rows);
            row = 0;
            column = 0;
            break;
        case 'K':
            // Line feeds or a wrap can leave the cursor below the last row, where clearing would
            // write past the end of the array.
            if (row < Rows) {
                ClearCells(result.cells, row * Columns + column, row * Columns + Columns);
            }
            break;
        default:
            return fail(std::string("unsupported escape sequence ending in '") +
                        static_cast<char>(final_byte) + "'");
        }
    }
    return result;
}

// Collects layout faults for one screen instead of stopping at the first. It keeps a reference to
// the cells, so they must outlive it. Columns and rows must lie within 1 to 80 and 1 to 25, as the
// lookups do no range test.
class Checker {
public:
    Checker(const Cells& cells, std::string file)
        : m_cells(cells)
        , m_file(std::move(file))
    {}

    // 1-based column and row, as the program addresses the screen.
    uint8_t Char(int column, int row) const { return m_cells[Index(column, row)]; }
    uint8_t Attr(int column, int row) const { return m_cells[Index(column, row) + 1]; }

    // The position given is the one printed in the message, so callers pass the cell to be mended
    // in the art.
    void Expect(bool ok, int column, int row, const std::string& what)
    {
        if (!ok) {
            char where[64] = {};
            std::snprintf(where, sizeof where, "row %d, column %d: ", row, column);
            m_errors.push_back(m_file + ": " + where + what);
        }
    }

    void
    ExpectCell(int column, int row, uint8_t character, uint8_t attribute, const std::string& what)
    {
        char text[160] = {};
        std::snprintf(text,
                      sizeof text,
                      "%s must be character %d in attribute 0x%02X, not %d in 0x%02X",
                      what.c_str(),
                      character,
                      attribute,
                      Char(column, row),
                      Attr(column, row));
        Expect(Char(column, row) == character && Attr(column, row) == attribute, column, row, text);
    }

    // Compares characters only and ignores their attributes.
    void ExpectText(int column, int row, std::string_view text, const std::string& what)
    {
        std::string found;
        // Reading stops at column 80 so that it cannot run into the next row. A text that would
        // cross the edge is then found too short and fails.
        for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) <= Columns; ++i) {
            found += static_cast<char>(Char(column + static_cast<int>(i), row));
        }
        Expect(found == text,
               column,
               row,
               what + " must read \"" + Printable(text) + "\", not \"" + Printable(found) + "\"");
    }

    // One message per row, naming the first cell that is not a space in 0Fh.
    void ExpectBlank(int from_column, int to_column, int row, const std::string& what)
    {
        // Stays 0 while no wrong cell is found; first is a usable column only once this is above
        // 0.
        int wrong = 0;
        int first = 0;
        for (int column = from_column; column <= to_column; ++column) {
            if (Char(column, row) != ' ' || Attr(column, row) != 0x0F) {
                first = wrong == 0 ? column : first;
                ++wrong;
            }
        }
        // The message is built even when the row is right. Column 1 stands in for first then,
        // because column 0 would index the cell before the row, and before the array on row 1.
        char text[200] = {};
        std::snprintf(
                text,
                sizeof text,
                "%s must be spaces in attribute 0x0F from column %d to %d; %d cell(s) are not, "
                "the first holding %d in 0x%02X",
                what.c_str(),
                from_column,
                to_column,
                wrong,
                Char(first > 0 ? first : 1, row),
                Attr(first > 0 ? first : 1, row));
        Expect(wrong == 0, first, row, text);
    }

    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    static std::size_t Index(int column, int row)
    {
        // Column 1 of row 1 gives 0, and column 80 of row 25 gives 3998, the last character byte;
        // its attribute follows at 3999.
        return static_cast<std::size_t>(((row - 1) * Columns + (column - 1)) * 2);
    }
    // Bytes outside printable ASCII are shown as a backslash and their decimal value, so 0xC5
    // appears as \197 and terminal control codes do not reach the error output.
    static std::string Printable(std::string_view text)
    {
        std::string out;
        for (char c : text) {
            const auto byte = static_cast<uint8_t>(c);
            if (byte >= 32 && byte < 127) {
                out += c;
            } else {
                out += "\\" + std::to_string(byte);
            }
        }
        return out;
    }

    const Cells& m_cells;
    std::string m_file;
    std::vector<std::string> m_errors;
};

// The role menu: the seven marker cells (column 19 of rows 10 to 22) are what the program draws
// over, and the labels name the roles in the program's order.
void CheckMenu(Checker& check)
{
    const std::string a = "(\xC5"; // a capital A drawn as '(' and the cross of code page 437
    const std::array<std::string, 7> labels = {"an " + a + "NSI " + a + "rtist",
                                               "a VG" + a + " " + a + "rtist",
                                               "a c0Der",
                                               "a Musician",
                                               "a Courier",
                                               "a Distribution Site",
                                               "dropped to d05"};
    for (int role = 1; role <= 7; ++role) {
        // Menu lines stand on every second row: role 1 on row 10, role 7 on row 22.
        const int row = 8 + 2 * role;
        const std::string line = "menu line " + std::to_string(role);
        check.ExpectCell(19, row, 254, 0x70, "the marker cell of " + line);
        check.ExpectText(18, row, "[", "the left bracket of " + line);
        check.ExpectText(20, row, "]", "the right bracket of " + line);
        check.ExpectText(21, row, "\xFA\xFA\xFA", "the three dots after the marker of " + line);
        const std::string label = "I wanna be " + labels[static_cast<std::size_t>(role - 1)];
        check.ExpectText(24, row, label, "the label of " + line);
        const int after = 24 + static_cast<int>(label.size());
        if (after <= Columns) {
            const uint8_t next = check.Char(after, row);
            const bool letter = (next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z') ||
                                (next >= 'a' && next <= 'z');
            check.Expect(!letter, after, row, "the label of " + line + " runs on past its text");
        }
    }
}

// The question frame: the program writes questions, answers and the comment box in the clear
// field, and wipes it by copying the frame again.
void CheckFrame(Checker& check)
{
    for (int row = 18; row <= 22; ++row) {
        // Rows 18, 19 and 21 must be clear over 60 columns, 10 to 69; rows 20 and 22 only over 56,
        // 12 to 67.
        const bool wide = row == 18 || row == 19 || row == 21;
        check.ExpectBlank(
                wide ? 10 : 12, wide ? 69 : 67, row, "the clear field of the question frame");
    }
}

// The closing screen: the file name goes on row 3, so rows 1 to 5 stay blank; the delivery
// instructions stand below them.
void CheckClosing(Checker& check)
{
    for (int row = 1; row <= 5; ++row) {
        // Cells left unpainted or cleared by ESC[2J hold attribute 0x07 and fail here, so the art
        // must write these rows as spaces in bright white, 0x0F.
        check.ExpectBlank(1, Columns, row, "the blank top of the closing screen");
    }
    bool instructions = false;
    for (int row = 6; row <= Rows && !instructions; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            const uint8_t c = check.Char(column, row);
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                instructions = true;
                break;
            }
        }
    }
    check.Expect(instructions, 1, 6, "the closing screen needs delivery instructions below row 5");
}

void CheckTitle(Checker& check)
{
    bool art = false;
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 1; column <= Columns; ++column) {
            // Only the character counts: a title drawn purely with coloured spaces is reported as
            // empty.
            art = art || check.Char(column, row) != ' ';
        }
    }
    check.Expect(art, 1, 1, "the title screen is empty");
}

// Binary mode keeps CR, LF and Ctrl-Z as they are in the file, for ParseAnsi to interpret. An
// empty file that opens is not a failure here; it parses to a blank screen, which the checks then
// refuse.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Prints 16 bytes to a line. The 4000 bytes make exactly 250 lines, so the last one also ends with
// a newline before the closing braces.
void EmitImage(std::ostringstream& out, const char* name, const Cells& cells)
{
    out << "const ScreenImage " << name << " = {{\n";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        char hex[8] = {};
        std::snprintf(hex, sizeof hex, "0x%02X,", cells[i]);
        out << (i % 16 == 0 ? "    " : " ") << hex;
        if (i % 16 == 15) {
            out << '\n';
        }
    }
    out << "}};\n\n";
}

// Ties an option to the array name it produces and the check it must pass; path comes from the
// command line and cells from the parser.
struct Input {
    const char* option;
    const char* image;
    void (*check)(Checker&);
    std::string path;
    Cells cells{};
};

} // namespace

// Returns 2 for a wrong command line, 1 when an input or the output fails, and 0 on success.
int main(int argc, char** argv)
{
    // The order here is the order of the arrays in the output, and the frame must stay third
    // because its second copy is taken from inputs[2].
    std::array<Input, 4> inputs = {
            {
             {"--title", "TitleImage", CheckTitle, {}, {}},
             {"--menu", "MenuImage", CheckMenu, {}, {}},
             {"--frame", "FrameImage", CheckFrame, {}, {}},
             {"--closing", "ClosingImage", CheckClosing, {}, {}},
             }
    };
    std::string output;
    // Options are read in pairs with their values; when one is given twice, the later value wins.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        bool known = false;
        if (option == "--output") {
            output = argv[i + 1];
            known = true;
        }
        for (Input& input : inputs) {
            if (option == input.option) {
                input.path = argv[i + 1];
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "screenconv: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // The loop above ignores a last option that has no value, and the parity test catches it: five
    // complete pairs make argc 11, while a stray twelfth argument makes it even.
    bool complete = !output.empty() && argc % 2 == 1;
    for (const Input& input : inputs) {
        complete = complete && !input.path.empty();
    }
    if (!complete) {
        std::fprintf(stderr,
                     "usage: screenconv --output FILE.cpp --title T.ans --menu M.ans "
                     "--frame F.ans --closing C.ans\n");
        return 2;
    }

    int failures = 0;
    for (Input& input : inputs) {
        const auto bytes = ReadFile(input.path);
        if (!bytes) {
            std::fprintf(stderr, "screenconv: cannot read %s\n", input.path.c_str());
            ++failures;
            continue;
        }
        Parsed parsed = ParseAnsi(*bytes);
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "screenconv: %s: %s\n", input.path.c_str(), parsed.error.c_str());
            ++failures;
            continue;
        }
        // Copied out of parsed, which ends with this pass of the loop, because the cells are
        // needed again when the arrays are printed.
        input.cells = parsed.cells;
        Checker check(input.cells, input.path);
        input.check(check);
        for (const std::string& error : check.Errors()) {
            std::fprintf(stderr, "screenconv: %s\n", error.c_str());
        }
        failures += static_cast<int>(check.Errors().size());
    }
    if (failures > 0) {
        std::fprintf(
                stderr, "screenconv: %d problem(s); the screens were not converted\n", failures);
        return 1;
    }

    std::ostringstream out;
    out << "// Generated by screenconv from the ANSI art in joinform/screens; edit the art, not "
           "this file.\n\n#include \"joinform/screens.h\"\n\nnamespace joinform {\n\n";
    for (const Input& input : inputs) {
        EmitImage(out, input.image, input.cells);
    }
    // The program wipes the question frame with this second copy of it.
    EmitImage(out, "FrameImageCopy", inputs[2].cells);
    out << "} // namespace joinform\n";

    const std::string temporary = output + ".tmp";
    {
        // The enclosing block closes the stream before the rename below.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        // Writes are buffered, so an error such as a full disk may show only at the flush.
        // Stopping here leaves the output path untouched.
        if (!file.flush()) {
            std::fprintf(stderr, "screenconv: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "screenconv: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
