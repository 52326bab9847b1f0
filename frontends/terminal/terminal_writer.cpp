#include "terminal_writer.h"

#include <cerrno>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace frontends {

TerminalWriter::TerminalWriter(int fd)
    : m_fd(fd)
    , m_original_fd(fd)
{
    if (fd < 0) {
        return;
    }
    char name[256];
    if (isatty(fd) == 1 && ttyname_r(fd, name, sizeof name) == 0) {
        int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (own >= 0) {
            m_fd = own;
            m_own_fd = true;
            return;
        }
    }
    m_original_flags = fcntl(fd, F_GETFL);
    if (m_original_flags >= 0) {
        fcntl(fd, F_SETFL, m_original_flags | O_NONBLOCK);
    }
}

TerminalWriter::~TerminalWriter()
{
    if (m_own_fd) {
        close(m_fd);
    } else if (m_original_flags >= 0) {
        fcntl(m_original_fd, F_SETFL, m_original_flags);
    }
}

void TerminalWriter::Append(std::string_view bytes)
{
    if (m_broken || m_fd < 0) {
        return;
    }
    m_pending.append(bytes);
    Flush();
}

bool TerminalWriter::Flush()
{
    while (!m_broken && m_sent < m_pending.size()) {
        ssize_t written = write(m_fd, m_pending.data() + m_sent, m_pending.size() - m_sent);
        if (written > 0) {
            m_sent += static_cast<std::size_t>(written);
            m_bytes_written += static_cast<uint64_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        m_broken = true; // the terminal went away (hang-up); nothing more can be shown
    }
    if (m_broken || m_sent == m_pending.size()) {
        m_pending.clear();
        m_sent = 0;
    } else if (m_sent > 65536) {
        m_pending.erase(0, m_sent);
        m_sent = 0;
    }
    return m_pending.empty();
}

void TerminalWriter::DropPending()
{
    m_pending.clear();
    m_sent = 0;
}

void TerminalWriter::Discard()
{
    DropPending();
    if (m_fd >= 0 && isatty(m_fd) == 1) {
        tcflush(m_fd, TCOFLUSH);
    }
}

} // namespace frontends
