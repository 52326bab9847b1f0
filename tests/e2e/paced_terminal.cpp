/*
 * Runs a program in the foreground of a pseudo-terminal under a forked job-control process, and
 * feeds what it writes to a model screen at a limited rate. The constructor opens the terminal and
 * two pipes, forks, starts the relay thread and waits for the report that the program runs. Later
 * reports come through m_events, and a single byte through m_commands continues a stopped program.
 * The relay and the test's thread share the screen, the output and the timing fields under
 * m_mutex.
 */
#include "paced_terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The answer of a VT220 with no options, as the line's far end sends it.
constexpr std::string_view DeviceAttributesAnswer = "\x1b[?1;2c";

// A short write goes on from where it stopped, EINTR and EAGAIN are tried again, and another error
// drops the rest without a report.
void WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        }
    }
}

} // namespace

// A failed step returns early and leaves m_program at -1, so Started() is false; the destructor
// still runs and skips descriptors that are -1.
PacedTerminal::PacedTerminal(const PacedRunSettings& settings)
    : m_vt(settings.columns, settings.rows, settings.encoding)
    , m_bytes_per_s(settings.link.bytes_per_s)
    , m_answer_delay_ms(settings.link.answer_delay_ms)
    , m_read_interval_ms(std::max(settings.link.read_interval_ms, 1))
{
    char pattern[] = "/tmp/paced-terminal-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return;
    }
    m_directory = pattern;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(settings.columns);
    size.ws_row = static_cast<unsigned short>(settings.rows);
    // The test keeps m_slave open as well, so that it can read the terminal's input and modes
    // after the program has gone.
    if (openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0) {
        m_master = m_slave = -1;
        return;
    }
    tcgetattr(m_slave, &m_modes_before);
    // Close-on-exec keeps the pipes out of the program; the forked shell never calls exec and so
    // keeps its ends.
    if (pipe2(m_events, O_CLOEXEC) != 0 || pipe2(m_commands, O_CLOEXEC) != 0) {
        return;
    }
    m_start = Clock::now();
    m_last_change = m_start;
    m_shell = fork();
    if (m_shell == 0) {
        RunShell(settings);
    }
    // With this copy open, a read of m_events would not see end of file when the shell goes
    // without a report.
    close(m_events[1]);
    m_events[1] = -1;
    close(m_commands[0]);
    m_commands[0] = -1;
    m_relay = std::thread([this] { Relay(); });
    pollfd fd{m_events[0], POLLIN, 0};
    char event = 0;
    if (m_shell > 0 && poll(&fd, 1, 10000) > 0 && read(m_events[0], &event, 1) == 1 &&
        event == 'P') {
        pid_t program = -1;
        if (read(m_events[0], &program, sizeof program) == static_cast<ssize_t>(sizeof program)) {
            m_program = program;
        }
    }
}

