/*
 * Queues keystrokes and builds them from characters, finding the scan code by a key's place in its
 * keyboard row.
 */
#include "keyboard.h"

namespace pc {

// The queue must not be empty; callers wait or test first.
KeyStroke Keyboard::Pop()
{
    KeyStroke key = m_queue.front();
    m_queue.pop_front();
    return key;
}

// Also queues an all-zero key, so a program waiting for a key wakes up.
void Keyboard::PressCtrlBreak()
{
    m_queue.push_back(KeyStroke{0, 0});
    m_break_pending = true;
}

} // namespace pc

namespace pc {

namespace {

// Scan codes of the US layout, by unshifted character.
uint8_t ScanCodeOf(uint8_t c)
{
    static constexpr char rows[4][13] = {
            "1234567890-=", // 0x02 ..
            "qwertyuiop[]", // 0x10 ..
            "asdfghjkl;'`", // 0x1E ..
            "\\zxcvbnm,./", // 0x2B ..
    };
    static constexpr uint8_t starts[] = {0x02, 0x10, 0x1E, 0x2B};
    static constexpr char shifted[4][13] = {
            "!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    // The position in the row is added to the row's first code: "d" and "D" are at 2, giving 1Eh +
    // 2 = 20h.
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; rows[r][i] != 0; ++i) {
            if (rows[r][i] == static_cast<char>(c) || shifted[r][i] == static_cast<char>(c)) {
                return static_cast<uint8_t>(starts[r] + i);
            }
        }
    }
    switch (c) {
    case ' ': return 0x39;
    case 13: return scan::Enter;
    case 27: return scan::Escape;
    case 8: return scan::Backspace;
    case 9: return 0x0F;
    default: break;
    }
    // Codes 8, 9 and 13 were already taken above as keys of their own; 3 becomes "c", 2Eh.
    if (c >= 1 && c <= 26) {
        return ScanCodeOf(static_cast<uint8_t>('a' + c - 1)); // Ctrl and a letter
    }
    return 0;
}

} // namespace

KeyStroke KeyForCharacter(uint8_t character)
{
    return KeyStroke{character, ScanCodeOf(character)};
}

// Character 0 marks a key known by scan code alone.
KeyStroke AltKey(char letter)
{
    uint8_t lower = static_cast<uint8_t>(letter >= 'A' && letter <= 'Z' ? letter + 32 : letter);
    return KeyStroke{0, ScanCodeOf(lower)};
}

} // namespace pc
