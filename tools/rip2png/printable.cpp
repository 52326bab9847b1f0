/*
 * Makes text fit for a terminal in one pass over its bytes. Printable asks PrintableSequenceAt for
 * the length of the character at each position, copies that many bytes, or puts "?" for one byte
 * when the length is 0.
 */
#include "printable.h"

#include <cstdint>

namespace rip2png {

namespace {

// The length of the valid UTF-8 sequence of a printable character at text[at], or 0.
std::size_t PrintableSequenceAt(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        return lead >= 0x20 && lead != 0x7F ? 1 : 0;
    }
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        code = (code << 6) | (next & 0x3Fu);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid =
            code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    // C1 controls (U+0080 to U+009F) act as escape sequences on some terminals.
    return valid && code >= 0xA0 ? length : 0;
}

} // namespace

std::string Printable(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = PrintableSequenceAt(text, at);
        if (length == 0) {
            shown += '?';
            ++at;
        } else {
            shown.append(text, at, length);
            at += length;
        }
    }
    return shown;
}

} // namespace rip2png