PacedTerminal::~PacedTerminal()
{
    // Once 'X' has been read the shell has reaped the program, whose process number may then
    // belong to another process.
    if (m_shell > 0 && !m_exited) {
        if (m_program > 0) {
            kill(m_program, SIGKILL);
        }
        kill(m_shell, SIGKILL);
    }
    if (m_shell > 0) {
        waitpid(m_shell, nullptr, 0);
    }
    {
        // The lock must be released before the join, because Relay takes the same mutex before it
        // looks at m_stop.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    if (m_relay.joinable()) {
        m_relay.join();
    }
    // Closed only after the join, since the relay uses m_master until it ends.
    for (int fd : {m_master, m_slave, m_events[0], m_events[1], m_commands[0], m_commands[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (!m_directory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }
}

void PacedTerminal::RunShell(const PacedRunSettings& settings)
{
    close(m_master);
    close(m_events[0]);
    // If the shell kept this write end, its own read of m_commands could not see end of file when
    // the test goes.
    close(m_commands[1]);
    // A new session has no controlling terminal yet, which TIOCSCTTY needs in order to assign one.
    setsid();
    ioctl(m_slave, TIOCSCTTY, 0);
    // The shell calls tcsetpgrp from the background once the program has the terminal; SIGTTOU
    // would stop it there.
    signal(SIGTTOU, SIG_IGN);
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        dup2(m_slave, 0);
        if (settings.stdout_path.empty()) {
            dup2(m_slave, 1);
        } else {
            const int out = open(settings.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
        }
        dup2(m_slave, 2);
        // An ignored signal stays ignored across execv, so the program gets the default back.
        signal(SIGTTOU, SIG_DFL);
        if (chdir(m_directory.c_str()) != 0) {
            _exit(120);
        }
        for (const std::string& setting : settings.environment) {
            // putenv keeps the pointer and does not copy, so the strings in settings must last
            // until execv.
            putenv(const_cast<char*>(setting.c_str()));
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(settings.binary.c_str()));
        for (const std::string& argument : settings.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(settings.binary.c_str(), argv.data());
        _exit(121);
    }
    // Both sides set the group, so it exists before tcsetpgrp and before execv, whichever process
    // runs first.
    setpgid(program, program);
    tcsetpgrp(m_slave, program);
    char started = 'P';
    ssize_t ignored = write(m_events[1], &started, 1);
    ignored = write(m_events[1], &program, sizeof program);
    for (;;) {
        int status = 0;
        if (waitpid(program, &status, WUNTRACED) != program) {
            _exit(122);
        }
        if (WIFSTOPPED(status)) {
            tcsetpgrp(m_slave, getpgrp()); // the shell takes the terminal back
            char stopped = 'S';
            ignored = write(m_events[1], &stopped, 1);
            char command = 0;
            // Blocks until Foreground writes a byte, whose value does not matter; end of file ends
            // the shell.
            if (read(m_commands[0], &command, 1) != 1) {
                _exit(123);
            }
            // The terminal goes back before SIGCONT, or the program could touch it from the
            // background and be stopped again.
            tcsetpgrp(m_slave, program);
            kill(-program, SIGCONT);
            continue;
        }
        tcsetpgrp(m_slave, getpgrp());
        char exited = 'X';
        ignored = write(m_events[1], &exited, 1);
        ignored = write(m_events[1], &status, sizeof status);
        (void)ignored;
        _exit(0);
    }
}

void PacedTerminal::Relay()
{
    using namespace std::chrono;
    const auto start = Clock::now();
    long bytes_read = 0;
    auto next_read = start;
    char buffer[65536];
    for (;;) {
        // Sleeps without the lock, so that the test's thread can get at the shared state.
        std::this_thread::sleep_for(milliseconds(1));
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop) {
            return;
        }
        // Each entry is its read time plus one fixed delay, so the front is the earliest. Answers
        // go out before the pacing checks and do not wait for the next read.
        while (!m_answers_due.empty() && m_answers_due.front() <= now) {
            m_answers_due.erase(m_answers_due.begin());
            WriteAll(m_master, DeviceAttributesAnswer);
        }
        long want = static_cast<long>(sizeof buffer);
        if (m_bytes_per_s > 0) {
            const double seconds = duration<double>(now - start).count();
            // The allowance is counted from the relay's start: at 960 bytes per second, 0.5 s in
            // and with 192 bytes read, 480 - 192 = 288 may be read now.
            want = std::min<long>(want, static_cast<long>(seconds * m_bytes_per_s) - bytes_read);
        }
        if (want <= 0 || now < next_read) {
            continue;
        }
        pollfd fd{m_master, POLLIN, 0};
        // The mutex is held here, so the read must not block; poll with no timeout makes sure that
        // bytes are waiting.
        if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t got = read(m_master, buffer, static_cast<std::size_t>(want));
        if (got <= 0) {
            continue;
        }
        bytes_read += got;
        next_read = now + milliseconds(m_read_interval_ms);
        m_output.append(buffer, static_cast<std::size_t>(got));
        m_vt.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        for (; m_queries_seen < m_vt.Queries(); ++m_queries_seen) {
            m_answers_due.push_back(now + milliseconds(m_answer_delay_ms));
        }
        // Output that leaves the cells equal does not move m_last_change.
        if (m_vt.Cells() != m_last_cells) {
            m_last_cells = m_vt.Cells();
            m_last_change = now;
        }
    }
}

void PacedTerminal::Type(const std::string& bytes)
{
    // The bytes pass through the terminal's line discipline, so "\x03" or "\x1a" raises a signal
    // if the program has left that on.
    WriteAll(m_master, bytes);
}

void PacedTerminal::Resize(int columns, int rows)
{
    // One lock covers both changes, so the relay cannot feed output for the new size to a model of
    // the old one.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vt.Resize(columns, rows);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(m_master, TIOCSWINSZ, &size);
}

void PacedTerminal::SetRate(int bytes_per_s)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes_per_s = bytes_per_s;
}

// done runs with m_mutex held, so it must not call methods that lock it, such as Dump or Output.
// The check after the loop catches a change during the last sleep.
bool PacedTerminal::WaitFor(const std::function<bool(const VtScreen&)>& done, int timeout_ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
        if (With(done)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return With(done);
}

bool PacedTerminal::WaitForText(int column, int row, const std::string& text, int timeout_ms)
{
    return WaitFor(
            [&](const VtScreen& vt) {
                // Column and row count from 1 here and from 0 in the model: column 5, row 10 reads
                // from 4, 9.
                return vt.Text(column - 1, row - 1, static_cast<int>(text.size())) == text;
            },
            timeout_ms);
}

// Empty on a timeout and also on end of file, when the shell went without a report. Only 'X' is
// followed by more data, the wait status, which must be taken here to keep the pipe in step.
std::optional<char> PacedTerminal::NextEvent(int timeout_ms)
{
    pollfd fd{m_events[0], POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) {
        return std::nullopt;
    }
    char event = 0;
    if (read(m_events[0], &event, 1) != 1) {
        return std::nullopt;
    }
    if (event == 'X') {
        m_end = Clock::now();
        int status = -1;
        if (read(m_events[0], &status, sizeof status) == static_cast<ssize_t>(sizeof status)) {
            m_status = status;
        }
        m_exited = true;
    }
    return event;
}

// Call this after 'S': a byte sent earlier would wait in the pipe and continue the next stop at
// once.
void PacedTerminal::Foreground()
{
    char command = 'f';
    WriteAll(m_commands[1], std::string_view(&command, 1));
}

std::string PacedTerminal::ReadableByShell(int settle_ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    // Out of canonical mode, so that a line without its end is readable too, as it is for a
    // shell's line editor.
    termios now{};
    tcgetattr(m_slave, &now);
    termios raw = now;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at zero a read returns 0 when nothing is waiting, which ends the loop below.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    // TCSANOW keeps the waiting input, which a flushing change would throw away before it could be
    // read.
    tcsetattr(m_slave, TCSANOW, &raw);
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(m_slave, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    // Puts back what the program left, so that a later ModesAsBefore judges the program's modes
    // and not these.
    tcsetattr(m_slave, TCSANOW, &now);
    return bytes;
}

bool PacedTerminal::ModesAsBefore() const
{
    termios after{};
    tcgetattr(m_slave, &after);
    const termios& a = m_modes_before;
    // Compared field by field, as a termios may hold padding; the line speeds are not compared.
    if (a.c_iflag != after.c_iflag || a.c_oflag != after.c_oflag || a.c_cflag != after.c_cflag ||
        a.c_lflag != after.c_lflag) {
        return false;
    }
    for (int i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != after.c_cc[i]) {
            return false;
        }
    }
    return true;
}

std::string PacedTerminal::Output()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

PacedTerminal::Clock::time_point PacedTerminal::LastChange()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last_change;
}

bool PacedTerminal::Drained()
{
    int pending = 0;
    // On the master side this counts bytes written to the terminal that the relay has not yet
    // read; a failed call counts as not drained.
    return ioctl(m_master, FIONREAD, &pending) == 0 && pending == 0;
}

std::string PacedTerminal::Dump()
{
    return With([](const VtScreen& vt) {
        std::string text;
        for (int row = 0; row < vt.Rows(); ++row) {
            text += vt.Text(0, row, vt.Columns()) + "\n";
        }
        return text;
    });
}
