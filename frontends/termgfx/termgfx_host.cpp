#include "termgfx_host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "chafa_picture.h"
#include "console_stream.h"
#include "frame_view.h"
#include "pc/machine.h"
#include "termgfx_loader.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_signals.h"
#include "terminal/terminal_writer.h"
#include "terminal_input.h"
#include "wait_deadline.h"

namespace frontends {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int InputFd = STDIN_FILENO;
constexpr int OutputFd = STDOUT_FILENO;
constexpr int QueryTimeoutMs = 200;
constexpr int ImageIntervalMs = 250;
constexpr int SymbolIntervalMs = 100;
// At a normal end the last picture and the restoring bytes go out for as long as the terminal
// reads them; a terminal that has read nothing for this long is given up.
constexpr int EndIdleMs = 100;
// How long the closing lines wait for a slow terminal that has stopped taking bytes. A
// pseudo-terminal whose reader is slow gives room back only in large steps, seconds apart on a
// 960 B/s line, and its driver's bytes cannot be taken back, so the closing waits that long.
constexpr int ClosingIdleMs = 5000;
// How long the way out waits for the answer to a query that came too late.
constexpr int AnswerDrainMs = 300;
// A cell of a terminal that tells nothing of its pixels.
constexpr int DefaultCellWidthPx = 10;
constexpr int DefaultCellHeightPx = 20;
constexpr int KittyImageId = 7317;

constexpr const char* SaveCursor = "\0337";
constexpr const char* RestoreCursor = "\0338";
constexpr const char* HideCursor = "\033[?25l";
constexpr const char* ShowCursor = "\033[?25h";

// What gives the terminal back when the process ends through exit() while it is in raw mode.
// The signals themselves are acted on outside their handlers (terminal/terminal_signals.h).
struct TerminalRestore {
    bool active = false;
    termios saved{};
    std::string bytes;
    int write_fd = OutputFd;
};
TerminalRestore g_restore;

// Gives up what the terminal has not read, then sends the restoring bytes as far as it takes
// them at once: a frozen terminal gets its modes back all the same.
void RestoreNow()
{
    if (!g_restore.active) {
        return;
    }
    ::tcflush(OutputFd, TCOFLUSH);
    std::size_t done = 0;
    while (done < g_restore.bytes.size()) {
        const ssize_t n = ::write(
                g_restore.write_fd, g_restore.bytes.data() + done, g_restore.bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::tcflush(InputFd, TCIFLUSH); // answers and keys the program will not read
    ::tcsetattr(InputFd, TCSANOW, &g_restore.saved);
}

void RestoreAtExit()
{
    RestoreNow();
    g_restore.active = false;
}

std::string Number(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

class TerminalGraphicsHost final : public pc::Host {
public:
    explicit TerminalGraphicsHost(const TerminalPictureOptions& options)
        : m_options(options)
        , m_environment(ProcessEnvironment())
        , m_caps(DecideTerminalCaps(ReadTerminalEnvironment({"RIPSHOW_COLORS", "JOINFORM_COLORS"})))
        , m_charset(m_caps.charset)
        , m_writer(OutputFd)
        , m_console(m_charset)
    {
        m_decoder.SetCharset(m_charset);
    }
    TerminalGraphicsHost(const TerminalGraphicsHost&) = delete;
    TerminalGraphicsHost& operator=(const TerminalGraphicsHost&) = delete;

    ~TerminalGraphicsHost() override
    {
        if (m_end_signal != 0) {
            // Ended by a signal: at once, giving up what the terminal has not taken.
            m_writer.Discard();
            RestoreNow();
            g_restore.active = false;
            m_signals.reset();
            m_raw = false;
            m_showing = false;
        }
        if (m_showing) {
            EndPicture();
        }
        LeaveRawMode();
        m_writer.Send(m_console.Flush());
        if (m_writer.Drain(EndIdleMs)) {
            return;
        }
        // A slow link still carrying the picture: the rest of it is given up, never the
        // closing (the cursor below the picture, the console's closing lines), which follows
        // a cancel of whatever sequence was cut short. When the whole picture has gone to the
        // terminal's driver already, the closing follows it. Either way the closing is waited
        // for as long as the terminal goes on taking bytes, in bursts as slow links deliver.
        if (m_closing_from) {
            m_writer.DiscardBefore(*m_closing_from, "\030\033\\");
            if (m_writer.Drain(ClosingIdleMs)) {
                return;
            }
        }
        // Whatever the terminal will still take: colours and cursor back.
        m_writer.Discard();
        m_writer.Send(std::string("\033\\\033[0m") + ShowCursor);
    }

    void WaitForKey(pc::Machine& machine) override
    {
        // A wait for a key ends a run of waits: the next one counts from its own start.
        m_deadline.Break();
        Follow(machine);
        const bool was_raw = m_raw;
        EnterRawMode();
        if (m_showing) {
            Present(machine);
        }
        while (machine.keyboard.Empty() && !machine.keyboard.BreakPending()) {
            CheckSignals(machine);
            if (m_showing && m_repaint) {
                Present(machine);
            }
            pollfd entries[3] = {
                    {              InputFd,  POLLIN, 0},
                    {             WakeFd(),  POLLIN, 0},
                    {m_writer.Descriptor(), POLLOUT, 0}
            };
            const int count = m_writer.Pending() ? 3 : 2;
            const int ready = ::poll(entries, static_cast<nfds_t>(count), PollTimeoutMs(100));
            DrainWake();
            Pump(machine);
            if (ready <= 0) {
                PushPendingKeys(machine); // a lone Esc whose time is up
                continue;                 // a signal (resize, continue) or the time-out
            }
            if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !ReadInput(machine)) {
                // The terminal has gone without a hang-up signal: no key can come.
                machine.InputEnded();
            }
        }
        if (!m_showing && !was_raw) {
            LeaveRawMode();
        }
    }

    void PollKeys(pc::Machine& machine) override
    {
        CheckSignals(machine);
        Follow(machine);
        Pump(machine);
        if (m_raw) {
            pollfd entry{InputFd, POLLIN, 0};
            if (::poll(&entry, 1, 0) > 0) {
                ReadInput(machine);
            }
        }
        PushPendingKeys(machine);
    }

    void Delay(pc::Machine& machine, int delay_ms) override
    {
        CheckSignals(machine);
        Follow(machine);
        // The waits of a run keep one running deadline (see WaitDeadline). A stop (Ctrl-Z) ends
        // the run: the time stopped is not made up by racing. Sleeps in small steps that send
        // what the terminal takes meanwhile.
        const int wait_ms = std::max(delay_ms, 0);
        if (m_run_broken) {
            m_run_broken = false;
            m_deadline.Break();
        }
        const WaitDeadline::Wait wait = m_deadline.Next(Clock::now(), wait_ms);
        if (m_showing && wait.show) {
            Present(machine);
        }
        while (true) {
            const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(wait.until - Clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd entries[2] = {
                    {             WakeFd(),  POLLIN, 0},
                    {m_writer.Descriptor(), POLLOUT, 0}
            };
            ::poll(entries,
                   m_writer.Pending() ? 2 : 1,
                   static_cast<int>(std::min<long long>(left.count(), 50)));
            DrainWake();
            CheckSignals(machine);
            Pump(machine);
        }
        machine.clock.Advance(static_cast<uint64_t>(wait_ms));
    }

    void ConsoleText(pc::Machine& machine, std::string_view text) override
    {
        CheckSignals(machine);
        Follow(machine);
        if (m_showing) {
            // Text written over the graphics screen goes below the picture, as a line of its own.
            EndPicture();
        }
        m_writer.Send(m_console.Translate(text));
    }

    void ScreenChanged(pc::Machine& machine) override
    {
        CheckSignals(machine);
        Follow(machine);
        Pump(machine);
        if (!m_showing) {
            return;
        }
        const int interval_ms =
                m_protocol == PictureProtocol::Symbols ? SymbolIntervalMs : ImageIntervalMs;
        if (Clock::now() - m_last_present >= std::chrono::milliseconds(interval_ms)) {
            Present(machine);
        }
    }

private:
    // Shows the picture from the first call in the graphics mode on, and ends it (cursor below,
    // terminal modes back) at the first call after the machine has left that mode.
    void Follow(pc::Machine& machine)
    {
        if (machine.InGraphicsMode() && !m_showing) {
            BeginPicture();
        } else if (!machine.InGraphicsMode() && m_showing) {
            EndPicture();
        }
    }

    // Sends what the terminal takes; a picture held back while it was busy goes out now.
    void Pump(pc::Machine& machine)
    {
        m_writer.Pump();
        if (m_showing && m_picture_held && !m_writer.Pending()) {
            Present(machine);
        }
    }

    void EnterRawMode()
    {
        if (m_raw) {
            return;
        }
        if (::tcgetattr(InputFd, &g_restore.saved) != 0) {
            return;
        }
        m_raw_mode = g_restore.saved;
        // No line editing and no echo. Ctrl-C comes in as a key, the PC's Ctrl-Break; the other
        // signal keys (Ctrl-Z, Ctrl-\) keep their meaning. CR stays CR, so that the key decoder
        // tells Enter from Ctrl-J.
        m_raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
        m_raw_mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
        m_raw_mode.c_cc[VMIN] = 0;
        m_raw_mode.c_cc[VTIME] = 0;
        m_raw_mode.c_cc[VINTR] = _POSIX_VDISABLE;
        g_restore.write_fd = m_writer.Descriptor();
        g_restore.bytes = std::string("\033[0m") + ShowCursor;
        g_restore.active = true;
        static bool exit_hook = false;
        if (!exit_hook) {
            std::atexit(RestoreAtExit);
            exit_hook = true;
        }
        m_signals.emplace();
        ::tcsetattr(InputFd, TCSANOW, &m_raw_mode);
        m_writer.Send(HideCursor);
        m_raw = true;
    }

    // The answer to the start-up query, when it was too late for it, would land in the shell's
    // input: it is waited for a little, then all input that the program has not read is dropped.
    void DiscardAnswers()
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(AnswerDrainMs);
        std::string input;
        while (m_answer_pending) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd entry{InputFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buffer[256];
            const ssize_t n = ::read(InputFd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            input.append(buffer, static_cast<std::size_t>(n));
            m_answer_pending = !ParseTerminalReplies(input).device_attributes_seen;
        }
        m_answer_pending = false;
        ::tcflush(InputFd, TCIFLUSH);
    }

    void LeaveRawMode()
    {
        if (!m_raw) {
            return;
        }
        m_writer.Send(std::string("\033[0m") + ShowCursor);
        DiscardAnswers();
        ::tcsetattr(InputFd, TCSANOW, &g_restore.saved);
        g_restore.active = false;
        m_signals.reset();
        m_raw = false;
    }

    int WakeFd() const { return m_signals ? m_signals->WakeFd() : -1; }
    void DrainWake() const
    {
        if (m_signals) {
            m_signals->DrainWake();
        }
    }

    // Acts on the signals that came since the last host call. An end signal ends the program
    // with 128 + its number, once; the destructor then gives the terminal back at once.
    void CheckSignals(pc::Machine& machine)
    {
        if (!m_signals || m_end_signal != 0) {
            return;
        }
        if (g_terminal_signals.end_signal != 0) {
            m_end_signal = g_terminal_signals.end_signal;
            throw pc::ProgramExit{128 + m_end_signal};
        }
        if (g_terminal_signals.suspend != 0) {
            g_terminal_signals.suspend = 0;
            Suspend();
        }
        if (g_terminal_signals.continued != 0) {
            g_terminal_signals.continued = 0;
            Continued();
        }
        if (g_terminal_signals.resized != 0) {
            g_terminal_signals.resized = 0;
            m_repaint = true;
        }
        (void)machine;
    }

    // Ctrl-Z: give the terminal back and stop; continued, take it again.
    void Suspend()
    {
        m_writer.Discard();
        RestoreNow();
        StopAsSuspended();
        g_terminal_signals.continued = 0;
        Continued();
    }

    // Continued (after Ctrl-Z and fg, or after any stop): raw mode again when the program is in
    // the foreground, the output the terminal had not read given up (the rest would continue
    // sequences that never arrived), the picture drawn anew since the shell has written over
    // it, and the waits of the run that was going on started afresh.
    void Continued()
    {
        m_writer.DropQueued();
        if (::tcgetpgrp(InputFd) == ::getpgrp()) {
            ::tcsetattr(InputFd, TCSANOW, &m_raw_mode);
            m_writer.Send(HideCursor);
        }
        m_run_broken = true;
        m_repaint = true;
    }

    // Reads what the terminal has sent; false at end of input.
    bool ReadInput(pc::Machine& machine)
    {
        char buffer[256];
        const ssize_t n = ::read(InputFd, buffer, sizeof buffer);
        if (n == 0) {
            return false;
        }
        if (n < 0) {
            return errno == EINTR || errno == EAGAIN;
        }
        m_decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), NowMs());
        PushPendingKeys(machine);
        return true;
    }

    // Moves what the decoder has made of the input into the keyboard queue; an Esc that no
    // sequence followed in time becomes the Esc key here.
    void PushPendingKeys(pc::Machine& machine)
    {
        m_decoder.Tick(NowMs());
        for (const DecodedKey& key : m_decoder.TakeKeys()) {
            switch (key.kind) {
            case DecodedKey::Kind::Stroke: machine.keyboard.Push(key.stroke); break;
            case DecodedKey::Kind::CtrlBreak: machine.keyboard.PressCtrlBreak(); break;
            case DecodedKey::Kind::TerminalAnswer: break; // a late reply to the query
            }
        }
    }

    // How long a key wait may sleep: no longer than the decoder needs to decide on an Esc.
    int PollTimeoutMs(int longest_ms) const
    {
        const std::optional<int> decide_ms = m_decoder.MsUntilTimeout(NowMs());
        return decide_ms ? std::min(longest_ms, *decide_ms) : longest_ms;
    }

    static uint64_t NowMs()
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             Clock::now().time_since_epoch())
                                             .count());
    }

    // Asks once what the terminal draws and, when the kernel does not know, how many pixels
    // its text area has. Terminals answer in order, so the device attributes come last.
    void QueryTerminal(bool want_pixel_size)
    {
        if (m_queried) {
            return;
        }
        m_queried = true;
        m_writer.Send(want_pixel_size ? "\033[14t\033[c" : "\033[c");
        std::string reply;
        const auto deadline = Clock::now() + std::chrono::milliseconds(QueryTimeoutMs);
        TerminalReplies replies;
        while (true) {
            const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd entries[2] = {
                    {              InputFd,  POLLIN, 0},
                    {m_writer.Descriptor(), POLLOUT, 0}
            };
            const int ready =
                    ::poll(entries, m_writer.Pending() ? 2 : 1, static_cast<int>(left.count()));
            m_writer.Pump();
            if (ready <= 0 || (entries[0].revents & POLLIN) == 0) {
                continue;
            }
            char buffer[256];
            const ssize_t n = ::read(InputFd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            reply.append(buffer, static_cast<std::size_t>(n));
            replies = ParseTerminalReplies(reply);
            if (replies.device_attributes_seen) {
                break;
            }
        }
        replies = ParseTerminalReplies(reply);
        TerminalFacts facts = LookUpTerminal(m_environment);
        facts.attributes_seen = replies.device_attributes_seen;
        facts.attributes_sixel = replies.sixel;
        m_protocol = ChoosePictureProtocol(m_options.protocol, facts);
        m_answer_pending = !replies.device_attributes_seen;
        m_text_area_px = replies.text_area_px;
        m_decoder.Feed(replies.typed, NowMs());
    }

    void Layout()
    {
        winsize size{};
        int columns = 80;
        int rows = 24;
        int cell_width_px = 0;
        int cell_height_px = 0;
        if (::ioctl(OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            columns = size.ws_col;
            rows = size.ws_row;
            if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
                cell_width_px = size.ws_xpixel / columns;
                cell_height_px = size.ws_ypixel / rows;
            }
        }
        if (cell_width_px <= 0 && m_text_area_px) {
            cell_width_px = m_text_area_px->width / columns;
            cell_height_px = m_text_area_px->height / rows;
        }
        const bool cell_known = cell_width_px > 0 && cell_height_px > 0;
        m_cell_px = cell_known ? Size{cell_width_px, cell_height_px}
                               : Size{DefaultCellWidthPx, DefaultCellHeightPx};
        const bool forced_size = m_options.columns > 0 && m_options.rows > 0;
        if (forced_size) {
            // Never more than the terminal holds below the prompt's row (and the row that an
            // image may move the cursor to): a picture that scrolled would leave the places
            // that the drawing comes back to.
            const int spare_rows = m_protocol == PictureProtocol::Symbols ? 1 : 2;
            m_picture_columns = std::min(m_options.columns, columns);
            m_picture_rows = std::clamp(m_options.rows, 1, std::max(rows - spare_rows, 1));
        } else if (m_protocol != PictureProtocol::Symbols) {
            // Room for the picture and one line under it, which a terminal that moves the
            // cursor below an image may use without scrolling; the prompt takes the last row.
            const int usable_rows = std::max(rows - 2, 1);
            const Size fit =
                    FitScreenShape(columns * m_cell_px.width, usable_rows * m_cell_px.height, 1.0);
            // Whole cells, as close to 4:3 as cells allow.
            m_picture_columns = std::clamp(
                    static_cast<int>(std::lround(fit.width / double(m_cell_px.width))), 1, columns);
            m_picture_rows =
                    std::clamp(static_cast<int>(std::lround(fit.height / double(m_cell_px.height))),
                               1,
                               usable_rows);
        } else {
            // Without pixel sizes a cell is taken as twice as tall as wide.
            const double cell_aspect =
                    m_cell_px.height / static_cast<double>(std::max(m_cell_px.width, 1));
            const int usable_rows = std::max(rows - 1, 1);
            const Size fit = FitScreenShape(columns, usable_rows, cell_aspect);
            m_picture_columns = fit.width;
            m_picture_rows = fit.height;
        }
        m_reserved_rows =
                m_protocol == PictureProtocol::Symbols ? m_picture_rows : m_picture_rows + 1;
    }

    void UpdateRestoreBytes()
    {
        // End an image string cut short, reset colours, go below the picture, show the cursor.
        std::string bytes = "\033\\\033[0m";
        bytes += RestoreCursor;
        if (m_reserved_rows > 1) {
            bytes += "\033[" + Number(m_reserved_rows - 1) + "B";
        }
        bytes += "\r\n";
        bytes += ShowCursor;
        g_restore.bytes = bytes;
    }

    void BeginPicture()
    {
        EnterRawMode();
        if (!m_raw) {
            return;
        }
        winsize size{};
        const bool kernel_knows_pixels = ::ioctl(OutputFd, TIOCGWINSZ, &size) == 0 &&
                                         size.ws_xpixel > 0 && size.ws_ypixel > 0;
        QueryTerminal(!kernel_knows_pixels);
        Layout();
        std::string out;
        if (!m_console.AtLineStart()) {
            out += "\r\n";
        }
        // Make room: scroll the picture's rows into view, then come back to the first of them.
        out += "\r";
        out.append(static_cast<std::size_t>(m_reserved_rows - 1), '\n');
        if (m_reserved_rows > 1) {
            out += "\033[" + Number(m_reserved_rows - 1) + "A";
        }
        out += SaveCursor;
        m_writer.Send(out);
        m_repaint = false;
        m_shown_rows.clear();
        m_have_shown = false;
        m_showing = true;
        // The screen as the mode set left it is overtaken by a picture drawn at once: changes
        // show from one interval on, and a wait or a key wait shows the picture at once. A
        // symbols picture costs libchafa some 40 ms of CPU, over as many threads as it has.
        m_last_present = Clock::now();
        UpdateRestoreBytes();
    }

    void EndPicture()
    {
        m_closing_from = m_writer.QueuedTotal();
        std::string out = "\033[0m";
        out += RestoreCursor;
        if (m_reserved_rows > 1) {
            out += "\033[" + Number(m_reserved_rows - 1) + "B";
        }
        out += "\r\n";
        m_writer.Send(out);
        m_showing = false;
        m_picture_held = false;
        LeaveRawMode();
    }

    void Present(pc::Machine& machine)
    {
        m_last_present = Clock::now();
        if (m_writer.Pending()) {
            // The terminal is still taking an earlier picture: this one waits, and the newest
            // frame goes out as soon as the terminal has room.
            m_picture_held = true;
            return;
        }
        m_picture_held = false;
        std::string out;
        if (m_repaint) {
            m_repaint = false;
            Layout();
            // The old picture is in pieces after a reflow or the shell's output; start again at
            // the top.
            out += "\033[0m\033[H\033[2J";
            out += SaveCursor;
            m_shown_rows.clear();
            m_have_shown = false;
            UpdateRestoreBytes();
        }
        IndexedImage frame = CaptureFrame(machine);
        const Palette16 palette = frame.palette;
        if (m_have_shown && frame == m_shown_frame) {
            m_writer.Send(out);
            return;
        }
        if (m_protocol != PictureProtocol::Symbols) {
            out += RestoreCursor;
            out += RenderImage(frame,
                               palette,
                               m_protocol,
                               m_picture_columns,
                               m_picture_rows,
                               m_cell_px,
                               KittyImageId);
            out += RestoreCursor;
        } else {
            std::vector<std::string> rows = RenderSymbolRows(
                    frame, palette, m_picture_columns, m_picture_rows, m_caps.color, m_charset);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (r < m_shown_rows.size() && m_shown_rows[r] == rows[r]) {
                    continue;
                }
                out += RestoreCursor;
                if (r > 0) {
                    out += "\033[" + Number(static_cast<int>(r)) + "B";
                }
                out += rows[r];
            }
            out += RestoreCursor;
            m_shown_rows = std::move(rows);
        }
        m_writer.Send(out);
        m_shown_frame = std::move(frame);
        m_have_shown = true;
    }

    TerminalPictureOptions m_options;
    std::vector<std::string> m_environment;
    TerminalCaps m_caps;
    Charset m_charset = Charset::Utf8;
    TerminalWriter m_writer;
    ConsoleStream m_console;
    KeyDecoder m_decoder;
    std::optional<TerminalSignalGuard> m_signals; // while in raw mode
    termios m_raw_mode{};
    int m_end_signal = 0; // the signal that ended the program
    bool m_repaint = false;
    bool m_run_broken = false;
    bool m_raw = false;
    bool m_showing = false;
    bool m_queried = false;
    bool m_picture_held = false;
    bool m_answer_pending = false;
    // Where the bytes that end the picture begin in the output, once it has ended.
    std::optional<uint64_t> m_closing_from;
    PictureProtocol m_protocol = PictureProtocol::Symbols;
    std::optional<Size> m_text_area_px;
    Size m_cell_px{DefaultCellWidthPx, DefaultCellHeightPx};
    int m_picture_columns = 1;
    int m_picture_rows = 1;
    int m_reserved_rows = 1;
    IndexedImage m_shown_frame; // with its palette
    bool m_have_shown = false;
    std::vector<std::string> m_shown_rows;
    Clock::time_point m_last_present{};
    WaitDeadline m_deadline;
};

} // namespace

std::unique_ptr<pc::Host> MakeTerminalGraphicsHost(const TerminalPictureOptions& options)
{
    if (!TerminalGraphicsWanted()) {
        return nullptr;
    }
    return std::make_unique<TerminalGraphicsHost>(options);
}

} // namespace frontends
