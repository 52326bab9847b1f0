#pragma once

// Processes for the window tests: an Xvfb server of the test's own on a free display, the
// program under test, and the X tools (xdotool, xwd) that look at and type into its window.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

inline std::optional<std::string> FindTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    dirs += ":/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

inline std::string ReadAvailable(int fd, int wait_ms)
{
    std::string out;
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, wait_ms) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        wait_ms = 0;
    }
    return out;
}

// A child process with its standard output on a pipe. The environment is the test's, with
// DISPLAY set as given (or removed when empty) and WAYLAND_DISPLAY removed.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& display)
    {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                entry.rfind("ASAN_OPTIONS=", 0) == 0) {
                continue;
            }
            env.push_back(entry);
        }
        if (!display.empty()) {
            env.push_back("DISPLAY=" + display);
        }
        // X and SDL keep some memory to the end on purpose; the viewer's own leaks are found
        // by the headless tests.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        m_pid = ::fork();
        if (m_pid == 0) {
            const int null_fd = ::open("/dev/null", O_RDWR);
            ::dup2(null_fd, 0);
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            std::vector<char*> envp;
            for (const std::string& e : env) {
                envp.push_back(const_cast<char*>(e.c_str()));
            }
            envp.push_back(nullptr);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_stdout = out[0];
        m_started = std::chrono::steady_clock::now();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_stdout >= 0) {
            ::close(m_stdout);
        }
    }

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    std::chrono::steady_clock::time_point StartTime() const { return m_started; }
    bool Running()
    {
        if (m_exited) {
            return false;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exited = true;
            m_status = status;
            return false;
        }
        return true;
    }
    // The exit code, or -1 when the process had to be killed after timeout_ms or died by a signal.
    int Wait(int timeout_ms)
    {
        const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Running()) {
            m_output += ReadAvailable(m_stdout, 10);
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &m_status, 0);
                m_exited = true;
                return -1;
            }
        }
        m_output += ReadAvailable(m_stdout, 50);
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    const std::string& Output()
    {
        if (m_stdout >= 0) {
            m_output += ReadAvailable(m_stdout, 0);
        }
        return m_output;
    }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    bool m_exited = false;
    int m_status = 0;
    std::string m_output;
    std::chrono::steady_clock::time_point m_started{};
};

// Stops a server: SIGTERM, then SIGKILL when it is still there after two seconds.
inline void StopProcess(pid_t pid)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

