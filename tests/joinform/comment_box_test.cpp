/*
 * Scripts keystrokes into a simulated machine, runs the comment entry box on it, then compares the
 * screen, the count of key waits and the written file with values worked out by hand. The fixture
 * prepares the frame and the colours before each test, so a test has only to queue its keys and
 * start the box or the whole comments step. Helpers build key scripts and pad the expected rows to
 * the box's full width, so that comparisons cover blank cells too. Tests of the exit pop-up take
 * snapshots from a hook that runs at each key wait, and must set that hook before the box starts.
 */
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "dos/dos.h"
#include "joinform/comment_box.h"
#include "joinform/questionnaire.h"
#include "joinform/screen_services.h"
#include "joinform/screens.h"
#include "joinform_test_support.h"
#include "pc/bios.h"

namespace joinform_test {
namespace {

using joinform::FrameImageCopy;

// The clean question frame in white on black, as AskComments leaves it for the box.
class CommentBox : public ::testing::Test {
protected:
    // The colours set here, 15 on 0, make attribute 0x0F, which the tests later expect in the
    // box's cells and after a resumed entry.
    void SetUp() override
    {
        rig.StartDirect();
        rig.program->screen.CopyToDisplay(FrameImageCopy);
        rig.program->console.TextColor(15);
        rig.program->console.TextBackground(0);
    }

    // The box is 48 columns by 5 rows with its top left cell at column 16, row 18, so it ends at
    // column 63 (16 + 48 - 1) and row 22 (18 + 5 - 1). BoxRows, the attribute loop and Rows repeat
    // these bounds and must change with them.
    void RunBox() { rig.program->comments.EditBox(48, 5, 16, 18, ' '); }

    std::vector<std::string> BoxRows() const
    {
        std::vector<std::string> rows;
        for (int row = 18; row <= 22; ++row) {
            rows.push_back(RowText(Snapshot(rig.machine), row, 16, 63));
        }
        return rows;
    }

