/*
 * Turns signals into flags that ordinary code acts on later. The guard's constructor clears the
 * flags and makes the pipe before it installs the handler, which records the signal and writes a
 * byte so that a poll on the read end wakes. StopAsSuspended puts the default action in the
 * handler's place for a moment, since the handler alone would never stop the process.
 */
#include "terminal_signals.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace frontends {

TerminalSignalFlags g_terminal_signals;

namespace {

volatile std::sig_atomic_t g_wake_write_fd = -1;

extern "C" void OnTerminalSignal(int signal_number)
{
    // The write below may change errno, which the interrupted code may be about to read.
    const int saved_errno = errno;
    if (signal_number == SIGWINCH) {
        g_terminal_signals.resized = 1;
    } else if (signal_number == SIGTSTP) {
        g_terminal_signals.suspend = 1;
    } else if (signal_number == SIGCONT) {
        g_terminal_signals.continued = 1;
    } else if (g_terminal_signals.end_signal == 0) {
        // The first one stays: SIGTERM and then SIGHUP leaves SIGTERM's number.
        g_terminal_signals.end_signal = signal_number;
    }
    const int fd = g_wake_write_fd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe makes this fail without blocking, and its unread bytes wake the poll anyway.
        [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);
    }
    errno = saved_errno;
}

} // namespace

TerminalSignalGuard::TerminalSignalGuard()
{
    g_terminal_signals.end_signal = 0;
    g_terminal_signals.resized = 0;
    g_terminal_signals.suspend = 0;
    g_terminal_signals.continued = 0;
    if (pipe2(m_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        // Signals are still recorded then, without the wake-up.
        m_pipe = {-1, -1};
    }
    g_wake_write_fd = m_pipe[1];
    struct sigaction action {};
    action.sa_handler = OnTerminalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns EINTR and the flag is seen
    for (std::size_t i = 0; i < HandledSignals.size(); ++i) {
        sigaction(HandledSignals[i], &action, &m_previous[i]);
    }
}

TerminalSignalGuard::~TerminalSignalGuard()
{
    for (std::size_t i = 0; i < HandledSignals.size(); ++i) {
        sigaction(HandledSignals[i], &m_previous[i], nullptr);
    }
    // Follows the handlers' removal and precedes the close, so no handler writes to a closed
    // descriptor.
    g_wake_write_fd = -1;
    for (const int fd : m_pipe) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void TerminalSignalGuard::DrainWake() const
{
    char drain[64];
    // The read end is non-blocking, so an empty pipe ends the loop with -1.
    while (m_pipe[0] >= 0 && read(m_pipe[0], drain, sizeof drain) > 0) {
    }
}

void StopAsSuspended()
{
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    // If blocked, the raised signal would stay pending and the process would run on.
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP); // stops here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
}

} // namespace frontends
