// joinform and ripshow on a terminal behind a paced line whose far end answers the device
// attributes query late, as a BBS caller's terminal does: whatever way a run ends, the shell
// finds nothing of the answers in its input, the prompt comes below the screen, and the
// closing bytes are never dropped.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "../faults/child_process.h"
#include "paced_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> Utf8Truecolor = {"JOINFORM_COLORS=24bit", "LC_ALL=C.UTF-8"};

PacedRunSettings Joinform(int bytes_per_s, std::vector<std::string> environment = Utf8Truecolor)
{
    PacedRunSettings settings;
    settings.binary = JOINFORM_BINARY;
    settings.environment = std::move(environment);
    settings.link.bytes_per_s = bytes_per_s;
    settings.link.answer_delay_ms = 150;
    // A slow line delivers in packets, with pauses longer than the program's give-up time.
    settings.link.read_interval_ms = bytes_per_s > 0 ? 200 : 1;
    return settings;
}

#define START_OR_SKIP(run)                                                                         \
    if (!(run).Started()) {                                                                        \
        GTEST_SKIP() << "no pseudo-terminal or job control available";                             \
    }

bool TitleShown(const VtScreen& vt)
{
    // The title's "press any key" line, in a colour once the fade-in has begun.
    if (vt.Text(29, 21, 20) != "press any key to beg") {
        return false;
    }
    for (int column = 29; column < 49; ++column) {
        const VtCell& cell = vt.At(column, 21);
        if (cell.glyph != U' ' && !cell.foreground_default && cell.foreground_rgb != 0) {
            return true;
        }
    }
    return false;
}

bool MenuShown(const VtScreen& vt)
{
    return vt.Text(23, 9, 11) == "I wanna be ";
}

// Two screens that a person would see as the same: glyphs, backgrounds, and the foreground of
// every cell that is not blank.
bool LookTheSame(const std::vector<VtCell>& a, const std::vector<VtCell>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const VtCell& x = a[i];
        const VtCell& y = b[i];
        if (x.glyph != y.glyph || x.background_default != y.background_default ||
            x.background_rgb != y.background_rgb) {
            return false;
        }
        if (x.glyph != U' ' &&
            (x.foreground_rgb != y.foreground_rgb || x.bold != y.bold || x.blink != y.blink)) {
            return false;
        }
    }
    return true;
}

// Waits until the screen has not changed for quiet_ms: the frame in flight has arrived.
void WaitUntilQuiet(PacedTerminal& run, int quiet_ms, int timeout_ms = 60000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end &&
           (Clock::now() - run.LastChange() < std::chrono::milliseconds(quiet_ms) ||
            !run.Drained())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

enum class WayOut {
    ExitFromTheMenu,
    Sigterm,
    Sighup,
    Sigint,
    Sigquit,
    CtrlZAndFg,
};

struct WayOutCase {
    WayOut way;
    int bytes_per_s;
    const char* name;
};

class JoinformWaysOut : public testing::TestWithParam<WayOutCase> {};

int ExpectedCode(WayOut way)
{
    switch (way) {
    case WayOut::ExitFromTheMenu: return 0;
    case WayOut::Sigterm: return 128 + SIGTERM;
    case WayOut::Sighup: return 128 + SIGHUP;
    case WayOut::Sigint: return 128 + SIGINT;
    case WayOut::Sigquit: return 128 + SIGQUIT;
    case WayOut::CtrlZAndFg: return 255;
    }
    return -1;
}

int SignalOf(WayOut way)
{
    switch (way) {
    case WayOut::Sigterm: return SIGTERM;
    case WayOut::Sighup: return SIGHUP;
    case WayOut::Sigint: return SIGINT;
    case WayOut::Sigquit: return SIGQUIT;
    default: return 0;
    }
}

// The answers to the queries of the frames still on their way arrive after the program has
// gone; none of them, and nothing else, is left for the shell to read.
TEST_P(JoinformWaysOut, NothingIsLeftForTheShell)
{
    const WayOutCase& c = GetParam();
    PacedTerminal run(Joinform(c.bytes_per_s));
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(TitleShown, 60000)) << run.Dump();
    switch (c.way) {
    case WayOut::ExitFromTheMenu:
        run.Type(" ");
        ASSERT_TRUE(run.WaitFor(MenuShown, 60000)) << run.Dump();
        run.Type("\x1b[A"); // from the first line up to the last, "exit"
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run.Type("\r");
        break;
    case WayOut::CtrlZAndFg: {
        run.Type("\x1a");
        std::optional<char> stopped = run.NextEvent();
        ASSERT_EQ(stopped, 'S');
        EXPECT_EQ(run.ReadableByShell(600), "") << "while stopped";
        EXPECT_TRUE(run.ModesAsBefore());
        run.Foreground();
        ASSERT_TRUE(run.WaitFor([](const VtScreen& vt) { return !vt.CursorVisible(); }, 60000));
        run.Type("\x03");
        break;
    }
    default:
        // While frames are on their way: the menu's fade-in, unanswered at the slow rates.
        run.Type(" ");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        kill(run.Pid(), SignalOf(c.way));
        break;
    }
    ASSERT_EQ(run.NextEvent(60000), 'X');
    ASSERT_TRUE(WIFEXITED(run.Status())) << run.Status();
    EXPECT_EQ(WEXITSTATUS(run.Status()), ExpectedCode(c.way));
    EXPECT_EQ(run.ReadableByShell(800), "");
    EXPECT_TRUE(run.ModesAsBefore());
}

