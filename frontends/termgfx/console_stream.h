#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/cp437.h"
#include "terminal/terminal_caps.h"

namespace frontends {

// Console output of the programs as a Linux text stream: bytes above 127 and the control codes
// that the console shows as characters become UTF-8; bell, backspace, carriage return and line
// feed act as control characters, and a CR LF pair becomes one LF. With Charset::Cp437 the
// printable bytes go out as they are and the other control codes as "?". Keeps the state a pair
// split across two writes needs.
class ConsoleStream {
public:
    explicit ConsoleStream(Charset charset = Charset::Utf8)
        : m_charset(charset)
    {}

    // The text to write for the next piece of console output.
    std::string Translate(std::string_view cp437);
    // What is still held back (a carriage return that might begin a CR LF pair).
    std::string Flush();
    // True when the last text written ended a line (or nothing was written yet).
    bool AtLineStart() const { return m_at_line_start && !m_pending_cr; }

private:
    Charset m_charset = Charset::Utf8;
    bool m_pending_cr = false;
    bool m_at_line_start = true;
};

// Writes all of the bytes to a file descriptor, retrying after signals. False when the
// descriptor refuses them (a closed pipe, a hung-up terminal).
bool WriteAll(int fd, std::string_view bytes);

} // namespace frontends
