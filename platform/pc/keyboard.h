#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc {

// One keystroke as the keyboard BIOS stores it: the character code (AL) and the scan code (AH).
// An extended key (arrow, function key, Alt combination) has character code 0.
struct KeyStroke {
    uint8_t character = 0;
    uint8_t scan_code = 0;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Scan codes of the extended keys that the programs and front ends name.
namespace scan {
inline constexpr uint8_t Up = 0x48;
inline constexpr uint8_t Down = 0x50;
inline constexpr uint8_t Left = 0x4B;
inline constexpr uint8_t Right = 0x4D;
inline constexpr uint8_t Home = 0x47;
inline constexpr uint8_t End = 0x4F;
inline constexpr uint8_t PageUp = 0x49;
inline constexpr uint8_t PageDown = 0x51;
inline constexpr uint8_t Insert = 0x52;
inline constexpr uint8_t Delete = 0x53;
inline constexpr uint8_t F1 = 0x3B; // F1 to F10 are 0x3B to 0x44
inline constexpr uint8_t F11 = 0x85;
inline constexpr uint8_t F12 = 0x86;
inline constexpr uint8_t Enter = 0x1C;
inline constexpr uint8_t Escape = 0x01;
inline constexpr uint8_t Backspace = 0x0E;
} // namespace scan

// The keyboard BIOS's type-ahead queue, and the Ctrl-Break flag that the keyboard interrupt
// sets for the console.
class Keyboard {
public:
    void Push(KeyStroke key) { m_queue.push_back(key); }
    bool Empty() const { return m_queue.empty(); }
    std::size_t Size() const { return m_queue.size(); }
    // Callers must check Empty() first.
    KeyStroke Pop();
    const KeyStroke& Peek() const { return m_queue.front(); }
    void Clear() { m_queue.clear(); }

    // What the keyboard interrupt does for Ctrl-Break: the BIOS queues the empty key 0000h and
    // the console's break flag is set.
    void PressCtrlBreak();
    bool BreakPending() const { return m_break_pending; }
    void ClearBreak() { m_break_pending = false; }

private:
    std::deque<KeyStroke> m_queue;
    bool m_break_pending = false;
};

} // namespace pc

namespace pc {

// The keystroke that a US keyboard gives for a character: its scan code, and 0 for characters
// typed with Alt and the numeric keypad.
KeyStroke KeyForCharacter(uint8_t character);
// An extended key: character 0 and the scan code.
constexpr KeyStroke ExtendedKey(uint8_t scan_code)
{
    return KeyStroke{0, scan_code};
}
// Alt with a letter: character 0 and the letter key's scan code.
KeyStroke AltKey(char letter);

} // namespace pc
