#include "console_stream.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace frontends {

std::string ConsoleStream::Translate(std::string_view cp437)
{
    std::string out;
    out.reserve(cp437.size());
    for (char ch : cp437) {
        const auto byte = static_cast<uint8_t>(ch);
        if (m_pending_cr) {
            m_pending_cr = false;
            if (byte == '\n') {
                out.push_back('\n');
                m_at_line_start = true;
                continue;
            }
            out.push_back('\r');
            m_at_line_start = true;
        }
        switch (byte) {
        case '\r': m_pending_cr = true; break;
        case '\n':
            out.push_back('\n');
            m_at_line_start = true;
            break;
        case 7:
        case 8:
            // The console acts on these, so the terminal may too; neither can start an
            // escape sequence.
            out.push_back(static_cast<char>(byte));
            break;
        default:
            // Every other control code is shown as its glyph, as the PC shows it, which also keeps
            // text from a file name or a picture from reaching the terminal as a command.
            // Byte 255 is the no-break space; only on the screen is it a blank cell.
            if (m_charset == Charset::Cp437) {
                out.push_back(byte < 32 || byte == 127 ? '?' : static_cast<char>(byte));
            } else {
                AppendUtf8(out, byte == 0xFF ? U'\u00A0' : Cp437ToUnicode(byte));
            }
            m_at_line_start = false;
            break;
        }
    }
    return out;
}

std::string ConsoleStream::Flush()
{
    if (!m_pending_cr) {
        return {};
    }
    m_pending_cr = false;
    m_at_line_start = true;
    return "\r";
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                pollfd entry{fd, POLLOUT, 0};
                ::poll(&entry, 1, 100);
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace frontends
