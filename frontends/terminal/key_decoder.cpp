#include "key_decoder.h"

#include <algorithm>
#include <array>

#include "cp437.h"

namespace frontends {

namespace {

constexpr uint8_t Escape = 0x1B;
// Longer sequences than this are not keys; they are dropped rather than held.
constexpr std::size_t LongestSequence = 32;

// The keys that come as escape sequences, and what the PC's keyboard BIOS gives for them
// alone and with Shift, Ctrl or Alt: the second code of the extended key (character code 0).
// From the BIOS's table of extended codes for the enhanced keyboard. Shift with a grey cursor
// key gives the key's own code; Shift-Ins and Shift-Del likewise.
struct PcKeyCodes {
    uint8_t plain;
    uint8_t shift;
    uint8_t ctrl;
    uint8_t alt;
};

enum class KeyId {
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// clang-format off
constexpr std::array<PcKeyCodes, 22> PcKeys = {{
    //  plain shift  ctrl   alt
    {  0x48, 0x48, 0x8D, 0x98 }, // Up
    {  0x50, 0x50, 0x91, 0xA0 }, // Down
    {  0x4D, 0x4D, 0x74, 0x9D }, // Right
    {  0x4B, 0x4B, 0x73, 0x9B }, // Left
    {  0x47, 0x47, 0x77, 0x97 }, // Home
    {  0x4F, 0x4F, 0x75, 0x9F }, // End
    {  0x49, 0x49, 0x84, 0x99 }, // PgUp
    {  0x51, 0x51, 0x76, 0xA1 }, // PgDn
    {  0x52, 0x52, 0x92, 0xA2 }, // Ins
    {  0x53, 0x53, 0x93, 0xA3 }, // Del
    {  0x3B, 0x54, 0x5E, 0x68 }, // F1
    {  0x3C, 0x55, 0x5F, 0x69 }, // F2
    {  0x3D, 0x56, 0x60, 0x6A }, // F3
    {  0x3E, 0x57, 0x61, 0x6B }, // F4
    {  0x3F, 0x58, 0x62, 0x6C }, // F5
    {  0x40, 0x59, 0x63, 0x6D }, // F6
    {  0x41, 0x5A, 0x64, 0x6E }, // F7
    {  0x42, 0x5B, 0x65, 0x6F }, // F8
    {  0x43, 0x5C, 0x66, 0x70 }, // F9
    {  0x44, 0x5D, 0x67, 0x71 }, // F10
    {  0x85, 0x87, 0x89, 0x8B }, // F11
    {  0x86, 0x88, 0x8A, 0x8C }, // F12
}};
// clang-format on

// xterm's modifier parameter is 1 plus a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta (taken as
// Alt). Ctrl wins over Alt, as the PC has no codes for the two together.
pc::KeyStroke PcKey(KeyId id, int modifier)
{
    const PcKeyCodes& codes = PcKeys[static_cast<std::size_t>(id)];
    const int bits = modifier > 1 ? modifier - 1 : 0;
    if ((bits & 4) != 0) {
        return pc::ExtendedKey(codes.ctrl);
    }
    if ((bits & (2 | 8)) != 0) {
        return pc::ExtendedKey(codes.alt);
    }
    if ((bits & 1) != 0) {
        return pc::ExtendedKey(codes.shift);
    }
    return pc::ExtendedKey(codes.plain);
}

KeyId FunctionKey(int number)
{
    return static_cast<KeyId>(static_cast<int>(KeyId::F1) + number - 1);
}

bool IsLetter(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The key of a VT220-style "CSI n ~" sequence, by n.
std::optional<KeyId> TildeKey(int n)
{
    switch (n) {
    case 1:
    case 7: return KeyId::Home;
    case 2: return KeyId::Insert;
    case 3: return KeyId::Delete;
    case 4:
    case 8: return KeyId::End;
    case 5: return KeyId::PageUp;
    case 6: return KeyId::PageDown;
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
    case 23: return KeyId::F11;
    case 24: return KeyId::F12;
    default: return std::nullopt;
    }
}

// Keys that CSI and SS3 share: the cursor keys, Home, End and F1 to F4.
std::optional<KeyId> LetterKey(char final_byte)
{
    switch (final_byte) {
    case 'A': return KeyId::Up;
    case 'B': return KeyId::Down;
    case 'C': return KeyId::Right;
    case 'D': return KeyId::Left;
    case 'H': return KeyId::Home;
    case 'F': return KeyId::End;
    case 'P': return FunctionKey(1);
    case 'Q': return FunctionKey(2);
    case 'R': return FunctionKey(3);
    case 'S': return FunctionKey(4);
    default: return std::nullopt;
    }
}

// The numbers of a parameter string "a;b;...", missing ones as 0; nothing when a number is
// out of range or a character is not a digit or separator.
std::optional<std::array<int, 2>> Numbers(std::string_view parameters)
{
    std::array<int, 2> numbers{};
    std::size_t index = 0;
    for (char c : parameters) {
        if (c == ';') {
            if (++index >= numbers.size()) {
                return numbers;
            }
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        numbers[index] = numbers[index] * 10 + (c - '0');
        if (numbers[index] > 1000) {
            return std::nullopt;
        }
    }
    return numbers;
}

} // namespace

void KeyDecoder::Feed(std::string_view bytes, uint64_t now_ms)
{
    Tick(now_ms);
    if (bytes.empty()) {
        return;
    }
    if (now_ms >= m_pending_since_ms + EscapeTimeoutMs) {
        m_after_carriage_return = false; // an LF typed later is Ctrl-J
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
        m_after_carriage_return = false;
        return DecodeEscape(used);
    }
    if (front >= 0x80) {
        m_after_carriage_return = false;
        if (m_charset == Charset::Cp437) {
            PushStroke(pc::KeyStroke{front, 0});
            used = 1;
            return Parse::Done;
        }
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
                PushStroke(PcKey(FunctionKey(final_byte - 'A' + 1), 0));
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
            DecodeSs3(parameters, final_byte);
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
    if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '=')) {
        // xterm and its kind answer "ESC [ ? ... c", the CTerm terminals of BBS callers
        // "ESC [ = ... c".
        if (final_byte == 'c') {
            m_keys.push_back(DecodedKey{DecodedKey::Kind::TerminalAnswer, {}});
        }
        return;
    }
    if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
        return; // private sequences (mouse, focus and the like) are not keys
    }
    const std::optional<std::array<int, 2>> numbers = Numbers(parameters);
    if (!numbers) {
        return;
    }
    const int first = (*numbers)[0];
    const int modifier = (*numbers)[1];
    if (final_byte == '~' || final_byte == '^' || final_byte == '@') {
        // rxvt marks Ctrl with '^' (and Ctrl-Shift with '@') instead of a parameter.
        const int rxvt_modifier = final_byte == '~' ? modifier : 5;
        if (std::optional<KeyId> key = TildeKey(first)) {
            PushStroke(PcKey(*key, rxvt_modifier));
        }
        return;
    }
    if (final_byte == 'Z') {
        PushStroke(pc::ExtendedKey(0x0F)); // Shift-Tab
        return;
    }
    if (final_byte >= 'a' && final_byte <= 'd' && parameters.empty()) {
        // rxvt's Shift with a cursor key.
        if (std::optional<KeyId> key = LetterKey(static_cast<char>(final_byte - 32))) {
            PushStroke(PcKey(*key, 2));
        }
        return;
    }
    if (std::optional<KeyId> key = LetterKey(final_byte)) {
        PushStroke(PcKey(*key, modifier));
    }
}

void KeyDecoder::DecodeSs3(std::string_view parameters, char final_byte)
{
    if (final_byte == 'M') {
        PushStroke(pc::KeyForCharacter(13)); // keypad Enter
        return;
    }
    // Some terminals put the modifier right after SS3 ("ESC O 5 A").
    const std::optional<std::array<int, 2>> numbers = Numbers(parameters);
    const int modifier = numbers ? std::max((*numbers)[0], (*numbers)[1]) : 0;
    if (final_byte >= 'a' && final_byte <= 'd') {
        // rxvt's Ctrl with a cursor key.
        if (std::optional<KeyId> key = LetterKey(static_cast<char>(final_byte - 32))) {
            PushStroke(PcKey(*key, 5));
        }
        return;
    }
    if (std::optional<KeyId> key = LetterKey(final_byte)) {
        PushStroke(PcKey(*key, modifier));
    }
}

void KeyDecoder::PushStroke(pc::KeyStroke stroke)
{
    m_keys.push_back(DecodedKey{DecodedKey::Kind::Stroke, stroke});
}

void KeyDecoder::PushByte(uint8_t byte)
{
    const bool after_carriage_return = m_after_carriage_return;
    m_after_carriage_return = byte == 13;
    switch (byte) {
    case 3: m_keys.push_back(DecodedKey{DecodedKey::Kind::CtrlBreak, {}}); return;
    case 10:
    case 0:
        if (after_carriage_return) {
            return; // the rest of a CR LF or CR NUL line end
        }
        if (byte == 0) {
            PushStroke(pc::KeyStroke{0, 0x03}); // Ctrl-@, as the PC keyboard gives it
        } else {
            PushStroke(pc::KeyForCharacter(10)); // Ctrl-J
        }
        return;
    case 8:
    case 127: PushStroke(pc::KeyForCharacter(8)); return;
    default: PushStroke(pc::KeyForCharacter(byte)); return;
    }
}

} // namespace frontends
