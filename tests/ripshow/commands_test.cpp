/*
 * Feeds command text through the viewer's reader and checks what each command does, in two ways.
 * CommandsTest dispatches to a recording library and compares the list of calls, which pins down
 * parameter decoding, order and limits. CommandsOnMachineTest runs pictures on the emulated
 * machine and looks at pixels and palette registers, which shows effects that a call list cannot.
 * Numbers in the commands are base-36 digits, mostly in pairs.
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

using ripshow::RecordedCall;

// Joins the calls into one line, used in failure messages.
std::string Show(const std::vector<RecordedCall>& calls)
{
    std::string out;
    for (const RecordedCall& call : calls) {
        out += ripshow::ToString(call) + " ";
    }
    return out;
}

class CommandsTest : public ViewerTest {
protected:
    // Reads the file through the viewer's reader and dispatches every command to the recorder.
    std::vector<RecordedCall> Record(const std::string& bytes)
    {
        // Each recording starts with a new run and an empty recorder, so calls from an earlier
        // case cannot leak into the next one.
        NewRun();
        library = ripshow::RecordingLibrary{};
        // The recorder answers queries with these values. They differ from each other and from the
        // coordinates used, so the 9 in the pixel call of "X" and the 7 in the line call of "W00"
        // show which query the value came from.
        library.color = 9;
        library.pixel = 7;
        ReadBytes(bytes, [this](ripshow::Command& command) {
            ripshow::ExecuteCommandRecorded(command, library);
        });
        return library.calls;
    }

    ripshow::RecordingLibrary library;
};

struct Case {
    const char* command;
    std::vector<RecordedCall> calls;
};

// Two digits make one number: "1J" is 1 * 36 + 19 = 55 and "ZZ" is 35 * 36 + 35 = 1295. Line
// patterns use four digits, so "0XPM" is 33 * 1296 + 25 * 36 + 22 = 43690, or 0xAAAA. Fill pattern
// rows keep only their low byte, which is why "ZZ" arrives there as 15.
TEST_F(CommandsTest, EachCommandHandsItsParametersToTheLibrary)
{
    // Digits before the letter choose the command's level: "1C" takes a clipboard image while "C"
    // draws a circle. A second digit changes nothing in these cases, as "12C" and "05c" show.
    // Commands expected to make no calls stay in the table with an empty list, so that a call made
    // by mistake is caught. In text, a backslash makes the next bar or backslash an ordinary
    // character.
    const std::vector<Case> cases = {
            {        "w0A0B1C1D00",{{"Window", {10, 11, 48, 49}, ""}}                                   },
            {          "v00002020",                      {{"SetViewPort", {0, 0, 72, 72, 1}, ""}}},
            {                  "*",
             {{"Window", {0, 0, 79, 42}, ""},
             {"SetViewPort", {0, 0, 639, 349, 1}, ""},
             {"ClrScr", {}, ""},
             {"ClearDevice", {}, ""},
             {"ResetPalette", {}, ""}}                                                           },
            {                  "e",                                          {{"ClrScr", {}, ""}}},
            {                  "E",                                     {{"ClearDevice", {}, ""}}},
            {              "g0503",                                      {{"GotoXY", {5, 3}, ""}}},
            {                  "H",                                      {{"GotoXY", {0, 0}, ""}}},
            {                  ">",                                          {{"ClrEol", {}, ""}}},
            {                "c0F",                                      {{"SetColor", {15}, ""}}},
            {              "a0104",                          {{"SetPaletteRegister", {1, 4}, ""}}},
            {              "a1J1R",                        {{"SetPaletteRegister", {55, 63}, ""}}},
            {                "W00",
             {{"SetWriteMode", {0}, ""},
             {"SetRasterOp", {0}, ""},
             {"ScreenPixel", {0, 0}, ""},
             {"DrawLineDirect", {0, 0, 0, 0, 7}, ""}}                                            },
            {                "W01",
             {{"SetWriteMode", {1}, ""},
             {"SetRasterOp", {24}, ""},
             {"DrawLineDirect", {0, 0, 0, 0, 0}, ""}}                                            },
            {                "W02",
             {{"SetWriteMode", {2}, ""},
             {"SetRasterOp", {24}, ""},
             {"DrawLineDirect", {0, 0, 0, 0, 0}, ""}}                                            },
            {              "m0A0B",                                    {{"MoveTo", {10, 11}, ""}}},
            {       "Thello world",                              {{"OutText", {}, "hello world"}}},
            {        "Ta\\|b\\\\c",                                   {{"OutText", {}, "a|b\\c"}}},
            {                  "T",                                         {{"OutText", {}, ""}}},
            {         "@0A0BHello",                            {{"OutTextXY", {10, 11}, "Hello"}}},
            {              "@0A0B",                                 {{"OutTextXY", {10, 11}, ""}}},
            {          "Y01000400",                             {{"SetTextStyle", {1, 0, 4}, ""}}},
            {              "X0A0B",   {{"GetColor", {}, ""}, {"PutPixelDirect", {10, 11, 9}, ""}}},
            {          "L00001111",                                {{"Line", {0, 0, 37, 37}, ""}}},
            {          "R0102ZZ04",                          {{"Rectangle", {1, 2, 1295, 4}, ""}}},
            {          "B05060708",                                   {{"Bar", {5, 6, 7, 8}, ""}}},
            {            "C0A0B05",                                 {{"Circle", {10, 11, 5}, ""}}},
            {      "O1010002S0A05",                    {{"Ellipse", {36, 36, 0, 100, 10, 5}, ""}}},
            {      "V1010002S0A05",                    {{"Ellipse", {36, 36, 0, 100, 10, 5}, ""}}},
            {          "o10100A05",                        {{"FillEllipse", {36, 36, 10, 5}, ""}}},
            {        "A10100A2S05",                           {{"Arc", {36, 36, 10, 100, 5}, ""}}},
            {        "I10100A2S05",                      {{"PieSlice", {36, 36, 10, 100, 5}, ""}}},
            {      "i10100A2S0506",                     {{"Sector", {36, 36, 10, 100, 5, 6}, ""}}},
            {"Z0000000U0U0U0U0003",         {{"DrawBezier", {0, 0, 0, 30, 30, 30, 30, 0, 3}, ""}}},
            {    "P030A0A1E0A140F",               {{"DrawPoly", {3, 10, 10, 50, 10, 40, 15}, ""}}},
            {    "p030A0A1E0A140F",               {{"FillPoly", {3, 10, 10, 50, 10, 40, 15}, ""}}},
            {                "P00",                                       {{"DrawPoly", {0}, ""}}},
            {            "F0A0B0F",                             {{"FloodFill", {10, 11, 15}, ""}}},
            {          "=040XPM03",                        {{"SetLineStyle", {4, 0xAAAA, 3}, ""}}},
            {          "=001BLC01",                        {{"SetLineStyle", {0, 0xF0F0, 1}, ""}}},
            {              "S0104",                                {{"SetFillStyle", {1, 4}, ""}}},
            {"s0103070F1V3F73ZZ0E", {{"SetFillPattern", {1, 3, 7, 15, 67, 123, 255, 15, 14}, ""}}},
            {        "l0200001111",                                                            {}},
            {                  "#",                                                            {}},
            {                  "K",                                                            {}},
            {                 "1K",                                                            {}},
            {         "1C00001010",                   {{"GetClipboardImage", {0, 0, 36, 36}, ""}}},
            {        "12C00001010",                   {{"GetClipboardImage", {0, 0, 36, 36}, ""}}},
            {           "1P0A0B01",                      {{"PutClipboardImage", {10, 11, 1}, ""}}},
            {               "1c05",                                                            {}},
            {         "1L00001111",                                                            {}},
            {              "05c03",                                       {{"SetColor", {3}, ""}}},
            {         "2L00001111",                                                            {}},
            {               "9c01",                                                            {}},
    };
    // "W" also draws a one-pixel line at (0, 0). Under mode 0 it uses the colour just read from
    // there, and under modes 1 and 2, where the operation is exclusive-or, it uses 0, so the pixel
    // keeps its colour either way.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::vector<RecordedCall> actual = Record(std::string("!|") + c.command + "\r\n");
        EXPECT_EQ(actual, c.calls) << "called: " << Show(actual) << "\nwanted: " << Show(c.calls);
    }
}

TEST_F(CommandsTest, PaletteCommandSetsTheSixteenRegistersInOrder)
{
    // Sixteen two-digit values follow the letter; the seventh, "0K", is 20 and goes to register 6.
    const std::vector<RecordedCall> calls = Record("!|Q000102030405"
                                                   "0K071K1L1M1N1O1P1Q1R\r\n");
    const int expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    // The size is asserted first because the loop indexes the calls without a check of its own.
    ASSERT_EQ(calls.size(), 16u) << Show(calls);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(calls[static_cast<std::size_t>(i)],
                  (RecordedCall{
                          "SetPaletteRegister", {i, expected[i]},
                           ""
        }));
    }
}

// Both text commands keep the first 255 characters and drop the other 45; for "@" the four
// coordinate digits do not count towards the limit.
TEST_F(CommandsTest, TextOf300CharactersIsCutTo255)
{
    const std::string text(300, 'k');
    EXPECT_EQ(Record("!|T" + text + "\r\n"),
              (std::vector<RecordedCall>{
                      {"OutText", {}, std::string(255, 'k')}
    }));
    EXPECT_EQ(Record("!|@0A0B" + text + "\r\n"),
              (std::vector<RecordedCall>{
                      {"OutTextXY", {10, 11}, std::string(255, 'k')}
    }));
}

TEST_F(CommandsTest, PolygonCountOver512DrawsTheFirst512Points)
{
    std::string points;
    // The recorded arguments begin with the point count, so 512 is expected there and not the 1295
    // that "ZZ" asks for.
    std::vector<int> expected{512};
    for (int j = 0; j < 512; ++j) {
        // Both coordinates stay below 36, so each needs one digit after a leading zero. Point 40
        // has x = 4 and y = 1 and is written "0401".
        const int x = j % 36;
        const int y = (j / 36) % 36;
        const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        points += std::string("0") + digits[x] + "0" + digits[y];
        expected.push_back(x);
        expected.push_back(y);
    }
    const std::vector<RecordedCall> calls = Record("!|pZZ" + points + "\r\n");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "FillPoly");
    EXPECT_EQ(calls[0].args, expected);
}

} // namespace

namespace {

// The same commands on the machine: what they leave in the frame and the palette.
class CommandsOnMachineTest : public ViewerTest {
protected:
    // Opens the picture with graphics already on and runs all of its commands; the tests then look
    // at the machine directly.
    void Draw(const std::string& bytes)
    {
        OpenPictureInGraphics(bytes);
        ripshow::RunCommands(*viewer);
    }
};

TEST_F(CommandsOnMachineTest, WriteModeSelectsTheRasterOperationOfDirectPixels)
{
    // Pixel (0, 0) keeps its colour through every write-mode command; "X" then replaces under
    // mode 0 and combines by exclusive-or under modes 1 and 2.
    Draw("!|S0105|B00000A0A|c03|W01|X0505|W00|X0606|W02|X0707|X0808|X0808\r\n");
    // The bar filled the corner with 5 before the first "W", and nothing else draws here except
    // the write-mode commands.
    EXPECT_EQ(machine->ega.Pixel(0, 0), 5);
    // Mode 1 combines colour 3 with the 5 of the bar: 5 ^ 3 = 6.
    EXPECT_EQ(machine->ega.Pixel(5, 5), 5 ^ 3);
    EXPECT_EQ(machine->ega.Pixel(6, 6), 3);
    EXPECT_EQ(machine->ega.Pixel(7, 7), 5 ^ 3);
    // Two exclusive-or pixels at the same place cancel out, so the bar's colour is back.
    EXPECT_EQ(machine->ega.Pixel(8, 8), 5);
    // The last write mode was 2, and the card keeps that raster operation after the picture ends.
    EXPECT_EQ(machine->ega.CurrentRasterOp(), pc::EgaGraphics::RasterOp::Xor);
}

TEST_F(CommandsOnMachineTest, WriteModeKeepsScreenPixelZeroWhileAViewportIsSet)
{
    // With a viewport away from the corner, the viewport's own first pixel has another colour
    // than screen pixel (0, 0); the write-mode command must still leave the latter alone.
    Draw("!|S0109|B00000505|S0102|B0A0A1414|v0A0A1E1E|W00\r\n");
    // The bars were drawn before the viewport was set, so their coordinates are those of the
    // screen. Reading the pixel relative to the viewport would fetch the 2 at (10, 10) instead of
    // this 9.
    EXPECT_EQ(machine->ega.Pixel(0, 0), 9);
    EXPECT_EQ(machine->ega.Pixel(10, 10), 2);
}

TEST_F(CommandsOnMachineTest, OnePaletteCommandChangesTheShownColourNotTheFrame)
{
    Draw("!|S0101|B00000A0A\r\n");
    // The frame is saved between the two runs, so the comparison covers the palette command alone.
    const std::vector<uint8_t> before(machine->ega.Pixels(), machine->ega.Pixels() + 640 * 350);
    NewRun();
    OpenPicture("!|a0104\r\n");
    ripshow::RunCommands(*viewer);
    // The pixels still hold 1; only the colour that register 1 stands for has changed.
    EXPECT_EQ(machine->attribute.PaletteRegister(1), 4);
    EXPECT_EQ(std::vector<uint8_t>(machine->ega.Pixels(), machine->ega.Pixels() + 640 * 350),
              before);
}

TEST_F(CommandsOnMachineTest, ResetRestoresThePaletteAndClearsTheScreenButKeepsTheColour)
{
    // The picture first changes the palette, picks colour 12 and fills a bar, then resets with "*"
    // and sets one pixel with whatever colour is still current.
    Draw("!|Q1R1Q1P1O1N1M1L1K07060504030201000|c0C|S0102|B00001010|*|X0101\r\n");
    const uint8_t expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(machine->attribute.PaletteRegister(i), expected[i]) << i;
    }
    // The bar reached from 0 to 36 in both directions, so this pixel held 2 until the reset
    // cleared it.
    EXPECT_EQ(machine->ega.Pixel(20, 20), 0);
    // The reset does not touch the drawing colour, so the pixel set afterwards has the 12 chosen
    // by "c0C".
    EXPECT_EQ(machine->ega.Pixel(1, 1), 12);
}

} // namespace
