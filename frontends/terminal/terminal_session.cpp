#include "terminal_session.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace frontends {

namespace {

// Set by the signal handler and acted on at the next host call: the handler itself only
// records the signal and wakes a waiting poll through the pipe.
volatile std::sig_atomic_t g_end_signal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_wake_write_fd = -1;

extern "C" void OnSignal(int signal_number)
{
    int saved_errno = errno;
    if (signal_number == SIGWINCH) {
        g_resized = 1;
    } else if (g_end_signal == 0) {
        g_end_signal = signal_number;
    }
    int fd = g_wake_write_fd;
    if (fd >= 0) {
        char byte = 1;
        ssize_t ignored = write(fd, &byte, 1);
        (void)ignored;
    }
    errno = saved_errno;
}

constexpr std::array<int, 5> HandledSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH};

// Installs the handlers and the wake-up pipe for one run, and puts back what was there.
class SignalGuard {
public:
    SignalGuard()
    {
        g_end_signal = 0;
        g_resized = 0;
        if (pipe2(m_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            m_pipe = {-1, -1};
        }
        g_wake_write_fd = m_pipe[1];
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: a blocking call returns EINTR and the flag is seen
        for (std::size_t i = 0; i < HandledSignals.size(); ++i) {
            sigaction(HandledSignals[i], &action, &m_previous[i]);
        }
    }
    ~SignalGuard()
    {
        for (std::size_t i = 0; i < HandledSignals.size(); ++i) {
            sigaction(HandledSignals[i], &m_previous[i], nullptr);
        }
        g_wake_write_fd = -1;
        for (int fd : m_pipe) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    int WakeFd() const { return m_pipe[0]; }

private:
    std::array<int, 2> m_pipe{-1, -1};
    std::array<struct sigaction, HandledSignals.size()> m_previous{};
};

// Raw input: every byte as it comes, no echo, no line editing, and the signal keys (Ctrl-C,
// Ctrl-Z, Ctrl-backslash) as plain bytes, so that the program sees Ctrl-C as Ctrl-Break.
// Output processing stays as it was.
termios RawMode(termios mode)
{
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// The run's terminal state, given back by the destructor on every way out of the run.
class TerminalGuard {
public:
    TerminalGuard(pc::Machine& machine, TerminalSession& session, int input_fd)
        : m_machine(machine)
        , m_session(session)
        , m_input_fd(input_fd)
    {
        m_have_mode = tcgetattr(input_fd, &m_original) == 0;
        if (m_have_mode) {
            termios raw = RawMode(m_original);
            tcsetattr(input_fd, TCSANOW, &raw);
        }
        m_previous_host = machine.host;
        machine.host = &session;
        session.Start(machine);
    }
    ~TerminalGuard()
    {
        m_session.Finish(m_machine);
        if (m_have_mode) {
            tcsetattr(m_input_fd, TCSADRAIN, &m_original);
        }
        m_machine.host = m_previous_host;
    }
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

private:
    pc::Machine& m_machine;
    TerminalSession& m_session;
    int m_input_fd;
    termios m_original{};
    bool m_have_mode = false;
    pc::Host* m_previous_host = nullptr;
};

int RunProgram(const std::function<int()>& program)
{
    try {
        return program();
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
}

} // namespace

int RunOnTerminal(pc::Machine& machine,
                  const std::function<int()>& program,
                  int input_fd,
                  int output_fd)
{
    winsize size{};
    if (ioctl(output_fd, TIOCGWINSZ, &size) != 0) {
        size = winsize{};
    }
    if (size.ws_col < pc::Machine::TextColumns || size.ws_row < pc::Machine::TextRows) {
        std::fprintf(
                stderr,
                "joinform needs a terminal of at least 80 x 25 characters; this one is %d x %d.\n",
                static_cast<int>(size.ws_col),
                static_cast<int>(size.ws_row));
        return 1;
    }
    SignalGuard signals;
    TerminalSession session(
            input_fd, output_fd, TerminalSession::Display::Terminal, signals.WakeFd());
    TerminalGuard terminal(machine, session, input_fd);
    return RunProgram(program);
}

int RunOnInputStream(pc::Machine& machine, const std::function<int()>& program, int input_fd)
{
    TerminalSession session(input_fd, -1, TerminalSession::Display::None, -1);
    pc::Host* previous_host = machine.host;
    machine.host = &session;
    struct HostGuard {
        pc::Machine& machine;
        pc::Host* previous;
        ~HostGuard() { machine.host = previous; }
    } guard{machine, previous_host};
    return RunProgram(program);
}

TerminalSession::TerminalSession(int input_fd, int output_fd, Display display, int wake_fd)
    : m_input_fd(input_fd)
    , m_output_fd(output_fd)
    , m_display(display)
    , m_wake_fd(wake_fd)
{
    m_start_us = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
}

int64_t TerminalSession::NowUs() const
{
    int64_t now_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    return now_us - m_start_us;
}

void TerminalSession::SyncClock(pc::Machine& machine)
{
    if (m_display == Display::None) {
        return; // without a display the clock is the program's own, moved only by Delay
    }
    uint64_t wall_ms = m_clock_base_ms + static_cast<uint64_t>(NowUs() / 1000);
    if (wall_ms > machine.clock.NowMs()) {
        machine.clock.Set(wall_ms);
    }
}

void TerminalSession::CheckSignals()
{
    if (m_display == Display::None) {
        return;
    }
    int signal_number = g_end_signal;
    if (signal_number != 0) {
        throw pc::ProgramExit{128 + signal_number};
    }
}

void TerminalSession::Start(pc::Machine& machine)
{
    m_clock_base_ms = machine.clock.NowMs();
    if (m_display == Display::Terminal) {
        WriteAll(m_renderer.Begin());
        Draw(machine);
    }
}

void TerminalSession::Finish(pc::Machine& machine)
{
    if (m_display == Display::Terminal) {
        TakeResize();
        WriteAll(m_renderer.Finish(ShowMachine(machine)));
    }
}

void TerminalSession::TakeResize()
{
    // A resized terminal may have moved or dropped what it showed: the next frame is drawn whole.
    if (g_resized != 0) {
        g_resized = 0;
        m_renderer.Invalidate();
    }
}

void TerminalSession::Draw(pc::Machine& machine)
{
    if (m_display != Display::Terminal) {
        return;
    }
    TakeResize();
    WriteAll(m_renderer.Draw(ShowMachine(machine)));
    m_last_draw_us = NowUs();
}

void TerminalSession::WriteAll(std::string_view bytes)
{
    if (m_output_broken) {
        return;
    }
    m_bytes_written += bytes.size();
    while (!bytes.empty()) {
        ssize_t written = write(m_output_fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue; // a signal is acted on once the sequence is whole, never inside it
        }
        if (written < 0 && errno == EAGAIN) {
            pollfd out{m_output_fd, POLLOUT, 0};
            poll(&out, 1, 100);
            continue;
        }
        m_output_broken = true; // the terminal went away (hang-up); nothing more can be shown
        return;
    }
}

void TerminalSession::ReadInput(pc::Machine& machine, int64_t timeout_us)
{
    std::array<pollfd, 2> fds{};
    int count = 0;
    if (!m_input_closed) {
        fds[static_cast<std::size_t>(count++)] = pollfd{m_input_fd, POLLIN, 0};
    }
    if (m_wake_fd >= 0) {
        fds[static_cast<std::size_t>(count++)] = pollfd{m_wake_fd, POLLIN, 0};
    }
    std::optional<int> escape_ms = m_decoder.MsUntilTimeout(static_cast<uint64_t>(NowUs() / 1000));
    if (escape_ms) {
        int64_t escape_us = static_cast<int64_t>(*escape_ms) * 1000 + 1000;
        timeout_us = timeout_us < 0 ? escape_us : std::min(timeout_us, escape_us);
    }
    timespec timeout{};
    timespec* timeout_pointer = nullptr;
    if (timeout_us >= 0) {
        timeout.tv_sec = static_cast<time_t>(timeout_us / 1000000);
        timeout.tv_nsec = static_cast<long>((timeout_us % 1000000) * 1000);
        timeout_pointer = &timeout;
    }
    int ready =
            count > 0 ? ppoll(fds.data(), static_cast<nfds_t>(count), timeout_pointer, nullptr) : 0;
    if (count == 0 && timeout_pointer != nullptr) {
        nanosleep(timeout_pointer, nullptr);
    }
    if (ready > 0) {
        for (int i = 0; i < count; ++i) {
            const pollfd& fd = fds[static_cast<std::size_t>(i)];
            if (fd.revents == 0) {
                continue;
            }
            if (fd.fd == m_wake_fd) {
                char drain[64];
                while (read(m_wake_fd, drain, sizeof drain) > 0) {
                }
                continue;
            }
            char buffer[4096];
            ssize_t got = read(m_input_fd, buffer, sizeof buffer);
            if (got > 0) {
                m_decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(got)),
                               static_cast<uint64_t>(NowUs() / 1000));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of input or a broken terminal: what is pending is decoded, then the
                // program is stopped as by Ctrl-Break.
                m_input_closed = true;
                m_decoder.Flush();
                DeliverKeys(machine);
                if (!machine.keyboard.BreakPending()) {
                    machine.keyboard.PressCtrlBreak();
                }
            }
        }
    }
    m_decoder.Tick(static_cast<uint64_t>(NowUs() / 1000));
    DeliverKeys(machine);
}

void TerminalSession::DeliverKeys(pc::Machine& machine)
{
    for (const DecodedKey& key : m_decoder.TakeKeys()) {
        if (key.kind == DecodedKey::Kind::CtrlBreak) {
            machine.keyboard.PressCtrlBreak();
        } else {
            machine.keyboard.Push(key.stroke);
        }
    }
}

void TerminalSession::WaitForKey(pc::Machine& machine)
{
    m_deadline_valid = false;
    Draw(machine);
    while (machine.keyboard.Empty()) {
        CheckSignals();
        if (m_input_closed) {
            // No key can come any more; a reader that ignored the break key (the keyboard
            // BIOS) would wait forever, so the machine acts on the break.
            machine.InputEnded();
            break;
        }
        ReadInput(machine, -1);
        if (g_resized != 0) {
            Draw(machine);
        }
    }
    SyncClock(machine);
}

void TerminalSession::PollKeys(pc::Machine& machine)
{
    CheckSignals();
    ReadInput(machine, 0);
    if (m_display == Display::Terminal &&
        NowUs() - m_last_draw_us >= ScreenChangedIntervalMs * 1000) {
        Draw(machine);
    }
    SyncClock(machine);
}

void TerminalSession::Delay(pc::Machine& machine, int delay_ms)
{
    if (m_display == Display::None) {
        machine.clock.Advance(static_cast<uint64_t>(std::max(delay_ms, 0)));
        return;
    }
    CheckSignals();
    int64_t now_us = NowUs();
    // A wait for a key or a long stall breaks the run of delays; the next one starts afresh.
    if (!m_deadline_valid || now_us - m_deadline_us > 1000000) {
        m_deadline_us = now_us;
    }
    m_deadline_valid = true;
    m_deadline_us += static_cast<int64_t>(std::max(delay_ms, 0)) * 1000;
    if (now_us < m_deadline_us) {
        Draw(machine);
        ++m_delays_drawn;
    } else {
        ++m_delays_skipped;
    }
    for (;;) {
        int64_t left_us = m_deadline_us - NowUs();
        ReadInput(machine, std::max<int64_t>(left_us, 0));
        CheckSignals();
        if (left_us <= 0) {
            break;
        }
    }
    SyncClock(machine);
}

void TerminalSession::ScreenChanged(pc::Machine& machine)
{
    if (m_display == Display::Terminal &&
        NowUs() - m_last_draw_us >= ScreenChangedIntervalMs * 1000) {
        Draw(machine);
    }
    SyncClock(machine);
}

} // namespace frontends
