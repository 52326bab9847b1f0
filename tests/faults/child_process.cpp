/*
 * Starts a program in a forked child whose standard output and error are pipes, and gathers both
 * into strings until they close or the deadline passes. The parent then reaps the child and turns
 * its wait status and resource usage into the result. One deadline covers both the reading and the
 * reaping.
 */
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faults {

namespace {

// Does one read per call, so the caller must poll first or it can block. End of file or a real
// error closes the descriptor and sets the caller's copy to -1, which ends that stream; EINTR and
// EAGAIN leave it open for another round.
void ReadAvailable(int& fd, std::string& into)
{
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
    }
}

[[noreturn]] void
ExecChild(const std::vector<std::string>& argv, const ChildOptions& options, int out_fd, int err_fd)
{
    const int in_fd = ::open(options.stdin_path.c_str(), O_RDONLY);
    // dup2 gives descriptors 1 and 2 without the close-on-exec flag, so they survive execv while
    // the original pipe ends close there.
    if (in_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) {
        _exit(126);
    }
    if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) {
        _exit(126);
    }
    if (options.run_as) {
        const gid_t group = static_cast<gid_t>(*options.run_as);
        // Groups go first and the user last: after setuid gives up root, the other two calls would
        // be refused.
        if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.run_as) != 0) {
            _exit(126);
        }
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the parent; the parent sees a started child that exited with 127.
    _exit(127);
}

} // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options)
{
    ChildResult result;
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if (argv.empty() || pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        return result;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return result;
    }
    if (pid == 0) {
        ExecChild(argv, options, out_pipe[1], err_pipe[1]);
    }
    result.started = true;
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    int out_fd = out_pipe[0];
    int err_fd = err_pipe[0];
    const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_s);
    while (out_fd >= 0 || err_fd >= 0) {
        // Recomputed each round, so a child that keeps writing cannot stretch the limit. The cast
        // truncates: 0.4 ms left counts as 0 and times out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        // poll skips negative descriptors, so a stream already closed needs no special case.
        pollfd fds[2] = {
                {out_fd, POLLIN, 0},
                {err_fd, POLLIN, 0}
        };
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (out_fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ReadAvailable(out_fd, result.out);
        }
        if (err_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ReadAvailable(err_fd, result.err);
        }
    }
    // The pipes can close before the child ends (it may close them itself): wait with the limit.
    int status = 0;
    rusage usage{};
    for (;;) {
        // After a kill the wait may block, since SIGKILL cannot be caught; otherwise it returns 0
        // while the child runs, and the loop looks again after 10 ms.
        const pid_t done = wait4(pid, &status, result.timed_out ? 0 : WNOHANG, &usage);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            continue;
        }
        usleep(10000);
    }
    if (out_fd >= 0) {
        ::close(out_fd);
    }
    if (err_fd >= 0) {
        ::close(err_fd);
    }
    result.max_rss_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string Describe(const ChildResult& result)
{
    char head[160];
    std::snprintf(head,
                  sizeof head,
                  "started %d, timed out %d, exited %d with %d, signal %d, peak RSS %ld KB",
                  result.started ? 1 : 0,
                  result.timed_out ? 1 : 0,
                  result.exited ? 1 : 0,
                  result.exit_code,
                  result.signal,
                  result.max_rss_kb);
    std::string text = head;
    text += "\nstdout: " + result.out.substr(0, 2000) + "\nstderr: " + result.err.substr(0, 4000);
    return text;
}

} // namespace faults
