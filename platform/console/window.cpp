/*
 * Keeps the text window and places the cursor in it. Callers count from 1 at the window's corner,
 * while the state and the BIOS count screen cells from 0. Scrolling and blanking share one BIOS
 * service, which takes its fill colour from TextAttr.
 */
#include "console/console.h"
#include "pc/bios.h"

namespace console {

// Scrolls the rectangle up by that many lines and fills the freed rows; 0 lines blanks all of it.
void Console::ScrollCells(uint8_t lines, int left, int top, int right, int bottom)
{
    pc::Registers regs;
    regs.SetAh(0x06);
    regs.SetAl(lines);
    regs.SetBh(TextAttr);
    regs.SetCh(static_cast<uint8_t>(top));
    regs.SetCl(static_cast<uint8_t>(left));
    regs.SetDh(static_cast<uint8_t>(bottom));
    regs.SetDl(static_cast<uint8_t>(right));
    pc::VideoInterrupt(m_machine, regs);
}

void Console::Window(int x1, int y1, int x2, int y2)
{
    // Byte parameters, as on DOS.
    x1 &= 0xFF;
    y1 &= 0xFF;
    x2 &= 0xFF;
    y2 &= 0xFF;
    // A bad rectangle leaves the old window and cursor alone. The masking comes first, so 256
    // counts as 0 and is refused.
    if (x1 < 1 || x1 > x2 || x2 > ScreenColumns || y1 < 1 || y1 > y2 || y2 > ScreenRows) {
        return;
    }
    m_state.left = x1 - 1;
    m_state.top = y1 - 1;
    m_state.right = x2 - 1;
    m_state.bottom = y2 - 1;
    GotoXY(1, 1);
}

void Console::GotoXY(int x, int y)
{
    x &= 0xFF;
    y &= 0xFF;
    // With a window starting at x1 = 10, left is 9, so x = 3 gives column 11; WhereX turns 11 back
    // into 3.
    const int column = m_state.left + x - 1;
    const int row = m_state.top + y - 1;
    if (x < 1 || y < 1 || column > m_state.right || row > m_state.bottom) {
        return;
    }
    pc::Registers regs;
    regs.SetAh(0x02);
    regs.SetBh(0);
    regs.SetDl(static_cast<uint8_t>(column));
    regs.SetDh(static_cast<uint8_t>(row));
    pc::VideoInterrupt(m_machine, regs);
}

int Console::WhereX() const
{
    return m_machine.CursorColumn() - m_state.left + 1;
}

int Console::WhereY() const
{
    return m_machine.CursorRow() - m_state.top + 1;
}

void Console::ClrScr()
{
    ScrollCells(0, m_state.left, m_state.top, m_state.right, m_state.bottom);
    // The scroll service does not move the cursor, so it is sent to the window's corner
    // separately.
    m_machine.SetCursor(m_state.left, m_state.top);
    m_machine.TextChanged();
}

void Console::ClrEol()
{
    const int column = m_machine.CursorColumn();
    const int row = m_machine.CursorRow();
    if (column > m_state.right || row >= ScreenRows) {
        return;
    }
    ScrollCells(0, column, row, m_state.right, row);
    m_machine.TextChanged();
}

} // namespace console
