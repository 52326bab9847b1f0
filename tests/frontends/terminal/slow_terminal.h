/*
 * Plays the far end of a slow line, so that a test can run a front end on the slave side of a
 * pseudo-terminal and see what has reached the screen so far. The constructor opens the pair at 80
 * by 25 and starts the reader, which moves bytes from the master into the model screen. The model
 * is shared with the test's thread under a mutex; the rate, stop flag and byte count are atomics.
 * Check Ok() before using the slave descriptor, which is -1 if opening failed.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include "vt_screen.h"

// A pseudo-terminal read at a fixed number of bytes per second (0: not read at all, as a
// frozen session), by a thread that feeds a model terminal and answers its device attributes
// queries as a terminal does, once it has read up to them.
class SlowTerminal {
public:
    SlowTerminal(int bytes_per_s, bool answers = true)
        : m_bytes_per_s(bytes_per_s)
        , m_answers(answers)
        , m_vt(80, 25)
    {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        m_ok = openpty(&m_master, &m_slave, nullptr, nullptr, &size) == 0;
        if (m_ok) {
            // Started in the constructor's body, once all members are built, because the thread
            // also uses those declared after m_reader.
            m_reader = std::thread([this] { Read(); });
        }
    }
    ~SlowTerminal()
    {
        // Stop and join before closing, so that the reader never works on a closed descriptor.
        m_stop = true;
        if (m_reader.joinable()) {
            m_reader.join();
        }
        if (m_ok) {
            close(m_master);
            close(m_slave);
        }
    }
    SlowTerminal(const SlowTerminal&) = delete;
    SlowTerminal& operator=(const SlowTerminal&) = delete;

    bool Ok() const { return m_ok; }
    int Slave() const { return m_slave; }
    void SetRate(int bytes_per_s) { m_bytes_per_s = bytes_per_s; }
    void Type(const std::string& bytes)
    {
        ssize_t ignored = write(m_master, bytes.data(), bytes.size());
        (void)ignored;
    }
    // Runs check on the model terminal under its lock.
    template<typename F> auto With(F check)
    {
        // The mutex is not recursive, so check must not call With again.
        std::lock_guard<std::mutex> lock(m_mutex);
        return check(static_cast<const VtScreen&>(m_vt));
    }
    long BytesRead() const { return m_bytes_read; }

private:
    void Read()
    {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        long allowed_read = 0;
        char buffer[65536];
        while (!m_stop) {
            std::this_thread::sleep_for(milliseconds(1));
            const double seconds = duration<double>(steady_clock::now() - start).count();
            const int rate = m_bytes_per_s;
            if (rate <= 0) {
                continue;
            }
            allowed_read = std::max(allowed_read, m_bytes_read.load());
            // Counted from the thread's start, so time lost to sleeping is made up: at 960 bytes
            // per second, 0.5 s in with 400 bytes read, 480 - 400 leaves 80.
            const long budget = static_cast<long>(seconds * rate) - m_bytes_read;
            if (budget <= 0) {
                continue;
            }
            pollfd fd{m_master, POLLIN, 0};
            // A poll that does not wait keeps read() from blocking on a quiet line, which would
            // keep the loop from seeing m_stop.
            if (poll(&fd, 1, 0) <= 0) {
                continue;
            }
            const auto want = static_cast<std::size_t>(std::min<long>(budget, sizeof buffer));
            ssize_t got = read(m_master, buffer, want);
            if (got <= 0) {
                continue;
            }
            m_bytes_read += got;
            int answers_due = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_vt.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
                answers_due = m_vt.Queries() - m_answered;
                m_answered = m_vt.Queries();
            }
            // Sent after the lock is released, so a write that blocks does not hold up With.
            for (int i = 0; m_answers && i < answers_due; ++i) {
                Type("\x1b[?62;22c");
            }
        }
    }

    std::atomic<int> m_bytes_per_s;
    bool m_answers;
    bool m_ok = false;
    int m_master = -1;
    int m_slave = -1;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_bytes_read{0};
    std::mutex m_mutex;
    VtScreen m_vt;
    int m_answered = 0;
};
