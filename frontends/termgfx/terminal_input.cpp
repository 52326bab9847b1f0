/*
 * Separates a terminal's answers from everything else it sent. ParseTerminalReplies walks the
 * bytes once, hands each "ESC [" to ReadControlSequence and moves on by the length it returns.
 * Device attributes and text area reports fill the result, while other sequences and plain bytes
 * go to typed in the order they arrived.
 */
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
    // -1 means no digit has been seen, so an empty parameter is stored as 0: "4;;800" gives 4, 0,
    // 800, while a final byte on its own gives no parameters.
    int value = -1;
    for (; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value);
            // Keeps the number from overflowing: the last value that may grow is 99999, so it
            // never passes 999999 and further digits are dropped.
            if (value < 100000) {
                value = value * 10 + (c - '0');
            }
        } else if (c == ';' || c == ':') {
            sequence.parameters.push_back(value < 0 ? 0 : value);
            value = -1;
        } else if (c >= 0x20 && c <= 0x2F) {
            // intermediate bytes carry nothing these decoders need
        } else if (c >= 0x40 && c <= 0x7E) {
            // A separator before the final byte counts as one more, empty parameter: "4;" gives 4,
            // 0.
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

} // namespace

TerminalReplies ParseTerminalReplies(std::string_view bytes)
{
    TerminalReplies replies;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] == '\033' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            const ControlSequence sequence = ReadControlSequence(bytes, i);
            // No state is kept between calls, so a reply cut short here is recognised only when a
            // later call gets it whole.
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
                    // The height comes first in the reply: "ESC [ 4 ; 600 ; 800 t" is stored as
                    // Size{800, 600}.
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

} // namespace frontends
