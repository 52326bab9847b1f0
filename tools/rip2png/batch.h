#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "convert.h"

// Many pictures at once: worker threads that each take the next picture not yet taken, and
// one reporter that prints every picture's messages in input order, with a progress line.
namespace rip2png {

class Reporter {
public:
    // progress: show "N of M pictures" on stream, redrawn in place (a terminal).
    Reporter(std::FILE* stream, std::size_t total, bool progress);

    // A line printed at once, above the progress line.
    void Line(const std::string& text);
    // Picture index is done; its messages are printed when every earlier picture's are.
    void Finished(std::size_t index, JobResult result);
    // Clears the progress line.
    void End();

    bool Has(std::size_t index) const { return index < m_total && m_have[index]; }
    bool AnyFailed() const { return m_failed; }
    bool AnyWarned() const { return m_warned; }

private:
    void Print(const std::string& text);
    void DrawProgress();

    std::FILE* m_stream;
    std::size_t m_total;
    bool m_progress;
    bool m_progress_shown = false;
    std::size_t m_next = 0;
    std::size_t m_done = 0;
    std::vector<bool> m_have;
    std::vector<JobResult> m_results;
    bool m_failed = false;
    bool m_warned = false;
};

// What RunBatch does with each picture.
struct BatchSteps {
    // Called from several threads at once.
    std::function<JobResult(std::size_t)> convert;
    // Run once the workers are started, before any result is reported.
    std::function<void()> started;
};

// Runs steps.convert(i) for every i below count, in workers threads at a time (in this thread
// when workers is 1 or count is 1), and hands each result to reporter. Pictures are taken in
// the order of take_order (every index once), results reported in index order.
void RunBatch(std::size_t count,
              int workers,
              const std::vector<std::size_t>& take_order,
              const BatchSteps& steps,
              Reporter& reporter);

// The processors this process may run on.
int AvailableProcessors();

} // namespace rip2png
