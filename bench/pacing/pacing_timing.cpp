// How long the viewer takes to draw a picture at modem pace in the real front ends: the time
// from its first paced wait to its wait for a key, against the time the picture's bytes take
// over the line. The terminal front end runs in a pseudo-terminal that this program reads (and
// whose device attributes query it answers); the window front end runs when DISPLAY is set.
//
//   pacing_timing [terminal|window] [baud] [picture]
//
// Defaults: terminal, 2400 baud, RIP/DEMO.RIP.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pc/host.h"
#include "pc/machine.h"
#include "ripshow/playback.h"
#include "ripshow/ripshow.h"
#include "termgfx/termgfx_host.h"
#if HAVE_WINDOW
#include "window/window_host.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Passes every call on and notes the first paced wait and the first wait for a key; that wait
// is answered with Escape, which ends the viewer.
class TimingHost final : public pc::Host {
public:
    explicit TimingHost(std::unique_ptr<pc::Host> inner)
        : m_inner(std::move(inner))
    {}

    void WaitForKey(pc::Machine& machine) override
    {
        if (!m_ended) {
            m_ended = true;
            m_end = Clock::now();
            machine.keyboard.Push(pc::KeyForCharacter(27));
            return;
        }
        m_inner->WaitForKey(machine);
    }
    void PollKeys(pc::Machine& machine) override { m_inner->PollKeys(machine); }
    void Delay(pc::Machine& machine, int delay_ms) override
    {
        if (!m_started) {
            m_started = true;
            m_start = Clock::now();
        }
        m_inner->Delay(machine, delay_ms);
    }
    void Elapse(pc::Machine& machine, int elapsed_ms) override
    {
        m_inner->Elapse(machine, elapsed_ms);
    }
    void ConsoleText(pc::Machine& machine, std::string_view text) override
    {
        m_inner->ConsoleText(machine, text);
    }
    void ScreenChanged(pc::Machine& machine) override { m_inner->ScreenChanged(machine); }

    double DrawSeconds() const
    {
        return m_started && m_ended ? std::chrono::duration<double>(m_end - m_start).count() : -1.0;
    }

private:
    std::unique_ptr<pc::Host> m_inner;
    bool m_started = false;
    bool m_ended = false;
    Clock::time_point m_start{};
    Clock::time_point m_end{};
};

// Runs the viewer on the host; the draw time in seconds, or below 0 when it did not draw.
double Draw(std::unique_ptr<pc::Host> host, const std::string& picture, long baud)
{
    if (!host) {
        return -1.0;
    }
    TimingHost timing(std::move(host));
    auto machine = std::make_unique<pc::Machine>();
    machine->host = &timing;
    ripshow::ViewerOptions options;
    options.baud = baud;
    ripshow::Run(*machine, {PROJECT_BINARY_DIR "/bin/ripshow", picture}, options);
    const double seconds = timing.DrawSeconds();
    machine->host = nullptr;
    return seconds;
}

// The terminal front end in a pseudo-terminal of 120 x 40 cells of 10 x 20 pixels; the child
// reports its draw time through a pipe.
double DrawInTerminal(const std::string& picture, long baud)
{
    int report[2];
    if (::pipe(report) != 0) {
        return -1.0;
    }
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    size.ws_xpixel = 1200;
    size.ws_ypixel = 800;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        return -1.0;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        for (const char* name : {"DISPLAY",
                                 "WAYLAND_DISPLAY",
                                 "COLORTERM",
                                 "LC_ALL",
                                 "LC_CTYPE",
                                 "TERM_PROGRAM",
                                 "RIPSHOW_COLORS",
                                 "JOINFORM_COLORS"}) {
            ::unsetenv(name);
        }
        const double seconds = Draw(frontends::MakeTerminalGraphicsHost(), picture, baud);
        std::string text = std::to_string(seconds);
        [[maybe_unused]] ssize_t written = ::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    // Reads what the viewer draws as fast as it comes, answering the device attributes query
    // as a terminal without sixels does.
    std::string tail;
    for (;;) {
        pollfd entry{master, POLLIN, 0};
        if (::poll(&entry, 1, 1000) <= 0) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                break;
            }
            continue;
        }
        char buffer[65536];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        tail.append(buffer, static_cast<std::size_t>(n));
        if (tail.find("\033[c") != std::string::npos) {
            constexpr char Answer[] = "\033[?62;22c";
            [[maybe_unused]] ssize_t written = ::write(master, Answer, std::strlen(Answer));
            tail.clear();
        }
        if (tail.size() > 8) {
            tail.erase(0, tail.size() - 8);
        }
    }
    ::waitpid(child, nullptr, 0);
    ::close(master);
    char text[64] = {};
    const ssize_t n = ::read(report[0], text, sizeof text - 1);
    ::close(report[0]);
    return n > 0 ? std::atof(text) : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "terminal";
    const long baud = argc > 2 ? std::atol(argv[2]) : 2400;
    const std::string picture = argc > 3 ? argv[3] : PROJECT_SOURCE_DIR "/RIP/DEMO.RIP";
    struct stat info {};
    if (baud <= 0 || ::stat(picture.c_str(), &info) != 0) {
        std::fprintf(stderr, "usage: pacing_timing [terminal|window] [baud] [picture]\n");
        return 2;
    }
    // The moment the last byte has arrived: the end of its frame.
    const ripshow::PlaybackSchedule schedule(baud, uint64_t{ripshow::ViewerFramePeriodMs} * 1000);
    const uint64_t bytes = static_cast<uint64_t>(info.st_size);
    const double line_seconds =
            static_cast<double>(schedule.TimeUs(schedule.FrameOfByte(bytes - 1))) / 1e6;
    double seconds = -1.0;
    if (mode == "terminal") {
        seconds = DrawInTerminal(picture, baud);
    } else if (mode == "window") {
#if HAVE_WINDOW
        seconds = Draw(frontends::MakeWindowHost("pacing_timing"), picture, baud);
#endif
    } else {
        std::fprintf(stderr, "usage: pacing_timing [terminal|window] [baud] [picture]\n");
        return 2;
    }
    if (seconds < 0) {
        std::fprintf(stderr, "pacing_timing: the %s front end drew nothing\n", mode.c_str());
        return 1;
    }
    std::printf("%s, %ld baud, %llu bytes: the line takes %.3f s, drawn in %.3f s (%+.1f %%)\n",
                mode.c_str(),
                baud,
                static_cast<unsigned long long>(bytes),
                line_seconds,
                seconds,
                (seconds / line_seconds - 1.0) * 100.0);
    return 0;
}
