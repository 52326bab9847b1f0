// The step times of joinform over a slow line, for one or more builds of the program in one run:
// how long until the title is complete on the terminal, from Space at the title until the menu
// is, and from Enter on the menu's last line until the program has ended and its last byte is
// shown. The line is the paced one of the end-to-end tests: read at 960 or 3,840 bytes per
// second, answering device attributes queries 150 ms after reading them.
//
// usage: joinform_steps [--colors=24bit|256|16] [BINARY...]   (default: the joinform built here)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "paced_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Waits until the model terminal satisfies ready and then has not changed for quiet_ms with
// everything read; the time of its last change, or nothing when the time ran out.
bool Settle(PacedTerminal& run,
            const std::function<bool(const VtScreen&)>& ready,
            int quiet_ms = 1500,
            int timeout_ms = 120000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
        if (run.With(ready) && run.Drained() &&
            Clock::now() - run.LastChange() >= std::chrono::milliseconds(quiet_ms)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct Steps {
    double title_s = -1;
    double menu_s = -1;
    double exit_s = -1;  // Enter to the program's end
    double shown_s = -1; // Enter to the last byte shown
    long bytes = 0;
};

Steps Measure(const std::string& binary, int bytes_per_s, const std::string& colors)
{
    PacedRunSettings settings;
    settings.binary = binary;
    settings.environment = {"JOINFORM_COLORS=" + colors, "LC_ALL=C.UTF-8"};
    settings.link.bytes_per_s = bytes_per_s;
    settings.link.answer_delay_ms = 150;
    PacedTerminal run(settings);
    Steps steps;
    if (!run.Started()) {
        return steps;
    }
    auto title = [](const VtScreen& vt) { return vt.Text(29, 21, 13) == "press any key"; };
    if (!Settle(run, title)) {
        return steps;
    }
    steps.title_s = Seconds(run.LastChange() - run.StartTime());
    const auto space = Clock::now();
    run.Type(" ");
    auto menu = [](const VtScreen& vt) { return vt.Text(23, 9, 11) == "I wanna be "; };
    if (!Settle(run, menu)) {
        return steps;
    }
    steps.menu_s = Seconds(run.LastChange() - space);
    run.Type("\x1b[A"); // up from the first line to the last, "exit"
    Settle(run, [](const VtScreen&) { return true; });
    const auto enter = Clock::now();
    run.Type("\r");
    if (run.NextEvent(120000) != 'X') {
        return steps;
    }
    steps.exit_s = Seconds(run.EndTime() - enter);
    Settle(
            run, [](const VtScreen&) { return true; }, 1000);
    steps.shown_s = Seconds(std::max(run.LastChange(), run.EndTime()) - enter);
    steps.bytes = static_cast<long>(run.Output().size());
    return steps;
}

} // namespace

int main(int argc, char** argv)
{
    std::string colors = "24bit";
    std::vector<std::string> binaries;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--colors=", 0) == 0) {
            colors = argument.substr(9);
        } else {
            // The program starts in a fresh folder: its path must not depend on this one.
            binaries.push_back(std::filesystem::absolute(argument).string());
        }
    }
    if (binaries.empty()) {
        binaries.push_back(JOINFORM_BINARY);
    }
    std::printf("%-40s %6s %6s %8s %8s %8s %8s %8s\n",
                "binary",
                "colors",
                "B/s",
                "title_s",
                "menu_s",
                "exit_s",
                "shown_s",
                "bytes");
    for (const int rate : {960, 3840}) {
        for (const std::string& binary : binaries) {
            const Steps steps = Measure(binary, rate, colors);
            std::printf("%-40s %6s %6d %8.2f %8.2f %8.2f %8.2f %8ld\n",
                        binary.c_str(),
                        colors.c_str(),
                        rate,
                        steps.title_s,
                        steps.menu_s,
                        steps.exit_s,
                        steps.shown_s,
                        steps.bytes);
            std::fflush(stdout);
        }
    }
    return 0;
}
