#pragma once

#include <string>
#include <string_view>

namespace frontends {

// Output to a terminal that never holds the program up: bytes wait in a buffer of their own and
// go out as fast as the terminal takes them, so that keys and signals are acted on while a slow
// or frozen terminal is still reading a picture.
//
// The writes go through a non-blocking file description of the terminal's own (opened again by
// name), so the descriptor that the shell shares keeps its blocking mode. Where the terminal
// cannot be opened again, the shared descriptor is written only when poll says it has room, a
// little at a time.
class TerminalWriter {
public:
    explicit TerminalWriter(int fd);
    ~TerminalWriter();
    TerminalWriter(const TerminalWriter&) = delete;
    TerminalWriter& operator=(const TerminalWriter&) = delete;

    // Queues the bytes and writes what the terminal takes at once.
    void Send(std::string_view bytes);
    // Writes what the terminal takes now, without waiting.
    void Pump();
    // Waits for the terminal to take every queued byte, for as long as it goes on taking them:
    // false, with bytes still queued, once it has taken none for idle_ms.
    bool Drain(int idle_ms);
    // Gives up the queued bytes and what the terminal driver still holds of earlier ones.
    void Discard();
    // Gives up the queued bytes only (the driver's were given up already).
    void DropQueued();

    bool Pending() const { return !m_broken && m_sent < m_queue.size(); }
    // The descriptor to poll for POLLOUT while bytes are pending.
    int Descriptor() const { return m_fd; }
    // The terminal refused the bytes (hung up, closed): nothing more is queued.
    bool Broken() const { return m_broken; }

private:
    int m_fd = -1;
    int m_shared_fd = -1;
    bool m_own = false;
    bool m_broken = false;
    std::string m_queue;
    std::size_t m_sent = 0;
};

} // namespace frontends