// True when the X server of display :number completes a connection setup before the deadline:
// the 12-byte setup request (no authorization) is answered with Success. The socket is looked
// for as the X libraries do: the abstract one first, then the one in /tmp/.X11-unix.
inline bool DisplayAcceptsConnection(int number,
                                     std::chrono::steady_clock::time_point deadline,
                                     std::string& why)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    while (true) {
        for (const bool abstract : {true, false}) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                why = std::string("socket: ") + std::strerror(errno);
                return false;
            }
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::size_t offset = abstract ? 1 : 0;
            std::memcpy(address.sun_path + offset, path.c_str(), path.size());
            const auto length =
                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
                why = "cannot connect to " + std::string(abstract ? "@" : "") + path + ": " +
                      std::strerror(errno);
                ::close(fd);
                continue;
            }
            // Byte order 'l', protocol 11.0, no authorization name or data.
            const unsigned char request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            unsigned char reply = 0xff;
            bool answered = false;
            if (::send(fd, request, sizeof request, MSG_NOSIGNAL) ==
                static_cast<ssize_t>(sizeof request)) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now());
                pollfd entry{fd, POLLIN, 0};
                answered =
                        ::poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0))) == 1 &&
                        ::read(fd, &reply, 1) == 1;
            }
            ::close(fd);
            if (answered && reply == 1) {
                return true;
            }
            why = answered ? "the server refused the connection (setup reply " +
                                     std::to_string(reply) + ")"
                           : "no answer to the connection setup";
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Xvfb on a free display. The number is drawn at random from 100 to 999 rather than taken as
// the lowest free one, so that servers of other runs on this machine (which may share the
// abstract socket namespace but not /tmp) are not met; a number in use is given up for another.
// The server counts as up once it has written its display number and newline on the
// -displayfd pipe (kept open for the server's life, so that no write of it ever fails) and a
// connection to the display completes its setup.
class Xvfb {
public:
    explicit Xvfb(const std::string& xvfb_path)
    {
        std::srand(
                static_cast<unsigned>(::getpid()) ^
                static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Up to five servers started, for numbers that another server took in the meantime.
        int started = 0;
        for (int attempt = 0; attempt < 20 && started < 5 && m_display.empty() &&
                              std::chrono::steady_clock::now() < deadline;
             ++attempt) {
            const int number = 100 + std::rand() % 900;
            if (::access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) {
                continue;
            }
            ++started;
            Start(xvfb_path, number, deadline);
        }
        if (m_display.empty() && m_failure.empty()) {
            m_failure = "no free display number found";
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb()
    {
        if (m_pid > 0) {
            StopProcess(m_pid);
        }
        if (m_display_fd >= 0) {
            ::close(m_display_fd);
        }
    }
    // ":N", or empty when no server came up.
    const std::string& Display() const { return m_display; }
    // Why no server came up: for each display tried, what went wrong and what Xvfb printed.
    const std::string& Failure() const { return m_failure; }

private:
    // Starts the server on display :number and waits, up to the deadline, until it is up.
    void
    Start(const std::string& xvfb_path, int number, std::chrono::steady_clock::time_point deadline)
    {
        const std::string display = ":" + std::to_string(number);
        int fds[2];
        if (::pipe(fds) != 0) {
            m_failure += display + ": pipe: " + std::strerror(errno) + "\n";
            return;
        }
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // What the server prints goes to an unnamed file, read back when it does not come up.
        char log_name[] = "/tmp/xvfb-log-XXXXXX";
        const int log_fd = ::mkstemp(log_name);
        if (log_fd >= 0) {
            ::unlink(log_name);
            ::fcntl(log_fd, F_SETFD, FD_CLOEXEC);
        }
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The server goes with the test, even when the test crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) {
                ::_exit(127);
            }
            ::close(fds[0]);
            const int null_fd = ::open("/dev/null", O_RDWR);
            ::dup2(null_fd, 0);
            ::dup2(log_fd >= 0 ? log_fd : null_fd, 1);
            ::dup2(log_fd >= 0 ? log_fd : null_fd, 2);
            const std::string fd_text = std::to_string(fds[1]);
            ::execl(xvfb_path.c_str(),
                    xvfb_path.c_str(),
                    display.c_str(),
                    "-displayfd",
                    fd_text.c_str(),
                    "-screen",
                    "0",
                    "1280x1024x24",
                    "-nolisten",
                    "tcp",
                    "-noreset",
                    "-bs",
                    static_cast<char*>(nullptr));
            std::fprintf(stderr, "cannot run %s: %s\n", xvfb_path.c_str(), std::strerror(errno));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string why;
        if (pid < 0) {
            why = std::string("fork: ") + std::strerror(errno);
        } else {
            const std::string reported = ReadLine(fds[0], deadline, why);
            if (why.empty() && std::atoi(reported.c_str()) != number) {
                why = "the server reported display \"" + reported + "\"";
            }
            if (why.empty() && DisplayAcceptsConnection(number, deadline, why)) {
                m_pid = pid;
                m_display_fd = fds[0];
                m_display = display;
                if (log_fd >= 0) {
                    ::close(log_fd);
                }
                return;
            }
            StopProcess(pid);
        }
        ::close(fds[0]);
        m_failure += display + ": " + why;
        if (log_fd >= 0) {
            std::string printed;
            char buffer[4096];
            ssize_t n = 0;
            off_t offset = 0;
            while ((n = ::pread(log_fd, buffer, sizeof buffer, offset)) > 0) {
                printed.append(buffer, static_cast<std::size_t>(n));
                offset += n;
            }
            ::close(log_fd);
            if (printed.size() > 4000) {
                printed = "..." + printed.substr(printed.size() - 4000);
            }
            m_failure += "; Xvfb printed: " + (printed.empty() ? "nothing" : printed);
        }
        m_failure += "\n";
    }

    // The text up to the first newline on fd (without it); why is set when the line did not
    // come whole before the deadline or the pipe closed first.
    static std::string
    ReadLine(int fd, std::chrono::steady_clock::time_point deadline, std::string& why)
    {
        std::string line;
        while (line.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
            pollfd entry{fd, POLLIN, 0};
            const int ready =
                    left.count() > 0 ? ::poll(&entry, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                why = "no display number within the time limit (got \"" + line + "\")";
                return line;
            }
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                why = "the server ended before reporting its display number (got \"" + line + "\")";
                return line;
            }
            line.append(buffer, static_cast<std::size_t>(n));
        }
        return line.substr(0, line.find('\n'));
    }

    pid_t m_pid = -1;
    int m_display_fd = -1;
    std::string m_display;
    std::string m_failure;
};

// Runs a shell command line and returns its standard output.
inline std::string Shell(const std::string& command)
{
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    return out;
}

// An X window dump (xwd's format): the image of one window, 24 or 32 bits a pixel.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB

    uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

inline std::optional<Screenshot> ParseXwd(const std::string& bytes)
{
    auto card32 = [&bytes](std::size_t offset) -> uint32_t {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) |
               uint32_t{p[3]};
    };
    if (bytes.size() < 100) {
        return std::nullopt;
    }
    const uint32_t header_size = card32(0);
    const uint32_t format = card32(8);
    const uint32_t width = card32(16);
    const uint32_t height = card32(20);
    const uint32_t byte_order = card32(28);
    const uint32_t bits_per_pixel = card32(44);
    const uint32_t bytes_per_line = card32(48);
    const uint32_t masks[3] = {card32(56), card32(60), card32(64)};
    const uint32_t colors = card32(76);
    if (format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24) || width == 0 ||
        height == 0) {
        return std::nullopt;
    }
    const std::size_t data = header_size + colors * 12;
    if (bytes.size() < data + static_cast<std::size_t>(bytes_per_line) * height) {
        return std::nullopt;
    }
    Screenshot shot;
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.rgb.resize(static_cast<std::size_t>(width) * height);
    const std::size_t step = bits_per_pixel / 8;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + data +
                                                                   y * bytes_per_line + x * step);
            uint32_t value = 0;
            for (std::size_t k = 0; k < step; ++k) {
                const std::size_t shift = byte_order == 0 ? 8 * k : 8 * (step - 1 - k);
                value |= uint32_t{p[k]} << shift;
            }
            uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) {
                uint32_t mask = masks[c];
                if (mask == 0) {
                    continue;
                }
                int shift = 0;
                while ((mask & 1) == 0) {
                    mask >>= 1;
                    ++shift;
                }
                const uint32_t channel = ((value >> shift) & mask) * 255 / mask;
                rgb |= channel << (16 - 8 * c);
            }
            shot.rgb[static_cast<std::size_t>(y) * width + x] = rgb;
        }
    }
    return shot;
}
