// Runs the terminal graphics front end in a pseudo-terminal of its own: the test plays the
// terminal (answering, or not answering, the device attributes query) and checks that the
// terminal is given back as it was, however the program ends.

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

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
#include "termgfx/sixel.h"
#include "termgfx/termgfx_host.h"
#include "test_frames.h"

namespace {

enum class Answer { Sixel, NoSixel, Silent };
enum class Ending { Key, Terminate, Interrupt, HangUp };

// The program side: the known frame shown until a key, then text mode and a console line.
[[noreturn]] void RunChild()
{
    pc::Machine machine;
    std::unique_ptr<pc::Host> host = frontends::MakeTerminalGraphicsHost();
    if (!host) {
        ::_exit(90);
    }
    machine.host = host.get();
    machine.ConsoleText("starting\r\n");
    DrawKnownFrame(machine);
    machine.ScreenChanged();
    machine.WaitForKey();
    const pc::KeyStroke key = machine.keyboard.Pop();
    pc::Registers regs;
    regs.ax = 0x0003;
    pc::VideoInterrupt(machine, regs);
    machine.ConsoleText("done\r\n");
    machine.host = nullptr;
    host.reset();
    ::_exit(key.character == 'x' ? 0 : 91);
}

struct Outcome {
    std::string output;
    int status = -1;
    bool timed_out = false;
};

bool SameModes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

class TerminalRun {
public:
    TerminalRun()
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        size.ws_xpixel = 800;
        size.ws_ypixel = 480;
        m_ok = ::openpty(&m_master, &m_slave, nullptr, nullptr, &size) == 0;
        if (m_ok) {
            ::tcgetattr(m_slave, &m_before);
        }
    }
    ~TerminalRun()
    {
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
        termios now{};
        ::tcgetattr(m_slave, &now);
        return now;
    }

    Outcome Go(Answer answer, Ending ending)
    {
        Outcome run;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(m_master);
            ::setsid();
            ::ioctl(m_slave, TIOCSCTTY, 0);
            ::dup2(m_slave, 0);
            ::dup2(m_slave, 1);
            RunChild();
        }
        bool answered = false;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            pollfd entry{m_master, POLLIN, 0};
            if (::poll(&entry, 1, 20) > 0) {
                char buffer[65536];
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n > 0) {
                    run.output.append(buffer, static_cast<std::size_t>(n));
                }
            }
            if (!answered && run.output.find("\033[c") != std::string::npos) {
                answered = true;
                if (answer == Answer::Sixel) {
                    WriteMaster("\033[?62;4;22c");
                } else if (answer == Answer::NoSixel) {
                    WriteMaster("\033[?62;22c");
                }
            }
            const bool picture_shown =
                    answer == Answer::Sixel ? run.output.find("\033\\", run.output.find("\033P")) !=
                                                              std::string::npos &&
                                                      run.output.find("\033P") != std::string::npos
                                            : run.output.find("\u2580") != std::string::npos;
            if (picture_shown && !ended) {
                ended = true;
                // Let the picture's last bytes out before the key or signal comes.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                switch (ending) {
                case Ending::Key: WriteMaster("x"); break;
                case Ending::Terminate: ::kill(pid, SIGTERM); break;
                case Ending::Interrupt: WriteMaster("\x03"); break; // the terminal's Ctrl-C
                case Ending::HangUp: ::kill(pid, SIGHUP); break;
                }
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                run.status = status;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                run.timed_out = true;
                break;
            }
        }
        // What is still in the pty after the child has gone.
        while (true) {
            pollfd entry{m_master, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) {
                break;
            }
            char buffer[65536];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
        return run;
    }

private:
    void WriteMaster(const std::string& bytes)
    {
        [[maybe_unused]] ssize_t n = ::write(m_master, bytes.data(), bytes.size());
    }

    int m_master = -1;
    int m_slave = -1;
    bool m_ok = false;
    termios m_before{};
};

