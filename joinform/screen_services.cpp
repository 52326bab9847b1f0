#include "joinform/screen_services.h"

#include <algorithm>

#include "joinform/platform.h"
#include "pc/bios.h"
#include "pc/machine.h"

namespace joinform {

ScreenImage SavedScreen{};

namespace {

constexpr int VideoBios = 0x10;
constexpr int KeyboardBios = 0x16;
constexpr uint16_t CursorHiddenShape = 0x2607;
constexpr uint16_t CursorShownShape = 0x0506;
// The CRT controller's base port that the BIOS keeps at 0040:0063 for a colour adapter.
constexpr uint16_t ColorCrtcBase = 0x3D4;

void SetCursorType(uint16_t shape)
{
    Registers regs{};
    regs.SetAh(0x01);
    regs.SetAl(0x00);
    regs.cx = shape;
    Intr(VideoBios, regs);
}

// The display buffer that SaveScreen and RestoreScreen work on: B800h for a colour CRT
// controller, B000h for any other.
std::array<uint8_t, pc::Machine::TextBytes>& TextScreenBase()
{
    pc::Machine& machine = pc::Current();
    if (machine.DataWord(pc::bios_data::CrtcBase) == ColorCrtcBase) {
        return machine.color_text;
    }
    return machine.mono_text;
}

} // namespace

void HideCursor()
{
    SetCursorType(CursorHiddenShape);
}

void ShowCursor()
{
    SetCursorType(CursorShownShape);
}

void ResetVideoMode()
{
    Registers regs{};
    regs.SetAh(0x0F);
    Intr(VideoBios, regs);
    const uint8_t mode = regs.Al();
    regs = Registers{};
    regs.SetAh(0x00);
    regs.SetAl(mode);
    Intr(VideoBios, regs);
}

void BiosGotoXY(uint8_t column, uint8_t row)
{
    Registers regs{};
    regs.SetAh(0x02);
    regs.SetBh(0);
    regs.SetDl(static_cast<uint8_t>(column - 1));
    regs.SetDh(static_cast<uint8_t>(row - 1));
    Intr(VideoBios, regs);
}

uint8_t BiosReadKey()
{
    Registers regs{};
    regs.SetAh(0x00);
    Intr(KeyboardBios, regs);
    return regs.Al();
}

uint8_t ReadCharAtCursor()
{
    Registers regs{};
    regs.SetAh(0x08);
    regs.SetBh(0);
    Intr(VideoBios, regs);
    return regs.Al();
}

void SaveScreen()
{
    const auto& screen = TextScreenBase();
    std::copy(screen.begin(), screen.end(), SavedScreen.begin());
}

void RestoreScreen()
{
    auto& screen = TextScreenBase();
    std::copy(SavedScreen.begin(), SavedScreen.end(), screen.begin());
    pc::Current().TextChanged();
    pc::Current().ScreenChanged();
}

void CopyToDisplay(const ScreenImage& image)
{
    pc::Machine& machine = pc::Current();
    std::copy(image.begin(), image.end(), machine.color_text.begin());
    machine.TextChanged();
    machine.ScreenChanged();
}

void ResetScreenServices()
{
    SavedScreen.fill(0);
}

} // namespace joinform
