/*
 * Feeds raw terminal bytes to a KeyDecoder, with times chosen by the test, and checks the PC key
 * strokes that come out. A shared table of cases runs twice, once as a whole read and once a byte
 * at a time, so the result must not depend on how reads are split. The remaining tests cover the
 * code page, the end of input and, through Feed, Tick and MsUntilTimeout, what an unfinished
 * sequence becomes. Most comparisons go through Describe, which turns both key lists into text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/key_decoder.h"

namespace {

using frontends::DecodedKey;
using frontends::KeyDecoder;

// Narrows both numbers to the bytes of a PC key stroke. A character that comes from no key of the
// PC's keyboard has scan code 0, such as é as Stroke(130, 0).
DecodedKey Stroke(int character, int scan_code)
{
    return DecodedKey{
            DecodedKey::Kind::Stroke,
            pc::KeyStroke{static_cast<uint8_t>(character), static_cast<uint8_t>(scan_code)}
    };
}

// Character 0 marks a key that types no character, so the scan code alone tells which it is: Up is
// Stroke(0, 0x48).
DecodedKey Extended(int scan_code)
{
    return Stroke(0, scan_code);
}

// The kind says everything for these two; their stroke stays empty and Describe leaves it out.
const DecodedKey CtrlBreak{DecodedKey::Kind::CtrlBreak, {}};
const DecodedKey Answer{DecodedKey::Kind::TerminalAnswer, {}};

// Makes a key list comparable and readable in a failure message, with the character in decimal and
// the scan code in two hex digits. The letter a and then Up give [97,1E][0,48]; an empty list
// gives an empty string.
std::string Describe(const std::vector<DecodedKey>& keys)
{
    std::string text;
    for (const DecodedKey& key : keys) {
        char item[32];
        if (key.kind == DecodedKey::Kind::CtrlBreak) {
            std::snprintf(item, sizeof item, "[break]");
        } else if (key.kind == DecodedKey::Kind::TerminalAnswer) {
            std::snprintf(item, sizeof item, "[answer]");
        } else {
            std::snprintf(
                    item, sizeof item, "[%d,%02X]", key.stroke.character, key.stroke.scan_code);
        }
        text += item;
    }
    return text;
}

// The bytes are a std::string so that a case can hold a NUL, which needs the length spelled out as
// in std::string("\r\0", 2). An empty key list means the bytes must be swallowed without a stroke.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<DecodedKey> keys;
};

// clang-format off
const std::vector<Case>& Cases()
{
    // Built once and shared by the two tests below. Neither calls Tick, so a case belongs here
    // only if its last byte settles it; sequences that wait for the time-out have a test of their
    // own. A literal is split after a hex escape where the next character is itself a hex digit,
    // as in "\x80" "a", since C++ would otherwise read it as part of the escape.
    static const std::vector<Case> cases = {
        {"letter", "a", {Stroke('a', 0x1E)}},
        {"capital", "Q", {Stroke('Q', 0x10)}},
        {"digit and space", "7 ", {Stroke('7', 0x08), Stroke(' ', 0x39)}},
        {"Enter as CR", "\r", {Stroke(13, 0x1C)}},
        {"LF alone is Ctrl-J", "\n", {Stroke(10, 0x24)}},
        {"CR LF is one Enter", "\r\n", {Stroke(13, 0x1C)}},
        {"CR NUL is one Enter", std::string("\r\0", 2), {Stroke(13, 0x1C)}},
        {"Enter then Ctrl-J after a key", "\ra\n", {Stroke(13, 0x1C), Stroke('a', 0x1E), Stroke(10, 0x24)}},
        {"Ctrl-@", std::string("\0", 1), {Stroke(0, 0x03)}},
        {"Backspace as DEL", "\x7f", {Stroke(8, 0x0E)}},
        {"Backspace as BS", "\b", {Stroke(8, 0x0E)}},
        {"Tab", "\t", {Stroke(9, 0x0F)}},
        {"Ctrl-C is Ctrl-Break", "\x03", {CtrlBreak}},
        {"Ctrl-A", "\x01", {Stroke(1, 0x1E)}},
        {"Ctrl-D", "\x04", {Stroke(4, 0x20)}},
        {"Up CSI", "\x1b[A", {Extended(0x48)}},
        {"Down CSI", "\x1b[B", {Extended(0x50)}},
        {"Right CSI", "\x1b[C", {Extended(0x4D)}},
        {"Left CSI", "\x1b[D", {Extended(0x4B)}},
        {"Up SS3", "\x1bOA", {Extended(0x48)}},
        {"Down SS3", "\x1bOB", {Extended(0x50)}},
        {"Right SS3", "\x1bOC", {Extended(0x4D)}},
        {"Left SS3", "\x1bOD", {Extended(0x4B)}},
        {"Home CSI H", "\x1b[H", {Extended(0x47)}},
        {"Home SS3 H", "\x1bOH", {Extended(0x47)}},
        {"Home VT220", "\x1b[1~", {Extended(0x47)}},
        {"Home rxvt", "\x1b[7~", {Extended(0x47)}},
        {"End CSI F", "\x1b[F", {Extended(0x4F)}},
        {"End SS3 F", "\x1bOF", {Extended(0x4F)}},
        {"End VT220", "\x1b[4~", {Extended(0x4F)}},
        {"End rxvt", "\x1b[8~", {Extended(0x4F)}},
        {"PgUp", "\x1b[5~", {Extended(0x49)}},
        {"PgDn", "\x1b[6~", {Extended(0x51)}},
        {"Ins", "\x1b[2~", {Extended(0x52)}},
        {"Del", "\x1b[3~", {Extended(0x53)}},
        {"F1 SS3", "\x1bOP", {Extended(0x3B)}},
        {"F2 SS3", "\x1bOQ", {Extended(0x3C)}},
        {"F3 SS3", "\x1bOR", {Extended(0x3D)}},
        {"F4 SS3", "\x1bOS", {Extended(0x3E)}},
        {"F1 VT220", "\x1b[11~", {Extended(0x3B)}},
        {"F2 VT220", "\x1b[12~", {Extended(0x3C)}},
        {"F3 VT220", "\x1b[13~", {Extended(0x3D)}},
        {"F4 VT220", "\x1b[14~", {Extended(0x3E)}},
        {"F5", "\x1b[15~", {Extended(0x3F)}},
        {"F6", "\x1b[17~", {Extended(0x40)}},
        {"F7", "\x1b[18~", {Extended(0x41)}},
        {"F8", "\x1b[19~", {Extended(0x42)}},
        {"F9", "\x1b[20~", {Extended(0x43)}},
        {"F10", "\x1b[21~", {Extended(0x44)}},
        {"F11", "\x1b[23~", {Extended(0x85)}},
        {"F12", "\x1b[24~", {Extended(0x86)}},
        {"F1 Linux console", "\x1b[[A", {Extended(0x3B)}},
        {"F2 Linux console", "\x1b[[B", {Extended(0x3C)}},
        {"F3 Linux console", "\x1b[[C", {Extended(0x3D)}},
        {"F4 Linux console", "\x1b[[D", {Extended(0x3E)}},
        {"F5 Linux console", "\x1b[[E", {Extended(0x3F)}},
        // Modified keys, xterm's "1;m" form: the PC's codes for Shift, Ctrl and Alt with the key.
        {"Shift-Up", "\x1b[1;2A", {Extended(0x48)}},
        {"Ctrl-Up", "\x1b[1;5A", {Extended(0x8D)}},
        {"Alt-Up", "\x1b[1;3A", {Extended(0x98)}},
        {"Ctrl-Down", "\x1b[1;5B", {Extended(0x91)}},
        {"Alt-Down", "\x1b[1;3B", {Extended(0xA0)}},
        {"Ctrl-Right", "\x1b[1;5C", {Extended(0x74)}},
        {"Alt-Right", "\x1b[1;3C", {Extended(0x9D)}},
        {"Shift-Left", "\x1b[1;2D", {Extended(0x4B)}},
        {"Ctrl-Left", "\x1b[1;5D", {Extended(0x73)}},
        {"Alt-Left", "\x1b[1;3D", {Extended(0x9B)}},
        {"Ctrl-Shift-Left", "\x1b[1;6D", {Extended(0x73)}},
        {"Ctrl-Alt-Left", "\x1b[1;7D", {Extended(0x73)}},
        {"Meta-Left", "\x1b[1;9D", {Extended(0x9B)}},
        {"Ctrl-Home", "\x1b[1;5H", {Extended(0x77)}},
        {"Alt-Home", "\x1b[1;3H", {Extended(0x97)}},
        {"Ctrl-End", "\x1b[1;5F", {Extended(0x75)}},
        {"Alt-End", "\x1b[1;3F", {Extended(0x9F)}},
        {"Ctrl-PgUp", "\x1b[5;5~", {Extended(0x84)}},
        {"Alt-PgUp", "\x1b[5;3~", {Extended(0x99)}},
        {"Ctrl-PgDn", "\x1b[6;5~", {Extended(0x76)}},
        {"Alt-PgDn", "\x1b[6;3~", {Extended(0xA1)}},
        {"Ctrl-Ins", "\x1b[2;5~", {Extended(0x92)}},
        {"Alt-Del", "\x1b[3;3~", {Extended(0xA3)}},
        {"Shift-F1", "\x1b[1;2P", {Extended(0x54)}},
        {"Ctrl-F1", "\x1b[1;5P", {Extended(0x5E)}},
        {"Alt-F4", "\x1b[1;3S", {Extended(0x6B)}},
        {"Ctrl-F5", "\x1b[15;5~", {Extended(0x62)}},
        {"Alt-F10", "\x1b[21;3~", {Extended(0x71)}},
        {"Shift-F11", "\x1b[23;2~", {Extended(0x87)}},
        {"Ctrl-F12", "\x1b[24;5~", {Extended(0x8A)}},
        {"Alt-F12", "\x1b[24;3~", {Extended(0x8C)}},
        {"Ctrl-Up, modifier after SS3", "\x1bO5A", {Extended(0x8D)}},
        {"Ctrl-Up rxvt", "\x1bOa", {Extended(0x8D)}},
        {"Shift-Down rxvt", "\x1b[b", {Extended(0x50)}},
        {"Ctrl-PgUp rxvt", "\x1b[5^", {Extended(0x84)}},
        {"device attributes answer", "\x1b[?62;22c", {Answer}},
        {"CTerm device attributes answer", "\x1b[=67;84;101;114;109;1;316c", {Answer}},
        {"answer between keys", "a\x1b[?1;2cb", {Stroke('a', 0x1E), Answer, Stroke('b', 0x30)}},
        {"Shift-Tab", "\x1b[Z", {Extended(0x0F)}},
        {"Alt+x", "\x1bx", {Extended(0x2D)}},
        {"Alt+X", "\x1bX", {Extended(0x2D)}},
        {"Alt+q", "\x1bq", {Extended(0x10)}},
        {"Esc then a digit", "\x1b" "1", {Stroke(27, 0x01), Stroke('1', 0x02)}},
        {"e acute", "é", {Stroke(130, 0)}},
        {"n tilde", "ñ", {Stroke(164, 0)}},
        {"sharp s", "ß", {Stroke(225, 0)}},
        {"shade block", "░", {Stroke(176, 0)}},
        {"smiley glyph", "☺", {Stroke(1, 0)}},
        {"no-break space", "\u00a0", {Stroke(255, 0)}},
        {"euro sign ignored", "€", {}},
        {"emoji ignored", "😀", {}},
        {"unmappable between letters", "a€b", {Stroke('a', 0x1E), Stroke('b', 0x30)}},
        {"stray continuation byte", "\x80" "a", {Stroke('a', 0x1E)}},
        {"lead byte without continuation", "\xc3(", {Stroke('(', 0x0A)}},
        {"overlong form", "\xc0\xaf" "a", {Stroke('a', 0x1E)}},
        {"surrogate", "\xed\xa0\x80" "a", {Stroke('a', 0x1E)}},
        {"unknown VT220 key", "\x1b[99~", {}},
        {"mouse report", "\x1b[<0;10;5M", {}},
        {"focus report", "\x1b[I", {}},
        {"mixed", "ab\x1b[Ac\r", {Stroke('a', 0x1E), Stroke('b', 0x30), Extended(0x48), Stroke('c', 0x2E),
                                  Stroke(13, 0x1C)}},
        {"two arrows in one read", "\x1b[B\x1b[B", {Extended(0x50), Extended(0x50)}},
    };
    return cases;
}
// clang-format on

TEST(KeyDecoder, DecodesEachKeyFedAtOnce)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        decoder.Feed(c.bytes, 1000);
        EXPECT_EQ(Describe(decoder.TakeKeys()), Describe(c.keys));
        // No time-out may be running after the last byte: a value here would mean the decoder
        // still holds bytes back, even if the keys already match.
        EXPECT_FALSE(decoder.MsUntilTimeout(1000).has_value()) << "bytes left pending";
    }
}

TEST(KeyDecoder, DecodesEachKeyFedOneByteAtATime)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        std::vector<DecodedKey> keys;
        uint64_t now_ms = 1000;
        // Five milliseconds between bytes is shorter than the time-out, so no gap may turn a
        // started sequence into an Esc. Keys are collected after each byte, so one given out too
        // early stays in the list: "\r\n" must give Enter at the CR and nothing at the LF.
        for (char byte : c.bytes) {
            decoder.Feed(std::string_view(&byte, 1), now_ms);
            for (const DecodedKey& key : decoder.TakeKeys()) {
                keys.push_back(key);
            }
            now_ms += 5;
        }
        EXPECT_EQ(Describe(keys), Describe(c.keys));
    }
}

TEST(KeyDecoder, CodePage437TerminalSendsOneBytePerCharacter)
{
    KeyDecoder decoder;
    // Bytes from 0x80 up are taken as they stand, while the escape sequence for Up at the end is
    // still decoded.
    decoder.SetCharset(frontends::Charset::Cp437);
    // 0x82 is e acute; the two bytes of UTF-8's e acute are two characters of their own here.
    decoder.Feed("\x82\xb0\xc3\xa9z\x1b[A", 0);
    EXPECT_EQ(Describe(decoder.TakeKeys()),
              Describe({Stroke(0x82, 0),
                        Stroke(0xB0, 0),
                        Stroke(0xC3, 0),
                        Stroke(0xA9, 0),
                        Stroke('z', 0x2C),
                        Extended(0x48)}));
}

TEST(KeyDecoder, LineFeedTypedWellAfterEnterIsCtrlJ)
{
    KeyDecoder decoder;
    // An LF 10 ms after a CR belongs to the same Enter. The second one comes a full time-out later
    // and counts as Ctrl-J, so four bytes give three strokes.
    decoder.Feed("\r", 0);
    decoder.Feed("\n", 10);
    decoder.Feed("\r", 100);
    decoder.Feed("\n", 100 + KeyDecoder::EscapeTimeoutMs);
    EXPECT_EQ(Describe(decoder.TakeKeys()),
              Describe({Stroke(13, 0x1C), Stroke(13, 0x1C), Stroke(10, 0x24)}));
}

TEST(KeyDecoder, EscAloneIsTakenAfterTheTimeOut)
{
    KeyDecoder decoder;
    // Esc might be the start of a sequence, so it is held back. The remaining time shrinks with
    // the clock, nothing comes one millisecond early, and at exactly EscapeTimeoutMs the stroke is
    // there.
    decoder.Feed("\x1b", 100);
    EXPECT_FALSE(decoder.HasKeys());
    EXPECT_EQ(decoder.MsUntilTimeout(100), KeyDecoder::EscapeTimeoutMs);
    EXPECT_EQ(decoder.MsUntilTimeout(130), KeyDecoder::EscapeTimeoutMs - 30);
    decoder.Tick(100 + KeyDecoder::EscapeTimeoutMs - 1);
    EXPECT_FALSE(decoder.HasKeys());
    decoder.Tick(100 + KeyDecoder::EscapeTimeoutMs);
    EXPECT_EQ(Describe(decoder.TakeKeys()), Describe({Stroke(27, 0x01)}));
    EXPECT_FALSE(decoder.MsUntilTimeout(200).has_value());
}

TEST(KeyDecoder, SequenceSplitWithinTheTimeOutIsOneKey)
{
    // The wait restarts with each byte. The Tick at 60 is 60 ms after the Esc, which the next test
    // shows to be too long, but 30 ms after the bracket, so the sequence is still open when the A
    // arrives.
    KeyDecoder decoder;
    decoder.Feed("\x1b", 0);
    decoder.Tick(20);
    decoder.Feed("[", 30);
    decoder.Tick(60);
    decoder.Feed("A", 70);
    EXPECT_EQ(Describe(decoder.TakeKeys()), Describe({Extended(0x48)}));
}

TEST(KeyDecoder, BytesAfterTheTimeOutAreKeysOfTheirOwn)
{
    KeyDecoder decoder;
    decoder.Feed("\x1b", 0);
    // No Tick comes in between, so Feed itself has to compare the time with the pending Esc before
    // it takes the new bytes. Otherwise this would be an Up arrow.
    decoder.Feed("[A", 60);
    EXPECT_EQ(Describe(decoder.TakeKeys()),
              Describe({Stroke(27, 0x01), Stroke('[', 0x1A), Stroke('A', 0x1E)}));
}

TEST(KeyDecoder, UnfinishedSequencesResolveAtTheTimeOut)
{
    // What is left when the rest never comes: ESC O turns into Alt+O, though it also starts the
    // SS3 keys, while ESC [ falls back to its separate characters. A cut UTF-8 character gives no
    // key.
    struct TimedCase {
        const char* name;
        std::string bytes;
        std::vector<DecodedKey> keys;
    };
    for (const TimedCase& c : {
                 TimedCase{                 "Esc Esc","\x1b\x1b",                     {Stroke(27, 0x01), Stroke(27, 0x01)}                                                      },
                 TimedCase{                   "Alt+O",     "\x1bO",                                         {Extended(0x18)}},
                 TimedCase{              "Esc then [",     "\x1b[",                    {Stroke(27, 0x01), Stroke('[', 0x1A)}},
                 TimedCase{             "Esc then [1",
                           "\x1b[1", {Stroke(27, 0x01), Stroke('[', 0x1A), Stroke('1', 0x02)}                               },
                 TimedCase{               "cut UTF-8",      "\xc3",                                                       {}},
                 TimedCase{"cut UTF-8 after a letter", "z\xe2\x96",                                      {Stroke('z', 0x2C)}},
    }) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        decoder.Feed(c.bytes, 0);
        decoder.Tick(KeyDecoder::EscapeTimeoutMs);
        EXPECT_EQ(Describe(decoder.TakeKeys()), Describe(c.keys));
        // The decoder must be back in its plain state: an a typed now may not be joined to the
        // bytes given up before.
        decoder.Feed("a", 200);
        EXPECT_EQ(Describe(decoder.TakeKeys()), Describe({Stroke('a', 0x1E)}));
    }
}

TEST(KeyDecoder, EndOfInputFlushesAPendingEsc)
{
    KeyDecoder decoder;
    decoder.Feed("x\x1b", 0);
    // At the end of input nothing more can complete the sequence, so Flush settles the Esc without
    // a clock value.
    decoder.Flush();
    EXPECT_EQ(Describe(decoder.TakeKeys()), Describe({Stroke('x', 0x2D), Stroke(27, 0x01)}));
}

TEST(KeyDecoder, OverlongGarbageSequenceIsDropped)
{
    KeyDecoder decoder;
    // A hundred digits are more than a key sequence holds. The test does not fix where the decoder
    // gives up, just that the typed text still ends in b.
    decoder.Feed("\x1b[" + std::string(100, '1') + "~b", 0);
    std::vector<DecodedKey> keys = decoder.TakeKeys();
    // The sequence is abandoned once too long; what follows is typed text, the final 'b' included.
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), Stroke('b', 0x30));
    // A character of 0 is how an extended key would show, for instance if the final ~ still
    // completed the sequence.
    for (const DecodedKey& key : keys) {
        EXPECT_NE(key.stroke.character, 0) << "no extended key from garbage";
    }
}

} // namespace
