/*
 * Runs small programs on a pseudo-terminal, and one on a pipe, and checks what they leave behind:
 * exit code, terminal modes, queued keys, clock and screen. The program is a lambda that
 * RunOnTerminal or RunOnInputStream calls with a pc::Machine that outlives the run, so results can
 * be compared once the session has gone. Keys go in through the PtyPair, and the bytes that come
 * back are fed to a VtScreen, which rebuilds the picture. Tests that look at the picture call
 * StopReading before they take Output.
 */
#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pty_helpers.h"
#include "terminal/terminal_session.h"
#include "vt_screen.h"

namespace {

using frontends::RunOnInputStream;
using frontends::RunOnTerminal;

// Runs program on a fresh 80 x 25 pseudo-terminal and checks that the terminal's modes are
// raw while it runs and exactly as before once it has ended.
#define REQUIRE_PTY(pty)                                                                           \
    if (!(pty).Ok()) {                                                                             \
        GTEST_SKIP() << "no pseudo-terminal available";                                            \
    }

// Raw, with Ctrl-C and Ctrl-backslash as bytes and the suspend key left to job control.
bool IsRaw(int fd)
{
    termios mode{};
    tcgetattr(fd, &mode);
    // Disabling the VINTR and VQUIT characters, and not the signals themselves, is what lets
    // Ctrl-C through as byte 3 while the suspend key can still work.
    return (mode.c_lflag & (ECHO | ICANON)) == 0 && (mode.c_iflag & (ICRNL | IXON)) == 0 &&
           mode.c_cc[VINTR] == _POSIX_VDISABLE && mode.c_cc[VQUIT] == _POSIX_VDISABLE;
}

// Presses nothing itself: it waits until the queue holds count keys or ten seconds have passed.
// The time is looked at between calls of WaitForKey, and a time-out is not reported, so the caller
// must check how many keys it got.
void PressKeysUntil(pc::Machine& machine, std::size_t count)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (machine.keyboard.Size() < count && std::chrono::steady_clock::now() < deadline) {
        machine.host->WaitForKey(machine);
    }
}

TEST(TerminalSession, GivesTheModesBackOnEveryWayOut)
{
    struct Case {
        const char* name;
        int signal_number; // raised inside the program, 0 for none
        // Matters for the normal end alone; the other cases leave the lambda before it is
        // returned.
        int program_result;
        bool throw_exit;
        int expected;
    };
    // A signal ends the run with 128 plus its number, as a shell reports it: SIGTERM is 15, so 143
    // is expected, and SIGHUP is 1, which gives 129.
    for (const Case& c : {
                 Case{         "normal end",       0, 7, false,             7},
                 Case{       "program exit",       0, 0,  true,           255},
                 Case{            "SIGTERM", SIGTERM, 0, false, 128 + SIGTERM},
                 Case{             "SIGHUP",  SIGHUP, 0, false,  128 + SIGHUP},
                 Case{"SIGINT from outside",  SIGINT, 0, false,  128 + SIGINT}
    }) {
        SCOPED_TRACE(c.name);
        PtyPair pty(80, 25);
        // The skip returns from the test function, so one missing pseudo-terminal ends the whole
        // loop and not just this case.
        REQUIRE_PTY(pty);
        termios before{};
        ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
        pc::Machine machine;
        bool ran = false;
        bool raw = false;
        int code = RunOnTerminal(
                machine,
                [&]() -> int {
                    ran = true;
                    // Taken inside the run, since the modes are put back by the time RunOnTerminal
                    // returns.
                    raw = IsRaw(pty.Slave());
                    if (c.throw_exit) {
                        // The code carried by the exception becomes the result of the run, in
                        // place of a return value.
                        throw pc::ProgramExit{255};
                    }
                    if (c.signal_number != 0) {
                        // raise comes back once the handler has run, so the handler alone does not
                        // end the program. The Delay after it is where the run has to notice the
                        // signal and leave; getting past it is the failure.
                        raise(c.signal_number);
                        machine.Delay(5);
                        ADD_FAILURE() << "the signal did not end the run";
                    }
                    return c.program_result;
                },
                pty.Slave(),
                pty.Slave());
        EXPECT_TRUE(ran);
        EXPECT_TRUE(raw);
        EXPECT_EQ(code, c.expected);
        termios after{};
        ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
        EXPECT_TRUE(SameModes(before, after));
        // The machine lives longer than the session that served as its host, so a pointer left
        // here would dangle.
        EXPECT_EQ(machine.host, nullptr);
        // The handlers are those of before the run again.
        struct sigaction action {};
        // With a null new action sigaction changes nothing and just reports the handler now in
        // place.
        sigaction(SIGTERM, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL);
    }
}

