#include "dos/dos.h"
#include "pc/bios.h"

namespace dos {

void RunTime::Intr(int interrupt_number, pc::Registers& regs)
{
    switch (interrupt_number) {
    case 0x10: pc::VideoInterrupt(m_machine, regs); break;
    case 0x16: pc::KeyboardInterrupt(m_machine, regs); break;
    default: break; // no other service is modelled; the registers come back unchanged
    }
}

} // namespace dos