    Rig rig;
};

// Pads expected rows to the shape BoxRows returns: five strings of 48 characters. {"a", "b"}
// becomes "a" and 47 spaces, "b" and 47 spaces, then three blank rows. A longer row or a sixth one
// would be cut off silently.
std::vector<std::string> Rows(std::vector<std::string> rows)
{
    rows.resize(5);
    for (auto& row : rows) {
        row.resize(48, ' ');
    }
    return rows;
}

// Joins the parts in order into one script, so a case can mix typed text with keys such as Enter
// that have no text form.
std::vector<pc::KeyStroke> Keys(std::initializer_list<std::vector<pc::KeyStroke>> parts)
{
    std::vector<pc::KeyStroke> keys;
    for (const auto& part : parts) {
        keys.insert(keys.end(), part.begin(), part.end());
    }
    return keys;
}

std::vector<pc::KeyStroke> Many(char c, int count)
{
    return Text(std::string(static_cast<std::size_t>(count), c));
}

struct BoxCase {
    const char* name;
    std::vector<pc::KeyStroke> keys;
    int keys_read; // the rest of the script stays unread
    std::vector<std::string> rows;
    // An extra check on the final screen, for effects outside the box's columns that the rows
    // cannot show. Left at nullptr, it is skipped.
    std::function<void(const Screen&)> also = nullptr;
};

// Cases print as their names when a test fails.
void PrintTo(const BoxCase& test, std::ostream* out)
{
    *out << test.name;
}

class EditBoxCases : public CommentBox, public ::testing::WithParamInterface<BoxCase> {};

// The two surplus keys let a box that fails to stop go on reading, which raises the wait count
// above keys_read. The attribute loop then covers all 240 cells, so a cell rewritten in another
// colour fails even when its character is right.
TEST_P(EditBoxCases, LeaveTheBoxAsTyped)
{
    const BoxCase& test = GetParam();
    SCOPED_TRACE(test.name);
    rig.host.Script(test.keys);
    rig.host.Script({Key('!'), Key('!')}); // never read: the entry has ended
    RunBox();
    EXPECT_EQ(rig.host.KeyWaits(), test.keys_read);
    EXPECT_EQ(BoxRows(), Rows(test.rows)) << Dump(Snapshot(rig.machine));
    for (int row = 18; row <= 22; ++row) {
        for (int column = 16; column <= 63; ++column) {
            EXPECT_EQ(AttrAt(Snapshot(rig.machine), column, row), 0x0F) << column << ", " << row;
        }
    }
    if (test.also) {
        test.also(Snapshot(rig.machine));
    }
}

// Each count is the sum of the keys up to the end of the entry: in the first case 43 + 5 + 1 + 2 =
// 51. Its 48th character fills the row, so "word" moves down and X lands behind it. The cases of
// 46 and 47 characters mark the limit of that move: with "x " in front the word still moves, with
// a single space in front it stays. In the case that fills the last row, 4 * 48 + 44 + 4 = 240
// characters take every cell, and the entry ends without an Enter.
INSTANTIATE_TEST_SUITE_P(
        Keys,
        EditBoxCases,
        ::testing::Values(
                BoxCase{
                        "a short word at the end of a row moves to the next, the next key after it",
                        Keys({      Many('a',  43), Text(" word"), Text("X"), {Enter, Enter}}
                        ),
                        51,
                        {std::string(43, 'a'),       "wordX"          }
},
                BoxCase{"a word of 46 characters still moves",
                        Keys({Text("x "), Many('m', 46), Text("Z"), {Enter, Enter}}),
                        51,
                        {"x", std::string(46, 'm') + "Z"}},
                BoxCase{"a word of 47 characters stays",
                        Keys({Text(" "), Many('w', 47), Text("Y"), {Enter, Enter}}),
                        51,
                        {" " + std::string(47, 'w'), "Y"}},
                BoxCase{"a word of 48 characters stays",
                        Keys({Many('v', 48), Text("Y"), {Enter, Enter}}),
                        51,
                        {std::string(48, 'v'), "Y"}},
                BoxCase{"a space as the 48th character moves nothing",
                        Keys({Many('q', 47), Text(" R"), {Enter, Enter}}),
                        51,
                        {std::string(47, 'q'), "R"}},
                BoxCase{"Enter right after a wrap only moves the cursor to column 1",
                        Keys({Many('q', 47), Text(" "), {Enter}, Text("ab"), {Enter, Enter}}),
                        53,
                        {std::string(47, 'q')},
                        [](const Screen& screen) { EXPECT_EQ(RowText(screen, 19, 1, 2), "ab"); }},
                BoxCase{"Backspace right after a wrap moves the cursor left without a counter "
                        "change",
                        Keys({Many('q', 47), Text(" "), {Backspace}, Text("z"), {Enter, Enter}}),
                        52,
                        {std::string(47, 'q')},
                        [](const Screen& screen) { EXPECT_EQ(CharAt(screen, 15, 19), 'z'); }},
                BoxCase{"Backspace at the start of a row does nothing",
                        Keys({{Backspace, Backspace},
                              Text("a"),
                              {Enter, Backspace},
                              Text("b"),
                              {Enter, Enter}}),
                        8,
                        {"a", "b"},
                        [](const Screen& screen) {
                            // Column 15 lies just left of the box, where BoxRows does not look.
                            // Both rows are compared with the untouched frame because Backspace is
                            // pressed at the start of each.
                            EXPECT_EQ(CharAt(screen, 15, 18), CharAt(FrameImageCopy, 15, 18));
                            EXPECT_EQ(CharAt(screen, 15, 19), CharAt(FrameImageCopy, 15, 19));
                        }},
                BoxCase{"Backspace blanks the cell before the cursor",
                        Keys({Text("abc"), {Backspace, Backspace}, Text("x"), {Enter, Enter}}),
                        8,
                        {"ax"}},
                BoxCase{"Enter, Enter ends the entry",
                        Keys({Text("ab"), {Enter, Enter}}),
                        4,
                        {"ab"}},
                BoxCase{"Enter, an arrow, Enter does not end it",
                        Keys({Text("a"), {Enter, Up, Enter}, Text("b"), {Enter, Enter}}),
                        7,
                        {"a", "", "b"}},
                BoxCase{"extended keys change nothing and the next key is taken",
                        Keys({Text("a"), {Left, F1, pc::AltKey('x')}, Text("b"), {Enter, Enter}}),
                        7,
                        {"ab"}},
                BoxCase{"Enter on the last row ends the entry",
                        Keys({{Enter},
                              Text("x"),
                              {Enter},
                              Text("x"),
                              {Enter},
                              Text("x"),
                              {Enter},
                              Text("x"),
                              {Enter}}),
                        9,
                        {"", "x", "x", "x", "x"}},
                BoxCase{"filling the last row ends the entry, its last word included",
                        Keys({Many('k', 4 * 48 + 44), Text(" end")}),
                        240,
                        {std::string(48, 'k'),
                         std::string(48, 'k'),
                         std::string(48, 'k'),
                         std::string(48, 'k'),
                         std::string(44, 'k') + " end"}},
                BoxCase{"control keys show as characters",
                        Keys({Text("a"), {Key(1), Key(2)}, Text("b"), {Enter, Enter}}),
                        6,
                        {"a\x01\x02"
                         "b"}}));

// The pop-up over the screen it was drawn on.
Screen WithPopUp(Screen screen)
{
    // The pop-up covers columns 30 to 49 of rows 11 to 14, well above the box's rows 18 to 22, so
    // BoxRows still reads the typed text while it is shown.
    for (int i = 0; i < 20; ++i) {
        const int column = 30 + i;
        SetCell(screen, column, 11, 223, 0x7F);
        // The literal is exactly 20 characters long, one for each column; a shorter text would
        // have the index run past it.
        SetCell(screen, column, 12, static_cast<uint8_t>("    Exit (Y/n) ?    "[i]), 0x7B);
        // Cells 4 to 15 lie right under the twelve characters of "Exit (Y/n) ?"; the four on
        // either side stay blank.
        SetCell(screen, column, 13, (i >= 4 && i < 16) ? 223 : ' ', 0x7F);
        SetCell(screen, column, 14, 223, 0x08);
    }
    return screen;
}

class ExitAnswer : public CommentBox, public ::testing::WithParamInterface<pc::KeyStroke> {};

// Both spellings of the refusal must bring back the screen, the cursor and the colour, and typing
// must go on in the same row.
TEST_P(ExitAnswer, NoResumesWithTheScreenAsItWas)
{
    rig.host.Script(Text("hello"));
    rig.host.Script({Escape, GetParam()});
    rig.host.Script(Text(" world"));
    rig.host.Script({Enter, Enter});
    // The machine counts columns and rows from 0 while the tests count from 1, hence the + 1 when
    // these are filled in.
    struct Seen {
        Screen screen;
        bool cursor_visible;
        int column;
        int row;
        uint8_t attribute;
    };
    std::vector<Seen> seen;
    rig.host.on_key_wait = [&seen, this](pc::Machine& machine) {
        seen.push_back(Seen{Snapshot(machine),
                            machine.CursorVisible(),
                            machine.CursorColumn() + 1,
                            machine.CursorRow() + 1,
                            rig.program->console.TextAttr});
    };
    RunBox();
    // The waits are 5 for "hello", 1 for Escape, 1 for the answer, 6 for " world" and 2 for the
    // Enters. The test stops here on any other count, since the indexes below would then be wrong
    // or out of range.
    ASSERT_EQ(seen.size(), 15U);
    const Seen& before = seen[5];  // waiting for Esc
    const Seen& popup = seen[6];   // waiting for the answer
    const Seen& resumed = seen[7]; // waiting for the space after it
    EXPECT_EQ(CompareScreens(popup.screen, WithPopUp(before.screen)), "");
    EXPECT_FALSE(popup.cursor_visible);
    EXPECT_EQ(CompareScreens(resumed.screen, before.screen), "");
    EXPECT_TRUE(resumed.cursor_visible);
    // The box starts at column 16 and "hello" takes five cells, so the cursor is back at 16 + 5 =
    // 21.
    EXPECT_EQ(resumed.column, 21);
    EXPECT_EQ(resumed.row, 18);
    EXPECT_EQ(resumed.attribute, 0x0F);
    EXPECT_EQ(BoxRows(), Rows({"hello world"}));
}

INSTANTIATE_TEST_SUITE_P(Popup, ExitAnswer, ::testing::Values(Key('n'), Key('N')));

class ExitEnds : public CommentBox, public ::testing::WithParamInterface<pc::KeyStroke> {};

// Anything but n or N counts as yes, Enter, a space and a second Escape included. The pop-up is
// then left on the screen.
TEST_P(ExitEnds, AnyOtherAnswerEndsTheEntryUnderThePopUp)
{
    rig.host.Script(Text("hi"));
    Screen before{};
    rig.host.on_key_wait = [&before](pc::Machine& machine) {
        // The cursor is hidden while the pop-up waits, so this keeps the screen of the last wait
        // before it, the one for Escape.
        if (machine.CursorVisible()) {
            before = Snapshot(machine);
        }
    };
    rig.host.Script({Escape, GetParam(), Key('!')});
    RunBox();
    // Two letters, Escape and the answer make four waits; the '!' behind them stays unread.
    EXPECT_EQ(rig.host.KeyWaits(), 4);
    EXPECT_EQ(CompareScreens(Snapshot(rig.machine), WithPopUp(before)), "");
    EXPECT_EQ(BoxRows(), Rows({"hi"}));
    // 0x08 is the attribute of the pop-up's bottom row, still set because this way out does not
    // restore the box's 0x0F.
    EXPECT_EQ(rig.program->console.TextAttr, 0x08);
    EXPECT_TRUE(rig.machine.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Popup,
                         ExitEnds,
                         ::testing::Values(Key('Y'), Key('y'), Enter, Key('q'), Escape, Key(' ')));

// Leaving with nothing typed still writes the heading and all five rows, each 48 spaces and a line
// end.
TEST_F(CommentBox, ExitBeforeTypingWritesFiveBlankRows)
{
    TemporaryDirectory directory;
    rig.program->run_time.Assign(rig.program->questionnaire.ApplicationFile(), "c.app");
    rig.program->run_time.Rewrite(rig.program->questionnaire.ApplicationFile());
    // Enter answers the prompt that comes before the box; Escape and Y then leave the box at once.
    rig.host.Script({Enter, Escape, Key('Y')});
    rig.program->comments.AskComments();
    const std::string blank_row = std::string(48, ' ') + "\r\n";
    std::string expected = "\r\n- Further Comments -\r\n\r\n";
    for (int row = 0; row < 5; ++row) {
        expected += blank_row;
    }
    // AskComments has closed the file: all of it is on the disk.
    EXPECT_EQ(ReadWholeFile("c.app"), expected);
    EXPECT_EQ(CompareScreens(Snapshot(rig.machine), WithPopUp(FrameImageCopy)), "");
}

// A wrapped word has to move in the stored comments as well as on the screen. Here "word" leaves
// row 1, which must end in spaces in both the file and CommentGrid.
TEST_F(CommentBox, CommentsHoldWhatTheScreenShowsAfterAWrap)
{
    TemporaryDirectory directory;
    rig.program->run_time.Assign(rig.program->questionnaire.ApplicationFile(), "c.app");
    rig.program->run_time.Rewrite(rig.program->questionnaire.ApplicationFile());
    rig.host.Script({Key('x')}); // "Press [enter]..." takes any key
    rig.host.Script(Keys({
            Many('a', 43), Text(" wordX"), {Enter, Enter}
    }));
    rig.program->comments.AskComments();
    const std::string file = ReadWholeFile("c.app");
    const auto rows = Rows({std::string(43, 'a'), "wordX"});
    std::string expected = "\r\n- Further Comments -\r\n\r\n";
    for (const auto& row : rows) {
        expected += row + "\r\n";
    }
    EXPECT_EQ(file, expected);
    // The length of 48 is passed explicitly, so the comparison takes in the trailing spaces and
    // needs no terminator in the grid.
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(std::string(rig.program->comments.CommentGrid[static_cast<std::size_t>(r)].data(),
                              48),
                  rows[static_cast<std::size_t>(r)]);
    }
}

} // namespace
} // namespace joinform_test
