// rip2png: renders RIPscrip pictures to PNG images through the viewer's own reader and command
// code, on a headless machine, without a display or a key wait.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch.h"
#include "command_line.h"
#include "convert.h"
#include "dos/dos.h"
#include "fonts.h"
#include "info.h"
#include "output_file.h"
#include "plan.h"
#include "printable.h"
#include "ripshow/render.h"
#include "streams.h"

namespace {

// More pictures than this get a progress line on a terminal.
constexpr std::size_t QuietBatchSize = 5;

using rip2png::ExitCommandLine;
using rip2png::ExitFailed;
using rip2png::ExitWritten;
using rip2png::Job;
using rip2png::JobResult;

// The order in which pictures are taken: the largest inputs first, so that a long picture
// does not start last and keep a batch waiting; ties in input order.
std::vector<std::size_t> LargestFirst(const std::vector<Job>& jobs)
{
    std::vector<std::pair<long long, std::size_t>> sizes;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        struct stat info {};
        const bool known =
                !jobs[i].error && !jobs[i].keep && ::stat(jobs[i].input.c_str(), &info) == 0;
        sizes.emplace_back(known ? -static_cast<long long>(info.st_size) : 0, i);
    }
    std::stable_sort(sizes.begin(), sizes.end());
    std::vector<std::size_t> order;
    for (const auto& size : sizes) {
        order.push_back(size.second);
    }
    return order;
}

int Convert(const rip2png::Settings& settings, const rip2png::StandardStreams& streams)
{
    const bool to_terminal = settings.output == "-" && ::isatty(STDOUT_FILENO) != 0;
    if (to_terminal) {
        std::fprintf(stderr,
                     "rip2png: not writing %s to a terminal; redirect standard output\n",
                     settings.animate ? "an animation" : "a PNG image");
        return ExitFailed;
    }
    rip2png::InstallTemporaryFileCleanup();
    // Every picture allocates and frees the same large blocks (frame copies, zlib's window):
    // kept in the heap instead of mapped and unmapped each time, they cost no page faults.
    ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
    const rip2png::Plan plan = rip2png::PlanJobs(settings, streams);
    if (!plan.refusals.empty()) {
        for (const std::string& refusal : plan.refusals) {
            std::fprintf(stderr, "rip2png: %s\n", rip2png::Printable(refusal).c_str());
        }
        std::fputs("rip2png: nothing was written\n", stderr);
        return ExitFailed;
    }
    if (settings.output_dir) {
        if (const std::optional<std::string> error =
                    rip2png::CreateOutputFolder(*settings.output_dir)) {
            std::fprintf(stderr, "rip2png: %s\n", rip2png::Printable(*error).c_str());
            return ExitFailed;
        }
    }
    // Temporary files that an earlier run ended by SIGKILL left where this one writes.
    std::set<std::string> folders;
    for (const Job& job : plan.jobs) {
        if (!job.error && !job.keep && job.output != "-") {
            folders.insert(rip2png::TemporaryFolderFor(job.output));
        }
    }
    for (const std::string& folder : folders) {
        rip2png::RemoveStaleTemporaries(folder);
    }

    const std::string program_path = dos::RunningProgramPath();
    const bool progress =
            !settings.quiet && ::isatty(STDERR_FILENO) != 0 && plan.jobs.size() > QuietBatchSize;
    rip2png::Reporter reporter(stderr, plan.jobs.size(), progress);
    bool warned = false;
    const std::vector<Job>& jobs = plan.jobs;
    // Read once for every picture, before the workers start.
    const std::shared_ptr<const ripshow::FontFiles> font_files =
            ripshow::ReadFontFiles(rip2png::FontFolder(program_path));
    rip2png::BatchSteps steps;
    steps.convert = [&](std::size_t index) {
        return rip2png::ConvertJob(jobs[index], settings, font_files);
    };
    // The fonts are checked while the workers draw; the warning still comes first.
    steps.started = [&] {
        if (const std::optional<std::string> fonts = rip2png::MissingFontsWarning(program_path)) {
            reporter.Line("rip2png: " + rip2png::Printable(*fonts));
            warned = true;
        }
    };
    rip2png::RunBatch(jobs.size(),
                      settings.jobs > 0 ? settings.jobs : rip2png::AvailableProcessors(),
                      LargestFirst(jobs),
                      steps,
                      reporter);
    reporter.End();
    if (reporter.AnyFailed()) {
        return ExitFailed;
    }
    if (settings.strict && (warned || reporter.AnyWarned())) {
        return ExitFailed;
    }
    return ExitWritten;
}

} // namespace

int main(int argc, char** argv)
{
    using rip2png::Action;
    const rip2png::StandardStreams streams = rip2png::OpenClosedStandardStreams();
    const rip2png::ParsedCommandLine parsed =
            rip2png::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (parsed.action) {
    case Action::Help: std::fputs(rip2png::Usage, stdout); return ExitWritten;
    case Action::Version: std::printf("rip2png %s\n", PROJECT_VERSION); return ExitWritten;
    case Action::Convert:
    case Action::Info: break;
    }
    if (parsed.error) {
        std::fprintf(stderr,
                     "rip2png: %s\n"
                     "usage: rip2png [OPTION]... INPUT OUTPUT.png\n"
                     "       rip2png [OPTION]... INPUT... -o DIR\n"
                     "Try 'rip2png --help' for more.\n",
                     parsed.error->c_str());
        return ExitCommandLine;
    }
    if (parsed.action == Action::Info) {
        return rip2png::ShowInfo(parsed.settings, dos::RunningProgramPath());
    }
    return Convert(parsed.settings, streams);
}