INSTANTIATE_TEST_SUITE_P(Terminal,
                         JoinformWaysOut,
                         testing::Values(WayOutCase{WayOut::ExitFromTheMenu, 0, "ExitFullSpeed"},
                                         WayOutCase{WayOut::ExitFromTheMenu, 3840, "Exit3840"},
                                         WayOutCase{WayOut::ExitFromTheMenu, 960, "Exit960"},
                                         WayOutCase{WayOut::Sigterm, 0, "SigtermFullSpeed"},
                                         WayOutCase{WayOut::Sigterm, 960, "Sigterm960"},
                                         WayOutCase{WayOut::Sighup, 0, "SighupFullSpeed"},
                                         WayOutCase{WayOut::Sighup, 960, "Sighup960"},
                                         WayOutCase{WayOut::Sigint, 0, "SigintFullSpeed"},
                                         WayOutCase{WayOut::Sigint, 960, "Sigint960"},
                                         WayOutCase{WayOut::Sigquit, 0, "SigquitFullSpeed"},
                                         WayOutCase{WayOut::Sigquit, 960, "Sigquit960"},
                                         WayOutCase{WayOut::CtrlZAndFg, 0, "CtrlZFullSpeed"},
                                         WayOutCase{WayOut::CtrlZAndFg, 960, "CtrlZ960"}),
                         [](const testing::TestParamInfo<WayOutCase>& case_info) {
                             return case_info.param.name;
                         });

// After a signal the cursor goes below the 25 rows of the screen, where the prompt cannot
// write over the art, as after Ctrl-Z.
TEST(JoinformSignals, PromptComesBelowTheScreen)
{
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        PacedRunSettings settings = Joinform(0);
        settings.rows = 30;
        PacedTerminal run(settings);
        START_OR_SKIP(run);
        ASSERT_TRUE(run.WaitFor(TitleShown)) << run.Dump();
        run.Type(" ");
        ASSERT_TRUE(run.WaitFor(MenuShown)) << run.Dump();
        WaitUntilQuiet(run, 300);
        kill(run.Pid(), signal_number);
        ASSERT_EQ(run.NextEvent(), 'X');
        EXPECT_EQ(WEXITSTATUS(run.Status()), 128 + signal_number);
        WaitUntilQuiet(run, 200);
        run.With([&](const VtScreen& vt) {
            EXPECT_EQ(vt.CursorRow(), 25) << "the row below the screen";
            EXPECT_EQ(vt.CursorColumn(), 0);
            EXPECT_TRUE(vt.CursorVisible());
            EXPECT_EQ(vt.Scrolls(), 0);
            EXPECT_EQ(vt.Text(23, 9, 11), "I wanna be ") << "the menu stays";
            return 0;
        });
    }
}

// The closing sequence is sent even when the picture before it is still on its way.
TEST(JoinformSignals, ClosingSequenceArrivesAt960BytesPerSecond)
{
    PacedTerminal run(Joinform(960));
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(TitleShown, 60000)) << run.Dump();
    run.Type(" ");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(run.Pid(), SIGTERM);
    ASSERT_EQ(run.NextEvent(), 'X');
    WaitUntilQuiet(run, 300);
    const std::string output = run.Output();
    EXPECT_NE(output.rfind("\x1b[?25h"), std::string::npos);
    EXPECT_NE(output.rfind("\x1b[?7h"), std::string::npos);
    run.With([](const VtScreen& vt) {
        EXPECT_TRUE(vt.CursorVisible());
        EXPECT_TRUE(vt.WrapEnabled());
        EXPECT_TRUE(vt.ColorsDefault());
        EXPECT_EQ(vt.CursorColumn(), 0);
        EXPECT_EQ(vt.CursorRow(), 24);
        return 0;
    });
}

