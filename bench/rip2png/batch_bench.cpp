// Runs rip2png on every picture of the corpus as a user would (one process for the whole batch,
// into an empty folder) and reports the wall time of the batch (the best and the median of
// several runs), the median processor time of all its processes, and the bytes of the PNGs.
//
//   rip2png_bench [--rip2png PATH] [--against PATH] [--runs N] [--corpus DIR] [-- ARGUMENTS...]
//
// ARGUMENTS are added to every rip2png command line (for example -j 1). With --against, a
// second rip2png (the build of an earlier commit) runs the same batches, the two taking turns
// so that both see the same machine; the images of the two are decoded and compared pixel for
// pixel. When optipng is on the PATH, each PNG is also recompressed by "optipng -o2" and the
// bytes are given against its bytes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "png/png_writer.h"

namespace {

namespace fs = std::filesystem;

// Runs the program and waits for it; cpu_seconds gets the processor time of the program and
// of every process it started. Standard output and error go to /dev/null when quiet.
int RunProgram(const std::vector<std::string>& arguments, double& cpu_seconds, bool quiet = false)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The child must not write out what this process has buffered.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (quiet) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
        }
        execvp(argv[0], argv.data());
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

// The timings of one program over all runs, and the folder of its last run's images.
struct Timings {
    std::string program;
    fs::path out;
    std::vector<double> seconds;
    std::vector<double> cpu;
    std::uintmax_t bytes = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Best(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// One batch into an empty folder; false (with the reason on standard error) when it fails.
bool RunBatch(Timings& timings,
              const std::vector<std::string>& inputs,
              const std::vector<std::string>& extra)
{
    fs::remove_all(timings.out);
    fs::create_directories(timings.out);
    std::vector<std::string> command{timings.program};
    command.insert(command.end(), inputs.begin(), inputs.end());
    command.insert(command.end(), extra.begin(), extra.end());
    command.push_back("-o");
    command.push_back(timings.out.string());
    const auto start = std::chrono::steady_clock::now();
    double cpu_seconds = 0;
    const int code = RunProgram(command, cpu_seconds);
    timings.seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    timings.cpu.push_back(cpu_seconds);
    if (code != 0) {
        std::fprintf(stderr, "rip2png_bench: %s ended with %d\n", timings.program.c_str(), code);
        return false;
    }
    timings.bytes = 0;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(timings.out)) {
        timings.bytes += entry.file_size();
        ++files;
    }
    if (files != inputs.size()) {
        std::fprintf(stderr, "rip2png_bench: %zu PNGs for %zu pictures\n", files, inputs.size());
        return false;
    }
    return true;
}

void PrintTimings(const char* label, const Timings& timings, std::size_t pictures)
{
    const double median = Median(timings.seconds);
    std::printf("%-8s wall best %.1f ms  median %.1f ms  (%.2f ms a picture)  cpu median %.1f ms  "
                "PNG bytes %ju\n",
                label,
                Best(timings.seconds) * 1e3,
                median * 1e3,
                median * 1e3 / static_cast<double>(pictures),
                Median(timings.cpu) * 1e3,
                timings.bytes);
}

std::vector<fs::path> Pngs(const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The images of both folders, decoded: how many of them are the same pixels.
void ComparePixels(const fs::path& ours, const fs::path& theirs)
{
    int same = 0;
    int compared = 0;
    for (const fs::path& file : Pngs(ours)) {
        ++compared;
        std::string error;
        const std::optional<frontends::RgbImage> a = frontends::ReadPng(file.string(), &error);
        const std::optional<frontends::RgbImage> b =
                frontends::ReadPng((theirs / file.filename()).string(), &error);
        if (a && b && a->width == b->width && a->height == b->height && a->rgb == b->rgb) {
            ++same;
        } else {
            std::printf("pixels differ: %s\n", file.filename().c_str());
        }
    }
    std::printf("decoded and compared: %d of %d images have the same pixels\n", same, compared);
}

// Each image recompressed by "optipng -o2": the bytes against optipng's, in sum and picture by
// picture. optipng keeps its input where that is smaller than what it tries, so it is given
// each image stored (uncompressed) instead, which makes the measure independent of the
// compressor under test.
void CompareWithOptipng(const fs::path& ours)
{
    const fs::path copies = ours.string() + "-optipng";
    fs::remove_all(copies);
    fs::create_directories(copies);
    std::uintmax_t our_bytes = 0;
    std::uintmax_t their_bytes = 0;
    std::vector<double> ratios;
    for (const fs::path& file : Pngs(ours)) {
        const fs::path copy = copies / file.filename();
        std::string error;
        const std::optional<frontends::IndexedImage> image =
                frontends::ReadIndexedPng(file.string(), &error);
        frontends::PngOptions stored;
        stored.zlib_level = 0;
        stored.display_width = 4;
        stored.display_height = 3;
        const std::optional<std::vector<uint8_t>> bytes =
                image ? frontends::EncodePng(*image, stored, &error) : std::nullopt;
        std::FILE* out = bytes ? std::fopen(copy.c_str(), "wb") : nullptr;
        const bool written = out != nullptr &&
                             std::fwrite(bytes->data(), 1, bytes->size(), out) == bytes->size();
        if (out == nullptr || std::fclose(out) != 0 || !written) {
            std::printf("cannot store %s for optipng: %s\n", copy.c_str(), error.c_str());
            fs::remove_all(copies);
            return;
        }
        double cpu_seconds = 0;
        if (RunProgram({"optipng", "-quiet", "-o2", copy.string()}, cpu_seconds, true) != 0) {
            std::printf("optipng not found or failed: no comparison of bytes\n");
            fs::remove_all(copies);
            return;
        }
        our_bytes += fs::file_size(file);
        their_bytes += fs::file_size(copy);
        ratios.push_back(static_cast<double>(fs::file_size(file)) /
                         static_cast<double>(fs::file_size(copy)));
    }
    fs::remove_all(copies);
    if (ratios.empty()) {
        return;
    }
    const auto above =
            std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > 1.10; });
    std::printf("bytes against optipng -o2: %ju / %ju = %.3f in sum;  a picture: median %.3f, "
                "worst %.3f, %td of %zu above 1.10\n",
                our_bytes,
                their_bytes,
                static_cast<double>(our_bytes) / static_cast<double>(their_bytes),
                Median(ratios),
                *std::max_element(ratios.begin(), ratios.end()),
                above,
                ratios.size());
}

} // namespace

