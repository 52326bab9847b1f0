/*
 * Turns a pending Ctrl-Break into a thrown program exit, echoing ^C through WriteBytes, which
 * skips this check.
 */
#include "console/console.h"

namespace console {

void Console::CheckBreak()
{
    if (!m_state.break_checking || !m_machine.keyboard.BreakPending()) {
        return;
    }
    m_machine.keyboard.Clear();
    m_machine.keyboard.ClearBreak();
    m_state.kept_scan_code = 0;
    WriteBytes("^C\r\n");
    throw pc::ProgramExit{255};
}

} // namespace console
