#include "batch.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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
    if (index >= m_total || m_have[index]) {
        return;
    }
    m_have[index] = true;
    m_results[index] = std::move(result);
    ++m_done;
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

namespace {

// Records from a worker to the parent: a picture taken, or a picture done with its result.
enum class RecordKind : uint8_t { Started = 0, Done = 1 };

struct RecordHeader {
    uint32_t index = 0;
    RecordKind kind = RecordKind::Started;
    uint8_t outcome = 0;
    uint8_t warned = 0;
    uint8_t unused = 0;
    uint32_t length = 0;
};

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SendRecord(int fd, std::size_t index, RecordKind kind, const JobResult* result)
{
    RecordHeader header;
    header.index = static_cast<uint32_t>(index);
    header.kind = kind;
    if (result != nullptr) {
        header.outcome = static_cast<uint8_t>(result->outcome);
        header.warned = result->warned ? 1 : 0;
        header.length = static_cast<uint32_t>(result->messages.size());
    }
    std::string record(sizeof header, '\0');
    std::memcpy(record.data(), &header, sizeof header);
    if (result != nullptr) {
        record += result->messages;
    }
    return WriteAll(fd, record.data(), record.size());
}

[[noreturn]] void RunWorker(int fd,
                            std::atomic<std::size_t>& next,
                            const std::vector<std::size_t>& take_order,
                            pid_t parent,
                            const std::function<JobResult(std::size_t)>& convert)
{
    // A worker ends with the parent, so that no picture is drawn for nobody.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        ::_exit(1);
    }
    for (;;) {
        const std::size_t taken = next.fetch_add(1);
        if (taken >= take_order.size()) {
            break;
        }
        const std::size_t index = take_order[taken];
        if (!SendRecord(fd, index, RecordKind::Started, nullptr)) {
            ::_exit(1);
        }
        const JobResult result = convert(index);
        if (!SendRecord(fd, index, RecordKind::Done, &result)) {
            ::_exit(1);
        }
    }
    ::_exit(0);
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
    bool busy = false;
    std::size_t current = 0;
};

std::string DescribeEnd(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal_number = WTERMSIG(status);
        const char* name = ::strsignal(signal_number);
        return std::string("the drawing process ended by signal ") + std::to_string(signal_number) +
               (name != nullptr ? std::string(" (") + name + ")" : std::string());
    }
    return "the drawing process ended with exit code " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Takes every complete record off the front of worker.buffer.
void TakeRecords(Worker& worker, Reporter& reporter)
{
    for (;;) {
        if (worker.buffer.size() < sizeof(RecordHeader)) {
            return;
        }
        RecordHeader header;
        std::memcpy(&header, worker.buffer.data(), sizeof header);
        const std::size_t size = sizeof header + header.length;
        if (worker.buffer.size() < size) {
            return;
        }
        if (header.kind == RecordKind::Started) {
            worker.busy = true;
            worker.current = header.index;
        } else {
            JobResult result;
            result.outcome = static_cast<Outcome>(header.outcome);
            result.warned = header.warned != 0;
            result.messages = worker.buffer.substr(sizeof header, header.length);
            worker.busy = false;
            reporter.Finished(header.index, std::move(result));
        }
        worker.buffer.erase(0, size);
    }
}

} // namespace

int AvailableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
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
    const std::function<JobResult(std::size_t)>& convert = steps.convert;
    if (workers > static_cast<int>(count)) {
        workers = static_cast<int>(count);
    }
    void* shared = workers > 1 ? ::mmap(nullptr,
                                        sizeof(std::atomic<std::size_t>),
                                        PROT_READ | PROT_WRITE,
                                        MAP_SHARED | MAP_ANONYMOUS,
                                        -1,
                                        0)
                               : MAP_FAILED;
    if (shared == MAP_FAILED) {
        steps.started();
        for (std::size_t i = 0; i < count; ++i) {
            reporter.Finished(i, convert(i));
        }
        return;
    }
    auto* next = new (shared) std::atomic<std::size_t>(0);

    std::fflush(nullptr);
    const pid_t parent = ::getpid();
    std::vector<Worker> pool;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            break;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            break;
        }
        if (pid == 0) {
            ::close(fds[0]);
            for (const Worker& other : pool) {
                ::close(other.fd);
            }
            RunWorker(fds[1], *next, take_order, parent, convert);
        }
        ::close(fds[1]);
        Worker worker;
        worker.pid = pid;
        worker.fd = fds[0];
        pool.push_back(std::move(worker));
    }

    steps.started();
    std::size_t open_pipes = pool.size();
    while (open_pipes > 0) {
        std::vector<pollfd> polled;
        std::vector<Worker*> owners;
        for (Worker& worker : pool) {
            if (worker.fd >= 0) {
                polled.push_back(pollfd{worker.fd, POLLIN, 0});
                owners.push_back(&worker);
            }
        }
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].revents == 0) {
                continue;
            }
            Worker& worker = *owners[i];
            char chunk[4096];
            const ssize_t got = ::read(worker.fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got > 0) {
                worker.buffer.append(chunk, static_cast<std::size_t>(got));
                TakeRecords(worker, reporter);
                continue;
            }
            ::close(worker.fd);
            worker.fd = -1;
            --open_pipes;
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (worker.busy) {
                reporter.Finished(worker.current,
                                  steps.crashed(worker.current,
                                                static_cast<int>(worker.pid),
                                                DescribeEnd(status)));
            }
        }
    }
    ::munmap(shared, sizeof(std::atomic<std::size_t>));
    // Pictures that no worker finished nor died on (none could be started, or a worker was
    // killed between two pictures) are drawn here.
    for (std::size_t i = 0; i < count; ++i) {
        if (!reporter.Has(i)) {
            reporter.Finished(i, convert(i));
        }
    }
}

} // namespace rip2png
