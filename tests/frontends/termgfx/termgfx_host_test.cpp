// Runs the terminal graphics front end in a pseudo-terminal of its own: the test plays the
// terminal (answering, or not answering, the device attributes query, reading or not reading
// what comes) and checks that the terminal is given back as it was, however the program ends.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "pc/bios.h"
#include "pc/machine.h"
#include "sixel_decoder.h"
#include "termgfx/termgfx_host.h"
#include "test_frames.h"
#ifdef HAVE_RIPSHOW_CORE
#include "ripshow/ripshow.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The tests take this sequence as the sign that a picture has begun.
constexpr const char* SaveCursor = "\0337";
constexpr const char* HideCursor = "\033[?25l";
constexpr const char* ShowCursor = "\033[?25h";

// How the test answers the device attributes query. Silent makes the program go on without a
// reply.
enum class Answer { Sixel, NoSixel, Silent };

// The child's terminal as the test decides it, whatever the test runner's own terminal is.
void SetChildEnvironment()
{
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("COLORTERM", "truecolor", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    // Variables that could tell the program about the runner's own terminal or settings. This runs
    // in the forked child, so the test process keeps its environment.
    for (const char* name : {"TERM_PROGRAM",
                             "KITTY_WINDOW_ID",
                             "RIPSHOW_COLORS",
                             "JOINFORM_COLORS",
                             "TMUX",
                             "DISPLAY",
                             "WAYLAND_DISPLAY",
                             "LC_ALL",
                             "LC_CTYPE"}) {
        ::unsetenv(name);
    }
}

// The program side: the known frame shown until a key, then text mode and a console line.
[[noreturn]] void RunKnownFrame(const frontends::TerminalPictureOptions& options)
{
    // The exit code tells the test what happened: 0 after an 'x', 91 after another key, 90 when no
    // host was made, or the code of a ProgramExit. _exit is used since this is a fork of the test
    // runner, whose exit handlers must not run a second time.
    pc::Machine machine;
    std::unique_ptr<pc::Host> host = frontends::MakeTerminalGraphicsHost(options);
    if (!host) {
        ::_exit(90);
    }
    machine.host = host.get();
    int code = 0;
    // A signal ends the program as pc::ProgramExit, caught where the program's main does.
    try {
        // Printed before there is a picture; the test checks that it comes out ahead of the hidden
        // cursor.
        machine.ConsoleText("starting\r\n");
        DrawKnownFrame(machine);
        machine.ScreenChanged();
        machine.WaitForKey();
        const pc::KeyStroke key = machine.keyboard.Pop();
        pc::Registers regs;
        // AH = 0 sets a video mode, and mode 3 is 80 x 25 text. Leaving graphics this way makes
        // the next console line follow the picture.
        regs.ax = 0x0003;
        pc::VideoInterrupt(machine, regs);
        machine.ConsoleText("done\r\n");
        code = key.character == 'x' ? 0 : 91;
    } catch (const pc::ProgramExit& exit) {
        code = exit.code;
    }
    // The machine lets go of the host before it is destroyed. The reset must come before _exit,
    // which runs no destructors, or the host's own clean-up would be skipped.
    machine.host = nullptr;
    host.reset();
    ::_exit(code);
}

// Compares the input, output and local flags and the control characters one by one. The control
// flags and line speeds are left out.
bool SameModes(const termios& a, const termios& b)
{
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_lflag != b.c_lflag) {
        return false;
    }
    for (int i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) {
            return false;
        }
    }
    return true;
}

// A pseudo-terminal whose master side the test reads and writes. The child is the leader of a
// session of its own with the pty as its controlling terminal; with job control it is instead a
// job of that session, as under a shell: its own process group, in the foreground, with the
// session leader waiting for it, so that its group is not orphaned and Ctrl-Z can stop it.
class PtyTerminal {
public:
    // The size is given in cells and in pixels, because the program works out the cell size from
    // both: 800 x 480 over 80 x 24 makes cells of 10 x 20. The modes are noted before a program
    // runs, as the state to be given back.
    PtyTerminal(int columns, int rows, int width_px, int height_px)
    {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_xpixel = static_cast<unsigned short>(width_px);
        size.ws_ypixel = static_cast<unsigned short>(height_px);
        m_ok = ::openpty(&m_master, &m_slave, nullptr, nullptr, &size) == 0;
        if (m_ok) {
            ::tcgetattr(m_slave, &m_before);
        }
    }
    ~PtyTerminal()
    {
        // Reached with a live child when a test returned early on a failed assertion. Under job
        // control the program is a process apart from the session leader, so both are killed, but
        // just the leader is this process's child and can be waited for.
        if (m_session > 0 && !m_exited) {
            ::kill(m_program, SIGKILL);
            ::kill(m_session, SIGKILL);
            ::waitpid(m_session, nullptr, 0);
        }
        if (m_master >= 0) {
            ::close(m_master);
        }
        if (m_slave >= 0) {
            ::close(m_slave);
        }
    }
    bool Ok() const { return m_ok; }
    const termios& Before() const { return m_before; }
    termios Now() const
    {
        // Asked through the slave descriptor that the test keeps for itself, so it works while the
        // program runs, while it is stopped and after it has ended.
        termios now{};
        ::tcgetattr(m_slave, &now);
        return now;
    }
    const std::string& Output() const { return m_output; }
    // The process that draws the picture, and so the one to send signals to. Without job control
    // it is the session leader itself.
    pid_t Program() const { return m_program; }