// Unlike pc::ProgramExit, a foreign exception is not turned into an exit code. It must pass
// through RunOnTerminal to the caller, with the modes restored on the way out.
TEST(TerminalSession, AnyOtherExceptionStillGivesTheTerminalBack)
{
    PtyPair pty(80, 25);
    REQUIRE_PTY(pty);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
    pc::Machine machine;
    EXPECT_THROW(RunOnTerminal(
                         machine,
                         []() -> int { throw std::runtime_error("out of memory"); },
                         pty.Slave(),
                         pty.Slave()),
                 std::runtime_error);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
    EXPECT_TRUE(SameModes(before, after));
}

TEST(TerminalSession, SignalWakesABlockingKeyWait)
{
    PtyPair pty(80, 25);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    // Atomic because the sender thread polls it while the program's thread sets it.
    std::atomic<bool> running{false};
    // Holds the signal back until the program runs. Sent earlier, SIGTERM would meet its default
    // action and kill the test process. The further 50 ms give the other thread time to block in
    // WaitForKey, which is the state under test.
    std::thread sender([&running] {
        while (!running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Addressed to the process and not to a thread, so the system may run the handler on any
        // thread that does not block the signal. The key wait has to end whichever one gets it.
        kill(getpid(), SIGTERM);
    });
    int code = RunOnTerminal(
            machine,
            [&]() -> int {
                running = true; // the handlers are in place from here on
                machine.WaitForKey();
                return 0;
            },
            pty.Slave(),
            pty.Slave());
    // A std::thread that is still joinable when destroyed terminates the process, so this comes
    // before the end of the scope.
    sender.join();
    EXPECT_EQ(code, 128 + SIGTERM);
}

TEST(TerminalSession, TypedKeysReachTheKeyboardQueue)
{
    PtyPair pty(80, 25);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    std::vector<pc::KeyStroke> keys;
    bool break_pending = false;
    RunOnTerminal(
            machine,
            [&]() -> int {
                // Seven bytes that make four keys: x, the three-byte sequence for cursor down, the
                // two UTF-8 bytes of é, and Ctrl-C as byte 3.
                pty.Type("x\x1b[B\xc3\xa9\x03");
                PressKeysUntil(machine, 4);
                while (!machine.keyboard.Empty()) {
                    keys.push_back(machine.keyboard.Pop());
                }
                // Read after the queue has been emptied, so the flag has to outlast the key stroke
                // that came with it.
                break_pending = machine.keyboard.BreakPending();
                return 0;
            },
            pty.Slave(),
            pty.Slave());
    // Stops the test here on a wrong count, because the lines below index the vector.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], (pc::KeyStroke{'x', 0x2D}));
    EXPECT_EQ(keys[1], pc::ExtendedKey(pc::scan::Down));
    // é is character 130 in code page 437; it arrives with scan code 0, as no plain key is known
    // for it.
    EXPECT_EQ(keys[2], (pc::KeyStroke{130, 0}));
    EXPECT_EQ(keys[3], (pc::KeyStroke{0, 0}));
    EXPECT_TRUE(break_pending);
}

// The byte 27 is also the start of sequences such as the one for cursor down, so it can count as
// the Escape key only after no further byte has followed for a while.
TEST(TerminalSession, EscAloneArrivesAfterTheTimeOut)
{
    PtyPair pty(80, 25);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    pc::KeyStroke key{};
    RunOnTerminal(
            machine,
            [&]() -> int {
                pty.Type("\x1b");
                machine.WaitForKey();
                key = machine.keyboard.Pop();
                return 0;
            },
            pty.Slave(),
            pty.Slave());
    EXPECT_EQ(key, (pc::KeyStroke{27, pc::scan::Escape}));
}

TEST(TerminalSession, HangUpEndsWith129)
{
    PtyPair pty(80, 25);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    bool returned = false;
    int code = RunOnTerminal(
            machine,
            [&]() -> int {
                // Closed from inside the program, so that the session is already set up on the
                // terminal when the far end goes away.
                pty.CloseMaster();
                machine.WaitForKey();
                // Must not be reached: the hang-up has to end the run within WaitForKey. The
                // result is then 128 + SIGHUP, or 129, and not the program's own 3.
                returned = true;
                return 3;
            },
            pty.Slave(),
            pty.Slave());
    EXPECT_EQ(code, 129);
    EXPECT_FALSE(returned);
}

TEST(TerminalSession, RefusesATerminalSmallerThan80By25)
{
    // One column short, one row short, and short both ways, so each limit is tested by itself at
    // its edge.
    for (auto [columns, rows] : {
                 std::pair{79, 25},
                 std::pair{80, 24},
                 std::pair{40, 10}
    }) {
        PtyPair pty(columns, rows);
        REQUIRE_PTY(pty);
        pc::Machine machine;
        bool ran = false;
        testing::internal::CaptureStderr();
        int code = RunOnTerminal(
                machine,
                [&]() -> int {
                    ran = true;
                    return 0;
                },
                pty.Slave(),
                pty.Slave());
        // Ends the capture before the checks, so that their own failure messages are not
        // swallowed.
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(ran);
        EXPECT_EQ(message,
                  "joinform needs a terminal of at least 80 x 25 characters; this one is " +
                          std::to_string(columns) + " x " + std::to_string(rows) + ".\n");
        // A refused terminal must not be left in raw mode.
        EXPECT_FALSE(IsRaw(pty.Slave()));
    }
}

// A size of 0 x 0 means that the terminal does not know its size, which is different from being
// too small, so the program must run.
TEST(TerminalSession, TerminalWithoutASizeIsTakenAs80By25)
{
    PtyPair pty(0, 0);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    bool ran = false;
    int code = RunOnTerminal(
            machine,
            [&]() -> int {
                ran = true;
                return 0;
            },
            pty.Slave(),
            pty.Slave());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ran);
}

