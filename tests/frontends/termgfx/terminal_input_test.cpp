#include <gtest/gtest.h>

#include "termgfx/console_stream.h"
#include "termgfx/terminal_input.h"

namespace {

TEST(TerminalReplies, SixelIsAttributeFourAfterTheClass)
{
    struct Case {
        const char* bytes;
        bool seen;
        bool sixel;
        const char* typed;
    };
    const Case cases[] = {
            {                 "\033[?62;4;22c",  true,  true,           ""}, // xterm -ti vt340
            {"\033[?64;1;2;4;6;9;15;18;21;22c",  true,  true,           ""},
            {                   "\033[?62;22c",  true, false,           ""},
            {                       "\033[?4c",  true, false,           ""}, // 4 as the class is not sixel
            {                   "\033[?62;42c",  true, false,           ""},
            {                     "\033[?1;2c",  true, false,           ""},
            {                   "x\033[?62;4c",  true,  true,          "x"}, // a key typed before the reply
            {                     "\033[?62;4", false, false, "\033[?62;4"}, // not complete yet
            {                               "", false, false,           ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const frontends::TerminalReplies replies = frontends::ParseTerminalReplies(c.bytes);
        EXPECT_EQ(replies.device_attributes_seen, c.seen);
        EXPECT_EQ(replies.sixel, c.sixel);
        EXPECT_EQ(replies.typed, c.typed);
    }
}

TEST(TerminalReplies, TextAreaSizeIsHeightThenWidth)
{
    const frontends::TerminalReplies replies =
            frontends::ParseTerminalReplies("\033[4;480;800t\033[?62;4c");
    ASSERT_TRUE(replies.text_area_px.has_value());
    EXPECT_EQ(*replies.text_area_px, (frontends::Size{800, 480}));
    EXPECT_TRUE(replies.sixel);
    EXPECT_FALSE(frontends::ParseTerminalReplies("\033[4;0;0t\033[?62c").text_area_px.has_value());
}

TEST(ConsoleStream, TextBecomesUtf8WithLinuxLineEnds)
{
    struct Case {
        std::vector<std::string> writes;
        std::string expected;
    };
    const Case cases[] = {
            {{"Error: C:\\RIP\\X.RIP does not exist.\r\n"},
             "Error: C:\\RIP\\X.RIP does not exist.\n"                                            },
            {                             {"line\r", "\n"},                               "line\n"}, // a pair split across two writes
            {                                     {"a\rb"},                                 "a\rb"}, // a lone carriage return stays
            {                                {"\x82t\xe9"},                    "\xc3\xa9t\xce\x98"}, // e acute, then theta
            {                             {"\xb3\xc4\xdb"}, "\xe2\x94\x82\xe2\x94\x80\xe2\x96\x88"},
            {                                  {"\x1b[2J"},                      "\xe2\x86\x90[2J"}, // an escape byte is shown, not obeyed
            {                                 {"\x07\x08"},                             "\x07\x08"},
            {                                      {"x\r"},                                  "x\r"}, // flushed at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.writes));
        frontends::ConsoleStream stream;
        std::string out;
        for (const std::string& w : c.writes) {
            out += stream.Translate(w);
        }
        out += stream.Flush();
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ConsoleStream, CodePage437TerminalsGetTheBytesAsTheyAre)
{
    frontends::ConsoleStream stream(frontends::Charset::Cp437);
    std::string out = stream.Translate("\x82t\xe9 \xb3\xdb\xff\r\n\x1b[2J\x07\x01");
    out += stream.Flush();
    // Printable bytes unchanged, CR LF as LF, control codes that the console shows as glyphs
    // (escape among them) as "?", so that none reaches the terminal as a command.
    EXPECT_EQ(out, "\x82t\xe9 \xb3\xdb\xff\n?[2J\x07?");
}

TEST(ConsoleStream, EveryByteMapsToACharacterThatMapsBack)
{
    for (int byte = 1; byte < 255; ++byte) {
        const char32_t c = frontends::Cp437ToUnicode(static_cast<uint8_t>(byte));
        EXPECT_EQ(frontends::UnicodeToCp437(c), byte) << byte;
    }
    // 255 is a blank cell on the screen, and in console text the no-break space it stands for.
    frontends::ConsoleStream stream;
    const std::string nbsp = stream.Translate("\xFF");
    EXPECT_EQ(nbsp, "\u00A0");
    EXPECT_EQ(frontends::UnicodeToCp437(U'\u00A0'), 255);
}

} // namespace
