#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frontends {

// Output to a terminal that never blocks: what the terminal does not take at once waits in a
// buffer and goes out as the terminal reads. The terminal is opened a second time for this, in
// non-blocking mode, so that the shell's own descriptor stays blocking; where that cannot be
// done the descriptor itself is made non-blocking for the writer's lifetime.
class TerminalWriter {
public:
    explicit TerminalWriter(int fd);
    ~TerminalWriter();
    TerminalWriter(const TerminalWriter&) = delete;
    TerminalWriter& operator=(const TerminalWriter&) = delete;

    // Queues bytes behind what is pending and writes what the terminal takes now.
    void Append(std::string_view bytes);
    // Writes what the terminal takes now. True when nothing is left pending.
    bool Flush();
    bool Idle() const { return m_pending.empty(); }
    std::size_t PendingBytes() const { return m_pending.size(); }
    // The descriptor to wait on for room to write.
    int Fd() const { return m_fd; }
    // The terminal refused output for good (it was hung up).
    bool Broken() const { return m_broken; }
    // Gives up what is pending, and what the terminal's driver still holds unsent.
    void Discard();
    // Gives up only what is pending here.
    void DropPending();
    // Bytes the terminal has taken.
    uint64_t BytesWritten() const { return m_bytes_written; }

private:
    int m_fd = -1;
    int m_original_fd = -1;
    bool m_own_fd = false;
    int m_original_flags = -1;
    bool m_broken = false;
    std::string m_pending;
    std::size_t m_sent = 0; // bytes of m_pending already written
    uint64_t m_bytes_written = 0;
};

} // namespace frontends
