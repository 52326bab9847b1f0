/*
 * Renders a picture into an animated GIF or APNG by sampling the screen while the viewer reads the
 * picture's bytes at a simulated baud rate. The sampler hands each sampled screen to the frame
 * deltas, which pass frames to the encoder chosen from the output name, and the encoder writes
 * through one sink to a file or standard output. The callbacks share the error strings and the
 * byte count by reference, so the first failure stops the output and supplies the message. The
 * order at the end matters: finish the deltas, close the encoder, then commit the file.
 */
#include "animate.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "animation/apng_writer.h"
#include "animation/frame_delta.h"
#include "animation/gif_writer.h"
#include "command_line.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/playback.h"
#include "ripshow/ripshow.h"
#include "ripshow/viewer.h"

namespace rip2png {

namespace {

enum class Format { Gif, Apng };

// Only text is folded to lower case, so suffix must be given in lower case: "A.GIF" matches
// ".gif", but a suffix of ".GIF" would match nothing.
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

// Each entry keeps the low six bits of its register, so the values range from 0 to 63.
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

bool WriteAnimation(std::span<const uint8_t> picture,
                    const std::string& output_path,
                    const AnimationOptions& options,
                    AnimationStats* stats,
                    std::string& error)
{
    const bool to_standard_output = output_path == "-";
    Format format = Format::Gif;
    // Standard output has no extension to choose a format by, so it always gets a GIF.
    if (to_standard_output || EndsWithNoCase(output_path, ".gif")) {
        format = Format::Gif;
    } else if (EndsWithNoCase(output_path, ".png") || EndsWithNoCase(output_path, ".apng")) {
        format = Format::Apng;
    } else {
        error = "the animation " + output_path + " does not end in .gif, .png or .apng";
        return false;
    }
    // The frame rate test is written as a negated range because comparisons with NaN are false: a
    // NaN rate fails here instead of reaching the division below.
    if (!(options.fps >= MinFps && options.fps <= MaxFps) || options.baud < MinBaud ||
        options.baud > MaxBaud) {
        error = "the frame rate must be from 0.1 to 50, the baud from 50 to 10000000";
        return false;
    }
    const std::string& input_name = options.input_name;

    // The bytes go to standard output or to the safe writer, counted against the size cap.
    SafeOutputFile file;
    if (!to_standard_output) {
        const FileWriteResult opened =
                file.Open(output_path, options.existing, Replaceable::GifOrPng);
        // Keeping the existing file counts as success and ends the call before anything is
        // rendered, so only the kept field of stats is set.
        if (opened.kept) {
            if (stats != nullptr) {
                stats->kept = true;
            }
            return true;
        }
        if (!file.IsOpen()) {
            error = opened.error;
            return false;
        }
    }
    std::string sink_error;
    uint64_t bytes_written = 0;
    // A total equal to the cap still passes. The shift turns bytes into whole units of 1048576, so
    // a cap of 67108864 is reported as 64 MB.
    auto too_large = [&](uint64_t bytes) {
        if (bytes > options.max_bytes) {
            sink_error = "the animation of " + input_name + " would be larger than " +
                         std::to_string(options.max_bytes >> 20) +
                         " MB; give a lower --fps or a higher --baud";
        }
        return bytes > options.max_bytes;
    };
    // Once an error is stored, every later call fails at once. Bytes are counted before they are
    // written, so the block that would cross the cap is never sent.
    auto sink = [&](const uint8_t* data, std::size_t size) {
        if (!sink_error.empty()) {
            return false;
        }
        bytes_written += size;
        if (too_large(bytes_written)) {
            return false;
        }
        if (to_standard_output) {
            if (const std::optional<std::string> failure = WriteStandardOutput(data, size)) {
                sink_error = *failure;
                return false;
            }
            return true;
        }
        if (!file.Write(data, size)) {
            sink_error = file.Error();
            return false;
        }
        return true;
    };
    // The sink's reason, when it has one, says more than the encoder's.
    auto fail = [&](const std::string& encoder_error) {
        error = sink_error.empty() ? encoder_error : sink_error;
        return false;
    };

    frontends::GifWriter gif;
    frontends::ApngWriter apng;
    const bool is_gif = format == Format::Gif;
    const std::string shown_name = to_standard_output ? "standard output" : output_path;
    // The APNG holds its frames back until the end, beyond a little in a scratch file beside
    // the output, where the output needs the room anyway.
    const std::size_t slash = output_path.find_last_of('/');
    // The slash stays in the folder, so "out/a.png" gives "out/" and "/a.png" gives "/", not an
    // empty name.
    const std::string folder = slash == std::string::npos ? "." : output_path.substr(0, slash + 1);
    if (!(is_gif ? gif.Open(sink, shown_name, error)
                 : apng.Open(sink, shown_name, error, folder))) {
        return fail(error);
    }
    std::string write_error;
    frontends::FrameDeltas deltas([&](const frontends::DeltaFrame& frame) {
        const int images = is_gif ? gif.Images() : apng.Images();
        // The count is checked before the write, so a frame is refused once max_images images
        // exist already.
        if (images >= options.max_images) {
            sink_error = "the animation of " + input_name + " would have more than " +
                         std::to_string(options.max_images) +
                         " images; give a lower --fps or a higher --baud";
            return false;
        }
        // The APNG's frames reach the sink only at the end, so its size is checked as it grows.
        if (!is_gif && too_large(apng.Bytes())) {
            return false;
        }
        return is_gif ? gif.Write(frame, write_error) : apng.Write(frame, write_error);
    });

    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    // The period is rounded to whole microseconds: 10 frames a second give 100000, 30 give 33333.
    const auto period_us = static_cast<uint64_t>(std::llround(1e6 / options.fps));
    const ripshow::PlaybackSchedule schedule(options.baud, period_us);
    int code = 0;
    uint64_t last_frame = 0;
    {
        // The callback reads the machine's screen and palette at the moment it runs, and stamps
        // them with the time of the first frame it is given.
        ripshow::FrameSampler sampler(schedule, [&](uint64_t first, uint64_t) {
            // Before the graphics start nothing is on the screen yet: the first frame shows the
            // cleared screen, which is what the graphics mode starts with.
            return deltas.Add(machine->ega.Pixels(), PaletteOf(*machine), schedule.TimeUs(first));
        });
        ripshow::Viewer viewer(*machine, options.render);
        viewer.read_observer = &sampler;
        // The still drawn before the animation has given the picture's warnings.
        viewer.on_warning = [](const std::string&) {};
        code = ripshow::RenderPicture(viewer, picture);
        // The last frame is worked out from the bytes read only after a successful run; otherwise
        // last_frame stays 0 and the error path below returns.
        if (code == 0) {
            last_frame = sampler.Finish(viewer.bytes_read);
        }
    }
    // host is declared after machine and so is destroyed before it; clearing the pointer keeps the
    // machine from holding a dead host.
    machine->host = nullptr;
    if (code != 0) {
        std::string console = host.ConsoleOutput();
        // Trailing line ends are removed so that the exit code follows the console text on the
        // same line.
        while (!console.empty() && (console.back() == '\n' || console.back() == '\r')) {
            console.pop_back();
        }
        error = "cannot read " + input_name + ": " +
                (console.empty() ? std::string("the run time stopped") : console) + " (exit code " +
                std::to_string(code) + ")";
        return false;
    }
    // Finish must run before the error strings are tested, since it can still emit a frame through
    // the callback. The hold time is added to the last frame's time, so a last frame at 2000000
    // with a hold of 3000000 ends at 5000000.
    if (!deltas.Finish(schedule.TimeUs(last_frame) + options.hold_us) || !write_error.empty() ||
        !sink_error.empty()) {
        return fail(write_error.empty() ? "cannot write " + shown_name : write_error);
    }
    // Closing the encoder can still send data to the sink, so it has to come before the commit.
    if (!(is_gif ? gif.Close(error) : apng.Close(error))) {
        return fail(error);
    }
    if (!to_standard_output) {
        // Every failure above returns before this point, so only a completely encoded animation is
        // committed.
        const FileWriteResult committed = file.Commit();
        if (!committed.error.empty()) {
            error = committed.error;
            return false;
        }
        if (stats != nullptr) {
            stats->kept = committed.kept;
        }
    }
    if (stats != nullptr) {
        // Frames are numbered from 0, so a last frame of 49 means 50 were taken. The duration
        // below leaves out the hold time.
        stats->frames_taken = last_frame + 1;
        stats->frames_written = deltas.Emitted();
        stats->images = is_gif ? gif.Images() : apng.Images();
        stats->duration_us = schedule.TimeUs(last_frame);
    }
    return true;
}

} // namespace rip2png
