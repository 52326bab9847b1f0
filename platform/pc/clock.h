#pragma once

#include <cstdint>

namespace pc {

// The platform's clock in milliseconds. A real front end keeps it in step with the wall clock;
// the headless one only advances it, so that waits cost no time in tests.
class Clock {
public:
    uint64_t NowMs() const { return m_now_ms; }
    void Advance(uint64_t delta_ms) { m_now_ms += delta_ms; }
    void Set(uint64_t now_ms) { m_now_ms = now_ms; }
    // The total of every Delay the programs asked for, and how many there were.
    uint64_t DelayedMs() const { return m_delayed_ms; }
    uint64_t DelayCount() const { return m_delay_count; }
    void CountDelay(uint64_t delay_ms)
    {
        m_delayed_ms += delay_ms;
        ++m_delay_count;
    }

private:
    uint64_t m_now_ms = 0;
    uint64_t m_delayed_ms = 0;
    uint64_t m_delay_count = 0;
};

} // namespace pc
