#pragma once

#include <chrono>

namespace frontends {

// The waits of a run counted from one running deadline against the wall clock, so that the time
// spent drawing and showing between them comes out of the next wait and the run lasts what its
// waits add up to. A wait that finds the run behind by more than its own time shows nothing,
// so that the run catches up.
class WaitDeadline {
public:
    using Clock = std::chrono::steady_clock;

    struct Wait {
        Clock::time_point until; // wait until then (no wait when it has passed)
        bool show = true;        // show the screen before waiting
    };

    // A wait of wait_ms asked for at now: the first of a run counts from now.
    Wait Next(Clock::time_point now, int wait_ms);
    // Ends the run (a wait for a key, a stop): the next wait counts from its own start.
    void Break() { m_running = false; }

private:
    Clock::time_point m_deadline{};
    bool m_running = false;
};

} // namespace frontends
