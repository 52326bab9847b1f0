#pragma once

#include <array>
#include <csignal>

// The signals of a terminal front end, handled the one way both terminal front ends share: the
// handler only records the signal and wakes a waiting poll through a pipe, and the front end
// acts on it at its next host call, outside the handler.
namespace frontends {

// Set by the handler; cleared by whoever acts on them.
struct TerminalSignalFlags {
    volatile std::sig_atomic_t end_signal = 0; // the first of SIGTERM, SIGHUP, SIGINT, SIGQUIT
    volatile std::sig_atomic_t resized = 0;    // SIGWINCH
    volatile std::sig_atomic_t suspend = 0;    // SIGTSTP
    volatile std::sig_atomic_t continued = 0;  // SIGCONT
};
extern TerminalSignalFlags g_terminal_signals;

// Installs the handlers and the wake-up pipe, with the flags cleared, and puts back what was
// there when destroyed. One at a time in a process.
class TerminalSignalGuard {
public:
    TerminalSignalGuard();
    ~TerminalSignalGuard();
    TerminalSignalGuard(const TerminalSignalGuard&) = delete;
    TerminalSignalGuard& operator=(const TerminalSignalGuard&) = delete;

    // Readable after a signal; -1 when no pipe could be made.
    int WakeFd() const { return m_pipe[0]; }
    // Empties the pipe once its wake-up was seen.
    void DrainWake() const;

    static constexpr std::array<int, 7> HandledSignals = {
            SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};

private:
    std::array<int, 2> m_pipe{-1, -1};
    std::array<struct sigaction, HandledSignals.size()> m_previous{};
};

// Stops the process as the suspend key does by default; returns once it is continued, with the
// handler of SIGTSTP as it was. Call with the terminal given back.
void StopAsSuspended();

} // namespace frontends