// A window made smaller than the screen: one centred line says so, nothing scrolls, and the
// whole screen comes back when it grows again, with the program where it was.
TEST(JoinformResize, SmallerThanTheScreenShowsOneLineAndComesBack)
{
    PacedTerminal run(Joinform(0));
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(TitleShown)) << run.Dump();
    run.Type(" ");
    ASSERT_TRUE(run.WaitFor(MenuShown)) << run.Dump();
    run.Type("\x1b[B"); // the marker on the second line
    WaitUntilQuiet(run, 400);
    const std::vector<VtCell> before = run.With([](const VtScreen& vt) { return vt.Cells(); });

    run.Resize(60, 20);
    const std::string message = "the terminal must be at least 80 x 25; it is 60 x 20";
    const int column = (60 - static_cast<int>(message.size())) / 2 + 1;
    ASSERT_TRUE(run.WaitForText(column, 10, message, 10000)) << run.Dump();
    WaitUntilQuiet(run, 300);
    run.With([&](const VtScreen& vt) {
        EXPECT_EQ(vt.Scrolls(), 0);
        for (int row = 0; row < 20; ++row) {
            if (row != 9) {
                EXPECT_EQ(vt.Text(0, row, 60), std::string(60, ' ')) << "row " << row + 1;
            }
        }
        return 0;
    });
    // A key typed meanwhile still reaches the program.
    run.Type("\x1b[B");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run.Type("\x1b[A");
    run.Resize(80, 25);
    ASSERT_TRUE(
            run.WaitFor([&](const VtScreen& vt) { return LookTheSame(vt.Cells(), before); }, 10000))
            << run.Dump();
    EXPECT_EQ(run.With([](const VtScreen& vt) { return vt.Scrolls(); }), 0);
    run.Type("\x03");
    ASSERT_EQ(run.NextEvent(), 'X');
    EXPECT_EQ(WEXITSTATUS(run.Status()), 255);
}

// Repaints never rely on a line feed: in a shorter window a CR LF at the last row scrolls.
TEST(JoinformResize, RowsArePlacedWithoutLineFeeds)
{
    PacedTerminal run(Joinform(0));
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(TitleShown)) << run.Dump();
    run.Type(" ");
    ASSERT_TRUE(run.WaitFor(MenuShown)) << run.Dump();
    run.Type("\x03");
    ASSERT_EQ(run.NextEvent(), 'X');
    WaitUntilQuiet(run, 200);
    const std::string output = run.Output();
    // The one line feed of a normal end is the console's own, after "^C".
    const std::size_t caret = output.find("^C");
    ASSERT_NE(caret, std::string::npos);
    EXPECT_EQ(output.substr(0, caret).find('\n'), std::string::npos);
}

// Sixteen colours: a code page 437 terminal (a BBS caller's, ANSI.SYS rules) gets bright
// foregrounds as bold and no bright background codes; a UTF-8 terminal gets 90 to 97.
TEST(JoinformColours, SixteenColourRulePerCharacterSet)
{
    struct Case {
        std::vector<std::string> environment;
        VtEncoding encoding;
        bool bold_for_bright;
    };
    const std::vector<Case> cases = {
            {      {"JOINFORM_COLORS=16", "LC_ALL=C"}, VtEncoding::Bytes,  true},
            {{"JOINFORM_COLORS=16", "LC_ALL=C.UTF-8"},  VtEncoding::Utf8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment[1]);
        PacedRunSettings settings = Joinform(0, c.environment);
        settings.encoding = c.encoding;
        PacedTerminal run(settings);
        START_OR_SKIP(run);
        ASSERT_TRUE(run.WaitFor(TitleShown)) << run.Dump();
        run.Type(" ");
        ASSERT_TRUE(run.WaitFor(MenuShown)) << run.Dump();
        // The marker: light red on light grey.
        ASSERT_TRUE(run.WaitFor([&](const VtScreen& vt) {
            const VtCell& marker = vt.At(18, 9);
            return c.bold_for_bright ? marker.bold && marker.foreground_rgb == 1
                                     : !marker.bold && marker.foreground_rgb == 9;
        })) << run.Dump();
        run.Type("\x03");
        ASSERT_EQ(run.NextEvent(), 'X');
        const std::string output = run.Output();
        bool bright_codes = false;
        bool bold = false;
        for (int code = 90; code <= 107; ++code) {
            if (code >= 98 && code < 100) {
                continue;
            }
            bright_codes |= output.find("[" + std::to_string(code) + "m") != std::string::npos ||
                            output.find(";" + std::to_string(code) + "m") != std::string::npos ||
                            output.find("[" + std::to_string(code) + ";") != std::string::npos ||
                            output.find(";" + std::to_string(code) + ";") != std::string::npos;
        }
        for (int code = 30; code <= 37; ++code) {
            bold |= output.find("1;" + std::to_string(code)) != std::string::npos;
        }
        EXPECT_EQ(bright_codes, !c.bold_for_bright);
        EXPECT_EQ(bold, c.bold_for_bright);
    }
}

