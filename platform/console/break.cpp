#include "console/console.h"
#include "console_state.h"

namespace console {

void CheckBreak()
{
    auto& state = detail::State();
    pc::Machine& machine = pc::Current();
    if (!state.break_checking || !machine.keyboard.BreakPending()) {
        return;
    }
    machine.keyboard.Clear();
    machine.keyboard.ClearBreak();
    state.kept_scan_code = 0;
    detail::WriteBytes(machine, "^C\r\n");
    throw pc::ProgramExit{255};
}

} // namespace console
