#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "dos/dos.h"
#include "joinform/questionnaire.h"
#include "joinform/screen_services.h"
#include "joinform/screens.h"
#include "joinform_test_support.h"
#include "pc/bios.h"

namespace joinform_test {
namespace {

using joinform::FrameImage;
using joinform::FrameImageCopy;

// A question frame on the screen and an open application file, as the questionnaire finds them
// after the role menu.
class Questionnaire : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.StartDirect();
        rig.program->screen.CopyToDisplay(FrameImage);
        rig.program->run_time.Assign(rig.program->questionnaire.ApplicationFile(), "test.app");
        rig.program->run_time.Rewrite(rig.program->questionnaire.ApplicationFile());
    }

    std::string CloseAndRead()
    {
        rig.program->run_time.Close(rig.program->questionnaire.ApplicationFile());
        return ReadWholeFile("test.app");
    }

    TemporaryDirectory directory;
    Rig rig;
};

struct AnswerCase {
    const char* name;
    std::vector<pc::KeyStroke> keys; // Enter follows
    std::string answer;
};

std::vector<pc::KeyStroke> Join(std::initializer_list<std::vector<pc::KeyStroke>> parts)
{
    std::vector<pc::KeyStroke> keys;
    for (const auto& part : parts) {
        keys.insert(keys.end(), part.begin(), part.end());
    }
    return keys;
}

std::string Digits(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += static_cast<char>('0' + i % 10);
    }
    return text;
}

// Cases print as their names when a test fails.
void PrintTo(const AnswerCase& test, std::ostream* out)
{
    *out << test.name;
}

