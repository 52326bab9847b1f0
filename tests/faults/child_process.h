#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Runs a built program as a child process with a time limit, for the fault tests: standard
// input from a file, standard output and error collected, the display variables removed from
// the environment so that the programs run headless, and the peak memory of the child taken
// from the kernel's accounting.
namespace faults {

struct ChildResult {
    bool started = false;
    bool timed_out = false; // killed at the time limit
    bool exited = false;    // ended by exit, not by a signal
    int exit_code = -1;
    int signal = 0;
    std::string out;
    std::string err;
    long max_rss_kb = 0;
};

struct ChildOptions {
    std::string stdin_path = "/dev/null";
    std::string working_dir; // empty: the test's own
    int time_limit_s = 30;
    std::optional<uid_t> run_as; // drop to this user and its group before exec (needs root)
};

ChildResult RunChild(const std::vector<std::string>& argv, const ChildOptions& options);

// Readable summary for failure messages.
std::string Describe(const ChildResult& result);

} // namespace faults
