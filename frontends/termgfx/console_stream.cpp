#include "console_stream.h"

#include <array>
#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace frontends {

namespace {

// Code page 437: the glyphs of 00h to 1Fh and 7Fh to FFh; 20h to 7Eh are ASCII.
constexpr std::array<char16_t, 32> LowGlyphs = {
        u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
        u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
        u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
        u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

constexpr std::array<char16_t, 128> HighGlyphs = {
        u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
        u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
        u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
        u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
        u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
        u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
        u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
        u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
        u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
        u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
        u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
        u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
        u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
        u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
        u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
        u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};

} // namespace

char32_t Cp437ToUnicode(uint8_t byte)
{
    if (byte < 0x20) {
        return LowGlyphs[byte];
    }
    if (byte == 0x7F) {
        return U'\u2302';
    }
    if (byte < 0x80) {
        return byte;
    }
    return HighGlyphs[static_cast<std::size_t>(byte - 0x80)];
}

uint8_t UnicodeToCp437(char32_t code_point)
{
    if (code_point >= 0x20 && code_point < 0x7F) {
        return static_cast<uint8_t>(code_point);
    }
    for (int byte = 1; byte < 256; ++byte) {
        if ((byte < 0x20 || byte >= 0x7F) &&
            Cp437ToUnicode(static_cast<uint8_t>(byte)) == code_point) {
            return static_cast<uint8_t>(byte);
        }
    }
    return 0;
}

void AppendUtf8(std::string& out, char32_t code_point)
{
    auto put = [&out](uint32_t value) { out.push_back(static_cast<char>(value)); };
    const uint32_t c = code_point;
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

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
            AppendUtf8(out, Cp437ToUnicode(byte));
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
