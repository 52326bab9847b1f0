#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <termios.h>

#include "key_decoder.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "screen_renderer.h"
#include "terminal_caps.h"
#include "terminal_writer.h"

namespace frontends {

// Runs program() with the machine shown on the terminal whose input and output are the given
// descriptors (both the same terminal in practice), in the colours and character set that caps
// give. The terminal is put in raw mode for the run and given back as it was, with the last
// screen left on it, however the run ends: a normal return, pc::ProgramExit, another
// exception, or SIGTERM, SIGHUP, SIGINT or SIGQUIT from outside, which end the run with exit
// code 128 + the signal number; a hang-up of the terminal ends it with 129 as SIGHUP does.
// SIGTSTP (Ctrl-Z) gives the terminal back and stops; on SIGCONT raw mode and the screen come
// back. Returns 1 without running when the terminal says it is smaller than 80 x 25 (one that
// gives no size at all is taken to be 80 x 25).
int RunOnTerminal(pc::Machine& machine,
                  const std::function<int()>& program,
                  int input_fd,
                  int output_fd,
                  TerminalCaps caps = {});

// Runs program() with nothing shown and keys decoded from input_fd, which is not a terminal.
// Delay only advances the machine's clock; end of input presses Ctrl-Break, and a run that
// ends by it says so on standard error.
int RunOnInputStream(pc::Machine& machine, const std::function<int()>& program, int input_fd);

// The host behind both: reads keys from a descriptor into the keyboard queue and, when it has
// a display, draws the machine's text screen and paces Delay by the wall clock.
//
// Output never blocks: frames go through a TerminalWriter, and a new frame is made only when
// the last one has gone out and, on a terminal that answers the device attributes query sent
// behind each frame, when the terminal has shown it. Frames that the screen changed past in
// the meantime are never sent, so a slow link gets the newest screen as soon as it can carry
// it, and keys and signals are seen all the while.
class TerminalSession : public pc::Host {
public:
    enum class Display {
        None,
        Terminal,
    };
    // ScreenChanged draws at most this often; the waits always draw.
    static constexpr int ScreenChangedIntervalMs = 15;
    // A terminal that has not answered the first query within this time is taken to answer
    // none, and frames then go out as fast as the terminal takes them.
    static constexpr int AnswerTimeoutMs = 1000;
    // On the way out, pending output is given up when the terminal takes nothing for this long.
    static constexpr int GiveUpMs = 100;
    // On the way out (and at Ctrl-Z), the answers to queries still out are waited for, so that
    // they do not reach the shell: for the time the link needs to carry what is in flight and
    // this long on top, never longer than the limit. Where the output was given up, only this.
    static constexpr int AnswerDrainMs = 300;
    static constexpr int AnswerWaitLimitMs = 10000;

    TerminalSession(int input_fd, int output_fd, Display display, int wake_fd, TerminalCaps caps);
    ~TerminalSession() override;

    // Puts the terminal in raw mode, clears it and draws the screen as it is now.
    void Start(pc::Machine& machine);
    // Draws the final screen, gives back cursor, colours and line wrap, and the modes.
    void Finish(pc::Machine& machine);

    void WaitForKey(pc::Machine& machine) override;
    void PollKeys(pc::Machine& machine) override;
    // Draws, then sleeps until a running deadline (the last one plus delay_ms), so that a run
    // of delays lasts their sum however long the drawing took; the schedule starts afresh only
    // after a key wait or a suspension.
    void Delay(pc::Machine& machine, int delay_ms) override;
    void Elapse(pc::Machine& machine, int elapsed_ms) override;
    void ScreenChanged(pc::Machine& machine) override;

    // Waits that had a new frame sent and waits that had none, for the benchmark.
    int DelaysDrawn() const { return m_delays_drawn; }
    int DelaysSkipped() const { return m_delays_skipped; }
    int FramesSent() const { return m_frames_sent; }
    // Frames held back during changes because the link would have carried them too late.
    int FramesHeld() const { return m_frames_held; }
    uint64_t BytesWritten() const { return m_writer.BytesWritten(); }
    // The input has ended (or the terminal has gone).
    bool InputClosed() const { return m_input_closed; }

private:
    enum class Answers {
        Unknown,
        Yes,
        No,
    };
    int64_t NowUs() const;
    void SyncClock(pc::Machine& machine);
    void CheckSignals(pc::Machine& machine);
    // When a frame is made: while the screen is changing (delays, work, polling) or where it
    // stays (a key wait).
    enum class Moment {
        Moving,
        Settled,
    };
    // Sends the newest screen when the terminal is ready for it; true when a frame went out.
    bool Pump(pc::Machine& machine, Moment moment = Moment::Moving);
    enum class Ending {
        Normal,      // the program ended: its last screen, the prompt after the DOS cursor
        Interrupted, // a signal or Ctrl-Z: what is shown stays, the prompt below the screen
    };
    // The bytes that give the terminal back.
    std::string GiveBack(pc::Machine& machine, Ending ending);
    // Waits up to wait_ms for the answers still out, then drops all input.
    void DiscardAnswers(int wait_ms);
    int AnswerWaitMs() const;
    // Clears the terminal and centres the line that says it is too small.
    void ShowSizeMessage();
    bool ReadyForFrame() const;
    void TakeResize();
    void WaitUntil(pc::Machine& machine, int64_t deadline_us);
    // Waits at most timeout_us (negative: no limit) for input, room to write or a signal, and
    // moves what was decoded into the keyboard queue.
    void ReadInput(pc::Machine& machine, int64_t timeout_us);
    void DeliverKeys(pc::Machine& machine);
    void EnterRawMode();
    void RestoreMode();
    void Suspend(pc::Machine& machine);
    void Resumed(pc::Machine& machine);
    // Gives up pending output and leaves the terminal in good order at once.
    void Abandon(pc::Machine& machine);
    // Moves the running deadline of delays and elapsed work on by wait_ms, starting a run at now.
    void ExtendDeadline(int wait_ms);

    int m_input_fd;
    int m_output_fd;
    Display m_display;
    int m_wake_fd;
    int64_t m_start_us = 0;
    uint64_t m_clock_base_ms = 0;
    KeyDecoder m_decoder;
    Charset m_charset = Charset::Utf8;
    ScreenRenderer m_renderer;
    TerminalWriter m_writer;
    termios m_original{};
    bool m_have_mode = false;
    bool m_started = false;
    bool m_input_closed = false;
    bool m_hung_up = false;
    bool m_deadline_valid = false;
    int64_t m_deadline_us = 0;
    int64_t m_run_start_us = 0; // when the present run of delays began
    int64_t m_last_draw_us = 0;
    Answers m_answers = Answers::Unknown;
    int m_unanswered = 0;
    int64_t m_first_query_us = 0;
    int64_t m_oldest_query_us = 0;
    uint64_t m_bytes_at_query = 0;
    double m_bytes_per_s = 960.0; // the link's speed, as the answers show it
    int m_delays_drawn = 0;
    int m_delays_skipped = 0;
    int m_frames_sent = 0;
    int m_frames_held = 0;
    // The terminal's size after the last resize, and whether it is too small for the screen.
    int m_columns = ShownFrame::Columns;
    int m_rows = ShownFrame::Rows;
    bool m_too_small = false;
};

} // namespace frontends
