/*
 * Checks that output is queued without blocking, arrives in order, and can be drained, dropped or
 * given up when the reader is slow or gone. A Link supplies the descriptor and leaves its far end
 * unread until the test calls ReadAll, so a large Send fills the kernel's buffer and the rest
 * stays in the TerminalWriter's queue. The tests then compare BytesWritten, Pending and the bytes
 * read at the far end. The fixture ignores SIGPIPE, so that writing to a closed pipe gives an
 * error and does not kill the process.
 */
#include <chrono>
#include <csignal>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "terminal/terminal_writer.h"

namespace {

using frontends::TerminalWriter;

// The ways a writer meets its descriptor: a terminal it can open again, and two it must write
// through the shared description (a pseudo-terminal's master side, whose name would open a new
// one, and a pipe).
enum class Route {
    TerminalSlave,
    TerminalMaster,
    Pipe,
};

const char* RouteName(Route route)
{
    switch (route) {
    case Route::TerminalSlave: return "terminal";
    case Route::TerminalMaster: return "pty master";
    case Route::Pipe: return "pipe";
    }
    return "?";
}

// A link whose far end nobody reads until the test does.
class Link {
public:
    explicit Link(Route route)
    {
        if (route == Route::Pipe) {
            int fds[2];
            m_ok = ::pipe(fds) == 0;
            m_read = fds[0];
            m_write = fds[1];
            return;
        }
        // Stays -1 if openpty fails, which tells the destructor that there is nothing to close.
        int master = -1;
        int slave = -1;
        m_ok = ::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0;
        // Raw mode is needed for a byte-exact comparison. Otherwise the driver could change line
        // ends or echo, and bytes written to the master would wait for a newline before the slave
        // could read them.
        termios raw{};
        m_ok = m_ok && ::tcgetattr(slave, &raw) == 0;
        ::cfmakeraw(&raw);
        m_ok = m_ok && ::tcsetattr(slave, TCSANOW, &raw) == 0;
        // The master and the slave swap roles with the route: whichever end is written, the other
        // is read.
        m_write = route == Route::TerminalSlave ? slave : master;
        m_read = route == Route::TerminalSlave ? master : slave;
    }
    ~Link()
    {
        // Harmless after an earlier call, because CloseReader resets the descriptor to -1.
        CloseReader();
        if (m_write >= 0) {
            ::close(m_write);
        }
    }
    // A copy would close the same two descriptors a second time.
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool Ok() const { return m_ok; }
    int WriteFd() const { return m_write; }
    void CloseReader()
    {
        if (m_read >= 0) {
            ::close(m_read);
            m_read = -1;
        }
    }
    // Reads until nothing comes for 300 ms, pausing between reads.
    std::string ReadAll(std::size_t step, std::chrono::milliseconds pause) const
    {
        std::string got;
        std::string buffer(step, '\0');
        while (true) {
            pollfd entry{m_read, POLLIN, 0};
            // Also ends on a hang-up with nothing left to read, where poll reports an event
            // without POLLIN.
            if (::poll(&entry, 1, 300) <= 0 || (entry.revents & POLLIN) == 0) {
                return got;
            }
            const ssize_t n = ::read(m_read, buffer.data(), buffer.size());
            if (n <= 0) {
                return got;
            }
            got.append(buffer, 0, static_cast<std::size_t>(n));
            // Sets the speed of the reader; a pause of 0 reads as fast as the bytes come.
            std::this_thread::sleep_for(pause);
        }
    }

private:
    bool m_ok = false;
    int m_read = -1;
    int m_write = -1;
};

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The i / 251 term shifts the letters by one after every 251 bytes, so lost or swapped
        // blocks show up. Byte 251 is (1757 + 1) % 26 = 16, a q, where the plain step of 7 would
        // give a p. The result has lower-case letters only, so it cannot be mistaken for the END
        // marker.
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return bytes;
}

constexpr Route AllRoutes[] = {Route::TerminalSlave, Route::TerminalMaster, Route::Pipe};

class TerminalWriterTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous_pipe = std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { std::signal(SIGPIPE, m_previous_pipe); }

private:
    void (*m_previous_pipe)(int) = SIG_DFL;
};

