#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_calls.h"
#include "ripshow/commands.h"
#include "ripshow/library.h"
#include "ripshow/reader.h"
#include "viewer_fixture.h"

namespace {

struct Command {
    std::string level;
    char letter = 0;
    std::string parameters;
    friend bool operator==(const Command&, const Command&) = default;
};

std::string Show(const std::vector<Command>& commands)
{
    std::string out;
    for (const Command& c : commands) {
        out += "[" + c.level + " '" + std::string(1, c.letter) + "' \"" + c.parameters + "\"] ";
    }
    return out;
}

void Collect(void* context)
{
    auto* commands = static_cast<std::vector<Command>*>(context);
    commands->push_back(
            Command{ripshow::CommandLevel,
                    ripshow::CommandLetter,
                    std::string(ripshow::CommandBuffer.text.data(), ripshow::CommandBuffer.Len)});
}

class ReaderTest : public ViewerTest {
protected:
    std::vector<Command> ReadAll(const std::string& bytes)
    {
        OpenPicture(bytes);
        std::vector<Command> commands;
        ripshow::RunCommandsWith(Collect, &commands);
        return commands;
    }
};

struct ReaderCase {
    const char* what;
    std::string file;
    std::vector<Command> expected;
};

TEST_F(ReaderTest, SplitsFilesIntoCommandsByTheMarkerDelimitersAndLevels)
{
    const std::string eof(1, '\x1a');
    const std::vector<ReaderCase> cases = {
            {                                "two commands on one line",
             "!|c0F|L00001111\r\n",{{"0", 'c', "0F"}, {"0", 'L', "00001111"}}                                                                                                    },
            {                              "level 1 without parameters",                 "!|1K\r\n",                           {{"1", 'K', ""}}},
            {                                        "explicit level 0",             "!|0L0000\r\n",                       {{"0", 'L', "0000"}}},
            {          "bar before the line end gives an empty command",               "!|c01|\r\n",                         {{"0", 'c', "01"}}},
            {                              "empty command between bars",               "!||c02\r\n",                         {{"0", 'c', "02"}}},
            {                                "text line without marker", "hello there\r\n!|c03\r\n",                         {{"0", 'c', "03"}}},
            {                          "marker in the middle of a line",             "xyz!|c02\r\n",                         {{"0", 'c', "02"}}},
            {                "double exclamation mark hides the marker",               "!!|c02\r\n",                                         {}},
            {               "backslash at line end joins the next line",
             "!|Tab\\\r\ncd\r\n",                       {{"0", 'T', "abcd"}}                                                                   },
            {                    "backslash before a bar keeps the bar",             "!|Ta\\|b\r\n",                        {{"0", 'T', "a|b"}}},
            {                                "two backslashes give one",            "!|Ta\\\\b\r\n",                       {{"0", 'T', "a\\b"}}},
            {                    "backslash before an exclamation mark",              "!|T\\!x\r\n",                         {{"0", 'T', "!x"}}},
            {"last command without a line end keeps its last character",
             "!|c0F",                         {{"0", 'c', "0F"}}                                                                               },
            {                                    "file ending in a bar",                   "!|c0F|",                         {{"0", 'c', "0F"}}},
            {                   "file ending in a lone carriage return",                  "!|c0F\r",                         {{"0", 'c', "0F"}}},
            {  "marker at the very end reads the end-of-file character",                       "!|",                        {{"0", '\x1a', ""}}},
            {              "byte 26 after a line end stops the reading",
             "!|c01\r\n" + eof + "!|c02\r\n",
             {{"0", 'c', "01"}}                                                                                                                },
            {                     "several level digits are kept whole",        "!|12C00000000\r\n",                  {{"12", 'C', "00000000"}}},
            {                    "level digits past eleven are dropped",
             "!|1234567890123c05\r\n",               {{"12345678901", 'c', "05"}}                                                              },
            {                     "digits without a letter are skipped",       "!|123\r\n!|c04\r\n",                         {{"0", 'c', "04"}}},
            {                   "line feeds alone do not end a command",
             "!|c01\n!|c02\n",  {{"0", 'c', "01\n!"}, {"0", 'c', "02\n"}}                                                                      },
            {                              "case of the letter is kept",
             "!|C0A0B0C|c01\r\n",   {{"0", 'C', "0A0B0C"}, {"0", 'c', "01"}}                                                                   },
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        ripshow::ResetViewer();
        dos::ResetRunTime();
        const std::vector<Command> actual = ReadAll(c.file);
        EXPECT_EQ(actual, c.expected)
                << "read: " << Show(actual) << "\nwanted: " << Show(c.expected);
    }
}

TEST_F(ReaderTest, CommandLongerThanTheBufferKeepsItsFirst2064Characters)
{
    const std::string text(3000, 'x');
    const std::vector<Command> commands = ReadAll("!|T" + text + "|c05\r\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].letter, 'T');
    // The letter took one of the 2064 positions.
    EXPECT_EQ(commands[0].parameters, std::string(2063, 'x'));
    EXPECT_EQ(commands[1], (Command{"0", 'c', "05"}));
}

TEST_F(ReaderTest, OverlongTextCommandDrawsItsFirst255Characters)
{
    OpenPicture("!|T" + std::string(3000, 'y') + "\r\n");
    ripshow::RecordingLibrary library;
    std::pair<ripshow::RecordingLibrary*, int> context{&library, 0};
    ripshow::RunCommandsWith(
            [](void* p) {
                auto* lib = static_cast<std::pair<ripshow::RecordingLibrary*, int>*>(p)->first;
                ripshow::ExecuteCommandRecorded(
                        ripshow::CommandLevel, ripshow::CommandLetter, *lib);
            },
            &context);
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0], (ripshow::RecordedCall{"OutText", {}, std::string(255, 'y')}));
}

