/*
 * Checks how a RIPscrip byte stream is split into commands and how their fields are then decoded.
 * Bytes go through ripshow::Reader, which hands each finished command to a callback; the callback
 * either copies it for comparison or executes it against a library that records the calls. Other
 * tests cover feeding in pieces, the read observer, the two framings, base 36 numbers and the
 * command buffer. Much of the expected output depends on the buffer being reused between commands
 * without being cleared, so leftovers of earlier text are part of the behaviour being held.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_calls.h"
#include "ripshow/commands.h"
#include "ripshow/library.h"
#include "ripshow/reader.h"
#include "viewer_fixture.h"

namespace {

// An owned copy of what the reader delivered. The reader reuses its buffer for the next command,
// so tests must keep copies and not references.
struct Command {
    // The level digits as text, "0" when the file gives none; "12" stays two characters and is not
    // turned into a number.
    std::string level;
    char letter = 0;
    std::string parameters;
    // Lets whole vectors of commands be compared with EXPECT_EQ.
    friend bool operator==(const Command&, const Command&) = default;
};

// Writes a list on one line for failure messages, so that command c with 0F at level 0 reads [0
// 'c' "0F"].
std::string Show(const std::vector<Command>& commands)
{
    std::string out;
    for (const Command& c : commands) {
        out += "[" + c.level + " '" + std::string(1, c.letter) + "' \"" + c.parameters + "\"] ";
    }
    return out;
}

// Takes exactly Len characters, because the buffer may hold leftovers of a longer command after
// them. It must run inside the callback, before the next command overwrites the buffer.
Command Seen(const ripshow::Command& command)
{
    return Command{command.CommandLevel,
                   command.CommandLetter,
                   std::string(command.CommandBuffer.text.data(), command.CommandBuffer.Len)};
}

class ReaderTest : public ViewerTest {
protected:
    // Collects the commands of a byte string that is in memory, through the fixture's ReadBytes.
    std::vector<Command> ReadAll(const std::string& bytes,
                                 ripshow::Framing framing = ripshow::Framing::Viewer)
    {
        std::vector<Command> commands;
        ReadBytes(
                bytes,
                [&commands](ripshow::Command& command) { commands.push_back(Seen(command)); },
                framing);
        return commands;
    }

    // The same bytes fed one at a time, with the picture file read through the run time as
    // the program reads it.
    std::vector<Command> ReadFromFile(const std::string& bytes)
    {
        OpenPicture(bytes);
        std::vector<Command> commands;
        FunctionExecutor executor(
                [&commands](ripshow::Command& command) { commands.push_back(Seen(command)); });
        ripshow::Reader reader(ripshow::Framing::Viewer, viewer->command, executor);
        // The loop has no end-of-file test of its own and calls no Finish: it relies on the reader
        // to report Done from the bytes it is given.
        while (!reader.Done()) {
            const uint8_t byte = viewer->run_time.Read(viewer->picture_file);
            // The span points at a local byte, which is valid only during this call.
            reader.Feed(std::span<const uint8_t>(&byte, 1));
        }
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
    // Two results are easy to misread. In "!|c01\n!|c02\n" the line feed doesn't end the first
    // command, so it and the "!" become parameters, and the bar then starts c02. A bar with
    // nothing after it gives no command in "!|c0F|", but a file that is just "!|" gives a command
    // whose letter is byte 26.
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
        NewRun();
        const std::vector<Command> actual = ReadAll(c.file);
        EXPECT_EQ(actual, c.expected)
                << "read: " << Show(actual) << "\nwanted: " << Show(c.expected);
        // Fed a byte at a time from the file, as the program feeds it, the reader finds the
        // same commands.
        NewRun();
        EXPECT_EQ(ReadFromFile(c.file), c.expected);
    }
}

// Characters beyond the limit are dropped, but the reader still watches for the bar, so the
// command after an overlong one arrives intact.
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
    ripshow::RecordingLibrary library;
    // Executing drops the letter from the front and leaves 2063 characters of text; the cut to 255
    // comes from the limit that BufferText keeps.
    ReadBytes("!|T" + std::string(3000, 'y') + "\r\n", [&library](ripshow::Command& command) {
        ripshow::ExecuteCommandRecorded(command, library);
    });
    ASSERT_EQ(library.calls.size(), 1u);
    EXPECT_EQ(library.calls[0], (ripshow::RecordedCall{"OutText", {}, std::string(255, 'y')}));
}

TEST_F(ReaderTest, FieldsPastTheCommandReadTheBufferLeftovers)
{
    ripshow::RecordingLibrary library;
    ReadBytes("!|L01020304\r\n!|L05\r\n", [&library](ripshow::Command& command) {
        ripshow::ExecuteCommandRecorded(command, library);
    });
    // After the first command the buffer holds "01020304" and a leftover "4"; the second command
    // overwrites "L05" at its front and drops its letter, leaving "05" "52" "03" "04".
    ASSERT_EQ(library.calls.size(), 2u);
    EXPECT_EQ(library.calls[0],
              (ripshow::RecordedCall{
                      "Line", {1, 2, 3, 4},
                       ""
    }));
    // The second field is "52", 5 * 36 + 2 = 182. Its 5 is there twice because dropping the letter
    // from "L05" moves only the two characters within Len and leaves the old third one in place.
    EXPECT_EQ(library.calls[1],
              (ripshow::RecordedCall{
                      "Line", {5, 5 * 36 + 2, 3, 4},
                       ""
    }));
}

TEST_F(ReaderTest, FieldsOfAFreshBufferReadAsZeroAndDroppedLettersStay)
{
    ripshow::RecordingLibrary library;
    ReadBytes("!|L\r\n", [&library](ripshow::Command& command) {
        ripshow::ExecuteCommandRecorded(command, library);
    });
    // The letter stays at position 1 once its command is dropped from the front: "L0" is 756.
    ASSERT_EQ(library.calls.size(), 1u);
    // L is digit 21 in base 36, since A is 10, and the empty second place adds nothing: 21 * 36 =
    // 756.
    EXPECT_EQ(library.calls[0],
              (ripshow::RecordedCall{
                      "Line", {21 * 36, 0, 0, 0},
                       ""
    }));
}

TEST_F(ReaderTest, ABarKeepsTheRunGoingAndALineEndNeedsANewMarker)
{
    // After "|" the next command needs no marker; after a carriage return it does, so "c03"
    // is text. A line feed alone belongs to the command.
    EXPECT_EQ(ReadAll("!|c01|c02\r\nc03"),
              (std::vector<Command>{
                      {"0", 'c', "01"},
                      {"0", 'c', "02"}
    }));
    // A "!" that no bar follows is plain text and doesn't stop a later marker from being found.
    EXPECT_EQ(ReadAll("x!a!|c04"),
              (std::vector<Command>{
                      {"0", 'c', "04"}
    }));
}

TEST_F(ReaderTest, PiecesOfAnySizeGiveTheSameCommandsAndByteCount)
{
    // Packs in the sequences that a piece boundary could cut in two: the marker, a backslash
    // before a line end, a backslash before a bar, and CR LF. Pieces of one byte cut all of them.
    const std::string picture = "!|c0F|L00001111\\\r\n0A|T\\|x\r\nhello !|1K\n!|C0A0B0C\r";
    for (const ripshow::Framing framing : {ripshow::Framing::Viewer, ripshow::Framing::Complete}) {
        NewRun();
        const std::vector<Command> whole = ReadAll(picture, framing);
        // Without this, two empty lists would compare as equal and the test would prove nothing.
        ASSERT_FALSE(whole.empty());
        for (std::size_t piece = 1; piece <= 5; ++piece) {
            SCOPED_TRACE(piece);
            NewRun();
            std::vector<Command> pieces;
            FunctionExecutor executor(
                    [&pieces](ripshow::Command& command) { pieces.push_back(Seen(command)); });
            ripshow::Reader reader(framing, viewer->command, executor);
            for (std::size_t at = 0; at < picture.size(); at += piece) {
                // The last piece may be shorter, as substr stops at the end of the picture. The
                // string also keeps the bytes alive while Feed reads them.
                const std::string part = picture.substr(at, piece);
                reader.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(part.data()),
                                                     part.size()));
            }
            // Feed can't know that no more bytes will come, so the end has to be announced.
            reader.Finish();
            EXPECT_EQ(pieces, whole) << Show(pieces) << "\nwanted: " << Show(whole);
        }
    }
}

TEST_F(ReaderTest, TheObserverSeesEveryByteBeforeItIsTaken)
{
    // The number passed is the count of bytes already taken, so the first call gets 0 and the
    // seventh, for the line feed, gets 6. The observer is handed over by pointer and is declared
    // before the reader, so it outlives it.
    struct Counting : ripshow::ReadObserver {
        std::vector<uint64_t> seen;
        void BeforeByte(uint64_t bytes_read) override { seen.push_back(bytes_read); }
    } observer;
    FunctionExecutor executor([](ripshow::Command&) {});
    ripshow::Reader reader(ripshow::Framing::Viewer, viewer->command, executor);
    reader.SetObserver(&observer);
    const std::string picture = "!|c01\r\n";
    reader.Feed(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(picture.data()),
                                         picture.size()));
    reader.Finish();
    // The line feed after the run is taken too, then the end is seen without taking anything.
    EXPECT_EQ(observer.seen, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(reader.BytesRead(), 7u);
}

TEST_F(ReaderTest, CompleteFramingFindsCommandsAfterCtrlA)
{
    EXPECT_EQ(ReadAll("\x01|c0F|L00001010\r\n", ripshow::Framing::Complete),
              (std::vector<Command>{
                      {"0", 'c',       "0F"},
                      {"0", 'L', "00001010"}
    }));
    // In Viewer framing Ctrl-A is ordinary text, so the bar after it opens nothing.
    EXPECT_TRUE(ReadAll("\x01|c0F|L00001010\r\n", ripshow::Framing::Viewer).empty());
}

// Digits count as 0 to 9, and other characters, after lower case is folded to upper, as their code
// less 55. So "A" is 10, ":" is 58 - 55 = 3, and a space is 32 - 55 = -23, which wraps to 65513.
// Longer text wraps too: "ZZZZ" is 1679615, which leaves 41215 in 16 bits.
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
    ripshow::Command command;
    const std::string text = "ABCDEFGHIJ";
    // Fills the buffer directly, without a reader, so Len has to be set by hand to match.
    std::copy(text.begin(), text.end(), command.CommandBuffer.text.begin());
    command.CommandBuffer.Len = 10;
    // Positions count from 1, so four characters from position 3 are C to F.
    EXPECT_EQ(command.BufferText(3, 4), "CDEF");
    // The count is capped at 255 but not at Len, which is only 10 here.
    EXPECT_EQ(command.BufferText(1, 65535).size(), 255u);
    // Moves the seven remaining characters to the front and lowers Len, without clearing the three
    // places behind them.
    command.DropLeading(3);
    EXPECT_EQ(command.CommandBuffer.Len, 7);
    EXPECT_EQ(command.BufferText(1, 10), "DEFGHIJHIJ"); // positions past Len keep the leftovers
    // ReadParam counts from 0, unlike BufferText, so this reads the first two characters: 13 * 36
    // + 14 = 482.
    EXPECT_EQ(command.ReadParam(0, 2), ripshow::DecodeMegaNum("DE"));
}

} // namespace
