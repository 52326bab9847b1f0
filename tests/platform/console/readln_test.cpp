/*
 * Checks the console's line editor, Readln, by scripting keystrokes and comparing the returned
 * line, the cells on the screen and the raw console output. The line buffer outlives a call:
 * Ctrl-D and Ctrl-F bring back characters that an earlier line left behind the current position,
 * so the order of the calls within a test matters. ResetConsole empties that memory. Scripts end
 * with a carriage return, except where running out of keys is meant to raise Ctrl-Break.
 */
#include <vector>

#include "console_fixture.h"

namespace {

using ReadlnTest = ConsoleTest;

// The cast to uint8_t keeps characters such as 81h from turning negative where char is signed.
std::vector<pc::KeyStroke> Typed(std::string_view text)
{
    std::vector<pc::KeyStroke> keys;
    for (char c : text) {
        keys.push_back(pc::KeyForCharacter(static_cast<uint8_t>(c)));
    }
    return keys;
}

// Joins key lists so that extended keys, which a text literal cannot express, can stand between
// typed characters. The left list is taken by value because it is extended and returned.
std::vector<pc::KeyStroke> operator+(std::vector<pc::KeyStroke> a,
                                     const std::vector<pc::KeyStroke>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<pc::KeyStroke> UpArrow = {pc::ExtendedKey(pc::scan::Up)};
const std::vector<pc::KeyStroke> AltH = {pc::AltKey('h')};

TEST_F(ReadlnTest, EditingKeys)
{
    struct Case {
        const char* name;
        std::vector<pc::KeyStroke> keys;
        std::string line;   // what Readln returns
        std::string screen; // row 21 from column 16, trailing spaces dropped
    };
    // Some literals are split in two because a hex escape takes every hex digit after it: "\x1ab"
    // would be read as one escape, not as Ctrl-Z and b.
    const Case cases[] = {
            {                                     "plain",Typed("hello\r"),"hello",    "hello"                                                                                     },
            {                                     "empty",               Typed("\r"),         "",         ""},
            {                                 "backspace",        Typed("helo\bp\r"),     "help",     "help"},
            {                                    "ctrl-s",   Typed("abc\x13\x13x\r"),       "ax",       "ax"},
            {                        "backspace on empty",          Typed("\b\ba\r"),        "a",        "a"},
            {                                    "escape", Typed("wrong\x1bright\r"),    "right",    "right"},
            {                                    "ctrl-a",    Typed("wrong\x01ok\r"),       "ok",       "ok"},
            {                            "ctrl-z ignored",
             Typed("a\x1a"
             "b\r"),
             "ab",       "ab"                                                                               },
            {                    "tab and ctrl-c ignored",
             Typed("a\t\x03"
             "b\r"),
             "ab",       "ab"                                                                               },
            {"extended keys ignored with their scan code",
             Typed("a") + UpArrow + AltH + Typed("b\r"),
             "ab",       "ab"                                                                               },
            {                          "high bytes taken",       Typed("\x81\xe9\r"), "\x81\xe9", "\x81\xe9"},
            {             "ctrl-d with nothing to recall",          Typed("\x04x\r"),        "x",        "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the Ctrl-D case would bring back 81h from the line of the case before it.
        console.ResetConsole();
        console.ClrScr();
        console.TextColor(15);
        console.GotoXY(16, 21);
        host.Script(c.keys);
        EXPECT_EQ(console.Readln(), c.line);
        EXPECT_EQ(Text(16, 80, 21).substr(0, c.screen.size()), c.screen);
        // Columns 16 to 80 are 65 cells; those behind the expected text must be blank, so erased
        // characters have to be gone from the screen as well as from the line.
        EXPECT_EQ(Text(16 + static_cast<int>(c.screen.size()), 80, 21),
                  std::string(65 - c.screen.size(), ' '));
        EXPECT_EQ(Text(1, 15, 21), std::string(15, ' '));
        if (!c.screen.empty()) {
            EXPECT_EQ(AttrAt(16, 21), 0x0F);
        }
        // Enter moved the cursor to the start of the next row.
        EXPECT_EQ(CursorX(), 1);
        EXPECT_EQ(CursorY(), 22);
        // A key left over here would be read by the next case.
        EXPECT_TRUE(host.ScriptUsedUp());
    }
}

TEST_F(ReadlnTest, EnterEchoesCarriageReturnAndLineFeed)
{
    host.ScriptText("ok\r");
    EXPECT_EQ(console.Readln(), "ok");
    EXPECT_EQ(host.ConsoleOutput(), "ok\r\n");
}

// Backspace erases b and Escape then erases a, so the same three-character sequence appears twice;
// Escape clears the line one character at a time.
TEST_F(ReadlnTest, EraseUsesBackspaceSpaceBackspace)
{
    host.ScriptText("ab\b\x1b\r");
    EXPECT_EQ(console.Readln(), "");
    EXPECT_EQ(host.ConsoleOutput(), "ab\b \b\b \b\r\n");
}

TEST_F(ReadlnTest, TakesAtMost126Characters)
{
    const std::string full(126, 'x');
    host.ScriptText(full + "yz\r");
    EXPECT_EQ(console.Readln(), full);
    // 126 characters from column 1 fill row 1 and 46 columns of row 2.
    EXPECT_EQ(Row(1), std::string(80, 'x'));
    EXPECT_EQ(Row(2), std::string(46, 'x'));

    // A removed character makes room for one more.
    host.ScriptText(full + "\bAB\r");
    EXPECT_EQ(console.Readln(), std::string(125, 'x') + "A");
}

TEST_F(ReadlnTest, RecallBringsBackTheRestOfAnEarlierLongerLine)
{
    host.ScriptText("HELLO WORLD\r");
    ASSERT_EQ(console.Readln(), "HELLO WORLD");

    struct Case {
        const char* name;
        std::string typed;
        std::string line;
    };
    // Recall copies from the place where typing stands: after J, two Ctrl-D bring E and L from
    // places 2 and 3. Backspace and Escape only shorten the line and leave its characters in the
    // buffer, which is why they can be recalled.
    const Case cases[] = {
            {                 "ctrl-d brings one character",     "J\x04\x04\r",          "JEL"},
            {                      "ctrl-f brings the rest",         "J\x06\r",  "JELLO WORLD"},
            { "ctrl-f stops at the end of the earlier line", "\x06\x06\x04!\r", "HELLO WORLD!"},
            {"backspace then ctrl-d restores the character",    "HELP\b\x04\r",         "HELP"},
            {  "escape then ctrl-f restores the whole line",   "HEL\x1b\x06\r",  "HELLO WORLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the buffer that "HELLO WORLD" left; a shorter line overwrites
        // only its own characters and the two after them (carriage return and line feed).
        console.ResetConsole();
        host.ScriptText("HELLO WORLD\r");
        ASSERT_EQ(console.Readln(), "HELLO WORLD");
        console.ClrScr();
        host.ScriptText(c.typed);
        EXPECT_EQ(console.Readln(), c.line);
        EXPECT_EQ(Row(1), c.line);
    }
}

// Recall ends at a carriage return or a line feed. Counting from 0, the line end of "1234" falls
// on places 4 and 5; "123456" then overwrites both, so Ctrl-F finds G and H at 6 and 7 and stops
// at the carriage return of the first line at 8.
TEST_F(ReadlnTest, RecallStopsAtTheLineEndOfTheLastShorterLine)
{
    host.ScriptText("ABCDEFGH\r");
    ASSERT_EQ(console.Readln(), "ABCDEFGH");
    host.ScriptText("xy\r"); // leaves "xy", CR, LF, "EFGH" in the buffer
    ASSERT_EQ(console.Readln(), "xy");
    host.ScriptText("\x06\r");
    EXPECT_EQ(console.Readln(), "xy");
    host.ScriptText("123\x06\r");
    EXPECT_EQ(console.Readln(), "123");
    host.ScriptText("1234\x06\r"); // the line feed of "123" stands at position 4
    EXPECT_EQ(console.Readln(), "1234");
    host.ScriptText("123456\x06\r"); // "GH" of the first line is still behind it
    EXPECT_EQ(console.Readln(), "123456GH");
}

TEST_F(ReadlnTest, RecallStopsAtTheLimit)
{
    host.ScriptText(std::string(126, 'q') + "\r");
    ASSERT_EQ(console.Readln(), std::string(126, 'q'));
    // Ctrl-F already brings back all 126 characters, so both Ctrl-D and the z find the line full;
    // recall obeys the same limit as typing.
    host.ScriptText("\x06\x04\x04"
                    "z\r");
    EXPECT_EQ(console.Readln(), std::string(126, 'q'));
}

TEST_F(ReadlnTest, CtrlBreakWhileTyping)
{
    console.TextColor(15);
    console.GotoXY(16, 21);
    // The caret and C follow the typed text in its colour, at columns 19 and 20, before the
    // program ends.
    host.ScriptText("abc"); // then the script runs out and Ctrl-Break is pressed
    int code = ExitCodeOf([&] { console.Readln(); });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(Text(16, 20, 21), "abc^C");
    EXPECT_EQ(AttrAt(19, 21), 0x0F);
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 22);
}

TEST_F(ReadlnTest, WrappedEchoCannotBeErasedAcrossTheRowStart)
{
    // The echo wraps like any write; erasing stops at the window's left edge.
    console.GotoXY(79, 1);
    // The a and b fill columns 79 and 80 and c lands at the start of row 2. The first backspace
    // blanks c; the next two cannot move left of column 1, so a and b leave the line but stay on
    // the screen.
    host.ScriptText("abc\b\b\b\r");
    EXPECT_EQ(console.Readln(), "");
    EXPECT_EQ(Text(79, 80, 1), "ab");
    EXPECT_EQ(Row(2), "");
}

} // namespace
