/*
 * Gives tests a real pseudo-terminal and a way to compare terminal modes. A thread collects what
 * arrives at the master side in m_output, which the mutex guards, while the test types through the
 * same master. Check Ok() first, since a failed openpty starts no thread. Reading has to stop
 * before the master is closed, or the thread would poll a descriptor that is gone.
 */
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal of a given size, with a thread that drains the master side all the time
// so that nothing written to the terminal ever blocks.
class PtyPair {
public:
    PtyPair(int columns, int rows)
    {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        m_ok = openpty(&m_master, &m_slave, nullptr, nullptr, &size) == 0;
        if (m_ok) {
            // Started in the body, when m_stop, m_mutex and m_output, which are declared after
            // m_reader and used by Drain, already exist.
            m_reader = std::thread([this] { Drain(); });
        }
    }
    ~PtyPair()
    {
        StopReading();
        if (m_master >= 0) {
            close(m_master);
        }
        if (m_slave >= 0) {
            close(m_slave);
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return m_ok; }
    int Slave() const { return m_slave; }
    int Master() const { return m_master; }

    void Type(const std::string& bytes) const
    {
        ssize_t written = write(m_master, bytes.data(), bytes.size());
        (void)written;
    }
    std::string Output()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_output;
    }
    // Can be called again, as joinable() is false after the first join. The wait is short, because
    // the poll in Drain gives up after 10 ms and m_stop is looked at again.
    void StopReading()
    {
        m_stop = true;
        if (m_reader.joinable()) {
            m_reader.join();
        }
    }
    // Hangs the terminal up, as when its window is closed.
    void CloseMaster()
    {
        StopReading();
        close(m_master);
        // Keeps the destructor from closing the descriptor a second time.
        m_master = -1;
    }

private:
    void Drain()
    {
        char buffer[65536];
        while (!m_stop) {
            pollfd fd{m_master, POLLIN, 0};
            if (poll(&fd, 1, 10) <= 0) {
                continue;
            }
            ssize_t got = read(m_master, buffer, sizeof buffer);
            if (got <= 0) {
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_output.append(buffer, static_cast<std::size_t>(got));
        }
    }

    bool m_ok = false;
    int m_master = -1;
    int m_slave = -1;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_output;
};

// Compares the four flag words, the control characters and both speeds; c_line takes no part.
inline bool SameModes(const termios& a, const termios& b)
{
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
        a.c_lflag != b.c_lflag) {
        return false;
    }
    for (int i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) {
            return false;
        }
    }
    return cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}
