#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "vt_screen.h"

// A program run as a person on a BBS line meets it: a small job-control shell owns a
// pseudo-terminal and starts the program in the foreground; a relay reads what the program
// writes at a given number of bytes per second (0: as fast as it comes) into a model terminal,
// and answers each device attributes query ("ESC [ c") a given time after it has read it, as a
// terminal at the far end of a line does. The test's own descriptor of the terminal reads what
// the shell would read next once the program has stopped or ended.
struct PacedLink {
    int bytes_per_s = 0;
    int answer_delay_ms = 100;
    // The far end takes what the rate allows in bursts this far apart, as packets come.
    int read_interval_ms = 1;
};

struct PacedRunSettings {
    std::string binary;
    std::vector<std::string> arguments;
    // NAME=value settings on top of the test's environment.
    std::vector<std::string> environment;
    int columns = 80;
    int rows = 25;
    PacedLink link;
    VtEncoding encoding = VtEncoding::Utf8;
    // Standard output goes to this file instead of the terminal when not empty.
    std::string stdout_path;
};

class PacedTerminal {
public:
    using Clock = std::chrono::steady_clock;

    explicit PacedTerminal(const PacedRunSettings& settings);
    ~PacedTerminal();
    PacedTerminal(const PacedTerminal&) = delete;
    PacedTerminal& operator=(const PacedTerminal&) = delete;

    // True once the shell has started the program.
    bool Started() const { return m_program > 0; }
    pid_t Pid() const { return m_program; }
    const std::string& Directory() const { return m_directory; }
    Clock::time_point StartTime() const { return m_start; }

    void Type(const std::string& bytes);
    // Tells the terminal that its window now has this size, and the model terminal too.
    void Resize(int columns, int rows);
    void SetRate(int bytes_per_s);

    // Runs check on the model terminal under its lock.
    template<typename F> auto With(F check)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return check(static_cast<const VtScreen&>(m_vt));
    }
    // Waits until done holds for the model terminal; false when the time ran out.
    bool WaitFor(const std::function<bool(const VtScreen&)>& done, int timeout_ms = 30000);
    bool WaitForText(int column, int row, const std::string& text, int timeout_ms = 30000);

    // The shell's next report: 'S' when the program has stopped, 'X' when it has ended.
    std::optional<char> NextEvent(int timeout_ms = 30000);
    // The program's wait status, once 'X' has been reported.
    int Status() const { return m_status; }
    Clock::time_point EndTime() const { return m_end; }
    // Gives the terminal back to the stopped program and continues it, as fg does.
    void Foreground();

    // Waits settle_ms (the relay reads and answers meanwhile), then takes what the terminal
    // holds for the next program to read from it: what the shell would find.
    std::string ReadableByShell(int settle_ms);
    // True when the terminal's modes are those it had before the program started.
    bool ModesAsBefore() const;
    // Everything the relay has read, in order.
    std::string Output();
    // The time the model terminal's cells last changed, and the bytes read until then.
    Clock::time_point LastChange();
    // The relay has read everything the program wrote so far.
    bool Drained();
    std::string Dump();

private:
    [[noreturn]] void RunShell(const PacedRunSettings& settings);
    void Relay();

    VtScreen m_vt;
    std::mutex m_mutex;
    std::string m_directory;
    int m_master = -1;
    int m_slave = -1;
    int m_events[2] = {-1, -1};
    int m_commands[2] = {-1, -1};
    pid_t m_shell = -1;
    pid_t m_program = -1;
    int m_status = -1;
    bool m_exited = false;
    Clock::time_point m_start{};
    Clock::time_point m_end{};
    Clock::time_point m_last_change{};
    std::thread m_relay;
    bool m_stop = false; // under m_mutex
    int m_bytes_per_s = 0;
    int m_answer_delay_ms = 100;
    int m_read_interval_ms = 1;
    std::string m_output;
    std::vector<Clock::time_point> m_answers_due;
    int m_queries_seen = 0;
    std::vector<VtCell> m_last_cells;
    termios m_modes_before{};
};
