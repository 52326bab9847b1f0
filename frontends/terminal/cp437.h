#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frontends {

// The Unicode character that a code page 437 byte shows on the PC screen: the glyphs of the
// control codes 1 to 31 and 127 included, 0 and 255 as a space (they show as blank cells).
char32_t Cp437ToUnicode(uint8_t character);

// The code page 437 byte for a typed Unicode character, or nothing when the code page has no
// such character. ASCII maps to itself; the glyphs of 1 to 31 and 127 map to those codes, and
// the no-break space to 255.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

// Code page 437 text (a title, a name) as UTF-8, each byte as Cp437ToUnicode shows it.
std::string Cp437ToUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (callers pass valid scalar values).
void AppendUtf8(std::string& out, char32_t code_point);

} // namespace frontends
