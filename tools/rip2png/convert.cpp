#include "convert.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include "dos/dos.h"
#include "headless/headless_host.h"
#include "info.h"
#include "output_file.h"
#include "png/png_writer.h"
#include "rip2png/animate.h"
#include "ripshow/reader.h"
#include "ripshow/ripshow.h"
#include "ripshow/startup.h"

namespace rip2png {

namespace {

// The last component of a path.
std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AddLine(JobResult& result, const std::string& line)
{
    result.messages += "rip2png: " + line + "\n";
}

std::optional<std::string> NotReadable(const std::string& path)
{
    // A folder, a FIFO or a device is refused before it is opened: opening a FIFO would wait
    // for a writer that may never come.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>>
Encode(const pc::Machine& machine, const Settings& settings, const Job& job, std::string& error)
{
    frontends::IndexedImage frame = frontends::CaptureFrame(machine);
    frontends::PngOptions options;
    options.display_width = 4;
    options.display_height = 3;
    if (settings.metadata) {
        // Standard input has no file name to give.
        const std::string source =
                job.input_name == "standard input" ? std::string() : FileNameOf(job.input_name);
        options.text = PngTextOf(ripshow::ReadSauceOfFile(job.input), source);
    }
    switch (settings.shape) {
    case ImageShape::Screen: return frontends::EncodePng(frame, options, &error);
    case ImageShape::Aspect:
        return frontends::EncodePng(frontends::StretchRows(frame, 480), options, &error);
    case ImageShape::Size:
        return frontends::EncodePng(frontends::ScaleByArea(frontends::IndexedToRgb(frame),
                                                           settings.thumbnail_width,
                                                           settings.thumbnail_height),
                                    options,
                                    &error);
    }
    return std::nullopt;
}

} // namespace

JobResult ConvertJob(const Job& job,
                     const Settings& settings,
                     const std::string& program_path,
                     pc::Machine& machine)
{
    JobResult result;
    if (job.error) {
        AddLine(result, *job.error);
        return result;
    }
    if (job.keep) {
        result.outcome = Outcome::Kept;
        return result;
    }
    if (const std::optional<std::string> reason = NotReadable(job.input)) {
        AddLine(result, "cannot read " + job.input_name + ": " + *reason);
        return result;
    }

    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine.host = &host;
    const int commands = CountCommands(machine, job.input).value_or(CommandCounts{-1, {}}).total;
    const int code = ripshow::RenderPicture(machine, program_path, job.input, settings.render);
    machine.host = nullptr;
    if (code != 0) {
        std::string console = host.ConsoleOutput();
        while (!console.empty() && (console.back() == '\n' || console.back() == '\r')) {
            console.pop_back();
        }
        AddLine(result,
                "cannot read " + job.input_name + ": " +
                        (console.empty() ? "the run time stopped" : console) + " (exit code " +
                        std::to_string(code) + ")");
        return result;
    }
    if (commands == 0) {
        AddLine(result,
                "warning: " + job.input_name +
                        " holds no RIPscrip command; its image is the empty screen");
        result.warned = true;
    }
    const ExistingTarget existing =
            settings.no_clobber ? ExistingTarget::Keep : ExistingTarget::Replace;
    if (settings.animate) {
        AnimationOptions options;
        options.render = settings.render;
        options.baud = settings.baud;
        options.fps = settings.fps;
        options.existing = existing;
        options.input_name = job.input_name;
        AnimationStats stats;
        std::string error;
        if (!WriteAnimation(program_path, job.input, job.output, options, &stats, error)) {
            AddLine(result, error);
            return result;
        }
        result.outcome = stats.kept ? Outcome::Kept : Outcome::Written;
        return result;
    }

    std::string error;
    const std::optional<std::vector<uint8_t>> png = Encode(machine, settings, job, error);
    if (!png) {
        AddLine(result, "cannot encode the image of " + job.input_name + ": " + error);
        return result;
    }
    if (job.output == "-") {
        if (const std::optional<std::string> failure = WriteStandardOutput(*png)) {
            AddLine(result, *failure);
            return result;
        }
        result.outcome = Outcome::Written;
        return result;
    }
    const FileWriteResult written = WriteFileSafely(job.output, *png, existing);
    if (!written.error.empty()) {
        AddLine(result, written.error);
        return result;
    }
    result.outcome = written.kept ? Outcome::Kept : Outcome::Written;
    return result;
}

} // namespace rip2png