TEST_F(ReaderTest, FieldsPastTheCommandReadTheBufferLeftovers)
{
    OpenPicture("!|L01020304\r\n!|L05\r\n");
    ripshow::RecordingLibrary library;
    ripshow::RunCommandsWith(
            [](void* p) {
                ripshow::ExecuteCommandRecorded(ripshow::CommandLevel,
                                                ripshow::CommandLetter,
                                                *static_cast<ripshow::RecordingLibrary*>(p));
            },
            &library);
    // After the first command the buffer holds "01020304" and a leftover "4"; the second command
    // overwrites "L05" at its front and drops its letter, leaving "05" "52" "03" "04".
    ASSERT_EQ(library.calls.size(), 2u);
    EXPECT_EQ(library.calls[0],
              (ripshow::RecordedCall{
                      "Line", {1, 2, 3, 4},
                       ""
    }));
    EXPECT_EQ(library.calls[1],
              (ripshow::RecordedCall{
                      "Line", {5, 5 * 36 + 2, 3, 4},
                       ""
    }));
}

TEST_F(ReaderTest, FieldsOfAFreshBufferReadAsZeroAndDroppedLettersStay)
{
    OpenPicture("!|L\r\n");
    ripshow::RecordingLibrary library;
    ripshow::RunCommandsWith(
            [](void* p) {
                ripshow::ExecuteCommandRecorded(ripshow::CommandLevel,
                                                ripshow::CommandLetter,
                                                *static_cast<ripshow::RecordingLibrary*>(p));
            },
            &library);
    // The letter stays at position 1 once its command is dropped from the front: "L0" is 756.
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0],
              (ripshow::RecordedCall{
                      "Line", {21 * 36, 0, 0, 0},
                       ""
    }));
}

TEST_F(ReaderTest, MoreOnLineTellsWhetherTheCommandEndedAtABar)
{
    OpenPicture("c01|c02\r\nc03");
    EXPECT_TRUE(ripshow::ReadCommand());
    EXPECT_FALSE(ripshow::ReadCommand());
    EXPECT_FALSE(ripshow::ReadCommand()); // the line feed and "c03" up to the end of the file
    EXPECT_EQ(std::string(ripshow::CommandBuffer.text.data(), ripshow::CommandBuffer.Len), "\nc03");
}

TEST_F(ReaderTest, HasRipMarkerConsumesOneOrTwoCharacters)
{
    OpenPicture("x!a!|");
    EXPECT_FALSE(ripshow::HasRipMarker()); // x
    EXPECT_FALSE(ripshow::HasRipMarker()); // !a
    EXPECT_TRUE(ripshow::HasRipMarker());  // !|
    EXPECT_TRUE(dos::Eof(ripshow::PictureFile()));
}

TEST(DecodeMegaNum, ReadsBase36ModuloTheWordSize)
{
    struct Case {
        const char* text;
        uint16_t value;
    };
    const Case cases[] = {
            {    "",                                      0},
            {  "0F",                                     15},
            {  "ZZ",                                   1295},
            {  "zz",                                   1295},
            {  "10",                                     36},
            {  "2S",                                    100},
            {  "00",                                      0},
            {  "0K",                                     20},
            {  "1R",                                     63},
            {"0XPM",                                 0xAAAA},
            {"1BLC",                                 0xF0F0},
            {"ZZZZ", static_cast<uint16_t>(1679615 % 65536)},
            {   ":",                                      3},
            {   "@",                                      9},
            {   "[",                                     36},
            {   " ",      static_cast<uint16_t>(65536 - 23)},
            {  "0:",                                      3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ripshow::DecodeMegaNum(c.text), c.value);
    }
}

TEST(BufferText, TakesAtMost255CharactersAndDropLeadingShiftsTheText)
{
    ripshow::ResetReader();
    const std::string text = "ABCDEFGHIJ";
    std::copy(text.begin(), text.end(), ripshow::CommandBuffer.text.begin());
    ripshow::CommandBuffer.Len = 10;
    EXPECT_EQ(ripshow::BufferText(3, 4), "CDEF");
    EXPECT_EQ(ripshow::BufferText(1, 65535).size(), 255u);
    ripshow::DropLeading(3);
    EXPECT_EQ(ripshow::CommandBuffer.Len, 7);
    EXPECT_EQ(ripshow::BufferText(1, 10), "DEFGHIJHIJ"); // positions past Len keep the leftovers
    EXPECT_EQ(ripshow::ReadParam(0, 2), ripshow::DecodeMegaNum("DE"));
}

} // namespace