// Standard output redirected from a terminal: the screen goes to the controlling terminal,
// raw, so that keys act at once; nothing goes to the file.
TEST(JoinformRedirected, OutputToAFileDrawsOnTheTerminal)
{
    PacedRunSettings settings = Joinform(0);
    char path[] = "/tmp/joinform-out-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    settings.stdout_path = path;
    PacedTerminal run(settings);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(TitleShown, 20000)) << run.Dump();
    run.Type(" ");
    ASSERT_TRUE(run.WaitFor(MenuShown)) << run.Dump();
    run.Type("\x1b[A\r");
    ASSERT_EQ(run.NextEvent(), 'X');
    EXPECT_EQ(WEXITSTATUS(run.Status()), 0);
    EXPECT_TRUE(run.ModesAsBefore());
    std::FILE* file = std::fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), EOF) << "nothing in the file";
    std::fclose(file);
    std::remove(path);
}

// No terminal at all: keys from an empty standard input; the run ends as by Ctrl-Break and
// says why.
TEST(JoinformRedirected, NoTerminalSaysWhy)
{
    faults::ChildOptions options;
    options.stdin_path = "/dev/null";
    const faults::ChildResult result = faults::RunChild({JOINFORM_BINARY}, options);
    ASSERT_TRUE(result.exited) << faults::Describe(result);
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_NE(result.err.find("joinform: standard input is not a terminal"), std::string::npos)
            << faults::Describe(result);
}

PacedRunSettings Ripshow(int bytes_per_s, std::vector<std::string> environment)
{
    PacedRunSettings settings;
    settings.binary = RIPSHOW_BINARY;
    settings.arguments = {PROJECT_SOURCE_DIR "/RIP/DEMO.RIP"};
    environment.push_back("DISPLAY=");
    environment.push_back("WAYLAND_DISPLAY=");
    settings.environment = std::move(environment);
    settings.link.bytes_per_s = bytes_per_s;
    settings.link.answer_delay_ms = 250;
    return settings;
}

// TERM=dumb: no picture, but the key wait is still one key, unechoed.
TEST(RipshowTerminal, DumbTerminalEndsAtAnyKey)
{
    PacedTerminal run(Ripshow(0, {"TERM=dumb", "LC_ALL=C.UTF-8"}));
    START_OR_SKIP(run);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    run.Type("q");
    ASSERT_EQ(run.NextEvent(10000), 'X') << run.Output();
    EXPECT_EQ(WEXITSTATUS(run.Status()), 0);
    EXPECT_EQ(run.Output().find('q'), std::string::npos) << "the key is not echoed";
    EXPECT_TRUE(run.ModesAsBefore());
    EXPECT_EQ(run.ReadableByShell(100), "");
}

// Over a slow line the picture in flight may be given up, the closing never: the cursor ends
// on a fresh line below the picture, after the two closing lines, and the late answer to the
// start-up query does not reach the shell.
TEST(RipshowTerminal, ClosingLinesArriveAt960BytesPerSecond)
{
    PacedRunSettings settings =
            Ripshow(960, {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "RIPSHOW_COLORS=24bit"});
    settings.arguments.insert(settings.arguments.end(), {"--terminal=symbols", "--size=60x12"});
    settings.link.read_interval_ms = 250;
    PacedTerminal run(settings);
    START_OR_SKIP(run);
    // The picture takes several seconds at this rate: the key comes while it is on its way,
    // once its first bytes have arrived (a fixed wait is too short on a busy machine).
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (run.Output().size() < 600 && Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.Type("q");
    ASSERT_EQ(run.NextEvent(60000), 'X');
    EXPECT_EQ(WEXITSTATUS(run.Status()), 0);
    EXPECT_EQ(run.ReadableByShell(600), "");
    WaitUntilQuiet(run, 500);
    const std::string output = run.Output();
    const std::string closing = std::string(65, ' ') + "\r\n" + std::string(32, ' ') + "\r\n";
    const std::string closing_lf = std::string(65, ' ') + "\n" + std::string(32, ' ') + "\n";
    const bool ends_closed =
            output.size() >= closing.size() &&
            (output.compare(output.size() - closing.size(), closing.size(), closing) == 0 ||
             output.find(closing_lf) != std::string::npos);
    EXPECT_TRUE(ends_closed) << "ends with: "
                             << testing::PrintToString(output.substr(
                                        output.size() > 200 ? output.size() - 200 : 0));
    run.With([](const VtScreen& vt) {
        EXPECT_GE(vt.CursorRow(), 13) << "below the 12 rows of the picture";
        EXPECT_EQ(vt.CursorColumn(), 0);
        EXPECT_TRUE(vt.CursorVisible());
        return 0;
    });
}

} // namespace
