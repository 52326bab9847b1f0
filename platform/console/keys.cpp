#include "console/console.h"

namespace console {

uint8_t Console::ReadKey()
{
    CheckBreak();
    if (m_state.kept_scan_code != 0) {
        const uint8_t scan_code = m_state.kept_scan_code;
        m_state.kept_scan_code = 0;
        return scan_code;
    }
    while (m_machine.keyboard.Empty()) {
        m_machine.WaitForKey();
        CheckBreak();
    }
    const pc::KeyStroke key = m_machine.keyboard.Pop();
    if (key.character != 0) {
        return key.character;
    }
    // The empty key 0000h is what the BIOS stores for Ctrl-Break; with break checking off it
    // reads as Ctrl-C.
    if (key.scan_code == 0) {
        return 3;
    }
    m_state.kept_scan_code = key.scan_code;
    return 0;
}

bool Console::KeyPressed()
{
    CheckBreak();
    if (m_state.kept_scan_code != 0) {
        return true;
    }
    m_machine.PollKeys();
    CheckBreak();
    return !m_machine.keyboard.Empty();
}

void Console::Delay(int delay_ms)
{
    m_machine.Delay(delay_ms);
}

} // namespace console
