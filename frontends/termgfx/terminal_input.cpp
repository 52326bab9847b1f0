#include "terminal_input.h"

#include "console_stream.h"

namespace frontends {

namespace {

// One control sequence "ESC [" private-marker parameters intermediates final-byte, or
// "ESC O" final-byte.
struct ControlSequence {
    char introducer = '[';
    char marker = 0;
    std::vector<int> parameters;
    char final_byte = 0;
    std::size_t length = 0; // bytes taken, 0 when the sequence is not complete
};

ControlSequence ReadControlSequence(std::string_view bytes, std::size_t start)
{
    ControlSequence sequence;
    std::size_t i = start + 1;
    if (i >= bytes.size()) {
        return sequence;
    }
    sequence.introducer = bytes[i++];
    if (sequence.introducer == 'O') {
        if (i < bytes.size()) {
            sequence.final_byte = bytes[i];
            sequence.length = i + 1 - start;
        }
        return sequence;
    }
    if (i < bytes.size() &&
        (bytes[i] == '?' || bytes[i] == '>' || bytes[i] == '<' || bytes[i] == '=')) {
        sequence.marker = bytes[i++];
    }
    int value = -1;
    for (; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value);
            if (value < 100000) {
                value = value * 10 + (c - '0');
            }
        } else if (c == ';' || c == ':') {
            sequence.parameters.push_back(value < 0 ? 0 : value);
            value = -1;
        } else if (c >= 0x20 && c <= 0x2F) {
            // intermediate bytes carry nothing these decoders need
        } else if (c >= 0x40 && c <= 0x7E) {
            if (value >= 0 || !sequence.parameters.empty()) {
                sequence.parameters.push_back(value < 0 ? 0 : value);
            }
            sequence.final_byte = static_cast<char>(c);
            sequence.length = i + 1 - start;
            return sequence;
        } else {
            return sequence; // not a control sequence after all
        }
    }
    return sequence;
}

std::optional<pc::KeyStroke> KeyForSequence(const ControlSequence& sequence)
{
    using pc::ExtendedKey;
    namespace scan = pc::scan;
    switch (sequence.final_byte) {
    case 'A': return ExtendedKey(scan::Up);
    case 'B': return ExtendedKey(scan::Down);
    case 'C': return ExtendedKey(scan::Right);
    case 'D': return ExtendedKey(scan::Left);
    case 'H': return ExtendedKey(scan::Home);
    case 'F': return ExtendedKey(scan::End);
    case 'P': return ExtendedKey(scan::F1);
    case 'Q': return ExtendedKey(static_cast<uint8_t>(scan::F1 + 1));
    case 'R': return ExtendedKey(static_cast<uint8_t>(scan::F1 + 2));
    case 'S': return ExtendedKey(static_cast<uint8_t>(scan::F1 + 3));
    case '~': break;
    default: return std::nullopt;
    }
    if (sequence.parameters.empty()) {
        return std::nullopt;
    }
    const int code = sequence.parameters[0];
    switch (code) {
    case 1:
    case 7: return ExtendedKey(scan::Home);
    case 2: return ExtendedKey(scan::Insert);
    case 3: return ExtendedKey(scan::Delete);
    case 4:
    case 8: return ExtendedKey(scan::End);
    case 5: return ExtendedKey(scan::PageUp);
    case 6: return ExtendedKey(scan::PageDown);
    case 23: return ExtendedKey(scan::F11);
    case 24: return ExtendedKey(scan::F12);
    default: break;
    }
    // F1 to F10 are 11-15 and 17-21 (16 is skipped).
    if (code >= 11 && code <= 15) {
        return ExtendedKey(static_cast<uint8_t>(scan::F1 + code - 11));
    }
    if (code >= 17 && code <= 21) {
        return ExtendedKey(static_cast<uint8_t>(scan::F1 + 5 + code - 17));
    }
    return std::nullopt;
}

// Length of the UTF-8 sequence that starts with this byte, 1 for a stray byte.
std::size_t Utf8Length(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead < 0xF0 ? 3 : 1;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

} // namespace

TerminalReplies ParseTerminalReplies(std::string_view bytes)
{
    TerminalReplies replies;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            const ControlSequence sequence = ReadControlSequence(bytes, i);
            if (sequence.length == 0) {
                replies.typed.append(bytes.substr(i));
                break;
            }
            if (sequence.final_byte == 'c' && sequence.marker == '?') {
                replies.device_attributes_seen = true;
                for (std::size_t k = 1; k < sequence.parameters.size(); ++k) {
                    // The first number is the terminal class; the attributes follow it.
                    if (sequence.parameters[k] == 4) {
                        replies.sixel = true;
                    }
                }
            } else if (sequence.final_byte == 't' && sequence.marker == 0 &&
                       sequence.parameters.size() >= 3 && sequence.parameters[0] == 4) {
                if (sequence.parameters[1] > 0 && sequence.parameters[2] > 0) {
                    replies.text_area_px = Size{sequence.parameters[2], sequence.parameters[1]};
                }
            } else {
                replies.typed.append(bytes.substr(i, sequence.length));
            }
            i += sequence.length;
            continue;
        }
        replies.typed.push_back(bytes[i]);
        ++i;
    }
    return replies;
}

std::vector<pc::KeyStroke> DecodeTerminalKeys(std::string_view bytes, Charset charset)
{
    std::vector<pc::KeyStroke> keys;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            if (i + 1 >= bytes.size() || bytes[i + 1] == '\033') {
                keys.push_back(pc::KeyForCharacter(27));
                ++i;
                continue;
            }
            const char next = bytes[i + 1];
            if (next == '[' || next == 'O') {
                const ControlSequence sequence = ReadControlSequence(bytes, i);
                if (sequence.length == 0) {
                    // A cut-off sequence: the Escape key followed by what came with it.
                    keys.push_back(pc::KeyForCharacter(27));
                    ++i;
                    continue;
                }
                if (auto key = KeyForSequence(sequence)) {
                    keys.push_back(*key);
                }
                i += sequence.length;
                continue;
            }
            const auto letter = static_cast<unsigned char>(next);
            if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
                keys.push_back(pc::AltKey(static_cast<char>(letter)));
                i += 2;
                continue;
            }
            keys.push_back(pc::KeyForCharacter(27));
            ++i;
            continue;
        }
        if (byte == '\n' || byte == '\r') {
            keys.push_back(pc::KeyForCharacter(13));
        } else if (byte == 0x7F) {
            keys.push_back(pc::KeyForCharacter(8));
        } else if (byte < 0x80 || charset == Charset::Cp437) {
            keys.push_back(pc::KeyForCharacter(byte));
        } else {
            const std::size_t length = Utf8Length(byte);
            char32_t code_point = length == 2   ? (byte & 0x1F)
                                  : length == 3 ? (byte & 0x0F)
                                                : (byte & 0x07);
            bool valid = length > 1 && i + length <= bytes.size();
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto trail = static_cast<unsigned char>(bytes[i + k]);
                valid = (trail & 0xC0) == 0x80;
                code_point = (code_point << 6) | (trail & 0x3F);
            }
            const std::optional<uint8_t> character =
                    valid ? UnicodeToCp437(code_point) : std::nullopt;
            keys.push_back(pc::KeyForCharacter(character.value_or(static_cast<uint8_t>('?'))));
            i += valid ? length : 1;
            continue;
        }
        ++i;
    }
    return keys;
}

} // namespace frontends
