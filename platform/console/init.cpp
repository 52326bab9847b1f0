#include "console/console.h"
#include "pc/bios.h"

namespace console {

Console::Console(pc::Machine& machine)
    : m_machine(machine)
    , m_self(std::make_shared<Console*>(this))
{}

Console::~Console() = default;

void Console::ResetConsole()
{
    m_state = State{};
    TextAttr = 0x07;
}

void Console::InitConsole()
{
    ResetConsole();
    // A host whose input has ended acts on a pending break through this, so that a program
    // waiting in a reader that ignores Ctrl-Break still ends the way the console ends it.
    m_machine.break_action = [self = std::weak_ptr<Console*>(m_self)](pc::Machine&) {
        if (const std::shared_ptr<Console*> alive = self.lock()) {
            (*alive)->CheckBreak();
        }
    };
    pc::Registers regs;
    regs.SetAh(0x0F);
    pc::VideoInterrupt(m_machine, regs);
    const uint8_t mode = regs.Al();
    if (mode > 3 && mode != 7) {
        regs = pc::Registers{};
        regs.ax = 0x0003;
        pc::VideoInterrupt(m_machine, regs);
    }
    regs = pc::Registers{};
    regs.SetAh(0x08);
    pc::VideoInterrupt(m_machine, regs);
    TextAttr = regs.Ah();
}

} // namespace console
