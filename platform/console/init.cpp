#include "console/console.h"
#include "console_state.h"
#include "pc/bios.h"

namespace console {

uint8_t TextAttr = 0x07;

namespace detail {

ConsoleState& State()
{
    static ConsoleState state;
    return state;
}

} // namespace detail

void ResetConsole()
{
    detail::State() = detail::ConsoleState{};
    TextAttr = 0x07;
}

void InitConsole()
{
    ResetConsole();
    pc::Machine& machine = pc::Current();
    // A host whose input has ended acts on a pending break through this, so that a program
    // waiting in a reader that ignores Ctrl-Break still ends the way the console ends it.
    machine.break_action = [](pc::Machine&) { CheckBreak(); };
    pc::Registers regs;
    regs.SetAh(0x0F);
    pc::VideoInterrupt(machine, regs);
    const uint8_t mode = regs.Al();
    if (mode > 3 && mode != 7) {
        regs = pc::Registers{};
        regs.ax = 0x0003;
        pc::VideoInterrupt(machine, regs);
    }
    regs = pc::Registers{};
    regs.SetAh(0x08);
    pc::VideoInterrupt(machine, regs);
    TextAttr = regs.Ah();
}

} // namespace console
