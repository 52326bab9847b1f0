#include "key_decoder.h"

#include "cp437.h"

namespace frontends {

namespace {

constexpr uint8_t Escape = 0x1B;
// Longer sequences than this are not keys; they are dropped rather than held.
constexpr std::size_t LongestSequence = 32;

pc::KeyStroke FunctionKey(int number)
{
    if (number == 11) {
        return pc::ExtendedKey(pc::scan::F11);
    }
    if (number == 12) {
        return pc::ExtendedKey(pc::scan::F12);
    }
    return pc::ExtendedKey(static_cast<uint8_t>(pc::scan::F1 + number - 1));
}

bool IsLetter(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The key of a VT220-style "CSI n ~" sequence, by n.
std::optional<pc::KeyStroke> TildeKey(int n)
{
    switch (n) {
    case 1:
    case 7: return pc::ExtendedKey(pc::scan::Home);
    case 2: return pc::ExtendedKey(pc::scan::Insert);
    case 3: return pc::ExtendedKey(pc::scan::Delete);
    case 4:
    case 8: return pc::ExtendedKey(pc::scan::End);
    case 5: return pc::ExtendedKey(pc::scan::PageUp);
    case 6: return pc::ExtendedKey(pc::scan::PageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return FunctionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return FunctionKey(n - 11);
    case 23: return FunctionKey(11);
    case 24: return FunctionKey(12);
    default: return std::nullopt;
    }
}

// Keys that CSI and SS3 share: the cursor keys, Home, End and F1 to F4.
std::optional<pc::KeyStroke> LetterKey(char final_byte)
{
    switch (final_byte) {
    case 'A': return pc::ExtendedKey(pc::scan::Up);
    case 'B': return pc::ExtendedKey(pc::scan::Down);
    case 'C': return pc::ExtendedKey(pc::scan::Right);
    case 'D': return pc::ExtendedKey(pc::scan::Left);
    case 'H': return pc::ExtendedKey(pc::scan::Home);
    case 'F': return pc::ExtendedKey(pc::scan::End);
    case 'P': return FunctionKey(1);
    case 'Q': return FunctionKey(2);
    case 'R': return FunctionKey(3);
    case 'S': return FunctionKey(4);
    default: return std::nullopt;
    }
}

} // namespace

void KeyDecoder::Feed(std::string_view bytes, uint64_t now_ms)
{
    Tick(now_ms);
    if (bytes.empty()) {
        return;
    }
    m_pending.append(bytes);
    Decode();
    // The time-out runs from the last byte that arrived, so that a sequence coming in slowly
    // over a remote link still holds together as long as its bytes keep coming.
    m_pending_since_ms = now_ms;
}

void KeyDecoder::Tick(uint64_t now_ms)
{
    if (m_pending.empty() || now_ms < m_pending_since_ms + EscapeTimeoutMs) {
        return;
    }
    Flush();
}

void KeyDecoder::Flush()
{
    // Decodes what is complete; whatever is left is a sequence that ended too early.
    while (!m_pending.empty()) {
        std::size_t used = 0;
        if (DecodeFront(used) == Parse::Done) {
            m_pending.erase(0, used);
            continue;
        }
        auto front = static_cast<uint8_t>(m_pending[0]);
        if (front == Escape && m_pending.size() == 2 && m_pending[1] == 'O') {
            PushStroke(pc::AltKey('O'));
            m_pending.erase(0, 2);
        } else if (front == Escape) {
            PushStroke(pc::KeyForCharacter(Escape));
            m_pending.erase(0, 1);
        } else {
            m_pending.erase(0, 1); // a UTF-8 character cut short
        }
    }
}

std::optional<int> KeyDecoder::MsUntilTimeout(uint64_t now_ms) const
{
    if (m_pending.empty()) {
        return std::nullopt;
    }
    uint64_t due_ms = m_pending_since_ms + EscapeTimeoutMs;
    return now_ms >= due_ms ? 0 : static_cast<int>(due_ms - now_ms);
}

std::vector<DecodedKey> KeyDecoder::TakeKeys()
{
    std::vector<DecodedKey> keys;
    keys.swap(m_keys);
    return keys;
}

void KeyDecoder::Decode()
{
    while (!m_pending.empty()) {
        std::size_t used = 0;
        if (DecodeFront(used) == Parse::Incomplete) {
            return;
        }
        m_pending.erase(0, used);
    }
}

KeyDecoder::Parse KeyDecoder::DecodeFront(std::size_t& used)
{
    auto front = static_cast<uint8_t>(m_pending[0]);
    if (front == Escape) {
        return DecodeEscape(used);
    }
    if (front >= 0x80) {
        return DecodeUtf8(used);
    }
    PushByte(front);
    used = 1;
    return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::DecodeEscape(std::size_t& used)
{
    if (m_pending.size() < 2) {
        return Parse::Incomplete;
    }
    auto second = static_cast<uint8_t>(m_pending[1]);
    if (second == '[' || second == 'O') {
        std::size_t i = 2;
        if (second == '[' && m_pending.size() > 2 && m_pending[2] == '[') {
            // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
            if (m_pending.size() < 4) {
                return Parse::Incomplete;
            }
            char final_byte = m_pending[3];
            if (final_byte >= 'A' && final_byte <= 'E') {
                PushStroke(FunctionKey(final_byte - 'A' + 1));
            }
            used = 4;
            return Parse::Done;
        }
        std::size_t parameters_end = 0;
        bool has_intermediates = false;
        for (;; ++i) {
            if (i >= LongestSequence) {
                used = i;
                return Parse::Done;
            }
            if (i >= m_pending.size()) {
                return Parse::Incomplete;
            }
            auto c = static_cast<uint8_t>(m_pending[i]);
            if (c >= 0x30 && c <= 0x3F && !has_intermediates) {
                continue;
            }
            if (c >= 0x20 && c <= 0x2F) {
                if (parameters_end == 0) {
                    parameters_end = i;
                }
                has_intermediates = true;
                continue;
            }
            if (c >= 0x40 && c <= 0x7E) {
                if (parameters_end == 0) {
                    parameters_end = i;
                }
                break;
            }
            // Not a sequence after all: drop what was read of it, keep the stray byte.
            used = i;
            return Parse::Done;
        }
        char final_byte = m_pending[i];
        used = i + 1;
        if (has_intermediates) {
            return Parse::Done;
        }
        std::string_view parameters(m_pending.data() + 2, parameters_end - 2);
        if (second == '[') {
            DecodeControlSequence(parameters, final_byte);
        } else {
            DecodeSs3(final_byte);
        }
        return Parse::Done;
    }
    if (IsLetter(second)) {
        PushStroke(pc::AltKey(static_cast<char>(second)));
        used = 2;
        return Parse::Done;
    }
    // Esc followed by something that starts no sequence: the Esc key, then that byte.
    PushStroke(pc::KeyForCharacter(Escape));
    used = 1;
    return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::DecodeUtf8(std::size_t& used)
{
    auto lead = static_cast<uint8_t>(m_pending[0]);
    std::size_t length = 0;
    char32_t code_point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
    } else {
        used = 1; // a stray continuation byte or an invalid lead
        return Parse::Done;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= m_pending.size()) {
            return Parse::Incomplete;
        }
        auto c = static_cast<uint8_t>(m_pending[i]);
        bool continuation = (c & 0xC0) == 0x80;
        // The second byte also rules out overlong forms, surrogates and values past U+10FFFF.
        if (i == 1 && continuation) {
            if ((lead == 0xE0 && c < 0xA0) || (lead == 0xED && c >= 0xA0) ||
                (lead == 0xF0 && c < 0x90) || (lead == 0xF4 && c >= 0x90)) {
                continuation = false;
            }
        }
        if (!continuation) {
            used = i;
            return Parse::Done;
        }
        code_point = (code_point << 6) | (c & 0x3F);
    }
    used = length;
    if (std::optional<uint8_t> character = UnicodeToCp437(code_point)) {
        // Characters beyond ASCII arrive as if typed with Alt and the numeric keypad: no scan code.
        PushStroke(pc::KeyStroke{*character, 0});
    }
    return Parse::Done;
}

void KeyDecoder::DecodeControlSequence(std::string_view parameters, char final_byte)
{
    if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
        return; // private sequences (mouse, focus and the like) are not keys
    }
    int first = 0;
    for (char c : parameters) {
        if (c < '0' || c > '9') {
            break;
        }
        first = first * 10 + (c - '0');
        if (first > 1000) {
            return;
        }
    }
    if (final_byte == '~' || final_byte == '^') {
        if (std::optional<pc::KeyStroke> key = TildeKey(first)) {
            PushStroke(*key);
        }
        return;
    }
    if (final_byte == 'Z') {
        PushStroke(pc::ExtendedKey(0x0F)); // Shift-Tab
        return;
    }
    if (std::optional<pc::KeyStroke> key = LetterKey(final_byte)) {
        PushStroke(*key);
    }
}

void KeyDecoder::DecodeSs3(char final_byte)
{
    if (final_byte == 'M') {
        PushStroke(pc::KeyForCharacter(13)); // keypad Enter
        return;
    }
    if (std::optional<pc::KeyStroke> key = LetterKey(final_byte)) {
        PushStroke(*key);
    }
}

void KeyDecoder::PushStroke(pc::KeyStroke stroke)
{
    m_keys.push_back(DecodedKey{DecodedKey::Kind::Stroke, stroke});
}

void KeyDecoder::PushByte(uint8_t byte)
{
    switch (byte) {
    case 3: m_keys.push_back(DecodedKey{DecodedKey::Kind::CtrlBreak, {}}); return;
    case 10:
    case 13: PushStroke(pc::KeyForCharacter(13)); return;
    case 8:
    case 127: PushStroke(pc::KeyForCharacter(8)); return;
    case 0: PushStroke(pc::KeyStroke{0, 0x03}); return; // Ctrl-@, as the PC keyboard gives it
    default: PushStroke(pc::KeyForCharacter(byte)); return;
    }
}

} // namespace frontends
