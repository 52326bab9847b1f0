#include "animate.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "animation/apng_writer.h"
#include "animation/frame_delta.h"
#include "animation/gif_writer.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "ripshow/playback.h"
#include "ripshow/ripshow.h"
#include "ripshow/viewer.h"

namespace rip2png {

const char* const AnimateUsage =
        "usage: rip2png --animate INPUT OUTPUT.gif|OUTPUT.png [--baud N] [--fps F]\n"
        "                                         [--complete] [--icon-dir DIR]\n"
        "\n"
        "Writes the picture as it drew itself when its bytes came over an N bit/s modem (10 bits\n"
        "a byte; 14400 unless given), as an animated GIF: a frame every 1/F second of that time\n"
        "(F from above 0 to 50; 10 unless given), each holding only the rectangle that changed,\n"
        "with unchanged frames merged. It plays once and holds the finished picture, which is\n"
        "the image rip2png writes as a still. An OUTPUT ending in .png or .apng is written as an\n"
        "animated PNG instead, which viewers without animation show as the still.\n";

namespace {

enum class Format { Gif, Apng };

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

bool Readable(const std::string& path, std::string& reason)
{
    // Only a regular file is opened: a FIFO would wait for a writer that may never come.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

frontends::EgaPalette PaletteOf(const pc::Machine& machine)
{
    frontends::EgaPalette palette{};
    for (int i = 0; i < 16; ++i) {
        palette[static_cast<std::size_t>(i)] =
                static_cast<uint8_t>(machine.attribute.PaletteRegister(i) & 0x3F);
    }
    return palette;
}

} // namespace

bool WriteAnimation(const std::string& program_path,
                    const std::string& picture_path,
                    const std::string& output_path,
                    const AnimationOptions& options,
                    AnimationStats* stats,
                    std::string& error)
{
    Format format = Format::Gif;
    if (EndsWithNoCase(output_path, ".gif")) {
        format = Format::Gif;
    } else if (EndsWithNoCase(output_path, ".png") || EndsWithNoCase(output_path, ".apng")) {
        format = Format::Apng;
    } else {
        error = "the animation's name must end in .gif, .png or .apng: " + output_path;
        return false;
    }
    if (!(options.fps > 0 && options.fps <= 50) || options.baud <= 0) {
        error = "the frame rate must be above 0 and at most 50, the baud above 0";
        return false;
    }
    std::string reason;
    if (!Readable(picture_path, reason)) {
        error = "cannot read " + picture_path + ": " + reason;
        return false;
    }

    frontends::GifWriter gif;
    frontends::ApngWriter apng;
    const bool is_gif = format == Format::Gif;
    if (!(is_gif ? gif.Open(output_path, error) : apng.Open(output_path, error))) {
        return false;
    }
    std::string write_error;
    frontends::FrameDeltas deltas([&](const frontends::DeltaFrame& frame) {
        return is_gif ? gif.Write(frame, write_error) : apng.Write(frame, write_error);
    });

    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    const auto period_us = static_cast<uint64_t>(std::llround(1e6 / options.fps));
    const ripshow::PlaybackSchedule schedule(options.baud, period_us);
    int code = 0;
    uint64_t last_frame = 0;
    {
        ripshow::FrameSampler sampler(schedule, [&](uint64_t first, uint64_t) {
            // Before the graphics start nothing is on the screen yet: the first frame shows the
            // cleared screen, which is what the graphics mode starts with.
            return deltas.Add(machine->ega.Pixels(), PaletteOf(*machine), schedule.TimeUs(first));
        });
        ripshow::Viewer viewer(*machine, options.render);
        viewer.read_observer = &sampler;
        code = ripshow::RenderPicture(viewer, program_path, picture_path);
        if (code == 0) {
            last_frame = sampler.Finish(viewer.bytes_read);
        }
    }
    machine->host = nullptr;
    if (code != 0) {
        std::string console = host.ConsoleOutput();
        while (!console.empty() && (console.back() == '\n' || console.back() == '\r')) {
            console.pop_back();
        }
        error = "cannot read " + picture_path + ": " +
                (console.empty() ? std::string("the run time stopped") : console) + " (exit code " +
                std::to_string(code) + ")";
        return false;
    }
    if (!deltas.Finish(schedule.TimeUs(last_frame) + options.hold_us) || !write_error.empty()) {
        error = write_error.empty() ? "cannot write " + output_path : write_error;
        return false;
    }
    if (!(is_gif ? gif.Close(error) : apng.Close(error))) {
        return false;
    }
    if (stats != nullptr) {
        stats->frames_taken = last_frame + 1;
        stats->frames_written = deltas.Emitted();
        stats->images = is_gif ? gif.Images() : apng.Images();
        stats->duration_us = schedule.TimeUs(last_frame);
    }
    return true;
}

namespace {

// Why output must not be written for input: it is the input itself, or an existing file that is
// not an earlier image (an archive's other files are never replaced); nullopt when it may be.
std::optional<std::string> RefuseOutput(const std::string& input, const std::string& output)
{
    struct stat out {};
    if (::stat(output.c_str(), &out) != 0) {
        return std::nullopt; // nothing there to lose
    }
    struct stat in {};
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        return output + " is the input itself";
    }
    if (!S_ISREG(out.st_mode)) {
        return output + " exists and is not a regular file";
    }
    // Only an earlier animation (GIF or PNG signature) or an empty file may be replaced.
    std::FILE* file = std::fopen(output.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt; // the write reports why it cannot be replaced
    }
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    const bool gif = got >= 6 && std::memcmp(head, "GIF8", 4) == 0;
    const bool png = got == 8 && std::memcmp(head, frontends::PngSignature.data(), 8) == 0;
    if (got == 0 || gif || png) {
        return std::nullopt;
    }
    return output + " exists and is not a GIF or PNG image";
}

} // namespace

int AnimateMain(const std::vector<std::string>& arguments, const std::string& program_path)
{
    AnimationOptions options;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--help" || word == "-h") {
            std::fputs(AnimateUsage, stdout);
            return 0;
        }
        const bool takes_value = word == "--baud" || word == "--fps" || word == "--icon-dir";
        if (takes_value && i + 1 >= arguments.size()) {
            std::fprintf(stderr, "rip2png: %s needs a value\n%s", word.c_str(), AnimateUsage);
            return 2;
        }
        if (word == "--baud") {
            const std::string& value = arguments[++i];
            long baud = 0;
            const auto [rest, failure] =
                    std::from_chars(value.data(), value.data() + value.size(), baud);
            if (failure != std::errc() || rest != value.data() + value.size() || baud <= 0 ||
                baud > 100'000'000) {
                std::fprintf(stderr,
                             "rip2png: --baud takes bits per second, for example 14400, not "
                             "\"%s\"\n",
                             value.c_str());
                return 2;
            }
            options.baud = baud;
        } else if (word == "--fps") {
            const std::string& value = arguments[++i];
            char* end = nullptr;
            errno = 0;
            const double fps = std::strtod(value.c_str(), &end);
            if (value.empty() || errno != 0 || *end != '\0' || !(fps > 0 && fps <= 50)) {
                std::fprintf(stderr,
                             "rip2png: --fps takes frames per second above 0 and at most 50, "
                             "not \"%s\"\n",
                             value.c_str());
                return 2;
            }
            options.fps = fps;
        } else if (word == "--complete") {
            options.render.command_set = ripshow::CommandSet::Complete;
        } else if (word == "--icon-dir") {
            options.render.icon_dir = arguments[++i];
        } else if (word.size() > 1 && word[0] == '-') {
            std::fprintf(stderr, "rip2png: unknown option %s\n%s", word.c_str(), AnimateUsage);
            return 2;
        } else {
            names.push_back(word);
        }
    }
    if (names.size() != 2) {
        std::fputs(AnimateUsage, stderr);
        return 2;
    }
    std::string error;
    if (const std::optional<std::string> refusal = RefuseOutput(names[0], names[1])) {
        std::fprintf(stderr, "rip2png: %s; nothing was written\n", refusal->c_str());
        return 1;
    }
    if (!WriteAnimation(program_path, names[0], names[1], options, nullptr, error)) {
        std::fprintf(stderr, "rip2png: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace rip2png
