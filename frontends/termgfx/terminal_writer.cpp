/*
 * Keeps output in one string, with m_sent marking how much of it has been written. Send appends
 * and calls Pump, which writes until the queue is empty or the terminal takes no more; Drain
 * repeats Pump between short polls. A write error that cannot be retried sets m_broken for good,
 * and from then on Send ignores its bytes.
 */
#include "terminal_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace frontends {

namespace {

// What poll's POLLOUT promises of a terminal's room: its wake-up threshold of 256 bytes.
constexpr std::size_t SharedChunkBytes = 256;

} // namespace

TerminalWriter::TerminalWriter(int fd)
    : m_fd(fd)
    , m_shared_fd(fd)
{
    // If either step fails, m_fd stays the caller's descriptor and m_own stays false, so Pump
    // polls before each write and the destructor does not close it.
    char name[256];
    if (::ttyname_r(fd, name, sizeof name) == 0) {
        const int own = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (own >= 0) {
            m_fd = own;
            m_own = true;
        }
    }
}

TerminalWriter::~TerminalWriter()
{
    if (m_own) {
        ::close(m_fd);
    }
}

void TerminalWriter::Send(std::string_view bytes)
{
    if (m_broken) {
        return;
    }
    if (m_sent == m_queue.size()) {
        m_queue.clear();
        m_sent = 0;
    }
    m_queue.append(bytes);
    Pump();
}

void TerminalWriter::Pump()
{
    while (Pending() && !m_broken) {
        std::size_t count = m_queue.size() - m_sent;
        if (!m_own) {
            pollfd entry{m_fd, POLLOUT, 0};
            if (::poll(&entry, 1, 0) <= 0 || (entry.revents & POLLOUT) == 0) {
                if ((entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                    m_broken = true;
                }
                return;
            }
            // 600 bytes go out as 256, 256 and 88, with a new poll before each.
            count = std::min(count, SharedChunkBytes);
        }
        const ssize_t written = ::write(m_fd, m_queue.data() + m_sent, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A full terminal is no failure: the rest stays queued for the next Pump.
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                m_broken = true;
            }
            return;
        }
        m_sent += static_cast<std::size_t>(written);
    }
    if (!Pending()) {
        m_queue.clear();
        m_sent = 0;
    }
}

bool TerminalWriter::Drain(int idle_ms)
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(idle_ms);
    Pump();
    while (Pending() && !m_broken) {
        const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{m_fd, POLLOUT, 0};
        ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 20)));
        const std::size_t before = m_queue.size() - m_sent;
        Pump();
        // Only progress moves the deadline, so the whole wait can last much longer than idle_ms.
        if (m_queue.size() - m_sent < before) {
            deadline = Clock::now() + std::chrono::milliseconds(idle_ms);
        }
    }
    return !Pending();
}

void TerminalWriter::Discard()
{
    DropQueued();
    ::tcflush(m_shared_fd, TCOFLUSH);
}

void TerminalWriter::DropQueued()
{
    m_queue.clear();
    m_sent = 0;
}

} // namespace frontends
