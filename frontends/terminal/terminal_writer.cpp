#include "terminal_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace frontends {

namespace {

// What poll's POLLOUT promises of a terminal's room: its wake-up threshold of 256 bytes.
constexpr std::size_t SharedChunkBytes = 256;
// Written bytes at the front of the queue are let go of in steps this large.
constexpr std::size_t CompactBytes = 65536;

bool IsPseudoTerminalMaster(int fd)
{
    unsigned int number = 0;
    return ::ioctl(fd, TIOCGPTN, &number) == 0;
}

} // namespace

TerminalWriter::TerminalWriter(int fd)
    : m_fd(fd)
    , m_shared_fd(fd)
{
    if (fd < 0 || ::isatty(fd) != 1 || IsPseudoTerminalMaster(fd)) {
        return;
    }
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

void TerminalWriter::Clear()
{
    m_queue.clear();
    m_sent = 0;
}

void TerminalWriter::Send(std::string_view bytes)
{
    if (m_broken || m_fd < 0) {
        return;
    }
    m_queue.append(bytes);
    m_queued_total += bytes.size();
    Pump();
}

bool TerminalWriter::Pump()
{
    while (Pending() && !m_broken) {
        std::size_t count = m_queue.size() - m_sent;
        if (!m_own) {
            pollfd entry{m_fd, POLLOUT, 0};
            if (::poll(&entry, 1, 0) <= 0) {
                break;
            }
            if ((entry.revents & POLLOUT) == 0) {
                m_broken = (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
                break;
            }
            count = std::min(count, SharedChunkBytes);
        }
        const ssize_t written = ::write(m_fd, m_queue.data() + m_sent, count);
        if (written > 0) {
            m_sent += static_cast<std::size_t>(written);
            m_bytes_written += static_cast<uint64_t>(written);
            if (static_cast<std::size_t>(written) < count) {
                break; // out of room, or a signal came: the caller looks again
            }
            continue;
        }
        if (written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        m_broken = true; // hung up or closed: nothing more can be shown
    }
    if (m_broken || !Pending()) {
        Clear();
    } else if (m_sent >= CompactBytes) {
        m_queue.erase(0, m_sent);
        m_sent = 0;
    }
    return !Pending();
}

bool TerminalWriter::Drain(int idle_ms)
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(idle_ms);
    Pump();
    while (Pending()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{m_fd, POLLOUT, 0};
        ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 20)));
        const uint64_t before = m_bytes_written;
        Pump();
        if (m_bytes_written != before) {
            deadline = Clock::now() + std::chrono::milliseconds(idle_ms);
        }
    }
    return true;
}

void TerminalWriter::Discard()
{
    Clear();
    if (m_shared_fd >= 0 && ::isatty(m_shared_fd) == 1) {
        ::tcflush(m_shared_fd, TCOFLUSH);
    }
}

void TerminalWriter::DropQueued()
{
    Clear();
}

bool TerminalWriter::DriverHoldsBytesBefore(uint64_t written_after) const
{
    // The terminal's driver keeps the last bytes written until the terminal reads them; when it
    // holds more than were written from position on, some of its bytes come before position.
    int held = 0;
    if (m_shared_fd < 0 || ::isatty(m_shared_fd) != 1 ||
        ::ioctl(m_shared_fd, TIOCOUTQ, &held) != 0) {
        return false;
    }
    return held > 0 && static_cast<uint64_t>(held) > written_after;
}

bool TerminalWriter::DiscardBefore(uint64_t position, std::string_view replacement)
{
    if (m_broken || m_fd < 0 || position > m_queued_total) {
        return false;
    }
    // Queue bytes before position that are still unsent: the queue ends at m_queued_total.
    const uint64_t kept = m_queued_total - position;
    const std::size_t unsent = m_queue.size() - m_sent;
    if (kept >= unsent && !DriverHoldsBytesBefore(kept - unsent)) {
        return false; // every byte before position has gone out
    }
    if (kept > m_queue.size()) {
        return false; // bytes from position on have left the queue: they cannot be sent again
    }
    // The bytes from position on, also those written already: the driver's copy is flushed.
    std::string rest = m_queue.substr(m_queue.size() - static_cast<std::size_t>(kept));
    Clear();
    if (m_shared_fd >= 0 && ::isatty(m_shared_fd) == 1) {
        ::tcflush(m_shared_fd, TCOFLUSH);
    }
    m_queue.append(replacement);
    m_queue.append(rest);
    m_queued_total += replacement.size();
    Pump();
    return true;
}

} // namespace frontends
