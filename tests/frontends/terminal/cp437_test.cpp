/*
 * Checks the mapping between code page 437 bytes, Unicode and UTF-8 against a glyph table of its
 * own. DecodeUtf8 turns a table row into code points, so the expected glyphs do not depend on the
 * encoder under test. The tests go from byte to glyph, from glyph back to byte, through code
 * points that have no byte, and through the output of AppendUtf8.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/cp437.h"

namespace {

// The PC character set as it is printed in the adapter's character table, sixteen to a row,
// with 0 and 255 as the blank cells they show.
const char* const Cp437Rows[16] = {
        " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
        "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
        " !\"#$%&'()*+,-./",
        "0123456789:;<=>?",
        "@ABCDEFGHIJKLMNO",
        "PQRSTUVWXYZ[\\]^_",
        "`abcdefghijklmno",
        "pqrstuvwxyz{|}~⌂",
        "ÇüéâäàåçêëèïîìÄÅ",
        "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
        "áíóúñÑªº¿⌐¬½¼¡«»",
        "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
        "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
        "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
        "αßΓπΣσµτΦΘΩδ∞φε∩",
        "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
};

// Takes the sequence length from the lead byte, so the text must be well formed, with its
// continuation bytes in place. For é, C3 A9, the lead byte gives 3 and the result is 3 * 64 + 0x29
// = 0xE9.
std::vector<char32_t> DecodeUtf8(const std::string& text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<uint8_t>(text[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t cp = length == 1   ? c
                      : length == 2 ? (c & 0x1F)
                      : length == 3 ? (c & 0x0F)
                                    : (c & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            cp = (cp << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

TEST(Cp437, EveryByteShowsItsPcGlyph)
{
    for (int row = 0; row < 16; ++row) {
        std::vector<char32_t> glyphs = DecodeUtf8(Cp437Rows[row]);
        // Stops the test on a row of the wrong length, since the loop below indexes 16 glyphs.
        ASSERT_EQ(glyphs.size(), 16u) << "row " << row;
        for (int column = 0; column < 16; ++column) {
            int character = row * 16 + column;
            SCOPED_TRACE("character " + std::to_string(character));
            EXPECT_EQ(static_cast<uint32_t>(
                              frontends::Cp437ToUnicode(static_cast<uint8_t>(character))),
                      static_cast<uint32_t>(glyphs[static_cast<std::size_t>(column)]));
        }
    }
}

TEST(Cp437, TypedGlyphGivesItsByteBack)
{
    // 0 and 255 are left out because they show as blanks, and a blank need not lead back to them;
    // 255 is reached through the no-break space below.
    for (int character = 1; character < 255; ++character) {
        SCOPED_TRACE("character " + std::to_string(character));
        std::optional<uint8_t> back = frontends::UnicodeToCp437(
                frontends::Cp437ToUnicode(static_cast<uint8_t>(character)));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, character);
    }
    EXPECT_EQ(frontends::UnicodeToCp437(U'\u00A0'), 255);
    EXPECT_EQ(frontends::UnicodeToCp437(U'é'), 130);
    EXPECT_EQ(frontends::UnicodeToCp437(U'ñ'), 164);
}

TEST(Cp437, CharactersOutsideTheCodePageAreNotMapped)
{
    // ESC and DEL are refused although bytes 27 and 127 have glyphs.
    for (char32_t cp :
         {U'€', U'\u0000', U'\u001B', U'\u007F', U'ő', U'\u2603', U'\U0001F600', U'Ā'}) {
        SCOPED_TRACE(static_cast<uint32_t>(cp));
        EXPECT_FALSE(frontends::UnicodeToCp437(cp).has_value());
    }
}

TEST(Cp437, Utf8EncodingOfEachLength)
{
    struct Case {
        char32_t cp;
        const char* utf8;
    };
    for (const Case& c : {
                 Case{         U'A',    "A"},
                 Case{        U'é',   "é"},
                 Case{       U'░',  "░"},
                 Case{U'\U0001F600', "😀"}
    }) {
        std::string out;
        frontends::AppendUtf8(out, c.cp);
        EXPECT_EQ(out, c.utf8);
    }
}

} // namespace