    // Forks the session and returns once the program's pid is known. The program is expected to
    // end by _exit; should it return, the child ends with 92, so that it never runs on into the
    // rest of the test. Call it once for an object, after Ok.
    void Start(Answer answer, bool job_control, const std::function<void()>& program)
    {
        m_answer = answer;
        // Carries the program's pid back. With job control the program is a grandchild, whose pid
        // this process's fork does not return.
        int report[2];
        if (::pipe(report) != 0) {
            return;
        }
        m_session = ::fork();
        if (m_session == 0) {
            ::close(m_master);
            ::close(report[0]);
            ::setsid();
            ::ioctl(m_slave, TIOCSCTTY, 0);
            SetChildEnvironment();
            pid_t job = 0;
            if (job_control) {
                // The job and its parent both set the process group, so it exists whichever of
                // them runs first. The leader ignores SIGTTOU before it hands over the foreground.
                job = ::fork();
                if (job == 0) {
                    ::setpgid(0, 0);
                    // Waits to be in the foreground, because a background process that changes the
                    // terminal's modes is stopped by SIGTTOU.
                    while (::tcgetpgrp(m_slave) != ::getpgrp()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    ::dup2(m_slave, 0);
                    ::dup2(m_slave, 1);
                    program();
                    ::_exit(92);
                }
                ::setpgid(job, job);
                ::signal(SIGTTOU, SIG_IGN);
                ::tcsetpgrp(m_slave, job);
            } else {
                job = ::getpid();
            }
            // Sent before the program starts here, or after the job was given the foreground.
            // Start waits for it in its read.
            [[maybe_unused]] ssize_t n = ::write(report[1], &job, sizeof job);
            ::close(report[1]);
            // Standard input and output become the pty. Standard error stays the runner's, so
            // messages do not mix with the picture.
            if (!job_control) {
                ::dup2(m_slave, 0);
                ::dup2(m_slave, 1);
                program();
                ::_exit(92);
            }
            // A stop does not end this wait, since WUNTRACED is not asked for. The leader stays
            // through Ctrl-Z and the continuation until the job has really ended.
            int status = 0;
            ::waitpid(job, &status, 0);
            // The leader ends as its job did, by the same signal or with the same code, so Wait
            // sees one kind of status with and without job control.
            if (WIFSIGNALED(status)) {
                ::signal(WTERMSIG(status), SIG_DFL);
                ::kill(::getpid(), WTERMSIG(status));
            }
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 93);
        }
        ::close(report[1]);
        [[maybe_unused]] ssize_t n = ::read(report[0], &m_program, sizeof m_program);
        ::close(report[0]);
    }

