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

#include "terminal_signals.h"

namespace frontends {

namespace {

// Raw input: every byte as it comes, no echo, no line editing. Ctrl-C and Ctrl-backslash come
// as plain bytes, so that the program sees Ctrl-C as Ctrl-Break; the suspend key (Ctrl-Z)
// keeps its signal, so that the shell's job control works. Output processing stays as it was.
termios RawMode(termios mode)
{
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    mode.c_lflag |= ISIG;
    mode.c_cc[VINTR] = _POSIX_VDISABLE;
    mode.c_cc[VQUIT] = _POSIX_VDISABLE;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// The terminal's answer to this comes back once it has shown everything sent before it.
constexpr std::string_view DeviceAttributesQuery = "\x1b[c";
// Cancels an escape sequence that was cut off, and gives the terminal back its own state.
constexpr std::string_view CancelSequence = "\x18";

// The run's terminal state, given back by the destructor on every way out of the run.
class TerminalGuard {
public:
    TerminalGuard(pc::Machine& machine, TerminalSession& session)
        : m_machine(machine)
        , m_session(session)
    {
        m_previous_host = machine.host;
        machine.host = &session;
        session.Start(machine);
    }
    ~TerminalGuard()
    {
        m_session.Finish(m_machine);
        m_machine.host = m_previous_host;
    }
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

private:
    pc::Machine& m_machine;
    TerminalSession& m_session;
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
                  int output_fd,
                  TerminalCaps caps)
{
    winsize size{};
    if (ioctl(output_fd, TIOCGWINSZ, &size) != 0) {
        size = winsize{};
    }
    // A terminal that gives no size (0 x 0, as a telnet line without size negotiation) is
    // taken to be the 80 x 25 of a BBS caller; one that gives a smaller size is refused.
    const bool size_known = size.ws_col != 0 || size.ws_row != 0;
    if (size_known &&
        (size.ws_col < pc::Machine::TextColumns || size.ws_row < pc::Machine::TextRows)) {
        std::fprintf(
                stderr,
                "joinform needs a terminal of at least 80 x 25 characters; this one is %d x %d.\n",
                static_cast<int>(size.ws_col),
                static_cast<int>(size.ws_row));
        return 1;
    }
    TerminalSignalGuard signals;
    TerminalSession session(
            input_fd, output_fd, TerminalSession::Display::Terminal, signals.WakeFd(), caps);
    TerminalGuard terminal(machine, session);
    return RunProgram(program);
}

int RunOnInputStream(pc::Machine& machine, const std::function<int()>& program, int input_fd)
{
    TerminalSession session(input_fd, -1, TerminalSession::Display::None, -1, TerminalCaps{});
    pc::Host* previous_host = machine.host;
    machine.host = &session;
    struct HostGuard {
        pc::Machine& machine;
        pc::Host* previous;
        ~HostGuard() { machine.host = previous; }
    } guard{machine, previous_host};
    const int code = RunProgram(program);
    if (session.InputClosed() && code == 255) {
        std::fputs("joinform: standard input is not a terminal and has ended, so the run stopped "
                   "as by Ctrl-Break\n",
                   stderr);
    }
    return code;
}

TerminalSession::TerminalSession(
        int input_fd, int output_fd, Display display, int wake_fd, TerminalCaps caps)
    : m_input_fd(input_fd)
    , m_output_fd(output_fd)
    , m_display(display)
    , m_wake_fd(wake_fd)
    , m_renderer(caps)
    , m_writer(display == Display::Terminal ? output_fd : -1)
{
    m_decoder.SetCharset(caps.charset);
    m_charset = caps.charset;
    m_start_us = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
}

TerminalSession::~TerminalSession() = default;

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

void TerminalSession::CheckSignals(pc::Machine& machine)
{
    if (m_display == Display::None) {
        return;
    }
    int signal_number = g_terminal_signals.end_signal;
    if (signal_number != 0) {
        throw pc::ProgramExit{128 + signal_number};
    }
    if (m_hung_up || m_writer.Broken()) {
        m_hung_up = true;
        throw pc::ProgramExit{128 + SIGHUP};
    }
    if (g_terminal_signals.suspend != 0) {
        Suspend(machine);
    }
    if (g_terminal_signals.continued != 0) {
        Resumed(machine);
    }
}

void TerminalSession::EnterRawMode()
{
    if (m_have_mode) {
        termios raw = RawMode(m_original);
        tcsetattr(m_input_fd, TCSANOW, &raw);
    }
}

void TerminalSession::RestoreMode()
{
    // Not TCSADRAIN: a terminal that does not read would keep the program waiting.
    if (m_have_mode) {
        tcsetattr(m_input_fd, TCSANOW, &m_original);
    }
}

void TerminalSession::Start(pc::Machine& machine)
{
    m_clock_base_ms = machine.clock.NowMs();
    if (m_display != Display::Terminal) {
        return;
    }
    m_have_mode = tcgetattr(m_input_fd, &m_original) == 0;
    EnterRawMode();
    m_started = true;
    m_writer.Send(m_renderer.Begin());
    m_writer.Send(DeviceAttributesQuery);
    m_unanswered = 1;
    m_first_query_us = NowUs();
    m_oldest_query_us = m_first_query_us;
    m_bytes_at_query = m_writer.BytesWritten();
    Pump(machine, Moment::Settled);
}

void TerminalSession::Finish(pc::Machine& machine)
{
    if (!m_started) {
        return;
    }
    m_started = false;
    TakeResize();
    const bool by_signal = g_terminal_signals.end_signal != 0;
    if (m_hung_up || m_writer.Broken()) {
        Abandon(machine);
        return;
    }
    m_writer.Send(GiveBack(machine, by_signal ? Ending::Interrupted : Ending::Normal));
    // A normal end waits while the terminal keeps reading; an end by signal waits no longer
    // than the give-up time in all.
    int64_t last_progress_us = NowUs();
    const int64_t signal_deadline_us = last_progress_us + GiveUpMs * 1000;
    uint64_t written = m_writer.BytesWritten();
    while (!m_writer.Pump()) {
        const int64_t now_us = NowUs();
        if (m_writer.BytesWritten() != written) {
            written = m_writer.BytesWritten();
            last_progress_us = now_us;
        }
        const int64_t deadline_us =
                by_signal ? signal_deadline_us : last_progress_us + GiveUpMs * 1000;
        if (now_us >= deadline_us || (!by_signal && g_terminal_signals.end_signal != 0)) {
            Abandon(machine);
            return;
        }
        std::array<pollfd, 2> fds{
                pollfd{m_writer.Descriptor(), POLLOUT, 0},
                pollfd{            m_wake_fd,  POLLIN, 0}
        };
        const int timeout_ms = static_cast<int>((deadline_us - now_us + 999) / 1000);
        poll(fds.data(), m_wake_fd >= 0 ? 2 : 1, timeout_ms);
        char drain[64];
        while (m_wake_fd >= 0 && read(m_wake_fd, drain, sizeof drain) > 0) {
        }
    }
    DiscardAnswers(AnswerWaitMs());
    RestoreMode();
}

int TerminalSession::AnswerWaitMs() const
{
    // The terminal answers once it has shown what came before the query: the bytes sent since
    // the oldest query still out may yet be on their way, at the rate the answers have shown.
    const double in_flight = static_cast<double>(m_writer.BytesWritten() - m_bytes_at_query);
    const double carry_ms = m_unanswered > 0 ? in_flight * 1e3 / m_bytes_per_s : 0.0;
    return static_cast<int>(std::min<double>(AnswerDrainMs + carry_ms, AnswerWaitLimitMs));
}

std::string TerminalSession::GiveBack(pc::Machine& machine, Ending ending)
{
    if (!m_too_small) {
        // An interrupted run leaves what the terminal shows, with no new frame for a slow link
        // to carry first, and the prompt below the screen: the cursor may stand anywhere in
        // the art (on the menu, the marker's row).
        return ending == Ending::Normal ? m_renderer.Finish(ShowMachine(machine))
                                        : m_renderer.Restore(PromptRow::BelowScreen, 0);
    }
    // Only the line about the size is shown: the prompt goes on the row below it.
    m_renderer.Invalidate();
    return std::string("\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[") + std::to_string(m_rows / 2 + 1) +
           ";1H";
}

void TerminalSession::DiscardAnswers(int wait_ms)
{
    // The answers to the queries still out would land in the shell's input: they are waited
    // for, then whatever the terminal has sent is read and dropped, and the rest is flushed.
    // A terminal that has not answered at all is not waited for.
    const int64_t deadline_us = NowUs() + static_cast<int64_t>(wait_ms) * 1000;
    while (m_unanswered > 0 && m_answers != Answers::No && !m_input_closed) {
        const int64_t now_us = NowUs();
        if (now_us >= deadline_us) {
            break;
        }
        pollfd input{m_input_fd, POLLIN, 0};
        const int timeout_ms = static_cast<int>((deadline_us - now_us + 999) / 1000);
        if (poll(&input, 1, timeout_ms) <= 0 || (input.revents & POLLIN) == 0) {
            if (input.revents != 0) {
                break; // hung up
            }
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(m_input_fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        m_decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(got)),
                       static_cast<uint64_t>(NowUs() / 1000));
        for (const DecodedKey& key : m_decoder.TakeKeys()) {
            if (key.kind == DecodedKey::Kind::TerminalAnswer && m_unanswered > 0) {
                --m_unanswered;
            }
        }
    }
    if (m_have_mode) {
        tcflush(m_input_fd, TCIFLUSH);
    }
    m_decoder = KeyDecoder();
    m_decoder.SetCharset(m_charset);
    m_unanswered = 0;
}

void TerminalSession::Abandon(pc::Machine& machine)
{
    (void)machine;
    m_writer.Discard();
    // What is left of the last frame is not sent; only the terminal's own state is put back,
    // with the cursor below the screen, where the prompt cannot write over what the terminal
    // shows of it, and whatever the terminal does not take at once is not waited for.
    std::string leave = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h";
    leave += m_too_small ? "\x1b[" + std::to_string(m_rows / 2 + 1) + ";1H" : LeaveBelowScreen();
    m_writer.Send(std::string(CancelSequence) + leave);
    if (!m_hung_up && !m_writer.Broken()) {
        // What was in flight may have been dropped with its queries: the wait is short.
        DiscardAnswers(AnswerDrainMs);
    }
    RestoreMode();
}

void TerminalSession::Suspend(pc::Machine& machine)
{
    g_terminal_signals.suspend = 0;
    // Give the terminal back as at the end, with the cursor below the screen for the shell.
    m_writer.Send(GiveBack(machine, Ending::Interrupted));
    const int64_t deadline_us = NowUs() + GiveUpMs * 1000;
    while (!m_writer.Pump() && NowUs() < deadline_us) {
        pollfd out{m_writer.Descriptor(), POLLOUT, 0};
        poll(&out, 1, 10);
    }
    if (m_writer.Pending()) {
        m_writer.Discard();
        m_writer.Send(std::string(CancelSequence) + "\x1b[0m\x1b[?25h\x1b[?7h\r\n");
        DiscardAnswers(AnswerDrainMs);
    } else {
        DiscardAnswers(AnswerWaitMs());
    }
    RestoreMode();
    StopAsSuspended();
    Resumed(machine);
}

void TerminalSession::Resumed(pc::Machine& machine)
{
    g_terminal_signals.continued = 0;
    EnterRawMode();
    // The shell drew over the screen: all of it is sent again, and the pacing starts afresh.
    m_writer.DropQueued();
    m_writer.Send(m_renderer.Begin());
    m_unanswered = 0;
    m_deadline_valid = false;
    if (m_too_small) {
        ShowSizeMessage();
    }
    Pump(machine, Moment::Settled);
}

void TerminalSession::TakeResize()
{
    // A resized terminal may have moved or dropped what it showed: the next frame is drawn
    // whole. One smaller than the screen shows only a line that says so, until it grows back;
    // the program runs on meanwhile.
    if (g_terminal_signals.resized == 0) {
        return;
    }
    g_terminal_signals.resized = 0;
    m_renderer.Invalidate();
    winsize size{};
    if (ioctl(m_output_fd, TIOCGWINSZ, &size) != 0 || (size.ws_col == 0 && size.ws_row == 0)) {
        m_too_small = false;
        return;
    }
    m_columns = size.ws_col;
    m_rows = size.ws_row;
    m_too_small = m_columns < ShownFrame::Columns || m_rows < ShownFrame::Rows;
    if (m_too_small) {
        ShowSizeMessage();
    }
}

void TerminalSession::ShowSizeMessage()
{
    char text[96];
    std::snprintf(text,
                  sizeof text,
                  "the terminal must be at least %d x %d; it is %d x %d",
                  ShownFrame::Columns,
                  ShownFrame::Rows,
                  m_columns,
                  m_rows);
    std::string line = text;
    line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(m_columns)));
    const int column = (m_columns - static_cast<int>(line.size())) / 2;
    // What was queued for the old size would land anywhere: only the message goes.
    m_writer.DropQueued();
    m_writer.Send(std::string(CancelSequence) + "\x1b[0m\x1b[?25l\x1b[H\x1b[2J\x1b[" +
                  std::to_string(m_rows / 2) + ";" + std::to_string(column + 1) + "H" + line);
}

bool TerminalSession::ReadyForFrame() const
{
    if (m_writer.Pending() || m_too_small) {
        return false;
    }
    switch (m_answers) {
    case Answers::No: return true;
    case Answers::Yes: return m_unanswered == 0;
    case Answers::Unknown: return m_unanswered <= 1; // only the first query is out
    }
    return true;
}

bool TerminalSession::Pump(pc::Machine& machine, Moment moment)
{
    if (m_display != Display::Terminal || !m_started) {
        return false;
    }
    m_writer.Pump();
    const int64_t now_us = NowUs();
    if (m_answers == Answers::Unknown && now_us - m_first_query_us > AnswerTimeoutMs * 1000) {
        m_answers = Answers::No;
        m_unanswered = 0;
    }
    if (m_answers == Answers::Yes && m_unanswered > 0) {
        // An answer lost on the way must not stop the drawing for good: it is given up after
        // well over the time the link needs for what was sent.
        const double outstanding =
                static_cast<double>(m_writer.BytesWritten() - m_bytes_at_query) + 1.0;
        const auto allowed_us = static_cast<int64_t>(2e6 + 3e6 * outstanding / m_bytes_per_s);
        if (now_us - m_oldest_query_us > allowed_us) {
            m_unanswered = 0;
        }
    }
    TakeResize();
    if (!ReadyForFrame()) {
        return false;
    }
    ScreenRenderer next = m_renderer;
    std::string frame = next.Draw(ShowMachine(machine));
    if (frame.empty()) {
        return false;
    }
    if (moment == Moment::Moving && m_answers == Answers::Yes && m_deadline_valid) {
        // While the screen is changing (a fade), a frame that the link would take longer to
        // carry than the changes have lasted so far waits: it would show a passing state long
        // after it has passed. The screen that stays (at the next key wait) always goes.
        const double carry_us = static_cast<double>(frame.size()) * 1e6 / m_bytes_per_s;
        if (carry_us > static_cast<double>(now_us - m_run_start_us)) {
            ++m_frames_held;
            return false;
        }
    }
    m_renderer = std::move(next);
    if (m_answers != Answers::No) {
        frame += DeviceAttributesQuery;
        if (m_unanswered == 0) {
            m_oldest_query_us = now_us;
            m_bytes_at_query = m_writer.BytesWritten();
        }
        ++m_unanswered;
    }
    m_writer.Send(frame);
    m_last_draw_us = now_us;
    ++m_frames_sent;
    return true;
}

void TerminalSession::ReadInput(pc::Machine& machine, int64_t timeout_us)
{
    std::array<pollfd, 3> fds{};
    int count = 0;
    if (!m_input_closed) {
        fds[static_cast<std::size_t>(count++)] = pollfd{m_input_fd, POLLIN, 0};
    }
    if (m_wake_fd >= 0) {
        fds[static_cast<std::size_t>(count++)] = pollfd{m_wake_fd, POLLIN, 0};
    }
    if (m_writer.Pending()) {
        fds[static_cast<std::size_t>(count++)] = pollfd{m_writer.Descriptor(), POLLOUT, 0};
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
            if (fd.revents == 0 || fd.events == POLLOUT) {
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
                // End of input or a broken terminal: what is pending is decoded first.
                m_input_closed = true;
                m_decoder.Flush();
                DeliverKeys(machine);
                if (m_display == Display::Terminal) {
                    m_hung_up = true; // a terminal that ends its input was hung up
                } else if (!machine.keyboard.BreakPending()) {
                    // Standard input that ends stops the program as by Ctrl-Break.
                    machine.keyboard.PressCtrlBreak();
                }
            }
        }
    }
    m_decoder.Tick(static_cast<uint64_t>(NowUs() / 1000));
    DeliverKeys(machine);
    m_writer.Pump();
}

