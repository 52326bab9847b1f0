/*
 * Runs the whole program on scripted keys and checks what a user would meet: the screens, the
 * written file, the fades, the exit code and the state left behind. Watch stores one Sight per key
 * wait, so sights[n] shows the screen on which key n of the script is about to be read, and tests
 * note indexes while they build the script. When a script runs out, the next wait acts as
 * Ctrl-Break, which several tests use to stop the program at a chosen place. Tests that reach the
 * application file first make a TemporaryDirectory, because the program writes to the current
 * directory.
 */
#include <filesystem>
#include <regex>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "expected_application.h"
#include "joinform/screens.h"
#include "joinform_test_support.h"
#include "pc/bios.h"

namespace joinform_test {
namespace {

using joinform::ClosingImage;
using joinform::FrameImage;
using joinform::FrameImageCopy;
using joinform::MenuImage;
using joinform::TitleImage;

// The state at one key wait, taken before the key is handed over.
struct Sight {
    Screen screen{};
    uint16_t cursor_shape = 0;
    int cursor_column = 0; // 1-based
    int cursor_row = 0;
    pc::Rgb666 white{}; // DAC entry 63, bright white in the text palette
};

// Records what the screen, cursor and palette look like at every key wait.
void Watch(Rig& rig, std::vector<Sight>& sights)
{
    rig.host.on_key_wait = [&sights](pc::Machine& machine) {
        // The machine counts cursor positions from 0; adding 1 matches the coordinates of CharAt
        // and SetCell.
        sights.push_back(Sight{Snapshot(machine), machine.CursorShape(), machine.CursorColumn() + 1,
                               machine.CursorRow() + 1, machine.dac.Entry(63)});
    };
}

// Builds the delay list of a row of fades: each fade is 64 equal delays, so {4, 2} gives 64 fours
// and then 64 twos.
std::vector<int> Fades(std::initializer_list<int> steps_ms)
{
    std::vector<int> delays;
    for (int step : steps_ms) {
        delays.insert(delays.end(), 64, step);
    }
    return delays;
}

bool HasDefaultPalette(const pc::Machine& machine)
{
    // A newly made machine supplies the reference palette, so no colour table is repeated here.
    const pc::Machine fresh;
    for (int index = 0; index < 256; ++index) {
        if (!(machine.dac.Entry(index) == fresh.dac.Entry(index))) {
            return false;
        }
    }
    return true;
}

Screen MenuWithMarkerAt(int role)
{
    Screen screen = MenuImage;
    SetCell(screen, 19, 8 + 2 * role, 254, 0x7C);
    return screen;
}

// The screen while a question waits for its answer: the clean frame with the question text.
Screen FrameWithQuestion(const std::string& question)
{
    Screen screen = FrameImageCopy;
    for (std::size_t i = 0; i < question.size(); ++i) {
        // The question is one line starting at column 16, so it may have at most 65 characters
        // before it would run past column 80.
        SetCell(screen, 16 + static_cast<int>(i), 19, static_cast<uint8_t>(question[i]), 0x07);
    }
    return screen;
}

// Indexed by role, with an unused entry 0. The closing screen shows the name in capitals, while
// the file on disk has the lower-case name below.
const char* const ClosingNames[] = {"", "ANSI.APP", "VGA.APP", "CODER.APP", "MUSICIAN.APP", "COURIER.APP",
                                    "DISTRO.APP"};
const char* const FileNames[] = {"", "ansi.app", "vga.app", "coder.app", "musician.app", "courier.app",
                                 "distro.app"};

class FullRun : public ::testing::TestWithParam<int> {};

TEST_P(FullRun, WritesTheApplicationFileAndNamesIt)
{
    const int role = GetParam();
    SCOPED_TRACE("role " + std::to_string(role));
    const int expected_lines[] = {0, 64, 61, 67, 64, 52, 41};
    // Has to exist before the old file is made and the program runs, so that both use the scratch
    // directory.
    TemporaryDirectory directory;
    {
        // An older file of the same name is emptied and written anew.
        std::FILE* old = std::fopen(FileNames[role], "wb");
        ASSERT_NE(old, nullptr);
        // If any of these 5000 bytes survived, the exact comparison of the file below would fail.
        std::fputs(std::string(5000, 'z').c_str(), old);
        std::fclose(old);
    }

    Rig rig;
    std::vector<Sight> sights;
    Watch(rig, sights);
    std::vector<pc::KeyStroke> keys = {Key(' ')};
    for (int i = 1; i < role; ++i) {
        keys.push_back(Down);
    }
    keys.push_back(Enter);

    const RoleQuestions questions = QuestionsFor(role);
    std::vector<std::string> asked = questions.general;
    asked.insert(asked.end(), questions.own.begin(), questions.own.end());
    std::vector<std::string> answers;
    std::vector<std::size_t> first_wait_of_question;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        // Each key uses up one wait, so the number of keys so far is the index of the wait at
        // which this question appears. For role 1 the first question is wait 2; its answer has 18
        // characters plus Enter, so the second question is wait 21.
        first_wait_of_question.push_back(keys.size());
        // Every third answer is empty; the others differ from question to question.
        const std::string answer = k % 3 == 2 ? "" : "answer " + std::to_string(k + 1) + " of role " +
                                                              std::to_string(role);
        answers.push_back(answer);
        const auto typed = Text(answer);
        keys.insert(keys.end(), typed.begin(), typed.end());
        keys.push_back(Enter);
    }
    const std::size_t prompt_wait = keys.size();
    keys.push_back(Enter); // "Press [enter]..."
    for (const auto& line : {std::string("I draw and I code."), std::string("Let me in!")}) {
        const auto typed = Text(line);
        keys.insert(keys.end(), typed.begin(), typed.end());
        keys.push_back(Enter);
    }
    // Enter on an empty row ends the comments, so the next wait is the one on the closing screen.
    keys.push_back(Enter);
    const std::size_t closing_wait = keys.size();
    keys.push_back(Key('q'));
    rig.host.Script(keys);

