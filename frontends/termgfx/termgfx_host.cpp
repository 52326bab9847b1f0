#include "termgfx_host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "console_stream.h"
#include "frame_view.h"
#include "half_block.h"
#include "pc/machine.h"
#include "sixel.h"
#include "terminal_input.h"

namespace frontends {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int InputFd = STDIN_FILENO;
constexpr int OutputFd = STDOUT_FILENO;
constexpr int QueryTimeoutMs = 200;
constexpr int SixelIntervalMs = 250;
constexpr int HalfBlockIntervalMs = 100;
// A cell of a terminal that tells nothing of its pixels.
constexpr int DefaultCellWidthPx = 10;
constexpr int DefaultCellHeightPx = 20;

constexpr const char* SaveCursor = "\0337";
constexpr const char* RestoreCursor = "\0338";
constexpr const char* HideCursor = "\033[?25l";
constexpr const char* ShowCursor = "\033[?25h";

// What the signal handlers need to give the terminal back. Only async-signal-safe calls touch it
// there: write, tcsetattr, sigaction, sigprocmask, raise, _exit.
struct TerminalRestore {
    volatile sig_atomic_t active = 0;
    termios saved{};
    termios raw{};
    char bytes[128]{};
    volatile std::size_t byte_count = 0;
};
TerminalRestore g_restore;
volatile sig_atomic_t g_resized = 0;

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous_end[3];
struct sigaction g_previous_stop;
struct sigaction g_previous_resize;

void WriteRestoreBytes()
{
    std::size_t done = 0;
    const std::size_t count = g_restore.byte_count;
    while (done < count) {
        const ssize_t n = ::write(OutputFd, g_restore.bytes + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
}

void RestoreFromSignal()
{
    if (g_restore.active != 0) {
        WriteRestoreBytes();
        ::tcsetattr(InputFd, TCSADRAIN, &g_restore.saved);
    }
}

void OnEndSignal(int signal_number)
{
    RestoreFromSignal();
    ::_exit(128 + signal_number);
}

void OnStopSignal(int signal_number);

void InstallStopHandler()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl-Z: give the terminal back, stop, and take it again when continued.
void OnStopSignal(int signal_number)
{
    const int saved_errno = errno;
    RestoreFromSignal();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal_number);
    // Continued.
    InstallStopHandler();
    if (g_restore.active != 0) {
        ::tcsetattr(InputFd, TCSADRAIN, &g_restore.raw);
        const char hide[] = "\033[?25l";
        [[maybe_unused]] ssize_t ignored = ::write(OutputFd, hide, sizeof hide - 1);
        g_resized = 1; // the shell may have written over the picture
    }
    errno = saved_errno;
}

void OnResizeSignal(int)
{
    g_resized = 1;
}

void RestoreAtExit()
{
    RestoreFromSignal();
    g_restore.active = 0;
}

void SetRestoreBytes(const std::string& bytes)
{
    // Written before the handlers can look (they read byte_count first, which only shrinks
    // to what is already valid or grows after the copy).
    g_restore.byte_count = 0;
    const std::size_t count = std::min(bytes.size(), sizeof g_restore.bytes);
    std::memcpy(g_restore.bytes, bytes.data(), count);
    g_restore.byte_count = count;
}

std::string Number(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

class TerminalGraphicsHost final : public pc::Host {
public:
    TerminalGraphicsHost() = default;
    TerminalGraphicsHost(const TerminalGraphicsHost&) = delete;
    TerminalGraphicsHost& operator=(const TerminalGraphicsHost&) = delete;

    ~TerminalGraphicsHost() override
    {
        if (m_showing) {
            EndPicture();
        }
        LeaveRawMode();
        WriteAll(OutputFd, m_console.Flush());
    }

    void WaitForKey(pc::Machine& machine) override
    {
        Follow(machine);
        const bool was_raw = m_raw;
        EnterRawMode();
        if (m_showing) {
            Present(machine);
        }
        while (machine.keyboard.Empty()) {
            if (m_showing && g_resized != 0) {
                Present(machine);
            }
            pollfd entry{InputFd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, 100);
            if (ready < 0) {
                continue; // a signal, such as a resize
            }
            if (ready == 0) {
                continue;
            }
            if (!ReadInput(machine)) {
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
        Follow(machine);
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
        Follow(machine);
        if (m_showing) {
            Present(machine);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(delay_ms, 0)));
        machine.clock.Advance(static_cast<uint64_t>(std::max(delay_ms, 0)));
    }

    void ConsoleText(pc::Machine& machine, std::string_view text) override
    {
        Follow(machine);
        if (m_showing) {
            // Text written over the graphics screen goes below the picture, as a line of its own.
            EndPicture();
        }
        WriteAll(OutputFd, m_console.Translate(text));
    }

    void ScreenChanged(pc::Machine& machine) override
    {
        Follow(machine);
        if (!m_showing) {
            return;
        }
        const int interval_ms = m_sixel ? SixelIntervalMs : HalfBlockIntervalMs;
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

    void EnterRawMode()
    {
        if (m_raw) {
            return;
        }
        if (::tcgetattr(InputFd, &g_restore.saved) != 0) {
            return;
        }
        g_restore.raw = g_restore.saved;
        // No line editing and no echo; signals stay on, so Ctrl-C still ends the program.
        g_restore.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
        g_restore.raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
        g_restore.raw.c_cc[VMIN] = 0;
        g_restore.raw.c_cc[VTIME] = 0;
        SetRestoreBytes(std::string("\033[0m") + ShowCursor);
        g_restore.active = 1;
        static bool exit_hook = false;
        if (!exit_hook) {
            std::atexit(RestoreAtExit);
            exit_hook = true;
        }
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
            ::sigaction(EndSignals[i], &action, &g_previous_end[i]);
        }
        ::sigaction(SIGTSTP, nullptr, &g_previous_stop);
        InstallStopHandler();
        struct sigaction resize {};
        resize.sa_handler = OnResizeSignal;
        sigemptyset(&resize.sa_mask);
        ::sigaction(SIGWINCH, &resize, &g_previous_resize);
        ::tcsetattr(InputFd, TCSADRAIN, &g_restore.raw);
        WriteAll(OutputFd, HideCursor);
        m_raw = true;
    }

    void LeaveRawMode()
    {
        if (!m_raw) {
            return;
        }
        WriteAll(OutputFd, std::string("\033[0m") + ShowCursor);
        ::tcsetattr(InputFd, TCSADRAIN, &g_restore.saved);
        g_restore.active = 0;
        for (std::size_t i = 0; i < std::size(EndSignals); ++i) {
            ::sigaction(EndSignals[i], &g_previous_end[i], nullptr);
        }
        ::sigaction(SIGTSTP, &g_previous_stop, nullptr);
        ::sigaction(SIGWINCH, &g_previous_resize, nullptr);
        m_raw = false;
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
        m_pending_input.append(buffer, static_cast<std::size_t>(n));
        PushPendingKeys(machine);
        return true;
    }

    void PushPendingKeys(pc::Machine& machine)
    {
        if (m_pending_input.empty()) {
            return;
        }
        for (const pc::KeyStroke& key : DecodeTerminalKeys(m_pending_input)) {
            machine.keyboard.Push(key);
        }
        m_pending_input.clear();
    }

    // Asks once whether the terminal draws sixels and, when the kernel does not know, how many
    // pixels its text area has. Terminals answer in order, so the device attributes come last.
    void QueryTerminal(bool want_pixel_size)
    {
        if (m_queried) {
            return;
        }
        m_queried = true;
        WriteAll(OutputFd, want_pixel_size ? "\033[14t\033[c" : "\033[c");
        std::string reply;
        const auto deadline = Clock::now() + std::chrono::milliseconds(QueryTimeoutMs);
        TerminalReplies replies;
        while (true) {
            const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                break;
            }
            pollfd entry{InputFd, POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
            if (ready <= 0) {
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
        m_sixel = replies.sixel;
        m_text_area_px = replies.text_area_px;
        m_pending_input += replies.typed;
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
        if (m_sixel) {
            // Room for the picture and one line under it, which a terminal that moves the
            // cursor below an image may use without scrolling; the prompt takes the last row.
            const int cell_w = cell_known ? cell_width_px : DefaultCellWidthPx;
            const int cell_h = cell_known ? cell_height_px : DefaultCellHeightPx;
            const int usable_rows = std::max(rows - 2, 1);
            m_target = FitScreenShape(columns * cell_w, usable_rows * cell_h, 1.0);
            m_picture_rows = (m_target.height + cell_h - 1) / cell_h;
            m_reserved_rows = m_picture_rows + 1;
        } else {
            // A half block is half a cell tall; without pixel sizes a cell is taken as twice
            // as tall as wide, which makes the half blocks square.
            const double pixel_aspect =
                    cell_known ? (cell_height_px / 2.0) / static_cast<double>(cell_width_px) : 1.0;
            const int usable_rows = std::max(rows - 1, 1);
            const Size fit = FitScreenShape(columns, 2 * usable_rows, pixel_aspect);
            m_picture_rows = std::max(fit.height / 2, 1);
            m_target = Size{fit.width, 2 * m_picture_rows};
            m_reserved_rows = m_picture_rows;
        }
    }

    void UpdateRestoreBytes()
    {
        // End a sixel string cut short, reset colours, go below the picture, show the cursor.
        std::string bytes = "\033\\\033[0m";
        bytes += RestoreCursor;
        if (m_reserved_rows > 1) {
            bytes += "\033[" + Number(m_reserved_rows - 1) + "B";
        }
        bytes += "\r\n";
        bytes += ShowCursor;
        SetRestoreBytes(bytes);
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
        WriteAll(OutputFd, out);
        g_resized = 0;
        m_shown_rows.clear();
        m_have_shown = false;
        m_showing = true;
        UpdateRestoreBytes();
    }

    void EndPicture()
    {
        std::string out = "\033[0m";
        out += RestoreCursor;
        if (m_reserved_rows > 1) {
            out += "\033[" + Number(m_reserved_rows - 1) + "B";
        }
        out += "\r\n";
        WriteAll(OutputFd, out);
        m_showing = false;
        LeaveRawMode();
    }

    void Present(pc::Machine& machine)
    {
        m_last_present = Clock::now();
        std::string out;
        if (g_resized != 0) {
            g_resized = 0;
            Layout();
            // The old picture is in pieces after a reflow; start again at the top.
            out += "\033[0m\033[H\033[2J";
            out += SaveCursor;
            m_shown_rows.clear();
            m_have_shown = false;
            UpdateRestoreBytes();
        }
        IndexedImage frame = CaptureFrame(machine.ega);
        const Palette16 palette = CurrentPalette(machine);
        if (m_have_shown && frame == m_shown_frame && palette == m_shown_palette) {
            WriteAll(OutputFd, out);
            return;
        }
        if (m_sixel) {
            out += RestoreCursor;
            out += EncodeSixel(frame, palette, m_target);
            out += RestoreCursor;
        } else {
            std::vector<std::string> rows =
                    RenderHalfBlockRows(frame, palette, m_target.width, m_picture_rows);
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
        WriteAll(OutputFd, out);
        m_shown_frame = std::move(frame);
        m_shown_palette = palette;
        m_have_shown = true;
    }

    ConsoleStream m_console;
    std::string m_pending_input;
    bool m_raw = false;
    bool m_showing = false;
    bool m_queried = false;
    bool m_sixel = false;
    std::optional<Size> m_text_area_px;
    Size m_target;
    int m_picture_rows = 1;
    int m_reserved_rows = 1;
    IndexedImage m_shown_frame;
    Palette16 m_shown_palette{};
    bool m_have_shown = false;
    std::vector<std::string> m_shown_rows;
    Clock::time_point m_last_present{};
};

} // namespace

std::unique_ptr<pc::Host> MakeTerminalGraphicsHost()
{
    if (::isatty(InputFd) == 0 || ::isatty(OutputFd) == 0) {
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) {
        return nullptr;
    }
    return std::make_unique<TerminalGraphicsHost>();
}

} // namespace frontends
