#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace frontends {

// Output to a terminal that never holds the program up: bytes wait in a queue of their own and
// go out as fast as the terminal takes them, so that keys and signals are acted on while a slow
// or frozen terminal is still reading.
//
// The writes go through a non-blocking file description of the terminal's own (opened again by
// name), so the descriptor that the shell shares keeps its blocking mode. Where the terminal
// cannot be opened again (not a terminal, no name, a pseudo-terminal's master side, which its
// name would open anew), the shared descriptor is written only when poll says it has room, a
// little at a time, and its mode is never changed (a program killed at any moment leaves the
// shell a blocking terminal). A terminal with less room than that little holds such a write up
// until it reads or a signal comes; a short write ends the pumping, so the caller sees the signal.
class TerminalWriter {
public:
    // A negative descriptor makes a writer that drops what it is sent.
    explicit TerminalWriter(int fd);
    ~TerminalWriter();
    TerminalWriter(const TerminalWriter&) = delete;
    TerminalWriter& operator=(const TerminalWriter&) = delete;

    // Queues the bytes behind what is pending and writes what the terminal takes at once.
    void Send(std::string_view bytes);
    // Writes what the terminal takes now, without waiting. True when nothing is left pending.
    bool Pump();
    // Waits for the terminal to take every queued byte, for as long as it goes on taking them:
    // false, with bytes still queued, once it has taken none for idle_ms.
    bool Drain(int idle_ms);
    // Gives up the queued bytes and what the terminal's driver still holds of earlier ones.
    void Discard();
    // Gives up the queued bytes only.
    void DropQueued();
    // The count of bytes ever queued: a position in the stream, for DiscardBefore.
    uint64_t QueuedTotal() const { return m_queued_total; }
    // Gives up what is still unsent of the bytes before position (and what the terminal's
    // driver holds of them), puts replacement in their place and keeps the bytes from position
    // on. False, with nothing changed, when the terminal has already taken every byte before
    // position.
    bool DiscardBefore(uint64_t position, std::string_view replacement);

    bool Pending() const { return m_sent < m_queue.size(); }
    // The descriptor to poll for POLLOUT while bytes are pending; non-blocking unless it is the
    // shared one.
    int Descriptor() const { return m_fd; }
    // The terminal refused the bytes for good (hung up, closed): nothing more is queued.
    bool Broken() const { return m_broken; }
    // Bytes the terminal has taken.
    uint64_t BytesWritten() const { return m_bytes_written; }

private:
    // True when the terminal's driver still holds bytes written before the last written_after
    // bytes (a terminal only: its output queue).
    bool DriverHoldsBytesBefore(uint64_t written_after) const;
    void Clear();

    int m_fd = -1;
    int m_shared_fd = -1;
    bool m_own = false;
    bool m_broken = false;
    std::string m_queue;
    std::size_t m_sent = 0; // bytes at the front of m_queue already written
    uint64_t m_bytes_written = 0;
    uint64_t m_queued_total = 0;
};

} // namespace frontends