    EXPECT_EQ(rig.RunProgram(), 0);
    EXPECT_TRUE(rig.host.ScriptUsedUp());
    // One wait per key is what makes the stored indexes valid; the test stops here if it fails,
    // because they are used on sights below.
    ASSERT_EQ(sights.size(), keys.size());

    const std::string file = ReadWholeFile(FileNames[role]);
    EXPECT_EQ(file, ExpectedApplication(role, answers, {"I draw and I code.", "Let me in!"}));
    EXPECT_EQ(CountLines(file), expected_lines[role]);
    ASSERT_GE(file.size(), 2U);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    // Also shows that the run left no other file behind and kept the lower-case name.
    EXPECT_EQ(directory.Entries(), std::vector<std::string>{FileNames[role]});

    // Title and menu: hidden cursor, full palette.
    EXPECT_EQ(CompareScreens(sights[0].screen, TitleImage), "");
    EXPECT_EQ(sights[0].cursor_shape, pc::CursorHidden);
    EXPECT_EQ(sights[0].white, (pc::Rgb666{63, 63, 63}));
    EXPECT_EQ(CompareScreens(sights[1].screen, MenuWithMarkerAt(1)), "");
    EXPECT_EQ(sights[1].cursor_shape, pc::CursorHidden);
    // The wait before the first question is the one that reads Enter in the menu, when the marker
    // has already reached the role.
    EXPECT_EQ(CompareScreens(sights[first_wait_of_question[0] - 1].screen, MenuWithMarkerAt(role)), "");

