#include <string>

#include "console/console.h"
#include "console_state.h"
#include "pc/bios.h"

namespace console {

namespace detail {

namespace {

// What a console Write costs on the machine the program ran on, an estimate for a 486DX2 at
// 66 MHz with a VGA card on the ISA bus: the run time's text-file call, its Ctrl-Break check
// and the BIOS cursor update make up the cost of each call, and the copy into display memory
// the cost of each character. So a Write of one character costs about 25 us, and a screen row
// written one character at a time about 2 ms.
constexpr int WriteCallCostUs = 20;
constexpr int WriteCharacterCostUs = 5;

void ScrollWindowUp(pc::Machine& machine, const ConsoleState& state)
{
    pc::Registers regs;
    regs.ax = 0x0601;
    regs.SetBh(TextAttr);
    regs.SetCh(static_cast<uint8_t>(state.top));
    regs.SetCl(static_cast<uint8_t>(state.left));
    regs.SetDh(static_cast<uint8_t>(state.bottom));
    regs.SetDl(static_cast<uint8_t>(state.right));
    pc::VideoInterrupt(machine, regs);
}

} // namespace

int WriteCost(std::size_t characters)
{
    return WriteCallCostUs + WriteCharacterCostUs * static_cast<int>(characters);
}

void WriteBytes(pc::Machine& machine, std::string_view text)
{
    const ConsoleState& state = State();
    int column = machine.CursorColumn();
    int row = machine.CursorRow();
    for (char byte : text) {
        const auto c = static_cast<uint8_t>(byte);
        switch (c) {
        case 7: break; // the bell changes nothing on the screen
        case 8:
            if (column > state.left) {
                --column;
            }
            break;
        case 10: ++row; break;
        case 13: column = state.left; break;
        default:
            // The graphics mode maps no text memory: the character leaves no trace, but the
            // cursor still moves.
            if (!machine.InGraphicsMode() && column < ScreenColumns && row < ScreenRows) {
                auto& memory = machine.ActiveText();
                const auto at = static_cast<std::size_t>((row * ScreenColumns + column) * 2);
                memory[at] = c;
                memory[at + 1] = TextAttr;
            }
            ++column;
            if (column > state.right) {
                column = state.left;
                ++row;
            }
            break;
        }
        if (row > state.bottom) {
            ScrollWindowUp(machine, state);
            row = state.bottom;
        }
    }
    machine.SetCursor(column, row);
    machine.ConsoleText(text);
    machine.TextChanged();
}

} // namespace detail

void Write(std::string_view text)
{
    CheckBreak();
    pc::Machine& machine = pc::Current();
    detail::WriteBytes(machine, text);
    machine.Spend(detail::WriteCost(text.size()));
}

void Write(char character)
{
    Write(std::string_view(&character, 1));
}

void Writeln(std::string_view text)
{
    CheckBreak();
    std::string line(text);
    line += "\r\n";
    pc::Machine& machine = pc::Current();
    detail::WriteBytes(machine, line);
    machine.Spend(detail::WriteCost(line.size()));
}

} // namespace console
