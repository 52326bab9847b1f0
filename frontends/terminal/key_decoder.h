#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard.h"
#include "terminal_caps.h"

namespace frontends {

// What a terminal's input bytes amount to on the PC keyboard: a keystroke for the BIOS queue,
// or Ctrl-Break (Ctrl-C, which the terminal delivers as byte 3 in raw mode). The terminal's
// answer to a device attributes query ("ESC [ ? ... c" or "ESC [ = ... c") is no key; it is
// passed on as such.
struct DecodedKey {
    enum class Kind {
        Stroke,
        CtrlBreak,
        TerminalAnswer,
    };
    Kind kind = Kind::Stroke;
    pc::KeyStroke stroke{};
    friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// Turns terminal input into PC keystrokes. Pure: bytes come in with the time they were read,
// and an Esc on its own is told apart from the start of an escape sequence by a time-out on
// that clock, so that nothing here sleeps.
//
// Understood: printable ASCII; Enter (CR, with an LF or NUL right behind it taken as part of
// it, as telnet sends it); Ctrl-J (LF on its own); Backspace (DEL or BS); Tab; Ctrl and a
// letter; Esc; Alt and a letter (Esc followed by the letter); arrows, Home, End, PgUp, PgDn,
// Ins, Del and F1 to F12 in the xterm, VT220, rxvt and Linux console forms (CSI and SS3), with
// the xterm modifier parameter and rxvt's Ctrl and Shift forms mapped to the PC's codes for
// Shift, Ctrl and Alt with those keys; typed UTF-8, mapped to code page 437 (characters it
// lacks are dropped), or on a code page 437 terminal each byte above 127 as that character.
// Unknown escape sequences and malformed UTF-8 are dropped.
class KeyDecoder {
public:
    static constexpr int EscapeTimeoutMs = 50;

    // How bytes above 127 are read; UTF-8 unless set.
    void SetCharset(Charset charset) { m_charset = charset; }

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
    void DecodeSs3(std::string_view parameters, char final_byte);
    void PushStroke(pc::KeyStroke stroke);
    void PushByte(uint8_t byte);

    Charset m_charset = Charset::Utf8;
    // The last byte decoded was the CR of an Enter, so an LF or NUL right behind it belongs to
    // the same line end.
    bool m_after_carriage_return = false;
    std::string m_pending;
    uint64_t m_pending_since_ms = 0;
    std::vector<DecodedKey> m_keys;
};

} // namespace frontends