void TerminalSession::DeliverKeys(pc::Machine& machine)
{
    for (const DecodedKey& key : m_decoder.TakeKeys()) {
        if (key.kind == DecodedKey::Kind::CtrlBreak) {
            machine.keyboard.PressCtrlBreak();
        } else if (key.kind == DecodedKey::Kind::TerminalAnswer) {
            if (m_answers != Answers::Yes) {
                m_answers = Answers::Yes;
                m_unanswered = std::max(m_unanswered, 1); // the count held since the start
            }
            if (m_unanswered > 0) {
                --m_unanswered;
            }
            const int64_t now_us = NowUs();
            const double sent = static_cast<double>(m_writer.BytesWritten() - m_bytes_at_query);
            if (m_unanswered == 0 && now_us > m_oldest_query_us) {
                m_bytes_per_s = std::max(
                        960.0, sent * 1e6 / static_cast<double>(now_us - m_oldest_query_us));
            }
            m_oldest_query_us = now_us;
            m_bytes_at_query = m_writer.BytesWritten();
        } else {
            machine.keyboard.Push(key.stroke);
        }
    }
}

void TerminalSession::WaitForKey(pc::Machine& machine)
{
    m_deadline_valid = false;
    Pump(machine, Moment::Settled);
    while (machine.keyboard.Empty()) {
        CheckSignals(machine);
        if (m_input_closed) {
            // No key can come any more; a reader that ignored the break key (the keyboard
            // BIOS) would wait forever, so the machine acts on the break.
            machine.InputEnded();
            break;
        }
        // While a frame waits for the terminal, the wait wakes now and then to look again.
        const bool waiting =
                m_display == Display::Terminal && (m_unanswered > 0 || m_writer.Pending());
        ReadInput(machine, waiting ? 50000 : -1);
        Pump(machine, Moment::Settled);
    }
    SyncClock(machine);
}