TEST_F(TerminalWriterTest, NeverBlocksKeepsTheSharedModeAndDeliversInOrder)
{
    // More than a pipe or a pseudo-terminal takes by default, so part of it has to stay queued.
    const std::string bytes = Pattern(128 * 1024);
    for (Route route : AllRoutes) {
        SCOPED_TRACE(RouteName(route));
        Link link(route);
        ASSERT_TRUE(link.Ok());
        // O_NONBLOCK belongs to the open file description, which other processes may share, such
        // as the shell. The writer must therefore leave these flags alone, both while it lives and
        // after it has gone.
        const int flags = ::fcntl(link.WriteFd(), F_GETFL);
        std::string got;
        {
            TerminalWriter writer(link.WriteFd());
            writer.Send(bytes); // returns although nobody reads
            EXPECT_TRUE(writer.Pending());
            EXPECT_FALSE(writer.Pump());
            EXPECT_GT(writer.BytesWritten(), 0u);
            EXPECT_LT(writer.BytesWritten(), bytes.size());
            EXPECT_EQ(::fcntl(link.WriteFd(), F_GETFL), flags);
            // A different descriptor shows that the writer opened the terminal again for itself.
            EXPECT_EQ(writer.Descriptor() == link.WriteFd(), route != Route::TerminalSlave);

            // A slow reader: the drain goes on while it reads, for longer than its idle time.
            std::thread reader([&] { got = link.ReadAll(2048, std::chrono::milliseconds(10)); });
            // At 2048 bytes every 10 ms, 128 KiB take at least 64 reads, or about 640 ms. That is
            // well over the 250 given here, so the limit must apply to time without progress and
            // not to the whole drain.
            const bool drained = writer.Drain(250);
            // The reader thread fills got, which may be looked at only after the join.
            reader.join();
            EXPECT_TRUE(drained);
            EXPECT_FALSE(writer.Pending());
            EXPECT_FALSE(writer.Broken());
            EXPECT_EQ(writer.BytesWritten(), bytes.size());
        }
        EXPECT_EQ(::fcntl(link.WriteFd(), F_GETFL), flags);
        // Compared with == so that a failure prints two sizes and not 128 KiB of text.
        EXPECT_TRUE(got == bytes) << got.size() << " bytes read of " << bytes.size();
    }
}

TEST_F(TerminalWriterTest, DrainGivesUpAndDiscardDropsQueueAndDriverBytes)
{
    // The pipe is left out because it has no terminal driver that could be told to give up its
    // bytes.
    for (Route route : {Route::TerminalSlave, Route::TerminalMaster}) {
        SCOPED_TRACE(RouteName(route));
        Link link(route);
        ASSERT_TRUE(link.Ok());
        TerminalWriter writer(link.WriteFd());
        writer.Send(Pattern(512 * 1024));
        const auto start = std::chrono::steady_clock::now();
        // Nobody reads, so no byte can move and the full idle time has to pass.
        EXPECT_FALSE(writer.Drain(50));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
        EXPECT_TRUE(writer.Pending());
        const uint64_t written = writer.BytesWritten();

        writer.Discard();
        EXPECT_FALSE(writer.Pending());
        writer.Send("END");
        // Succeeds without a reader, because Discard has made room in the driver for these three
        // bytes.
        EXPECT_TRUE(writer.Drain(1000));
        const std::string got = link.ReadAll(65536, std::chrono::milliseconds(0));
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got.substr(got.size() - 3), "END");
        EXPECT_LT(got.size(), written) << "the terminal driver's bytes were given up";
    }
}

// The counterpart of Discard: what was already written must still arrive, and just the part not
// yet handed over is lost.
TEST_F(TerminalWriterTest, DropQueuedKeepsWhatTheDriverHolds)
{
    Link link(Route::TerminalSlave);
    ASSERT_TRUE(link.Ok());
    TerminalWriter writer(link.WriteFd());
    writer.Send(Pattern(512 * 1024));
    ASSERT_TRUE(writer.Pending());
    const uint64_t written = writer.BytesWritten();
    writer.DropQueued();
    EXPECT_FALSE(writer.Pending());
    writer.Send("END");
    std::string got;
    // Needed during the drain, as the driver is still full and takes END only once someone reads.
    std::thread reader([&] { got = link.ReadAll(65536, std::chrono::milliseconds(0)); });
    EXPECT_TRUE(writer.Drain(1000));
    reader.join();
    EXPECT_EQ(got.size(), written + 3);
    EXPECT_EQ(got.substr(got.size() - 3), "END");
}

TEST_F(TerminalWriterTest, AClosedFarEndBreaksTheWriterForGood)
{
    // A hung-up terminal, and a pipe whose reader has gone.
    for (Route route : {Route::TerminalSlave, Route::Pipe}) {
        SCOPED_TRACE(RouteName(route));
        Link link(route);
        ASSERT_TRUE(link.Ok());
        TerminalWriter writer(link.WriteFd());
        writer.Send("before");
        // Six bytes fit in the kernel's buffer, so Send passes them on at once.
        EXPECT_FALSE(writer.Pending());
        link.CloseReader();
        writer.Send(Pattern(4096));
        EXPECT_TRUE(writer.Broken());
        EXPECT_FALSE(writer.Pending());
        const uint64_t written = writer.BytesWritten();
        writer.Send("after");
        // A broken writer keeps no queue, so the drain has nothing to wait for and reports
        // success.
        EXPECT_TRUE(writer.Drain(1000));
        EXPECT_EQ(writer.BytesWritten(), written);
    }
}

// With descriptor -1 the bytes are dropped on Send. That does not count as broken, and Pump and
// Drain report an empty queue.
TEST_F(TerminalWriterTest, WithoutADescriptorDropsEverything)
{
    TerminalWriter writer(-1);
    writer.Send("bytes");
    EXPECT_FALSE(writer.Pending());
    EXPECT_TRUE(writer.Pump());
    EXPECT_TRUE(writer.Drain(0));
    EXPECT_FALSE(writer.Broken());
    EXPECT_EQ(writer.BytesWritten(), 0u);
}

} // namespace