    // Reads what the program writes for the given time, answering the device attributes query.
    void Read(int duration_ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(duration_ms);
        while (Clock::now() < end) {
            // Waits in slices of 10 ms, so that the query is answered soon after it comes and the
            // duration is kept. The full time is spent even when nothing arrives.
            pollfd entry{m_master, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0) {
                char buffer[65536];
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n > 0) {
                    m_output.append(buffer, static_cast<std::size_t>(n));
                }
            }
            AnswerQuery();
        }
    }

    // Reads until the picture has begun and nothing has come for 300 ms; false after 20 s.
    bool ReadPicture(std::size_t from = 0)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            // The saved cursor alone would already be found while the picture is still being sent,
            // so one whole Read must also bring nothing new. With from, an earlier picture does
            // not count.
            const std::size_t before = m_output.size();
            Read(300);
            if (m_output.find(SaveCursor, from) != std::string::npos && m_output.size() == before) {
                return true;
            }
        }
        return false;
    }

    // Reads at most count bytes of what is there, answering the query as Read does.
    void ReadSome(std::size_t count)
    {
        pollfd entry{m_master, POLLIN, 0};
        // Does not wait for data: the caller sets the pace, and with it the speed of the terminal
        // being played.
        if (::poll(&entry, 1, 0) > 0) {
            std::string buffer(count, '\0');
            const ssize_t n = ::read(m_master, buffer.data(), count);
            if (n > 0) {
                m_output.append(buffer.data(), static_cast<std::size_t>(n));
            }
        }
        AnswerQuery();
    }

    // Answers the device attributes query once it has come.
    void AnswerQuery()
    {
        // The whole output is searched, so a query that was split between two reads is found too.
        // The flag is set even for Silent, and no more than one reply is sent.
        if (!m_answered && m_output.find("\033[c") != std::string::npos) {
            m_answered = true;
            if (m_answer == Answer::Sixel) {
                // The replies differ in parameter 4, which announces sixel graphics.
                Write("\033[?62;4;22c");
            } else if (m_answer == Answer::NoSixel) {
                Write("\033[?62;22c");
            }
        }
    }

    void Write(const std::string& bytes)
    {
        // Bytes written to the master arrive as typed input and pass through the terminal's modes
        // like keys, control characters included.
        [[maybe_unused]] ssize_t n = ::write(m_master, bytes.data(), bytes.size());
    }

    // The exit status of the program, reading meanwhile when read_output; -1 after 10 s.
    int Wait(bool read_output = true)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // The result is the raw status of waitpid, to be taken apart with WIFEXITED and
        // WEXITSTATUS. A time-out returns -1, for which WIFEXITED is false, so a test that asserts
        // it fails on a hanging program as well.
        while (Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_session, &status, WNOHANG) == m_session) {
                m_exited = true;
                // Collects what was written just before the end and still waits in the pty, also
                // when read_output is false.
                Read(50);
                return status;
            }
            // Reading keeps the pty from filling up, which would block a program that is still
            // writing. Without it the caller can check that the program ends although nobody
            // reads.
            if (read_output) {
                Read(20);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return -1;
    }

    // Signal 0 sends nothing and just asks whether the process is there. The flag comes first,
    // since a pid that has been waited for may be given to another process.
    bool Alive() const { return !m_exited && ::kill(m_session, 0) == 0; }

private:
    // The terminal's side: what is written here is typed, what is read here is shown.
    int m_master = -1;
    // Held open until the destructor, for Now and so that the master does not report a hang-up
    // when the program closes its copies.
    int m_slave = -1;
    bool m_ok = false;
    termios m_before{};
    // The direct child, leader of the new session; this is the process that Wait waits for.
    pid_t m_session = -1;
    pid_t m_program = -1;
    // Set once Wait has collected the child, so that its pid is not signalled or waited for again.
    bool m_exited = false;
    Answer m_answer = Answer::Silent;
    bool m_answered = false;
    // What the program has written since Start. It only grows, so a position noted by a test stays
    // valid.
    std::string m_output;
};

