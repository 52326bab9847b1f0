// Runs rip2png on every picture of the corpus as a user would (one process for the whole batch,
// into an empty folder) and reports the wall time of the batch (the best and the median of
// several runs), the median processor time of all its processes, and the bytes of the PNGs.
//
//   rip2png_bench [--rip2png PATH] [--runs N] [--corpus DIR] [-- ARGUMENTS...]
//
// ARGUMENTS are added to every rip2png command line (for example -j 1).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the program and waits for it; cpu_seconds gets the processor time of the program and
// of every process it started.
int RunProgram(const std::vector<std::string>& arguments, double& cpu_seconds)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        return -1;
    }
    cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string program = RIP2PNG_PATH;
    std::string corpus = CORPUS_DIR;
    int runs = 9;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rip2png" && i + 1 < argc) {
            program = argv[++i];
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--corpus" && i + 1 < argc) {
            corpus = argv[++i];
        } else if (argument == "--") {
            extra.assign(argv + i + 1, argv + argc);
            break;
        } else {
            std::fprintf(stderr,
                         "usage: rip2png_bench [--rip2png PATH] [--runs N] [--corpus DIR] "
                         "[-- ARGUMENTS...]\n");
            return 2;
        }
    }

    std::vector<std::string> inputs;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.is_regular_file() && entry.path().extension() == ".rip") {
            inputs.push_back(entry.path().string());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "rip2png_bench: no pictures in %s\n", corpus.c_str());
        return 1;
    }

    const fs::path out = fs::temp_directory_path() / ("rip2png-bench-" + std::to_string(getpid()));
    std::vector<double> seconds;
    std::vector<double> cpu;
    std::uintmax_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        fs::remove_all(out);
        fs::create_directories(out);
        std::vector<std::string> command{program};
        command.insert(command.end(), inputs.begin(), inputs.end());
        command.insert(command.end(), extra.begin(), extra.end());
        command.push_back("-o");
        command.push_back(out.string());
        const auto start = std::chrono::steady_clock::now();
        double cpu_seconds = 0;
        const int code = RunProgram(command, cpu_seconds);
        seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(cpu_seconds);
        if (code != 0) {
            std::fprintf(stderr, "rip2png_bench: %s ended with %d\n", program.c_str(), code);
            fs::remove_all(out);
            return 1;
        }
        bytes = 0;
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            bytes += entry.file_size();
            ++files;
        }
        if (files != inputs.size()) {
            std::fprintf(
                    stderr, "rip2png_bench: %zu PNGs for %zu pictures\n", files, inputs.size());
            fs::remove_all(out);
            return 1;
        }
    }
    fs::remove_all(out);
    std::sort(seconds.begin(), seconds.end());
    std::sort(cpu.begin(), cpu.end());
    const double best = seconds.front();
    const double median = seconds[seconds.size() / 2];
    std::printf("pictures %zu  runs %d  wall best %.1f ms  median %.1f ms  (%.2f ms a picture)  "
                "cpu median %.1f ms  PNG bytes %ju\n",
                inputs.size(),
                runs,
                best * 1e3,
                median * 1e3,
                median * 1e3 / static_cast<double>(inputs.size()),
                cpu[cpu.size() / 2] * 1e3,
                bytes);
    return 0;
}
