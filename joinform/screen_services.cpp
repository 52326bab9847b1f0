/*
 * Drives cursor, video mode and single keys through BIOS interrupts, but moves whole screens by
 * copying display memory directly. Interrupt calls fill a fresh register record and read results
 * back from it. The direct copies bypass the BIOS, so those that change the display must notify
 * the machine afterwards.
 */
#include "joinform/screen_services.h"

#include <algorithm>

#include "pc/bios.h"

namespace joinform {

namespace {

constexpr int VideoBios = 0x10;
constexpr int KeyboardBios = 0x16;
// The high byte is the cursor's start line and the low byte its end line; bit 5 of the start line
// (26h = 20h + 06h) turns the cursor off.
constexpr uint16_t CursorHiddenShape = 0x2607;
constexpr uint16_t CursorShownShape = 0x0506;
// The CRT controller's base port that the BIOS keeps at 0040:0063 for a colour adapter.
constexpr uint16_t ColorCrtcBase = 0x3D4;

} // namespace

ScreenServices::ScreenServices(pc::Machine& machine, RunTime& run_time)
    : m_machine(machine)
    , m_run_time(run_time)
{}

void ScreenServices::SetCursorType(uint16_t shape)
{
    Registers regs{};
    regs.SetAh(0x01);
    regs.SetAl(0x00);
    regs.cx = shape;
    m_run_time.Intr(VideoBios, regs);
}

std::array<uint8_t, pc::Machine::TextBytes>& ScreenServices::TextScreenBase()
{
    if (m_machine.DataWord(pc::bios_data::CrtcBase) == ColorCrtcBase) {
        return m_machine.color_text;
    }
    return m_machine.mono_text;
}

void ScreenServices::HideCursor()
{
    SetCursorType(CursorHiddenShape);
}

void ScreenServices::ShowCursor()
{
    SetCursorType(CursorShownShape);
}

void ScreenServices::ResetVideoMode()
{
    Registers regs{};
    regs.SetAh(0x0F);
    m_run_time.Intr(VideoBios, regs);
    // Function 0Fh returns the mode in AL, which function 00h then sets again.
    const uint8_t mode = regs.Al();
    regs = Registers{};
    regs.SetAh(0x00);
    regs.SetAl(mode);
    m_run_time.Intr(VideoBios, regs);
}

void ScreenServices::BiosGotoXY(uint8_t column, uint8_t row)
{
    Registers regs{};
    regs.SetAh(0x02);
    regs.SetBh(0);
    // The BIOS counts from 0: column 16, row 19 becomes DL 15, DH 18.
    regs.SetDl(static_cast<uint8_t>(column - 1));
    regs.SetDh(static_cast<uint8_t>(row - 1));
    m_run_time.Intr(VideoBios, regs);
}

uint8_t ScreenServices::BiosReadKey()
{
    Registers regs{};
    regs.SetAh(0x00);
    m_run_time.Intr(KeyboardBios, regs);
    // The scan code in AH is dropped, so unlike Console::ReadKey an extended key leaves nothing
    // for a second call.
    return regs.Al();
}

uint8_t ScreenServices::ReadCharAtCursor()
{
    Registers regs{};
    regs.SetAh(0x08);
    regs.SetBh(0);
    m_run_time.Intr(VideoBios, regs);
    return regs.Al();
}

void ScreenServices::SaveScreen()
{
    const auto& screen = TextScreenBase();
    std::copy(screen.begin(), screen.end(), SavedScreen.begin());
}

void ScreenServices::RestoreScreen()
{
    // Needs an earlier SaveScreen, as the buffer starts out as zeros; a second save replaces the
    // first.
    auto& screen = TextScreenBase();
    std::copy(SavedScreen.begin(), SavedScreen.end(), screen.begin());
    m_machine.TextChanged();
    m_machine.ScreenChanged();
}

void ScreenServices::CopyToDisplay(const ScreenImage& image)
{
    // Goes to the colour buffer without TextScreenBase's check.
    std::copy(image.begin(), image.end(), m_machine.color_text.begin());
    m_machine.TextChanged();
    m_machine.ScreenChanged();
}

} // namespace joinform