void TerminalSession::PollKeys(pc::Machine& machine)
{
    CheckSignals(machine);
    ReadInput(machine, 0);
    if (m_display == Display::Terminal &&
        NowUs() - m_last_draw_us >= ScreenChangedIntervalMs * 1000) {
        Pump(machine);
    }
    SyncClock(machine);
}

void TerminalSession::WaitUntil(pc::Machine& machine, int64_t deadline_us)
{
    for (;;) {
        int64_t left_us = deadline_us - NowUs();
        ReadInput(machine, std::max<int64_t>(left_us, 0));
        CheckSignals(machine);
        Pump(machine);
        if (left_us <= 0) {
            break;
        }
    }
    SyncClock(machine);
}

void TerminalSession::ExtendDeadline(int wait_ms)
{
    // A wait for a key breaks the run of waits; the next one starts afresh.
    if (!m_deadline_valid) {
        m_deadline_us = NowUs();
        m_run_start_us = m_deadline_us;
    }
    m_deadline_valid = true;
    m_deadline_us += static_cast<int64_t>(std::max(wait_ms, 0)) * 1000;
}

void TerminalSession::Delay(pc::Machine& machine, int delay_ms)
{
    if (m_display == Display::None) {
        machine.clock.Advance(static_cast<uint64_t>(std::max(delay_ms, 0)));
        return;
    }
    CheckSignals(machine);
    ExtendDeadline(delay_ms);
    if (Pump(machine)) {
        ++m_delays_drawn;
    } else {
        ++m_delays_skipped;
    }
    WaitUntil(machine, m_deadline_us);
}

void TerminalSession::Elapse(pc::Machine& machine, int elapsed_ms)
{
    // Time the machine spent working: paced like a delay, so that what it drew meanwhile shows.
    if (m_display == Display::None) {
        machine.clock.Advance(static_cast<uint64_t>(std::max(elapsed_ms, 0)));
        return;
    }
    CheckSignals(machine);
    ExtendDeadline(elapsed_ms);
    Pump(machine);
    WaitUntil(machine, m_deadline_us);
}

void TerminalSession::ScreenChanged(pc::Machine& machine)
{
    if (m_display == Display::Terminal &&
        NowUs() - m_last_draw_us >= ScreenChangedIntervalMs * 1000) {
        Pump(machine);
    }
    SyncClock(machine);
}

} // namespace frontends
