#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard.h"

namespace frontends {

// What a terminal's input bytes amount to on the PC keyboard: a keystroke for the BIOS queue,
// or Ctrl-Break (Ctrl-C, which the terminal delivers as byte 3 in raw mode).
struct DecodedKey {
    enum class Kind {
        Stroke,
        CtrlBreak,
    };
    Kind kind = Kind::Stroke;
    pc::KeyStroke stroke{};
    friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// Turns terminal input into PC keystrokes. Pure: bytes come in with the time they were read,
// and an Esc on its own is told apart from the start of an escape sequence by a time-out on
// that clock, so that nothing here sleeps.
//
// Understood: printable ASCII; Enter (CR or LF); Backspace (DEL or BS); Tab; Ctrl and a
// letter; Esc; Alt and a letter (Esc followed by the letter); arrows, Home, End, PgUp, PgDn,
// Ins, Del and F1 to F12 in the xterm, VT220, rxvt and Linux console forms (CSI and SS3, with
// modifiers ignored); typed UTF-8, mapped to code page 437 (characters it lacks are dropped).
// Unknown escape sequences and malformed UTF-8 are dropped.
class KeyDecoder {
public:
    static constexpr int EscapeTimeoutMs = 50;

    // Decodes bytes read at now_ms. An escape sequence or UTF-8 character may be split over
    // several calls.
    void Feed(std::string_view bytes, uint64_t now_ms);
    // Lets time pass: when EscapeTimeoutMs have passed since the last byte and an Esc (or an
    // unfinished sequence) is still pending, it is taken as the Esc key.
    void Tick(uint64_t now_ms);
    // End of input: whatever is pending is decoded as far as it goes.
    void Flush();
    // Milliseconds until Tick has something to decide, or nothing when no byte is pending.
    std::optional<int> MsUntilTimeout(uint64_t now_ms) const;

    // The keys decoded so far, oldest first; the list is emptied.
    std::vector<DecodedKey> TakeKeys();
    bool HasKeys() const { return !m_keys.empty(); }

private:
    enum class Parse {
        Incomplete, // more bytes are needed
        Done,       // the front of m_pending was decoded (or dropped) as far as `used`
    };
    void Decode();
    // Decodes the front of m_pending; sets used to the number of bytes consumed.
    Parse DecodeFront(std::size_t& used);
    Parse DecodeEscape(std::size_t& used);
    Parse DecodeUtf8(std::size_t& used);
    void DecodeControlSequence(std::string_view parameters, char final_byte);
    void DecodeSs3(char final_byte);
    void PushStroke(pc::KeyStroke stroke);
    void PushByte(uint8_t byte);

    std::string m_pending;
    uint64_t m_pending_since_ms = 0;
    std::vector<DecodedKey> m_keys;
};

} // namespace frontends
