#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "key_decoder.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "screen_renderer.h"

namespace frontends {

// Runs program() with the machine shown on the terminal whose input and output are the given
// descriptors (both the same terminal in practice). The terminal is put in raw mode for the
// run and given back as it was, with the last screen left on it, however the run ends: a
// normal return, pc::ProgramExit, another exception, or SIGTERM, SIGHUP, SIGINT or SIGQUIT
// from outside, which end the run with exit code 128 + the signal number. Returns 1 without
// running when the terminal is smaller than 80 x 25.
int RunOnTerminal(pc::Machine& machine,
                  const std::function<int()>& program,
                  int input_fd,
                  int output_fd);

// Runs program() with nothing shown and keys decoded from input_fd, which is not a terminal.
// Delay only advances the machine's clock; end of input presses Ctrl-Break.
int RunOnInputStream(pc::Machine& machine, const std::function<int()>& program, int input_fd);

// The host behind both: reads keys from a descriptor into the keyboard queue and, when it has
// a display, draws the machine's text screen and paces Delay by the wall clock.
class TerminalSession : public pc::Host {
public:
    enum class Display {
        None,
        Terminal,
    };
    // ScreenChanged draws at most this often; the waits always draw.
    static constexpr int ScreenChangedIntervalMs = 15;

    TerminalSession(int input_fd, int output_fd, Display display, int wake_fd);

    // Clears the terminal and draws the screen as it is now.
    void Start(pc::Machine& machine);
    // Draws the final screen and gives back cursor, colours and line wrap.
    void Finish(pc::Machine& machine);

    void WaitForKey(pc::Machine& machine) override;
    void PollKeys(pc::Machine& machine) override;
    // Draws, then sleeps until a running deadline (the last one plus delay_ms), so that a run
    // of delays lasts their sum however long the drawing took. When the deadline has already
    // passed, the drawing is left to the next wait, which shows the newer state.
    void Delay(pc::Machine& machine, int delay_ms) override;
    void ScreenChanged(pc::Machine& machine) override;

    // Levels drawn and levels left to the next wait by Delay, for the benchmark.
    int DelaysDrawn() const { return m_delays_drawn; }
    int DelaysSkipped() const { return m_delays_skipped; }
    uint64_t BytesWritten() const { return m_bytes_written; }

private:
    int64_t NowUs() const;
    void SyncClock(pc::Machine& machine);
    void CheckSignals();
    void Draw(pc::Machine& machine);
    void TakeResize();
    void WriteAll(std::string_view bytes);
    // Waits at most timeout_us (negative: no limit) for input or a signal, and moves what was
    // decoded into the keyboard queue.
    void ReadInput(pc::Machine& machine, int64_t timeout_us);
    void DeliverKeys(pc::Machine& machine);

    int m_input_fd;
    int m_output_fd;
    Display m_display;
    int m_wake_fd;
    int64_t m_start_us = 0;
    uint64_t m_clock_base_ms = 0;
    KeyDecoder m_decoder;
    ScreenRenderer m_renderer;
    bool m_input_closed = false;
    bool m_output_broken = false;
    bool m_deadline_valid = false;
    int64_t m_deadline_us = 0;
    int64_t m_last_draw_us = 0;
    int m_delays_drawn = 0;
    int m_delays_skipped = 0;
    uint64_t m_bytes_written = 0;
};

} // namespace frontends
