// The start of ripshow as a user sees it: the time from start to exit of "ripshow demo" with no
// display and no terminal (console lines to a pipe, the key from an empty standard input), and
// in a terminal (a pty of 80 x 24 cells of 8 x 16 pixels that answers the device attributes
// query at once, as a terminal does, and sends a key once the viewer draws), each against /bin/true
// started the same way. The kinds of run take turns, so that all see the same machine.
//
//   startup_bench [--ripshow PATH] [--against PATH] [--runs N]
//
// With --against, a second ripshow (the build of an earlier commit) takes its turns as well.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The test's environment without a display, with a terminal type when in a terminal.
std::vector<std::string> Environment(bool terminal)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("TERM=", 0) == 0 || entry.rfind("COLORTERM=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    if (terminal) {
        env.push_back("TERM=xterm-256color");
        env.push_back("COLORTERM=truecolor");
    }
    return env;
}

[[noreturn]] void Exec(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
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

// Milliseconds from start to exit with standard input empty and output to /dev/null; a
// negative value when the program failed.
double RunPlain(const std::vector<std::string>& argv)
{
    const std::vector<std::string> env = Environment(false);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        Exec(argv, env);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The same in a pty that answers the device attributes query as a VT220 without sixels and
// sends the key "x" with the first output after the answer.
double RunInTerminal(const std::vector<std::string>& argv)
{
    const std::vector<std::string> env = Environment(true);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    size.ws_xpixel = 640;
    size.ws_ypixel = 384;
    int master = -1;
    const auto start = Clock::now();
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        Exec(argv, env);
    }
    if (child < 0) {
        return -1;
    }
    std::string seen;
    bool answered = false;
    bool key_sent = false;
    while (true) {
        pollfd entry{master, POLLIN, 0};
        if (::poll(&entry, 1, 5000) <= 0) {
            break;
        }
        char buffer[65536];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break; // the child has gone and closed the terminal
        }
        if (!answered) {
            seen.append(buffer, static_cast<std::size_t>(n));
            if (seen.find("\033[c") != std::string::npos) {
                constexpr char Answer[] = "\033[?62;22c";
                if (::write(master, Answer, sizeof Answer - 1) < 0) {
                    break;
                }
                answered = true;
            }
        } else if (!key_sent) {
            // The key goes once the viewer has taken the answer and drawn, as a person's would.
            if (::write(master, "x", 1) < 0) {
                break;
            }
            key_sent = true;
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::close(master);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Kind {
    std::string label;
    std::vector<std::string> argv;
    bool terminal = false;
    std::vector<double> ms;
};

} // namespace

int main(int argc, char** argv)
{
    std::string ripshow = RIPSHOW_PATH;
    std::string against;
    int runs = 50;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--ripshow" && i + 1 < argc) {
            ripshow = argv[++i];
        } else if (argument == "--against" && i + 1 < argc) {
            against = argv[++i];
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: startup_bench [--ripshow PATH] [--against PATH] [--runs N]\n");
            return 2;
        }
    }
    std::vector<Kind> kinds;
    kinds.push_back({"/bin/true", {"/bin/true"}, false, {}});
    kinds.push_back({
            "ripshow, no display", {ripshow, "demo"},
             false, {        }
    });
    kinds.push_back({"/bin/true in a terminal", {"/bin/true"}, true, {}});
    kinds.push_back({
            "ripshow in a terminal", {ripshow, "demo"},
             true, {        }
    });
    if (!against.empty()) {
        kinds.push_back({
                "against, no display", {against, "demo"},
                 false, {        }
        });
        kinds.push_back({
                "against in a terminal", {against, "demo"},
                 true, {        }
        });
    }
    for (int run = 0; run < runs; ++run) {
        for (Kind& kind : kinds) {
            const double ms = kind.terminal ? RunInTerminal(kind.argv) : RunPlain(kind.argv);
            if (ms < 0) {
                std::fprintf(stderr, "startup_bench: %s failed\n", kind.label.c_str());
                return 1;
            }
            kind.ms.push_back(ms);
        }
    }
    std::printf("runs %d each, median start to exit:\n", runs);
    for (const Kind& kind : kinds) {
        const double base = Median(kinds[kind.terminal ? 2 : 0].ms);
        std::printf("  %-26s %7.2f ms  %5.1fx /bin/true\n",
                    kind.label.c_str(),
                    Median(kind.ms),
                    Median(kind.ms) / base);
    }
    return 0;
}
