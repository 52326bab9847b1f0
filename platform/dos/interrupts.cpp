#include "dos/dos.h"
#include "pc/bios.h"
#include "pc/machine.h"

namespace dos {

void Intr(int interrupt_number, pc::Registers& regs)
{
    switch (interrupt_number) {
    case 0x10: pc::VideoInterrupt(pc::Current(), regs); break;
    case 0x16: pc::KeyboardInterrupt(pc::Current(), regs); break;
    default: break; // no other service is modelled; the registers come back unchanged
    }
}

} // namespace dos
