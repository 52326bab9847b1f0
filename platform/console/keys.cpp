#include "console/console.h"
#include "console_state.h"

namespace console {

uint8_t ReadKey()
{
    CheckBreak();
    auto& state = detail::State();
    if (state.kept_scan_code != 0) {
        const uint8_t scan_code = state.kept_scan_code;
        state.kept_scan_code = 0;
        return scan_code;
    }
    pc::Machine& machine = pc::Current();
    while (machine.keyboard.Empty()) {
        machine.WaitForKey();
        CheckBreak();
    }
    const pc::KeyStroke key = machine.keyboard.Pop();
    if (key.character != 0) {
        return key.character;
    }
    // The empty key 0000h is what the BIOS stores for Ctrl-Break; with break checking off it
    // reads as Ctrl-C.
    if (key.scan_code == 0) {
        return 3;
    }
    state.kept_scan_code = key.scan_code;
    return 0;
}

bool KeyPressed()
{
    CheckBreak();
    if (detail::State().kept_scan_code != 0) {
        return true;
    }
    pc::Machine& machine = pc::Current();
    machine.PollKeys();
    CheckBreak();
    return !machine.keyboard.Empty();
}

void Delay(int delay_ms)
{
    pc::Current().Delay(delay_ms);
}

} // namespace console