TEST(TerminalSession, LastScreenStaysWithTheCursorOnTheDosCursorRow)
{
    // Larger than the 80 x 25 screen, so rows come out right only if the writer positions them
    // itself and does not count on wrapping at column 80.
    PtyPair pty(90, 30);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    RunOnTerminal(
            machine,
            [&]() -> int {
                const char* text = "** Exited Application Generator.";
                for (int i = 0; text[i] != 0; ++i) {
                    // Text memory holds two bytes for a cell, the character and then its
                    // attribute. Character i goes to byte 2 * i, and the attributes stay as they
                    // were.
                    machine.color_text[static_cast<std::size_t>(2 * i)] =
                            static_cast<uint8_t>(text[i]);
                }
                machine.color_text[2 * 80 * 12] = 0x03; // a heart at the start of row 13
                machine.SetCursor(0, 1);
                return 0;
            },
            pty.Slave(),
            pty.Slave());
    // Leaves time for the last bytes to cross the pseudo-terminal before reading stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.StopReading();
    VtScreen vt(90, 30);
    vt.Feed(pty.Output());
    EXPECT_EQ(vt.Text(0, 0, 32), "** Exited Application Generator.");
    EXPECT_EQ(vt.Text(0, 12, 1), "♥");
    EXPECT_EQ(vt.CursorRow(), 1);
    EXPECT_EQ(vt.CursorColumn(), 0);
    // From here on the checks are about what the user's shell inherits: a visible cursor, line
    // wrap and default colours.
    EXPECT_TRUE(vt.CursorVisible());
    EXPECT_TRUE(vt.WrapEnabled());
    EXPECT_TRUE(vt.ColorsDefault());
    EXPECT_EQ(vt.UnknownSequences(), 0);
}

TEST(TerminalSession, DelayWaitsAndKeepsTheClockWithTheWallClock)
{
    PtyPair pty(80, 25);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    uint64_t clock_before = 0;
    uint64_t clock_after = 0;
    std::chrono::steady_clock::duration waited{};
    RunOnTerminal(
            machine,
            [&]() -> int {
                clock_before = machine.clock.NowMs();
                auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < 10; ++i) {
                    machine.Delay(4);
                }
                waited = std::chrono::steady_clock::now() - start;
                clock_after = machine.clock.NowMs();
                return 0;
            },
            pty.Slave(),
            pty.Slave());
    // Lower bounds, since a sleep may last longer than asked. DelayedMs counts the requested time,
    // ten times 4 ms, and so can be compared exactly.
    EXPECT_GE(waited, std::chrono::milliseconds(40));
    EXPECT_GE(clock_after - clock_before, 40u);
    EXPECT_EQ(machine.clock.DelayedMs(), 40u);
}

