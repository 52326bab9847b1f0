/*
 * Carries one job from its input bytes to a written image, and gathers the messages and outcome in
 * a JobResult instead of printing them. ConvertJob gets the bytes from the job or from a file,
 * renders them, turns the rendering's errors and warnings into lines, and then either hands the
 * bytes to WriteAnimation or encodes the rendering as a PNG and writes it. An error ends the job,
 * while a warning only sets a flag and the image is still written.
 */
#include "convert.h"

#include <optional>
#include <vector>

#include "info.h"
#include "output_file.h"
#include "png/png_writer.h"
#include "printable.h"
#include "rip2png/animate.h"
#include "ripshow/render.h"
#include "ripshow/sauce.h"
#include "streams.h"

namespace rip2png {

namespace {

// The last component of a path.
std::string FileNameOf(const std::string& path)
{
    // "pics/a.rip" gives "a.rip"; a path without a slash is returned whole.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names in a line come from the command line, folders and pictures: shown printable.
void AddLine(JobResult& result, const std::string& line)
{
    result.messages += "rip2png: " + Printable(line) + "\n";
}

// Copies the rendered screen into the form the PNG functions take: pixels stay palette indexes,
// and each palette entry is converted field by field.
frontends::IndexedImage FrameOf(const ripshow::Rendering& rendering)
{
    frontends::IndexedImage frame;
    frame.width = ripshow::RenderWidth;
    frame.height = ripshow::RenderHeight;
    frame.indexes = rendering.pixels;
    for (std::size_t i = 0; i < frame.palette.size(); ++i) {
        const ripshow::Rgb8& c = rendering.palette[i];
        frame.palette[i] = pc::Rgb888{c.red, c.green, c.blue};
    }
    return frame;
}

// Returns the PNG's bytes, or nothing with the reason in error. picture is needed besides the
// rendering because the SAUCE record is read from the original bytes.
std::optional<std::vector<uint8_t>> Encode(const ripshow::Rendering& rendering,
                                           std::span<const uint8_t> picture,
                                           const Settings& settings,
                                           const Job& job,
                                           std::string& error)
{
    frontends::IndexedImage frame = FrameOf(rendering);
    frontends::PngOptions options;
    // The screen's 640 x 350 pixels fill a 4:3 display only if they are taller than wide. At 640 x
    // 480 the same ratio gives square pixels, since 640 / 480 = 4 / 3.
    options.display_width = 4;
    options.display_height = 3;
    if (settings.metadata) {
        // Standard input has no file name to give.
        const std::string source =
                job.input_name == "standard input" ? std::string() : FileNameOf(job.input_name);
        options.text = PngTextOf(ripshow::ReadSauce(picture), source);
    }
    switch (settings.shape) {
    case ImageShape::Screen: return frontends::EncodePng(frame, options, &error);
    case ImageShape::Aspect:
        return frontends::EncodePng(frontends::StretchRows(frame, 480), options, &error);
    case ImageShape::Size:
        // Colours have to come before scaling: an average of palette indexes would be the number
        // of some unrelated colour.
        return frontends::EncodePng(frontends::ScaleByArea(frontends::IndexedToRgb(frame),
                                                           settings.thumbnail_width,
                                                           settings.thumbnail_height),
                                    options,
                                    &error);
    }
    // Reached only if shape holds a value outside the enumeration.
    return std::nullopt;
}

std::string FolderOf(const std::string& path)
{
    // "pics/a.rip" gives "pics" and "a.rip" gives ".". For "/a.rip" the slash is at 0, where
    // cutting before it would leave an empty string, so the root is returned.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// Only Kept and Written are assigned as outcomes here; an error path adds its line and returns
// with the outcome a new JobResult has.
JobResult ConvertJob(const Job& job,
                     const Settings& settings,
                     const std::shared_ptr<const ripshow::FontFiles>& fonts)
{
    JobResult result;
    if (job.error) {
        AddLine(result, *job.error);
        return result;
    }
    // Decided before the input is read, so a kept image costs no reading or drawing.
    if (job.keep) {
        result.outcome = Outcome::Kept;
        return result;
    }
    // Owns the bytes when they come from a file. picture points either here or at the job's
    // standard input, so read has to live until the image is written.
    std::optional<std::vector<uint8_t>> read;
    const std::vector<uint8_t>* picture = job.standard_input.get();
    if (picture == nullptr) {
        std::string reason;
        read = ReadInputFile(job.input, reason);
        if (!read) {
            AddLine(result, "cannot read " + job.input_name + ": " + reason);
            return result;
        }
        picture = &*read;
    }

    // A copy, because the picture's folder differs from job to job while settings is shared
    // between them.
    ripshow::RenderOptions options = settings.render;
    options.fonts = fonts;
    // Standard input has no folder of its own: its icons come from the icon folder alone.
    options.picture_dir = job.standard_input ? std::string() : FolderOf(job.input);
    const ripshow::Rendering rendering = ripshow::Render(*picture, options);
    if (rendering.error != 0) {
        AddLine(result,
                "cannot read " + job.input_name + ": " +
                        (rendering.error_line.empty() ? "the run time stopped"
                                                      : rendering.error_line) +
                        " (exit code " + std::to_string(rendering.error) + ")");
        return result;
    }
    for (const std::string& warning : rendering.warnings) {
        AddLine(result, job.input_name + ": " + warning);
        result.warned = true;
    }
    // Sets the flag without adding a line of its own.
    if (rendering.work_limit_reached) {
        result.warned = true;
    }
    if (!rendering.had_rip_commands) {
        AddLine(result,
                "warning: " + job.input_name +
                        " holds no RIPscrip command; its image is the empty screen");
        result.warned = true;
    }
    const ExistingTarget existing =
            settings.no_clobber ? ExistingTarget::Keep : ExistingTarget::Replace;
    // The rendering above has already supplied the errors and warnings. WriteAnimation is given
    // the bytes, not that rendering, and draws the picture itself with the same options.
    if (settings.animate) {
        AnimationOptions animation;
        animation.render = options;
        animation.baud = settings.baud;
        animation.fps = settings.fps;
        animation.existing = existing;
        animation.input_name = job.input_name;
        AnimationStats stats;
        std::string error;
        if (!WriteAnimation(*picture, job.output, animation, &stats, error)) {
            AddLine(result, error);
            return result;
        }
        result.outcome = stats.kept ? Outcome::Kept : Outcome::Written;
        return result;
    }

    std::string error;
    const std::optional<std::vector<uint8_t>> png =
            Encode(rendering, *picture, settings, job, error);
    if (!png) {
        AddLine(result, "cannot encode the image of " + job.input_name + ": " + error);
        return result;
    }
    // Standard output has no existing file to keep or replace, so existing plays no part.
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
    // Kept is possible although job.keep was false above: with --no-clobber the write itself can
    // still find a file at the output.
    result.outcome = written.kept ? Outcome::Kept : Outcome::Written;
    return result;
}

} // namespace rip2png
