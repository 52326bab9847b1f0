#include "console/console.h"
#include "console_state.h"
#include "pc/bios.h"

namespace console {

namespace detail {

void BlankCells(pc::Machine& machine, int left, int top, int right, int bottom)
{
    pc::Registers regs;
    regs.ax = 0x0600;
    regs.SetBh(TextAttr);
    regs.SetCh(static_cast<uint8_t>(top));
    regs.SetCl(static_cast<uint8_t>(left));
    regs.SetDh(static_cast<uint8_t>(bottom));
    regs.SetDl(static_cast<uint8_t>(right));
    pc::VideoInterrupt(machine, regs);
}

} // namespace detail

void Window(int x1, int y1, int x2, int y2)
{
    // Byte parameters, as on DOS.
    x1 &= 0xFF;
    y1 &= 0xFF;
    x2 &= 0xFF;
    y2 &= 0xFF;
    if (x1 < 1 || x1 > x2 || x2 > detail::ScreenColumns || y1 < 1 || y1 > y2 ||
        y2 > detail::ScreenRows) {
        return;
    }
    auto& state = detail::State();
    state.left = x1 - 1;
    state.top = y1 - 1;
    state.right = x2 - 1;
    state.bottom = y2 - 1;
    GotoXY(1, 1);
}

void GotoXY(int x, int y)
{
    x &= 0xFF;
    y &= 0xFF;
    const auto& state = detail::State();
    const int column = state.left + x - 1;
    const int row = state.top + y - 1;
    if (x < 1 || y < 1 || column > state.right || row > state.bottom) {
        return;
    }
    pc::Registers regs;
    regs.SetAh(0x02);
    regs.SetBh(0);
    regs.SetDl(static_cast<uint8_t>(column));
    regs.SetDh(static_cast<uint8_t>(row));
    pc::VideoInterrupt(pc::Current(), regs);
}

int WhereX()
{
    return pc::Current().CursorColumn() - detail::State().left + 1;
}

int WhereY()
{
    return pc::Current().CursorRow() - detail::State().top + 1;
}

void ClrScr()
{
    const auto& state = detail::State();
    pc::Machine& machine = pc::Current();
    detail::BlankCells(machine, state.left, state.top, state.right, state.bottom);
    machine.SetCursor(state.left, state.top);
    machine.TextChanged();
}

void ClrEol()
{
    const auto& state = detail::State();
    pc::Machine& machine = pc::Current();
    const int column = machine.CursorColumn();
    const int row = machine.CursorRow();
    if (column > state.right || row >= detail::ScreenRows) {
        return;
    }
    detail::BlankCells(machine, column, row, state.right, row);
    machine.TextChanged();
}

} // namespace console