TEST(TerminalSession, FadeEndsShowingTheLastLevel)
{
    PtyPair pty(80, 25);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    int drawn_and_merged = 0;
    for (std::size_t i = 0; i < machine.color_text.size(); i += 2) {
        machine.color_text[i] = 0xB2;
        // Runs through the attributes 0 to 127, which keeps the blink bit, 128, clear. The cell
        // checked below is number 12 * 80 + 40 = 1000, and 1000 % 128 is 104 or 0x68: foreground 8
        // on background 6.
        machine.color_text[i + 1] = static_cast<uint8_t>(i / 2 % 128);
    }
    RunOnTerminal(
            machine,
            [&]() -> int {
                for (int level = 0; level < 64; ++level) {
                    // In the standard VGA palette the bright colours 8 to 15 use the DAC entries
                    // 56 to 63, so this loop recolours the bright foregrounds. Level 0 is pure
                    // blue and level 63 pure red.
                    for (int entry = 56; entry < 64; ++entry) {
                        machine.dac.SetEntry(entry,
                                             pc::Rgb666{static_cast<uint8_t>(level),
                                                        0,
                                                        static_cast<uint8_t>(63 - level)});
                    }
                    machine.Delay(1);
                }
                // The counters belong to the session, which exists just for the run, so they are
                // read here. If the host is of another type, the sum stays 0 and the check fails.
                if (auto* session = dynamic_cast<frontends::TerminalSession*>(machine.host)) {
                    drawn_and_merged = session->DelaysDrawn() + session->DelaysSkipped();
                }
                return 0;
            },
            pty.Slave(),
            pty.Slave());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.StopReading();
    // One Delay for each of the 64 levels, and each is counted either as drawn or as skipped.
    EXPECT_EQ(drawn_and_merged, 64);
    VtScreen vt(80, 25);
    vt.Feed(pty.Output());
    // The last level is red 63 of 63, which scales to 0xFF. It has to be on the screen even if its
    // own Delay was skipped.
    EXPECT_EQ(vt.At(40, 12).foreground_rgb, 0xFF0000u);
    EXPECT_EQ(vt.At(40, 12).glyph, U'▓');
}

TEST(TerminalSession, ResizeRedrawsTheWholeScreen)
{
    PtyPair pty(80, 25);
    REQUIRE_PTY(pty);
    pc::Machine machine;
    RunOnTerminal(
            machine,
            [&]() -> int {
                machine.Delay(1);
                // The size is unchanged; the signal alone must bring on the redraw. The Delay
                // before it lets the first picture go out, and the one after it gives the session
                // a chance to react.
                raise(SIGWINCH);
                machine.Delay(1);
                return 0;
            },
            pty.Slave(),
            pty.Slave());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty.StopReading();
    VtScreen vt(80, 25);
    vt.Feed(pty.Output());
    // One clear for the first picture and one for the redraw.
    EXPECT_EQ(vt.Clears(), 2);
}

TEST(InputStream, KeysFromStandardInputAndEndAsCtrlBreak)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string input = "ab\x1b[A\r";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // With the write end closed, the reader meets the end of the input after these six bytes
    // instead of waiting for more.
    close(fds[1]);
    pc::Machine machine;
    std::vector<pc::KeyStroke> keys;
    uint64_t clock_advance = 0;
    int code = RunOnInputStream(
            machine,
            [&]() -> int {
                uint64_t before = machine.clock.NowMs();
                // Without a terminal the clock moves by exactly the requested time, so this can be
                // an equality where the terminal test needs a lower bound.
                machine.Delay(500);
                clock_advance = machine.clock.NowMs() - before;
                // The six bytes make four keys: a, b, cursor up and Enter. The fifth wait meets
                // the end of the input, which arrives as an empty key stroke with the break flag
                // set.
                for (int i = 0; i < 5; ++i) {
                    machine.WaitForKey();
                    keys.push_back(machine.keyboard.Pop());
                }
                // The program itself answers the break by leaving with 255; the end of the input
                // alone does not set the exit code.
                if (machine.keyboard.BreakPending()) {
                    throw pc::ProgramExit{255};
                }
                return 0;
            },
            fds[0]);
    close(fds[0]);
    EXPECT_EQ(code, 255);
    EXPECT_EQ(clock_advance, 500u);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], (pc::KeyStroke{'a', 0x1E}));
    EXPECT_EQ(keys[1], (pc::KeyStroke{'b', 0x30}));
    EXPECT_EQ(keys[2], pc::ExtendedKey(pc::scan::Up));
    EXPECT_EQ(keys[3], (pc::KeyStroke{13, pc::scan::Enter}));
    EXPECT_EQ(keys[4], (pc::KeyStroke{0, 0}));
    EXPECT_EQ(machine.host, nullptr);
}

} // namespace