TEST(TerminalGraphicsHost, GivesTheTerminalBackOnEveryWayOut)
{
    struct Case {
        Answer answer;
        Ending ending;
        int exit_code;
        const char* name;
    };
    const Case cases[] = {
            {  Answer::Sixel,       Ending::Key,             0,                "sixel, key"},
            {Answer::NoSixel,       Ending::Key,             0,          "half blocks, key"},
            { Answer::Silent,       Ending::Key,             0, "no answer (time-out), key"},
            {Answer::NoSixel, Ending::Terminate, 128 + SIGTERM,      "half blocks, SIGTERM"},
            {  Answer::Sixel, Ending::Interrupt,  128 + SIGINT,             "sixel, Ctrl-C"},
            {Answer::NoSixel,    Ending::HangUp,  128 + SIGHUP,       "half blocks, SIGHUP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalRun terminal;
        ASSERT_TRUE(terminal.Ok()) << "openpty failed";
        const Outcome run = terminal.Go(c.answer, c.ending);
        ASSERT_FALSE(run.timed_out) << testing::PrintToString(run.output.substr(0, 400));
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), c.exit_code);
        EXPECT_TRUE(SameModes(terminal.Before(), terminal.Now())) << "terminal modes not restored";

        const std::string& out = run.output;
        const std::size_t hidden = out.rfind("\033[?25l");
        const std::size_t shown = out.rfind("\033[?25h");
        ASSERT_NE(hidden, std::string::npos);
        ASSERT_NE(shown, std::string::npos);
        EXPECT_GT(shown, hidden) << "cursor left hidden";
        EXPECT_NE(out.find("\033[0m",
                           out.rfind("\u2580") == std::string::npos ? 0 : out.rfind("\u2580")),
                  std::string::npos)
                << "colours not reset after the picture";
        EXPECT_LT(out.find("starting\r\n"), out.find("\033[?25l"))
                << "the start-up line comes first";
        if (c.ending == Ending::Key) {
            // The line after text mode comes back goes below the picture, after the cursor
            // was shown again.
            const std::size_t done = out.rfind("done\r\n");
            ASSERT_NE(done, std::string::npos);
            EXPECT_GT(done, shown);
        }
        const bool sixel = out.find("\033P") != std::string::npos;
        EXPECT_EQ(sixel, c.answer == Answer::Sixel);
        EXPECT_EQ(out.find("\u2580") != std::string::npos, c.answer != Answer::Sixel);
    }
}

TEST(TerminalGraphicsHost, SixelPictureFitsTheTerminalAndShowsTheFrame)
{
    TerminalRun terminal;
    ASSERT_TRUE(terminal.Ok());
    const Outcome run = terminal.Go(Answer::Sixel, Ending::Key);
    ASSERT_FALSE(run.timed_out);
    const std::size_t start = run.output.find("\033P");
    ASSERT_NE(start, std::string::npos);
    std::string error;
    const auto image = DecodeSixel(std::string_view(run.output).substr(start), &error);
    ASSERT_TRUE(image.has_value()) << error;
    // 80 x 24 cells of 10 x 20 pixels, less two rows: 800 x 440 pixels at most, 4:3.
    EXPECT_LE(image->width, 800);
    EXPECT_LE(image->height, 440);
    EXPECT_NEAR(image->width * 3.0 / 4.0, image->height, 1.0);
    EXPECT_GE(image->height, 439);
    const frontends::IndexedImage expected =
            frontends::ScaleNearest(KnownImage(640, 350), image->width, image->height);
    const frontends::Palette16 palette = KnownPalette();
    int wrong = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const int reg = image->pixels[static_cast<std::size_t>(y * image->width + x)];
            const pc::Rgb888& c = palette[expected.At(x, y)];
            const std::array<int, 3> want = {frontends::SixelPercent(c.red8),
                                             frontends::SixelPercent(c.green8),
                                             frontends::SixelPercent(c.blue8)};
            if (reg < 0 || image->registers.at(reg) != want) {
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TerminalGraphicsHost, IsNotOfferedWithoutATerminal)
{
    // The test's own standard input is whatever the runner gave it; a pipe is certain.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int saved = ::dup(0);
    ::dup2(fds[0], 0);
    EXPECT_EQ(frontends::MakeTerminalGraphicsHost(), nullptr);
    ::dup2(saved, 0);
    ::close(saved);
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
