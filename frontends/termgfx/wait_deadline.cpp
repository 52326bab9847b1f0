/*
 * Adds each wait to one running deadline: three 100 ms waits begun at 0 end at 100, 200 and 300.
 */
#include "wait_deadline.h"

#include <algorithm>

namespace frontends {

WaitDeadline::Wait WaitDeadline::Next(Clock::time_point now, int wait_ms)
{
    if (!m_running) {
        m_deadline = now;
        m_running = true;
    }
    m_deadline += std::chrono::milliseconds(std::max(wait_ms, 0));
    return Wait{m_deadline, now <= m_deadline};
}

} // namespace frontends