// The picture ended in good order: cursor shown after it was hidden, colours reset after it.
void ExpectTerminalGivenBack(const PtyTerminal& terminal)
{
    // Call it after Wait, when the remaining output has been read. The modes are compared with
    // those noted before the program started.
    EXPECT_TRUE(SameModes(terminal.Before(), terminal.Now())) << "terminal modes not restored";
    const std::string& out = terminal.Output();
    // The last of each is taken, because a program may hide and show the cursor several times, as
    // it does around a stop.
    const std::size_t hidden = out.rfind(HideCursor);
    const std::size_t shown = out.rfind(ShowCursor);
    ASSERT_NE(hidden, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_GT(shown, hidden) << "cursor left hidden";
    const std::size_t reset = out.rfind("\033[0m");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_GT(reset, out.find(SaveCursor)) << "colours not reset after the picture";
}

TEST(TerminalGraphicsHost, GivesTheTerminalBackOnEveryWayOut)
{
    enum class Ending { Key, Signal };
    struct Case {
        Answer answer;
        Ending ending;
        // Used with Ending::Signal; 0 for the cases ended by a key.
        int signal_number;
        // For a signal this is 128 plus its number: SIGTERM is 15, so 143, and SIGINT is 2, so
        // 130.
        int exit_code;
        const char* name;
    };
    const Case cases[] = {
            {  Answer::Sixel,    Ending::Key,       0,   0,       "sixel, key"},
            {Answer::NoSixel,    Ending::Key,       0,   0,     "symbols, key"},
            { Answer::Silent,    Ending::Key,       0,   0,   "no answer, key"},
            {Answer::NoSixel, Ending::Signal, SIGTERM, 143, "symbols, SIGTERM"},
            {  Answer::Sixel, Ending::Signal,  SIGINT, 130,    "sixel, SIGINT"},
            {Answer::NoSixel, Ending::Signal,  SIGHUP, 129,  "symbols, SIGHUP"},
            {Answer::NoSixel, Ending::Signal, SIGQUIT, 131, "symbols, SIGQUIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyTerminal terminal(80, 24, 800, 480);
        ASSERT_TRUE(terminal.Ok()) << "openpty failed";
        terminal.Start(c.answer, false, [] { RunKnownFrame({}); });
        ASSERT_TRUE(terminal.ReadPicture());
        if (c.ending == Ending::Key) {
            terminal.Write("x");
        } else {
            ::kill(terminal.Program(), c.signal_number);
        }
        const int status = terminal.Wait();
        // The program must exit by itself even after a signal. Killed by it, it would have had no
        // chance to restore the terminal.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        ExpectTerminalGivenBack(terminal);
        const std::string& out = terminal.Output();
        // A missing start-up line fails too, since npos is larger than any position.
        EXPECT_LT(out.find("starting\r\n"), out.find(HideCursor)) << "the start-up line first";
        if (c.ending == Ending::Key) {
            // The line after text mode comes back goes below the picture, after the cursor
            // was shown again.
            const std::size_t done = out.rfind("done\r\n");
            ASSERT_NE(done, std::string::npos);
            EXPECT_GT(done, out.rfind(ShowCursor));
        }
        // Exactly one of the two forms may appear. A terminal that stays silent gets symbols, as
        // does one that answers without sixel.
        const bool sixel = out.find("\033P") != std::string::npos;
        const bool symbols = out.find("\033[38;2;") != std::string::npos;
        EXPECT_EQ(sixel, c.answer == Answer::Sixel);
        EXPECT_EQ(symbols, c.answer != Answer::Sixel);
    }
}

TEST(TerminalGraphicsHost, SixelPictureFitsTheTerminalIn43)
{
    PtyTerminal terminal(80, 24, 800, 480);
    ASSERT_TRUE(terminal.Ok());
    terminal.Start(Answer::Sixel, false, [] { RunKnownFrame({}); });
    ASSERT_TRUE(terminal.ReadPicture());
    terminal.Write("x");
    ASSERT_TRUE(WIFEXITED(terminal.Wait()));
    const std::string& out = terminal.Output();
    // The last image is decoded. The decoder stops at its terminator, so the clean-up sequences
    // behind it do no harm.
    const std::size_t start = out.rfind("\033P");
    ASSERT_NE(start, std::string::npos);
    std::string error;
    const auto image = DecodeSixel(std::string_view(out).substr(start), &error);
    ASSERT_TRUE(image.has_value()) << error;
    // 80 x 24 cells of 10 x 20 pixels, less two rows: 800 x 440 pixels at most, 4:3 to within
    // half a cell each way.
    EXPECT_LE(image->width, 800);
    EXPECT_LE(image->height, 440);
    // The height may stay below the limit by up to one band of six rows. A picture of 587 x 440
    // passes: 587 * 3 / 4 = 440.25, well within 16 of 440.
    EXPECT_GE(image->height, 440 - 6);
    EXPECT_NEAR(image->width * 3.0 / 4.0, image->height, 10.0 + 6.0);
}

// The screen as the mode set left it, overtaken by a picture drawn at once, is never sent: the
// terminal gets the one picture that the key wait shows.
TEST(TerminalGraphicsHost, APictureDrawnAtOnceIsSentOnce)
{
    PtyTerminal terminal(80, 24, 800, 480);
    ASSERT_TRUE(terminal.Ok());
    terminal.Start(Answer::Sixel, false, [] {
        pc::Machine machine;
        std::unique_ptr<pc::Host> host = frontends::MakeTerminalGraphicsHost();
        if (!host) {
            ::_exit(90);
        }
        machine.host = host.get();
        pc::Registers regs;
        // AH = 0 sets a mode, and mode 0x10 is EGA graphics of 640 x 350 in 16 colours.
        regs.ax = 0x0010;
        pc::VideoInterrupt(machine, regs);
        // Announces the screen as the mode set left it. The known frame follows without a delay,
        // so this state is the one that must not reach the terminal.
        machine.ScreenChanged();
        DrawKnownFrame(machine);
        machine.ScreenChanged();
        machine.WaitForKey();
        machine.host = nullptr;
        host.reset();
        ::_exit(0);
    });
    ASSERT_TRUE(terminal.ReadPicture());
    terminal.Write("x");
    const int status = terminal.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string& out = terminal.Output();
    const std::size_t first = out.find("\033P");
    ASSERT_NE(first, std::string::npos);
    // The search goes on behind the first introducer, so a second image of whatever content would
    // be found.
    EXPECT_EQ(out.find("\033P", first + 1), std::string::npos) << "more than one picture";
    std::string error;
    const auto image = DecodeSixel(std::string_view(out).substr(first), &error);
    ASSERT_TRUE(image.has_value()) << error;
    ExpectTerminalGivenBack(terminal);
}

TEST(TerminalGraphicsHost, OptionsForceTheProtocolAndTheSize)
{
    struct Case {
        Answer answer;
        // Protocol, columns and rows, the size in cells.
        frontends::TerminalPictureOptions options;
        const char* marker; // what the picture is made of
        const char* name;
    };
    const Case cases[] = {
            {  Answer::Sixel,
             {frontends::PictureProtocol::Symbols, 20, 6},
             "\033[38;2;",    "symbols over a sixel terminal"                                                         },
            {Answer::NoSixel,
             {frontends::PictureProtocol::Symbols, 200, 100},
             "\033[38;2;", "symbols larger than the terminal"                                                         },
            {Answer::NoSixel,
             {frontends::PictureProtocol::Sixel, 20, 6},
             "\033P",    "sixel over a terminal without"                                                              },
            {Answer::NoSixel, {frontends::PictureProtocol::Kitty, 20, 6}, "\033_G",                            "kitty"},
            {Answer::NoSixel,
             {frontends::PictureProtocol::Iterm, 20, 6},
             "\033]1337;File=",                           "iTerm2"                                                    },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyTerminal terminal(80, 24, 800, 480);
        ASSERT_TRUE(terminal.Ok());
        const frontends::TerminalPictureOptions options = c.options;
        terminal.Start(c.answer, false, [options] { RunKnownFrame(options); });
        ASSERT_TRUE(terminal.ReadPicture());
        terminal.Write("x");
        const int status = terminal.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string& out = terminal.Output();
        EXPECT_NE(out.find(c.marker), std::string::npos);
        for (const char* other : {"\033P", "\033_G", "\033]1337;", "\033[38;2;"}) {
            // True for the introducers that the case's own marker does not begin with. For iTerm2
            // the marker starts with "\033]1337;", so that one is skipped and the other three must
            // be absent.
            if (std::string(c.marker).rfind(other, 0) != 0) {
                // Adding 1 leaves the ESC byte out of the message.
                EXPECT_EQ(out.find(other), std::string::npos) << "also " << other + 1;
            }
        }
        if (c.options.protocol == frontends::PictureProtocol::Symbols) {
            // Six rows of twenty cells: the last row is five rows down, and no row is below.
            // Asked for more, the picture takes every row but the prompt's: 23 of 24.
            const int rows = std::min(c.options.rows, 23);
            // A row is placed by restoring the saved cursor (ESC 8) and moving down from there.
            // With 6 rows the last move is 5 and no move of 6 may occur; asked for 100 rows, it is
            // 22 and not 23.
            EXPECT_NE(out.find("\0338\033[" + std::to_string(rows - 1) + "B\033["),
                      std::string::npos);
            EXPECT_EQ(out.find("\0338\033[" + std::to_string(rows) + "B\033["), std::string::npos);
        }
        if (c.options.protocol == frontends::PictureProtocol::Sixel) {
            std::string error;
            const auto image =
                    DecodeSixel(std::string_view(out).substr(out.rfind("\033P")), &error);
            ASSERT_TRUE(image.has_value()) << error;
            // 20 columns of 10 pixels make 200, 6 rows of 20 make 120. The size asked for is used
            // as it is, although it is not 4:3.
            EXPECT_EQ(image->width, 200);
            EXPECT_GT(image->height, 120 - 6);
        }
        if (c.options.protocol == frontends::PictureProtocol::Kitty) {
            // Here the size travels as a number of cells in the command; the same holds for the
            // iTerm2 case below.
            EXPECT_NE(out.find(",c=20,r=6,"), std::string::npos);
        }
        if (c.options.protocol == frontends::PictureProtocol::Iterm) {
            EXPECT_NE(out.find(";width=20;height=6;"), std::string::npos);
        }
    }
}

TEST(TerminalGraphicsHost, EndSignalsActWhileTheTerminalReadsNothing)
{
    struct Case {
        int signal_number;
        int exit_code;
    };
    for (const Case c : {
                 Case{SIGTERM, 143},
                 Case{ SIGHUP, 129}
    }) {
        SCOPED_TRACE(c.signal_number);
        // A large sixel picture that the terminal stops reading after the query's answer.
        PtyTerminal terminal(160, 50, 1600, 1000);
        ASSERT_TRUE(terminal.Ok());
        terminal.Start(Answer::Sixel, false, [] { RunKnownFrame({}); });
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // Reads in steps of a millisecond, which also answers the query, and stops as soon as the
        // picture has begun, with most of it still to come.
        while (terminal.Output().find(SaveCursor) == std::string::npos && Clock::now() < deadline) {
            terminal.Read(1);
        }
        ASSERT_NE(terminal.Output().find(SaveCursor), std::string::npos);
        // Time for the pty to fill up, so that the signal meets a program that cannot get rid of
        // its output.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(terminal.Alive());
        ::kill(terminal.Program(), c.signal_number);
        // The program ends while still nobody reads.
        const int status = terminal.Wait(false);
        // Wait gives -1 when its ten seconds run out, which here means that the program stayed
        // stuck in its output.
        ASSERT_NE(status, -1) << "the signal was not acted on";
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        terminal.Read(100);
        EXPECT_TRUE(SameModes(terminal.Before(), terminal.Now()));
        const std::string& out = terminal.Output();
        EXPECT_NE(out.rfind(ShowCursor), std::string::npos);
        // The cursor must be shown again even though the picture was cut short.
        EXPECT_GT(out.rfind(ShowCursor), out.rfind(HideCursor));
    }
}

TEST(TerminalGraphicsHost, SlowTerminalGetsTheNewestPictureAndNoneThatItHadNoTimeFor)
{
    // Six frames in half a second (the palette changes each time), over a terminal that reads
    // 64 KB a second: the first picture is still going out when the others are drawn, so
    // they are held back, and the newest one follows the first.
    PtyTerminal terminal(80, 24, 800, 480);
    ASSERT_TRUE(terminal.Ok());
    terminal.Start(Answer::Sixel, false, [] {
        pc::Machine machine;
        std::unique_ptr<pc::Host> host = frontends::MakeTerminalGraphicsHost();
        if (!host) {
            ::_exit(90);
        }
        machine.host = host.get();
        DrawKnownFrame(machine);
        machine.ScreenChanged();
        for (int step = 1; step <= 5; ++step) {
            // Changes a colour and no pixel, so the pictures can be told apart by their palette.
            // The last step leaves 5 in the register.
            machine.attribute.SetPaletteRegister(15, static_cast<uint8_t>(step));
            machine.ScreenChanged();
            machine.Delay(100);
        }
        // The final state is on the screen from here on, and the program stays until the key, so
        // there is time to send it.
        machine.WaitForKey();
        machine.host = nullptr;
        host.reset();
        ::_exit(0);
    });
    // Read 640 bytes every 10 ms until the pictures have stopped coming for a second.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::size_t last_size = 0;
    // Start of the current silence. The loop ends after a second of it, but not before a picture
    // has begun, so a slow start is not mistaken for the end.
    auto quiet_since = Clock::now();
    while (Clock::now() < deadline) {
        terminal.ReadSome(640);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (terminal.Output().size() != last_size) {
            last_size = terminal.Output().size();
            quiet_since = Clock::now();
        } else if (Clock::now() - quiet_since > std::chrono::seconds(1) &&
                   terminal.Output().find("\033P") != std::string::npos) {
            break;
        }
    }
    terminal.Write("x");
    // A raw status of 0 means a normal exit with code 0, so it needs no macros.
    ASSERT_EQ(terminal.Wait(), 0);
    const std::string& out = terminal.Output();
    std::size_t pictures = 0;
    for (std::size_t at = out.find("\033P"); at != std::string::npos;
         at = out.find("\033P", at + 2)) {
        ++pictures;
    }
    // The first picture and the newest make two; a third is allowed in case one more fitted in
    // between. Six would mean that no frame was held back.
    EXPECT_GE(pictures, 2u);
    EXPECT_LE(pictures, 3u) << "pictures sent that the terminal had no time for";
    // The last one shows register 15 as the last step left it: EGA colour 5, magenta.
    std::string error;
    const auto image = DecodeSixel(std::string_view(out).substr(out.rfind("\033P")), &error);
    ASSERT_TRUE(image.has_value()) << error;
    const std::array<int, 3> magenta = {67, 0, 67};
    bool found = false;
    // All registers are searched, because the encoder may give palette entry 15 another number.
    // One percent either way allows for rounding.
    for (const auto& entry : image->registers) {
        found = found || (std::abs(entry.second[0] - magenta[0]) <= 1 &&
                          std::abs(entry.second[1] - magenta[1]) <= 1 &&
                          std::abs(entry.second[2] - magenta[2]) <= 1);
    }
    EXPECT_TRUE(found) << "the newest palette is not in the last picture";
}

// Reads the state letter from /proc, since the program may be a grandchild that this process
// cannot wait for. A process that no longer exists counts as not stopped.
bool Stopped(pid_t pid)
{
    std::string text(512, '\0');
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) {
        return false;
    }
    text.resize(std::fread(text.data(), 1, text.size(), stat));
    std::fclose(stat);
    // The state follows the command name, as in "123 (name) T". The name may contain parentheses
    // itself, so the last closing one is looked for.
    const std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T';
}

TEST(TerminalGraphicsHost, StopGivesTheTerminalBackAndContinueRepaints)
{
    PtyTerminal terminal(80, 24, 800, 480);
    ASSERT_TRUE(terminal.Ok());
    terminal.Start(Answer::NoSixel, true, [] { RunKnownFrame({}); });
    ASSERT_TRUE(terminal.ReadPicture());
    // Kept to compare with after the continuation. Without ICANON and ECHO, keys arrive one by one
    // and are not shown.
    const termios raw = terminal.Now();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);

    // Ctrl-Z at the terminal.
    const std::size_t before_stop = terminal.Output().size();
    // The stop character is taken from the terminal's own settings, not assumed to be Ctrl-Z.
    terminal.Write(std::string(1, static_cast<char>(terminal.Before().c_cc[VSUSP])));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!Stopped(terminal.Program()) && Clock::now() < deadline) {
        // Reading on lets the program write its last sequences; it could otherwise block before it
        // stops.
        terminal.Read(10);
    }
    ASSERT_TRUE(Stopped(terminal.Program())) << "Ctrl-Z did not stop the program";
    terminal.Read(100);
    // Compared while the program is stopped, when a shell would be using the terminal.
    EXPECT_TRUE(SameModes(terminal.Before(), terminal.Now())) << "modes kept while stopped";
    EXPECT_NE(terminal.Output().find(ShowCursor, before_stop), std::string::npos);

    // fg: continued in the foreground.
    const std::size_t before_continue = terminal.Output().size();
    ::kill(terminal.Program(), SIGCONT);
    // Looks behind the point of continuation, since the first picture is still in the output. The
    // job is still in the foreground, as the session leader here does not take the terminal back.
    ASSERT_TRUE(terminal.ReadPicture(before_continue));
    const std::string after = terminal.Output().substr(before_continue);
    EXPECT_NE(after.find(HideCursor), std::string::npos);
    // The screen is cleared first, because other output may have covered the picture in the
    // meantime.
    EXPECT_NE(after.find("\033[2J"), std::string::npos) << "not drawn anew";
    EXPECT_NE(after.find("\033[38;2;"), std::string::npos) << "no picture after continuing";
    EXPECT_TRUE(SameModes(raw, terminal.Now())) << "raw mode not taken again";

    terminal.Write("x");
    const int status = terminal.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectTerminalGivenBack(terminal);
}

