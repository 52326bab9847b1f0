#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "attribute_controller.h"
#include "clock.h"
#include "dac.h"
#include "ega_graphics.h"
#include "host.h"
#include "keyboard.h"

namespace pc {

// The PC that the programs run on: display memory, BIOS data, the adapters' registers, the
// keyboard queue and the clock. Front ends read it to show it; the platform layer changes it.
struct Machine {
    static constexpr int TextColumns = 80;
    static constexpr int TextRows = 25;
    static constexpr int TextBytes = TextColumns * TextRows * 2;

    Machine();

    std::array<uint8_t, TextBytes> color_text{}; // segment B800h, page 0
    std::array<uint8_t, TextBytes> mono_text{};  // segment B000h
    std::array<uint8_t, 256> bios_data{};        // segment 0040h
    Dac dac;
    AttributeController attribute;
    EgaGraphics ega;
    Keyboard keyboard;
    Clock clock;
    Host* host = nullptr;
    bool interrupts_enabled = true;
    // Grows by one on every change of text memory or of the cursor, so that front ends can
    // tell that the screen needs drawing.
    uint32_t text_generation = 0;
    uint32_t graphics_generation = 0;

    // Port input and output of the adapters this machine has.
    void Out(uint16_t port, uint8_t value);
    // A 16-bit OUT: the low byte goes to port, the high byte to port + 1.
    void OutWord(uint16_t port, uint16_t value);
    uint8_t In(uint16_t port);

    // BIOS data area.
    uint8_t DataByte(int offset) const { return bios_data[static_cast<std::size_t>(offset)]; }
    uint16_t DataWord(int offset) const;
    void SetDataByte(int offset, uint8_t value)
    {
        bios_data[static_cast<std::size_t>(offset)] = value;
    }
    void SetDataWord(int offset, uint16_t value);

    uint8_t VideoMode() const;
    bool InGraphicsMode() const { return VideoMode() == 0x10; }
    // Page 0 cursor, 0-based.
    int CursorColumn() const;
    int CursorRow() const;
    void SetCursor(int column, int row);
    uint16_t CursorShape() const;
    bool CursorVisible() const { return ((CursorShape() >> 8) & 0x60) != 0x20; }

    // Text memory of the mode in force: B000h in mode 7, B800h otherwise.
    std::array<uint8_t, TextBytes>& ActiveText()
    {
        return VideoMode() == 7 ? mono_text : color_text;
    }
    const std::array<uint8_t, TextBytes>& ActiveText() const
    {
        return VideoMode() == 7 ? mono_text : color_text;
    }
    void TextChanged() { ++text_generation; }

    // Blocks until a key is queued: asks the host, and with no host acts as InputEnded() so
    // that nothing waits forever.
    void WaitForKey();
    // Called by a host whose input has ended (end of file, hang-up, a used-up script): the
    // first time it presses Ctrl-Break, so the program ends at its next console read or write;
    // when a break is already pending and the program still waits for a key (a reader that
    // ignores Ctrl-Break, such as the keyboard BIOS), no key can ever come, so the break is
    // acted on at once through break_action.
    void InputEnded();
    // What acting on Ctrl-Break means, installed by the console: write "^C" and a line end,
    // then end the program with exit code 255. Without one the program just ends with 255.
    std::function<void(Machine&)> break_action;
    // Lets the host move pending input into the queue.
    void PollKeys();
    // Waits delay_ms milliseconds through the host, or only advances the clock without one.
    void Delay(int delay_ms);
    // Work that takes time on the PC: gathered in microseconds and passed to the host's
    // Elapse (or the clock) a whole millisecond at a time.
    void Spend(int duration_us);
    int spent_us = 0; // less than a millisecond, not yet passed on
    void ConsoleText(std::string_view text);
    void ScreenChanged();
};

// Ends the program with an exit code. Thrown by the platform, caught only by main (and by the
// tests that run a program in-process).
struct ProgramExit {
    int code = 0;
};

} // namespace pc
