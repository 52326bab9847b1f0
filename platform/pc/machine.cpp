/*
 * Carries a program's port accesses, BIOS data and timing to the parts of the emulated PC. Port
 * reads and writes go to the adapter registers, while the video mode and cursor are kept as bytes
 * in bios_data. Waiting and elapsed time go through the host; without one, time advances the clock
 * directly and a wait for a key turns into Ctrl-Break.
 */
#include "machine.h"

#include "bios.h"

namespace pc {

// Starts in 80 by 25 colour text through the video BIOS call itself: AH = 0 sets the mode, AL = 3
// names it.
Machine::Machine()
{
    Registers regs;
    regs.ax = 0x0003;
    VideoInterrupt(*this, regs);
}

void Machine::Out(uint16_t port, uint8_t value)
{
    switch (port) {
    case Dac::ReadIndexPort: dac.SetReadIndex(value); break;
    case Dac::WriteIndexPort: dac.SetWriteIndex(value); break;
    case Dac::DataPort: dac.WriteData(value); break;
    case AttributeController::Port: attribute.WritePort(value); break;
    case EgaGraphics::IndexPort: ega.SetIndex(value); break;
    case EgaGraphics::DataPort: ega.WriteData(value); break;
    default: break;
    }
}

// The low byte goes first, so one word can select an index register and then fill it: 0F07h writes
// 07h to port, then 0Fh to port + 1.
void Machine::OutWord(uint16_t port, uint16_t value)
{
    Out(port, static_cast<uint8_t>(value & 0xFF));
    Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// The BIOS data word at 63h holds the CRT controller's base port: 3D4h + 6 gives 3DAh, 3B4h + 6
// gives 3BAh.
uint8_t Machine::In(uint16_t port)
{
    switch (port) {
    case Dac::DataPort: return dac.ReadData();
    case 0x3DA:
    case 0x3BA:
        // Input status 1: reading it resets the attribute controller's flip-flop. Only the port
        // that the CRT controller's base selects is decoded.
        if (port == DataWord(0x63) + 6) {
            attribute.ResetFlipFlop();
        }
        return 0;
    // A port that is not decoded reads as FFh; a write to one is dropped in Out.
    default: return 0xFF;
    }
}

// Low byte first, as on the PC. The offset must be 0 to 254, since offset + 1 is read too and
// neither index is checked.
uint16_t Machine::DataWord(int offset) const
{
    return static_cast<uint16_t>(bios_data[static_cast<size_t>(offset)] |
                                 (bios_data[static_cast<size_t>(offset + 1)] << 8));
}

void Machine::SetDataWord(int offset, uint16_t value)
{
    bios_data[static_cast<size_t>(offset)] = static_cast<uint8_t>(value & 0xFF);
    bios_data[static_cast<size_t>(offset + 1)] = static_cast<uint8_t>(value >> 8);
}

uint8_t Machine::VideoMode() const
{
    return DataByte(bios_data::VideoMode);
}

int Machine::CursorColumn() const
{
    return DataByte(bios_data::CursorPositions);
}

int Machine::CursorRow() const
{
    return DataByte(bios_data::CursorPositions + 1);
}

void Machine::SetCursor(int column, int row)
{
    SetDataByte(bios_data::CursorPositions, static_cast<uint8_t>(column));
    SetDataByte(bios_data::CursorPositions + 1, static_cast<uint8_t>(row));
    TextChanged();
}

uint16_t Machine::CursorShape() const
{
    return DataWord(bios_data::CursorShape);
}

void Machine::WaitForKey()
{
    // Checked again after each host call, because the host may return before a key is queued.
    while (keyboard.Empty()) {
        if (host == nullptr) {
            InputEnded();
            break;
        }
        host->WaitForKey(*this);
    }
}

void Machine::InputEnded()
{
    if (!keyboard.BreakPending()) {
        keyboard.PressCtrlBreak();
        return;
    }
    if (break_action) {
        break_action(*this);
    }
    // Reached with no break action or when the action returns, so a call with a break already
    // pending never returns to its caller.
    throw ProgramExit{255};
}

void Machine::PollKeys()
{
    if (host != nullptr) {
        host->PollKeys(*this);
    }
}

void Machine::Delay(int delay_ms)
{
    if (delay_ms < 0) {
        delay_ms = 0;
    }
    clock.CountDelay(static_cast<uint64_t>(delay_ms));
    if (host != nullptr) {
        host->Delay(*this, delay_ms);
    } else {
        // With a host, advancing the clock for a delay is left to the host; only the delay count
        // is kept here.
        clock.Advance(static_cast<uint64_t>(delay_ms));
    }
}

void Machine::Spend(int duration_us)
{
    spent_us += duration_us > 0 ? duration_us : 0;
    if (spent_us < 1000) {
        return;
    }
    const int elapsed_ms = spent_us / 1000;
    // The remainder is stored before the host is called. With 700 held, Spend(2600) makes 3300: 3
    // ms are passed on and 300 us stay.
    spent_us %= 1000;
    if (host != nullptr) {
        host->Elapse(*this, elapsed_ms);
    } else {
        clock.Advance(static_cast<uint64_t>(elapsed_ms));
    }
}

void Host::Elapse(Machine& machine, int elapsed_ms)
{
    machine.clock.Advance(static_cast<uint64_t>(elapsed_ms > 0 ? elapsed_ms : 0));
}

void Machine::ConsoleText(std::string_view text)
{
    if (host != nullptr) {
        host->ConsoleText(*this, text);
    }
}

void Machine::ScreenChanged()
{
    if (host != nullptr) {
        host->ScreenChanged(*this);
    }
}

} // namespace pc
