/*
 * Reads one line from the keyboard with editing, taking keys from ReadKey and echoing through
 * Write, both of which check for Ctrl-Break. The count of accepted characters restarts at zero on
 * each call, while the buffer's bytes stay in the console's state for recall.
 */
#include <string>

#include "console/console.h"

namespace console {

namespace {

constexpr uint8_t CtrlA = 1;
constexpr uint8_t CtrlD = 4;
constexpr uint8_t CtrlF = 6;
constexpr uint8_t Backspace = 8;
constexpr uint8_t Enter = 13;
constexpr uint8_t CtrlS = 19;
constexpr uint8_t Escape = 27;

bool IsControl(uint8_t c)
{
    return c < 32;
}

} // namespace

// Backspace only moves the cursor, so a space blanks the cell and a second backspace returns to
// it.
void Console::EraseLast()
{
    Write("\b \b");
}

std::string Console::Readln()
{
    auto& buffer = m_state.line_buffer;
    int length = 0;
    for (;;) {
        const uint8_t key = ReadKey();
        if (key == 0) {
            ReadKey(); // an extended key is not taken, its scan code neither
            continue;
        }
        switch (key) {
        case Backspace:
        case CtrlS:
            if (length > 0) {
                EraseLast();
                --length;
            }
            break;
        case Escape:
        case CtrlA:
            // Only the count drops; the bytes stay in the buffer. In a fresh buffer, "abc", Escape
            // and Ctrl-F bring "abc" back, stopping at the zero byte behind it.
            while (length > 0) {
                EraseLast();
                --length;
            }
            break;
        case CtrlD:
        case CtrlF:
            // Characters that an earlier, longer line left behind the cursor come back, up to
            // the first control character (the carriage return that ended that line).
            while (length < LineMaxCharacters &&
                   !IsControl(buffer[static_cast<std::size_t>(length)])) {
                Write(static_cast<char>(buffer[static_cast<std::size_t>(length)]));
                ++length;
                if (key == CtrlD) {
                    break;
                }
            }
            break;
        case Enter: {
            // With the longest line, 126 characters, these two bytes fill the last indices, 126
            // and 127.
            buffer[static_cast<std::size_t>(length)] = 13;
            buffer[static_cast<std::size_t>(length) + 1] = 10;
            Write("\r\n");
            std::string line;
            for (int i = 0; i < length; ++i) {
                line += static_cast<char>(buffer[static_cast<std::size_t>(i)]);
            }
            return line;
        }
        default:
            // Other control keys, and characters beyond the limit, are dropped without an echo.
            if (!IsControl(key) && length < LineMaxCharacters) {
                buffer[static_cast<std::size_t>(length)] = key;
                ++length;
                Write(static_cast<char>(key));
            }
            break;
        }
    }
}

} // namespace console
