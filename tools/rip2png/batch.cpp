/*
 * Turns job results that arrive in any order into messages printed in index order, around a
 * progress line that is erased and redrawn. RunBatch's threads draw positions from a shared
 * counter, convert outside the lock, and call Reporter::Finished under one mutex. The Reporter
 * does no locking of its own, so that mutex is what keeps its state whole.
 */
#include "batch.h"

#include <atomic>
#include <mutex>
#include <thread>

#include <sched.h>
#include <unistd.h>

namespace rip2png {

Reporter::Reporter(std::FILE* stream, std::size_t total, bool progress)
    : m_stream(stream)
    , m_total(total)
    , m_progress(progress)
    , m_have(total, false)
    , m_results(total)
{
    DrawProgress();
}

void Reporter::Print(const std::string& text)
{
    if (text.empty()) {
        return;
    }
    if (m_progress_shown) {
        std::fputs("\r\x1b[K", m_stream);
        m_progress_shown = false;
    }
    std::fputs(text.c_str(), m_stream);
}

void Reporter::DrawProgress()
{
    if (!m_progress) {
        return;
    }
    std::fprintf(m_stream, "\r\x1b[Krip2png: %zu of %zu pictures", m_done, m_total);
    m_progress_shown = true;
    std::fflush(m_stream);
}

void Reporter::Line(const std::string& text)
{
    Print(text + "\n");
    DrawProgress();
}

void Reporter::Finished(std::size_t index, JobResult result)
{
    // A repeated index would count twice in m_done and overwrite a stored result, so it is
    // dropped.
    if (index >= m_total || m_have[index]) {
        return;
    }
    m_have[index] = true;
    m_results[index] = std::move(result);
    ++m_done;
    // Prints the unbroken run that is now ready. With results arriving as 2, 0, 1: 2 is only
    // stored, 0 prints at once, and 1 prints and releases 2.
    while (m_next < m_total && m_have[m_next]) {
        JobResult& next = m_results[m_next];
        Print(next.messages);
        m_failed = m_failed || next.outcome == Outcome::Failed;
        m_warned = m_warned || next.warned;
        next = JobResult{};
        ++m_next;
    }
    DrawProgress();
}

void Reporter::End()
{
    if (m_progress_shown) {
        std::fputs("\r\x1b[K", m_stream);
        m_progress_shown = false;
    }
    std::fflush(m_stream);
}

int AvailableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask can be smaller than the number of processors online, as under taskset;
    // that number is the fallback when the call fails.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void RunBatch(std::size_t count,
              int workers,
              const std::vector<std::size_t>& take_order,
              const BatchSteps& steps,
              Reporter& reporter)
{
    if (workers > static_cast<int>(count)) {
        workers = static_cast<int>(count);
    }
    // Without a pool take_order is not used: pictures go in index order. With a count of 0 only
    // the start step runs.
    if (workers <= 1) {
        steps.started();
        for (std::size_t i = 0; i < count; ++i) {
            reporter.Finished(i, steps.convert(i));
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex reporting;
    const auto work = [&] {
        for (;;) {
            // Each thread gets a different position, so no entry of take_order is handed out
            // twice.
            const std::size_t taken = next.fetch_add(1);
            if (taken >= take_order.size()) {
                return;
            }
            const std::size_t index = take_order[taken];
            JobResult result = steps.convert(index);
            const std::lock_guard<std::mutex> in_order(reporting);
            reporter.Finished(index, std::move(result));
        }
    };
    std::vector<std::thread> pool;
    {
        // No result is reported before the start step has run.
        const std::lock_guard<std::mutex> first(reporting);
        for (int w = 0; w < workers; ++w) {
            pool.emplace_back(work);
        }
        steps.started();
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
}

} // namespace rip2png