class Answers : public Questionnaire, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, AreWrittenAsTheLineEditorLeavesThem)
{
    const AnswerCase& test = GetParam();
    SCOPED_TRACE(test.name);
    rig.host.Script(test.keys);
    rig.host.Script({Enter});
    const std::string question = "What is your handle?";
    rig.program->questionnaire.AskQuestion(question);
    EXPECT_TRUE(rig.host.ScriptUsedUp());
    // However long the answer, the frame is wiped clean.
    EXPECT_EQ(CompareScreens(Snapshot(rig.machine), FrameImageCopy), "");
    EXPECT_EQ(rig.program->console.TextAttr, 0x07);
    EXPECT_TRUE(rig.machine.CursorVisible());
    EXPECT_EQ(CloseAndRead(), question + "\r\n" + test.answer + "\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(
        Readln, Answers,
        ::testing::Values(
                AnswerCase{"Enter at once", {}, ""},
                AnswerCase{"126 characters are taken whole", Text(Digits(126)), Digits(126)},
                AnswerCase{"a 127th character is ignored", Text(Digits(127)), Digits(126)},
                AnswerCase{"Esc clears the line", Join({Text("wrong"), {Escape}, Text("right")}), "right"},
                AnswerCase{"Backspace removes one", Join({Text("abx"), {Backspace}, Text("c")}), "abc"},
                AnswerCase{"extended keys are not taken", Join({Text("a"), {Up, F1, Home}, Text("b")}), "ab"},
                AnswerCase{"bytes above 127 are written byte for byte",
                           {Key('c'), Key('a'), Key('f'), Byte(0x82), Key(' '), Byte(0xE1), Byte(0xFF)},
                           "caf\x82 \xE1\xFF"},
                AnswerCase{"spaces are kept", Text("  two  spaces  "), "  two  spaces  "}));

TEST_F(Questionnaire, LongAnswerRunsIntoRow22AndIsWipedToo)
{
    rig.host.Script(Text(Digits(126)));
    std::vector<Screen> seen;
    rig.host.on_key_wait = [&seen](pc::Machine& machine) { seen.push_back(Snapshot(machine)); };
    rig.host.Script({Enter});
    rig.program->questionnaire.AskQuestion("What is your age?");
    ASSERT_EQ(seen.size(), 127U);
    // Before Enter the answer stands from column 16 of row 21 on into row 22, in white on black.
    EXPECT_EQ(RowText(seen.back(), 21, 16, 80), Digits(65));
    EXPECT_EQ(RowText(seen.back(), 22, 1, 61), Digits(126).substr(65));
    EXPECT_EQ(AttrAt(seen.back(), 1, 22), 0x0F);
    EXPECT_EQ(RowText(seen.back(), 19, 16, 32), "What is your age?");
    EXPECT_EQ(AttrAt(seen.back(), 16, 19), 0x07);
    EXPECT_EQ(CompareScreens(Snapshot(rig.machine), FrameImageCopy), "");
}

// Records the screen at the end of every frame of a sweep: a frame's first write is the only
// one that leaves the cursor one column right of the start.
struct SweepRecorder {
    SweepRecorder(Rig& rig, int x)
    {
        rig.host.on_console_text = [this, x](pc::Machine& machine, std::string_view) {
            if (machine.CursorColumn() == x && seen_any) {
                frames.push_back(last);
            }
            last = Snapshot(machine);
            seen_any = true;
            cursor_hidden_throughout = cursor_hidden_throughout && !machine.CursorVisible();
        };
    }
    std::vector<Screen> Finish()
    {
        frames.push_back(last);
        return frames;
    }
    std::vector<Screen> frames;
    Screen last{};
    bool seen_any = false;
    bool cursor_hidden_throughout = true;
};

// Frame i of the sweep as its effect is described: the k-th character (from 1) at column
// x + k(i + 1) - 1, spaces between, cut off after column 68; cells beyond stay as they were.
Screen ExpectedFrame(const Screen& before, const std::string& text, int x, int y, int frame)
{
    Screen screen = before;
    const int n = static_cast<int>(text.size());
    const int reach = frame == 0 ? x + n - 1 : std::min(68, x + n * (frame + 1) - 1);
    for (int column = x; column <= std::min(reach, 68); ++column) {
        SetCell(screen, column, y, ' ', 0x07);
    }
    for (int k = 1; k <= n; ++k) {
        const int column = x + k * (frame + 1) - 1;
        if (column <= 68) {
            SetCell(screen, column, y, static_cast<uint8_t>(text[static_cast<std::size_t>(k - 1)]), 0x07);
        }
    }
    return screen;
}

TEST_F(Questionnaire, SweepOutOfA52CharacterQuestion)
{
    const std::string question = "What is the percentage of LD callers to your system?";
    ASSERT_EQ(question.size(), 52U);
    rig.program->console.TextColor(7);
    rig.program->console.TextBackground(0);
    rig.program->console.GotoXY(16, 19);
    rig.program->console.Write(question);
    const Screen before = Snapshot(rig.machine);

    SweepRecorder recorder(rig, 16);
    rig.program->questionnaire.SweepOut(question, 16, 19);
    const std::vector<Screen> frames = recorder.Finish();
    ASSERT_EQ(frames.size(), 55U);
    EXPECT_TRUE(recorder.cursor_hidden_throughout);
    EXPECT_TRUE(rig.machine.CursorVisible());

    for (int i = 0; i < 55; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(CompareScreens(frames[static_cast<std::size_t>(i)], ExpectedFrame(before, question, 16, 19, i)),
                  "");
    }
    // Frame 0 redraws the text where it stands, ending at column 67.
    EXPECT_EQ(CompareScreens(frames[0], before), "");
    // Frame 1: the first 26 characters on the odd columns 17 to 67, spaces on the even ones.
    for (int column = 16; column <= 68; ++column) {
        const uint8_t expected =
                column % 2 == 1 ? static_cast<uint8_t>(question[static_cast<std::size_t>((column - 17) / 2)]) : ' ';
        EXPECT_EQ(CharAt(frames[1], column, 19), expected) << "column " << column;
    }
    // Frames 53 and 54 write only spaces, and the row is blank at the end.
    // Frame 52 is the last to show a character: the first one, at column 68.
    EXPECT_EQ(RowText(frames[52], 19, 16, 68), std::string(52, ' ') + "W");
    EXPECT_EQ(RowText(frames[53], 19, 16, 68), std::string(53, ' '));
    EXPECT_EQ(RowText(frames[54], 19, 16, 68), std::string(53, ' '));
    EXPECT_EQ(RowText(Snapshot(rig.machine), 19, 16, 68), std::string(53, ' '));
    EXPECT_EQ(AttrAt(frames[54], 16, 19), 0x07);
}

// The sweep is as fast as the console writes: on the machine's clock, with the cost of each
// console write, it lasts long enough to be seen, and passes that time in steps while it runs
// so that a front end can show its frames as they are written.
TEST_F(Questionnaire, SweepOutTakesTheTimeOfItsConsoleWrites)
{
    for (const std::string question : {"What is your handle?",
                                       "What is the percentage of LD callers to your system?"}) {
        SCOPED_TRACE(question);
        const uint64_t before_ms = rig.machine.clock.NowMs();
        const uint64_t delays_before = rig.machine.clock.DelayCount();
        rig.program->questionnaire.SweepOut(question, 16, 19);
        const uint64_t took_ms = rig.machine.clock.NowMs() - before_ms;
        EXPECT_GE(took_ms, 50U);
        EXPECT_LE(took_ms, 100U);
        EXPECT_EQ(rig.machine.clock.DelayCount(), delays_before) << "the sweep has no waits";
    }
}

TEST_F(Questionnaire, SweepOutStopsAtColumn68WhereverItStarts)
{
    const Screen before = Snapshot(rig.machine);
    SweepRecorder recorder(rig, 60);
    rig.program->questionnaire.SweepOut("abcdefghij", 60, 19);
    const std::vector<Screen> frames = recorder.Finish();
    ASSERT_EQ(frames.size(), 55U);
    for (int i = 0; i < 55; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(CompareScreens(frames[static_cast<std::size_t>(i)], ExpectedFrame(before, "abcdefghij", 60, 19, i)),
                  "");
    }
    EXPECT_EQ(RowText(frames[0], 19, 60, 68), "abcdefghi");
    EXPECT_EQ(AttrAt(frames[0], 69, 19), AttrAt(before, 69, 19));
}

} // namespace
} // namespace joinform_test