    // Each question starts on a clean frame, with the cursor shown where the answer goes.
    for (std::size_t k = 0; k < asked.size(); ++k) {
        SCOPED_TRACE("question " + std::to_string(k + 1) + ": " + asked[k]);
        const Sight& sight = sights[first_wait_of_question[k]];
        EXPECT_EQ(CompareScreens(sight.screen, FrameWithQuestion(asked[k])), "");
        EXPECT_EQ(sight.cursor_shape, pc::CursorUnderline);
        // The answer starts in the question's own column, two rows below it.
        EXPECT_EQ(sight.cursor_column, 16);
        EXPECT_EQ(sight.cursor_row, 21);
        EXPECT_EQ(sight.white, (pc::Rgb666{63, 63, 63}));
    }
    EXPECT_EQ(RowText(sights[prompt_wait].screen, 19, 16, 66),
              "You may now enter a few comments on why you believe");
    EXPECT_EQ(RowText(sights[prompt_wait].screen, 20, 16, 46), "we should let you in the group.");
    EXPECT_EQ(RowText(sights[prompt_wait].screen, 21, 16, 31), "Press [enter]...");
    EXPECT_EQ(AttrAt(sights[prompt_wait].screen, 16, 21), 0x0F);

    // The closing screen: "Filename: " steady, the name blinking, the cursor hidden.
    const Sight& closing = sights[closing_wait];
    Screen expected_closing = ClosingImage;
    const std::string label = std::string("Filename: ") + ClosingNames[role];
    for (std::size_t i = 0; i < label.size(); ++i) {
        // "Filename: " has 10 characters, so the name starts at column 13. The top bit of 0x8C is
        // the blink bit of a text attribute.
        SetCell(expected_closing, 3 + static_cast<int>(i), 3, static_cast<uint8_t>(label[i]),
                i < 10 ? 0x0F : 0x8C);
    }
    EXPECT_EQ(CompareScreens(closing.screen, expected_closing), "");
    EXPECT_EQ(closing.cursor_shape, pc::CursorHidden);
    EXPECT_EQ(closing.white, (pc::Rgb666{63, 63, 63}));