int main(int argc, char** argv)
{
    std::string program = RIP2PNG_PATH;
    std::string against;
    std::string corpus = CORPUS_DIR;
    int runs = 9;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rip2png" && i + 1 < argc) {
            program = argv[++i];
        } else if (argument == "--against" && i + 1 < argc) {
            against = argv[++i];
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--corpus" && i + 1 < argc) {
            corpus = argv[++i];
        } else if (argument == "--") {
            extra.assign(argv + i + 1, argv + argc);
            break;
        } else {
            std::fprintf(stderr,
                         "usage: rip2png_bench [--rip2png PATH] [--against PATH] [--runs N] "
                         "[--corpus DIR] [-- ARGUMENTS...]\n");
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

    const fs::path base = fs::temp_directory_path() / ("rip2png-bench-" + std::to_string(getpid()));
    Timings ours;
    ours.program = program;
    ours.out = base / "this";
    Timings theirs;
    theirs.program = against;
    theirs.out = base / "against";
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        ok = RunBatch(ours, inputs, extra) && (against.empty() || RunBatch(theirs, inputs, extra));
    }
    if (ok) {
        std::printf("pictures %zu  runs %d\n", inputs.size(), runs);
        PrintTimings("this", ours, inputs.size());
        if (!against.empty()) {
            PrintTimings("against", theirs, inputs.size());
            std::printf("time against the other build: wall median %.3f, cpu median %.3f;  "
                        "bytes %.3f\n",
                        Median(ours.seconds) / Median(theirs.seconds),
                        Median(ours.cpu) / Median(theirs.cpu),
                        static_cast<double>(ours.bytes) / static_cast<double>(theirs.bytes));
            ComparePixels(ours.out, theirs.out);
        }
        CompareWithOptipng(ours.out);
    }
    fs::remove_all(base);
    return ok ? 0 : 1;
}