// The program side of the key test: the known frame, then every keystroke written to report_fd
// as two bytes (character, scan code) until a 'q'.
[[noreturn]] void RunKeyReport(int report_fd)
{
    // The keys go through a pipe, not through the terminal, where they would mix with the picture.
    // Exit code 90 means that no host was made.
    pc::Machine machine;
    std::unique_ptr<pc::Host> host = frontends::MakeTerminalGraphicsHost({});
    if (!host) {
        ::_exit(90);
    }
    machine.host = host.get();
    DrawKnownFrame(machine);
    machine.ScreenChanged();
    while (true) {
        machine.WaitForKey();
        const pc::KeyStroke key = machine.keyboard.Pop();
        const uint8_t pair[2] = {key.character, key.scan_code};
        [[maybe_unused]] ssize_t n = ::write(report_fd, pair, sizeof pair);
        // Tested after the report, so the 'q' itself is the last pair written.
        if (key.character == 'q') {
            break;
        }
    }
    machine.host = nullptr;
    host.reset();
    ::_exit(0);
}

TEST(TerminalGraphicsHost, KeysAreDecodedAsInTheTextTerminal)
{
    // Each case is typed in parts with a pause between them, so that the program reads them
    // apart, as over a slow link.
    struct Case {
        // Pieces written one after the other, with a pause behind each.
        std::vector<std::string> parts;
        // Keystrokes expected from the parts together, without the closing 'q'.
        std::vector<pc::KeyStroke> keys;
        const char* name;
    };
    // The two bytes of the accented e are its UTF-8 form and must come out as one key, 0x82 in
    // code page 437, with scan code 0. CR LF must likewise give a single Enter.
    const Case cases[] = {
            {  {"\033[", "A"},     {pc::ExtendedKey(pc::scan::Up)}, "arrow split after ESC ["},
            {  {"\033", "[B"},   {pc::ExtendedKey(pc::scan::Down)},   "arrow split after ESC"},
            {        {"\r\n"},             {{13, pc::scan::Enter}},      "CR LF is one Enter"},
            {          {"\r"},             {{13, pc::scan::Enter}},             "CR is Enter"},
            {   {"\033[1;5C"},             {pc::ExtendedKey(0x74)},              "Ctrl-Right"},
            {{"\xc3", "\xa9"},                         {{0x82, 0}},    "e acute split in two"},
            {     {"\033[5~"}, {pc::ExtendedKey(pc::scan::PageUp)},                    "PgUp"},
            {        {"\033"},            {{27, pc::scan::Escape}},      "Esc alone, in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        PtyTerminal terminal(80, 24, 800, 480);
        ASSERT_TRUE(terminal.Ok());
        const int write_end = report[1];
        terminal.Start(Answer::NoSixel, false, [write_end] { RunKeyReport(write_end); });
        ::close(report[1]);
        ASSERT_TRUE(terminal.ReadPicture());
        for (const std::string& part : c.parts) {
            terminal.Write(part);
            // Long enough for the parts to be read apart, but it must stay below the time-out for
            // a lone Esc, or the arrow split after ESC would come out as Escape and two
            // characters.
            terminal.Read(30);
        }
        terminal.Read(100); // past the decoder's time-out for a lone Esc
        terminal.Write("q");
        const int status = terminal.Wait();
        std::string reported;
        char buffer[256];
        ssize_t got = 0;
        // Ends at end of file. This process closed its copy of the write end after Start, and the
        // program's copies went away with it; with one still open here, the loop would wait for
        // ever.
        while ((got = ::read(report[0], buffer, sizeof buffer)) > 0) {
            reported.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(report[0]);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string expected;
        for (const pc::KeyStroke& key : c.keys) {
            expected.push_back(static_cast<char>(key.character));
            expected.push_back(static_cast<char>(key.scan_code));
        }
        expected += "q";
        expected.push_back(static_cast<char>(pc::KeyForCharacter('q').scan_code));
        // Printed forms are compared, so that zero bytes and control codes can be read in a
        // failure message.
        EXPECT_EQ(testing::PrintToString(reported), testing::PrintToString(expected));
    }
}

#ifdef HAVE_RIPSHOW_CORE
TEST(TerminalGraphicsHost, CtrlCInTheViewerIsCtrlBreak)
{
    // An array, since mkdtemp writes the name it chose over the X's.
    char pattern[] = "/tmp/termgfx-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::string picture = (folder / "PIC.RIP").string();
    {
        // The stream's own block closes the file, so its contents are complete before the child
        // opens it.
        std::ofstream file(picture);
        file << "!|c0F|L00001111|B1010202\r\n";
    }
    PtyTerminal terminal(80, 24, 800, 480);
    ASSERT_TRUE(terminal.Ok());
    terminal.Start(Answer::NoSixel, false, [picture] {
        pc::Machine machine;
        std::unique_ptr<pc::Host> host = frontends::MakeTerminalGraphicsHost();
        if (!host) {
            ::_exit(90);
        }
        machine.host = host.get();
        const int code = ripshow::Run(machine, {"/nonexistent/ripshow", picture});
        machine.host = nullptr;
        host.reset();
        ::_exit(code);
    });
    ASSERT_TRUE(terminal.ReadPicture());
    // The byte that Ctrl-C sends. The viewer has to end with 255, not with the 130 that SIGINT
    // gives in the table of endings above.
    terminal.Write("\x03");
    const int status = terminal.Wait();
    // Removed before the checks, which may leave the test early.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    ExpectTerminalGivenBack(terminal);
    const std::string& out = terminal.Output();
    const std::size_t caret = out.rfind("^C\r\n");
    ASSERT_NE(caret, std::string::npos);
    EXPECT_GT(caret, out.rfind("\033[38;2;")) << "the caret goes below the picture";
}
#endif

TEST(TerminalGraphicsHost, IsNotOfferedWithoutATerminal)
{
    // The test's own standard input is whatever the runner gave it; a pipe is certain.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Standard input of the whole test process is replaced for a moment, so the original is kept
    // to be put back.
    const int saved = ::dup(0);
    ::dup2(fds[0], 0);
    // EXPECT, not ASSERT: a failure must not return before standard input has been restored for
    // the tests that follow.
    EXPECT_EQ(frontends::MakeTerminalGraphicsHost(), nullptr);
    ::dup2(saved, 0);
    ::close(saved);
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
