#include <string>

#include "console/console.h"

namespace console {

namespace {

// What a console Write costs on the machine the program ran on, an estimate for a 486DX2 at
// 66 MHz with a VGA card on the ISA bus: the run time's text-file call, its Ctrl-Break check
// and the BIOS cursor update make up the cost of each call, and the copy into display memory
// the cost of each character. So a Write of one character costs about 25 us, and a screen row
// written one character at a time about 2 ms.
constexpr int WriteCallCostUs = 20;
constexpr int WriteCharacterCostUs = 5;

// Microseconds that one console Write of that many characters costs on the PC.
int WriteCost(std::size_t characters)
{
    return WriteCallCostUs + WriteCharacterCostUs * static_cast<int>(characters);
}

} // namespace

void Console::WriteBytes(std::string_view text)
{
    int column = m_machine.CursorColumn();
    int row = m_machine.CursorRow();
    for (char byte : text) {
        const auto c = static_cast<uint8_t>(byte);
        switch (c) {
        case 7: break; // the bell changes nothing on the screen
        case 8:
            if (column > m_state.left) {
                --column;
            }
            break;
        case 10: ++row; break;
        case 13: column = m_state.left; break;
        default:
            // The graphics mode maps no text memory: the character leaves no trace, but the
            // cursor still moves.
            if (!m_machine.InGraphicsMode() && column < ScreenColumns && row < ScreenRows) {
                auto& memory = m_machine.ActiveText();
                const auto at = static_cast<std::size_t>((row * ScreenColumns + column) * 2);
                memory[at] = c;
                memory[at + 1] = TextAttr;
            }
            ++column;
            if (column > m_state.right) {
                column = m_state.left;
                ++row;
            }
            break;
        }
        if (row > m_state.bottom) {
            ScrollCells(1, m_state.left, m_state.top, m_state.right, m_state.bottom);
            row = m_state.bottom;
        }
    }
    m_machine.SetCursor(column, row);
    m_machine.ConsoleText(text);
    m_machine.TextChanged();
}

void Console::Write(std::string_view text)
{
    CheckBreak();
    WriteBytes(text);
    m_machine.Spend(WriteCost(text.size()));
}

void Console::Write(char character)
{
    Write(std::string_view(&character, 1));
}

void Console::Writeln(std::string_view text)
{
    CheckBreak();
    std::string line(text);
    line += "\r\n";
    WriteBytes(line);
    m_machine.Spend(WriteCost(line.size()));
}

} // namespace console