    // The fades: title in and out at 4 ms, menu in at 2 ms, everything after at 1 ms.
    EXPECT_EQ(rig.host.delays_ms, Fades({4, 4, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(rig.machine.clock.DelayCount(), 512U);
    EXPECT_EQ(rig.machine.clock.DelayedMs(), 960U);

    // The end: the mode reset leaves a blank screen, the default cursor and the default palette.
    EXPECT_EQ(rig.machine.CursorShape(), pc::CursorModeDefault);
    EXPECT_TRUE(HasDefaultPalette(rig.machine));
    // Row 3 held the file name on the closing screen, so a blank row here shows that the screen
    // was really cleared.
    EXPECT_EQ(RowText(Snapshot(rig.machine), 3, 1, 80), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(EveryRole, FullRun, ::testing::Range(1, 7));

// Each run has its own Rig but shares the directory, so the second and third runs replace the file
// of the run before. The answers are "a", "b" and "c" in turn, so a file left from an earlier run
// would not match.
TEST(FullRun, RunsAgainInTheSameProcess)
{
    TemporaryDirectory directory;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        Rig rig;
        rig.host.Script({Key(' '), Up, Up, Enter}); // role 6
        std::vector<pc::KeyStroke> keys;
        for (int k = 0; k < 10; ++k) {
            keys.push_back(Key(static_cast<char>('a' + run)));
            keys.push_back(Enter);
        }
        keys.insert(keys.end(), {Enter, Enter, Enter, Key(' ')});
        rig.host.Script(keys);
        EXPECT_EQ(rig.RunProgram(), 0);
        const std::vector<std::string> answers(10, std::string(1, static_cast<char>('a' + run)));
        EXPECT_EQ(ReadWholeFile("distro.app"), ExpectedApplication(6, answers, {}));
    }
}

// title_key leaves the title and keys are then pressed in the menu. role is the line where the
// marker should end up; 7 is the exit line.
struct MenuCase {
    const char* name;
    pc::KeyStroke title_key;
    std::vector<pc::KeyStroke> keys;
    int role;
};

// Cases print as their names when a test fails.
void PrintTo(const MenuCase& test, std::ostream* out)
{
    *out << test.name;
}

class Menu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(Menu, MovesTheMarkerOnlyWithArrows)
{
    const MenuCase& test = GetParam();
    SCOPED_TRACE(test.name);
    Rig rig;
    std::vector<Sight> sights;
    Watch(rig, sights);
    rig.host.Script({test.title_key});
    rig.host.Script(test.keys);
    // The script then runs out: Ctrl-Break ends the run in the menu.
    EXPECT_EQ(rig.RunProgram(), 255);
    // One wait for the title key, one for each menu key, and a last one with the script empty.
    // That last sight shows the menu after every key has been handled.
    ASSERT_EQ(sights.size(), test.keys.size() + 2);
    const Sight& last = sights.back();
    // Every other marker cell is back as the menu art holds it.
    EXPECT_EQ(CompareScreens(last.screen, MenuWithMarkerAt(test.role)), "");
    // The marker's attribute is still the current one when the run ends in the menu.
    EXPECT_EQ(rig.program->console.TextAttr, 0x7C);
}

std::vector<pc::KeyStroke> Repeat(pc::KeyStroke key, int count)
{
    return std::vector<pc::KeyStroke>(static_cast<std::size_t>(count), key);
}

std::vector<pc::KeyStroke> ManyMoves()
{
    std::vector<pc::KeyStroke> keys;
    for (int i = 0; i < 40; ++i) {
        keys.push_back(i % 3 == 0 ? Up : Down);
        keys.push_back(i % 5 == 0 ? Left : Right);
    }
    return keys; // 14 Up + 8 Left, 26 Down + 32 Right: 36 lines down, 1 + 36 mod 7 = role 2
}

// The capitals H, K, M and P have the character codes 72, 75, 77 and 80, which are also the scan
// codes of Up, Left, Right and Down. A menu that took the second byte of an extended key for a
// plain character would move on them.
INSTANTIATE_TEST_SUITE_P(
        Keys, Menu,
        ::testing::Values(MenuCase{"nothing moved", Key(' '), {}, 1},
                          MenuCase{"up from the first line wraps", Key(' '), {Up}, 7},
                          MenuCase{"left from the first line wraps", Key(' '), {Left}, 7},
                          MenuCase{"down", Key(' '), {Down}, 2},
                          MenuCase{"right", Key(' '), {Right}, 2},
                          MenuCase{"down from the last line wraps", Key(' '), {Up, Down}, 1},
                          MenuCase{"six downs reach the last line", Key(' '), Repeat(Down, 6), 7},
                          MenuCase{"seven downs come round", Key(' '), Repeat(Down, 7), 1},
                          MenuCase{"letters, digits, space and Esc do nothing", Key(' '),
                                   {Key('H'), Key('K'), Key('M'), Key('P'), Key('h'), Key('p'), Key('2'),
                                    Key('7'), Key(' '), Escape, Backspace},
                                   1},
                          MenuCase{"other extended keys do nothing", Key(' '), {F1, Home, pc::AltKey('p')}, 1},
                          MenuCase{"an arrow that leaves the title does not move", Down, {}, 1},
                          MenuCase{"an arrow that leaves the title, then a move", Up, {Down}, 2},
                          MenuCase{"many moves", Key(' '), ManyMoves(), 2}));

TEST(Exit, EnterOnTheLastLineLeavesWithTheExitMessage)
{
    TemporaryDirectory directory;
    Rig rig;
    std::vector<pc::Rgb666> white_at_delay;
    rig.host.on_delay = [&white_at_delay](pc::Machine& machine, int) {
        white_at_delay.push_back(machine.dac.Entry(63));
    };
    rig.host.Script({Key(' '), Up, Enter});
    EXPECT_EQ(rig.RunProgram(), 0);
    // Title, Up and Enter: the exit message doesn't wait for a key.
    EXPECT_EQ(rig.host.KeyWaits(), 3);
    EXPECT_TRUE(directory.Entries().empty());

    Screen expected{};
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // A cleared screen holds spaces in attribute 0x07, not the zero bytes of a fresh
            // Screen.
            SetCell(expected, column, row, ' ', 0x07);
        }
    }
    const std::string message = "** Exited Application Generator.";
    for (std::size_t i = 0; i < message.size(); ++i) {
        SetCell(expected, 1 + static_cast<int>(i), 1, static_cast<uint8_t>(message[i]), 0x07);
    }
    EXPECT_EQ(CompareScreens(Snapshot(rig.machine), expected), "");
    // Counted from 0, so the cursor stands at the start of the second line, below the message.
    EXPECT_EQ(rig.machine.CursorColumn(), 0);
    EXPECT_EQ(rig.machine.CursorRow(), 1);
    EXPECT_EQ(rig.machine.CursorShape(), pc::CursorUnderline);
    EXPECT_TRUE(HasDefaultPalette(rig.machine));

    // Title in and out, menu in and out, then the message in: five fades, 320 delays.
    EXPECT_EQ(rig.host.delays_ms, Fades({4, 4, 2, 1, 1}));
    // The message's fade-in starts from black although the mode reset had lit the screen.
    ASSERT_EQ(white_at_delay.size(), 320U);
    // Four fades come first, so the fifth starts at delay 4 * 64 = 256 and ends at 319. White has
    // components of 63, so its value equals the level: 0, 1 and finally 63.
    EXPECT_EQ(white_at_delay[256], (pc::Rgb666{0, 0, 0}));
    EXPECT_EQ(white_at_delay[257], (pc::Rgb666{1, 1, 1}));
    EXPECT_EQ(white_at_delay[319], (pc::Rgb666{63, 63, 63}));
}

// With no script at all, the very first key wait is already the break.
TEST(Break, CtrlBreakAtTheTitleLeavesItLit)
{
    Rig rig;
    EXPECT_EQ(rig.RunProgram(), 255);
    Screen expected = TitleImage;
    // The break echoes ^C at the top left in the current attribute, which is read from the Program
    // kept after the run.
    SetCell(expected, 1, 1, '^', rig.program->console.TextAttr);
    SetCell(expected, 2, 1, 'C', rig.program->console.TextAttr);
    EXPECT_EQ(CompareScreens(Snapshot(rig.machine), expected), "");
    EXPECT_FALSE(rig.machine.CursorVisible());
    EXPECT_EQ(rig.machine.CursorShape(), pc::CursorHidden);
    EXPECT_TRUE(HasDefaultPalette(rig.machine)); // the saved palette at full level
    // Only the title's fade-in took place; a break doesn't fade the screen out.
    EXPECT_EQ(rig.host.delays_ms, Fades({4}));
}

TEST(Break, CtrlBreakWhileAnsweringLeavesThePartialFile)
{
    TemporaryDirectory directory;
    Rig rig;
    rig.host.Script({Key(' '), Enter});
    rig.host.Script(Text("kestrel"));
    rig.host.Script({Enter});
    // No Enter follows, so the script runs out in the middle of the second answer.
    rig.host.Script(Text("half typ"));
    EXPECT_EQ(rig.RunProgram(), 255);
    // Nothing reached the disk: the first block is still in the 128-byte buffer.
    EXPECT_EQ(ReadWholeFile("ansi.app"), "");
    // The ^C appears directly after the typed text, where the cursor stood.
    EXPECT_NE(AllText(Snapshot(rig.machine)).find("half typ^C"), std::string::npos);
}

// prepare puts an obstacle in the scratch directory before the run. It is a plain function
// pointer, so a lambda used here can't capture anything.
struct CreateFailure {
    const char* name;
    void (*prepare)();
};

void MakeDirectory()
{
    // A fatal assertion only returns from the function it stands in, which must return void; the
    // calling test goes on.
    ASSERT_EQ(mkdir("ansi.app", 0755), 0);
}

void MakeReadOnlyFile(const char* name)
{
    std::FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("keep me", file);
    std::fclose(file);
    ASSERT_EQ(chmod(name, 0444), 0);
}

// Cases print as their names when a test fails.
void PrintTo(const CreateFailure& test, std::ostream* out)
{
    *out << test.name;
}

class CreateFails : public ::testing::TestWithParam<CreateFailure> {};

TEST_P(CreateFails, EndsWithErrorFiveOnTheFrameBeforeTheFirstQuestion)
{
    SCOPED_TRACE(GetParam().name);
    TemporaryDirectory directory;
    GetParam().prepare();
    Rig rig;
    rig.host.Script({Key(' '), Enter});
    // The exit code is the same number as in the runtime error message.
    EXPECT_EQ(rig.RunProgram(), 5);
    // Only the title and the menu read a key, so the failure came before any question was asked.
    EXPECT_EQ(rig.host.KeyWaits(), 2);

    const Screen screen = Snapshot(rig.machine);
    const std::string text = AllText(screen);
    // The address is matched by its form only, so the test doesn't depend on its value.
    EXPECT_TRUE(std::regex_search(text, std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
            << Dump(screen);
    // The error line is written at the cursor, which the menu left behind role 1's marker; the
    // question field stays as the frame holds it.
    EXPECT_EQ(RowText(screen, 10, 20, 40), "Runtime error 005 at ");
    // Only the characters are compared here, not the attributes.
    for (int row = 17; row <= 25; ++row) {
        EXPECT_EQ(RowText(screen, row, 1, 80), RowText(FrameImage, row, 1, 80)) << "row " << row;
    }
    EXPECT_TRUE(HasDefaultPalette(rig.machine));
    EXPECT_EQ(rig.machine.CursorShape(), pc::CursorUnderline);
}

// The last case has the name in capitals: on a case-sensitive file system the program must still
// find that file for the create to fail.
INSTANTIATE_TEST_SUITE_P(
        Files, CreateFails,
        ::testing::Values(CreateFailure{"a directory named ansi.app", MakeDirectory},
                          CreateFailure{"a read-only ansi.app", [] { MakeReadOnlyFile("ansi.app"); }},
                          CreateFailure{"a read-only ANSI.APP", [] { MakeReadOnlyFile("ANSI.APP"); }}));

TEST(WriteFails, FullDiskEndsWith101WhenTheBufferIsWrittenOut)
{
    // /dev/full can be opened for writing, but each write to it fails as on a full disk; a system
    // without it skips the test.
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no writable /dev/full";
    }
    TemporaryDirectory directory;
    // The program opens its usual file name and reaches the device through the link.
    ASSERT_EQ(symlink("/dev/full", "ansi.app"), 0);
    Rig rig;
    rig.host.Script({Key(' '), Enter});
    // More Enters than the run can use, so the number of waits shows where the write failed and
    // not where the script ended.
    rig.host.Script(Repeat(Enter, 20));
    EXPECT_EQ(rig.RunProgram(), 101);
    // With empty answers the file's opening lines and the first three blocks take 105 bytes;
    // the fourth block fills the 128-byte buffer, so the fourth answer is the last one read.
    EXPECT_EQ(rig.host.KeyWaits(), 2 + 4);
    const Screen screen = Snapshot(rig.machine);
    EXPECT_TRUE(std::regex_search(AllText(screen),
                                  std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
            << Dump(screen);
}

} // namespace
} // namespace joinform_test

namespace joinform_test {
namespace {

// Role 6 differs from role 1 in CreateFails: there the cursor is an underline after the same
// error, here it is still hidden.
TEST(DistributionSiteFile, CreateFailureLeavesTheCursorHiddenAsBeforeTheFirstQuestion)
{
    TemporaryDirectory directory;
    MakeReadOnlyFile("distro.app");
    Rig rig;
    rig.host.Script({Key(' '), Up, Up, Enter});
    EXPECT_EQ(rig.RunProgram(), 5);
    EXPECT_EQ(rig.machine.CursorShape(), pc::CursorHidden);
    EXPECT_TRUE(std::regex_search(AllText(Snapshot(rig.machine)),
                                  std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.")));
    // A failed create must not empty the file that was already there.
    EXPECT_EQ(ReadWholeFile("distro.app"), "keep me");
}

} // namespace
} // namespace joinform_test
