/*
 * Runs a picture from start to end and turns the program's way of stopping, a pc::ProgramExit
 * exception, into a returned exit code. The Run overloads narrow down to the one taking a Viewer,
 * which follows the program's own command line; the RenderPicture overloads draw a named file or
 * bytes in memory. Each path sets the command line first, then the console, then the graphics, and
 * fills in picture_dir before the first command runs.
 */
#include <cstdio>
#include <filesystem>

#include "platform.h"
#include "playback.h"
#include "ripshow.h"
#include "startup.h"
#include "viewer.h"

namespace ripshow {

namespace {

// A bare file name has no parent, so "A.RIP" gives "." and not an empty path.
std::string FolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Warnings of the program go to standard error, each once, named for the program.
void WarnOnStandardError(const std::string& message)
{
    std::fprintf(stderr, "ripshow: %s\n", message.c_str());
}

} // namespace

int Run(pc::Machine& machine, std::vector<std::string> arguments, const RenderOptions& options)
{
    ViewerOptions viewer;
    viewer.render = options;
    return Run(machine, std::move(arguments), viewer);
}

int Run(pc::Machine& machine, std::vector<std::string> arguments, const ViewerOptions& options)
{
    Viewer viewer(machine, options.render);
    return Run(viewer, std::move(arguments), options.baud);
}

int Run(Viewer& viewer, std::vector<std::string> arguments, long baud)
{
    viewer.run_time.SetCommandLine(std::move(arguments));
    // A handler that the caller has installed is kept.
    if (!viewer.on_warning) {
        viewer.on_warning = WarnOnStandardError;
    }
    try {
        viewer.console.InitConsole();
        OpenPicture(viewer);
        viewer.complete.picture_dir = FolderOf(dos::ResolvePath(viewer.PictureName));
        // Lives to the end of the try block, so it covers both RunCommands and Finish, and is
        // destroyed on an early exit as well.
        const ViewerPacing pacing(viewer, baud);
        RunCommands(viewer);
        Finish(viewer);
        // Halt leaves by ProgramExit, so a normal end returns 0 through the same catch as an early
        // stop.
        dos::RunTime::Halt(0);
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
}

int RenderPicture(pc::Machine& machine,
                  const std::string& program_path,
                  const std::string& picture_path,
                  const RenderOptions& options)
{
    Viewer viewer(machine, options);
    return RenderPicture(viewer, program_path, picture_path);
}

// Unlike Run, this does without pacing, Finish and Halt, and returns 0 itself when the commands
// run out.
int RenderPicture(Viewer& viewer, const std::string& program_path, const std::string& picture_path)
{
    viewer.run_time.SetCommandLine({program_path, picture_path});
    if (!viewer.on_warning) {
        viewer.on_warning = WarnOnStandardError;
    }
    try {
        viewer.console.InitConsole();
        OpenPictureFile(viewer, picture_path, PictureNameKind::Linux);
        // The fonts are looked for beside the program, not beside the picture. FONTS is joined on
        // directly, so dir has to bring its own separator.
        OpenGraphics(viewer, SplitPath(program_path).dir + "FONTS");
        viewer.complete.picture_dir = FolderOf(picture_path);
        RunCommands(viewer);
        viewer.run_time.Close(viewer.picture_file);
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
    return 0;
}

// Has no catch of its own: a ProgramExit raised during the setup passes to the caller. It installs
// no warning handler either.
void BeginDrawingBytes(Viewer& viewer)
{
    viewer.run_time.SetCommandLine({std::string()});
    viewer.console.InitConsole();
    OpenGraphics(viewer, viewer.render_options.font_dir, viewer.render_options.fonts);
    viewer.complete.picture_dir = viewer.render_options.picture_dir;
}

int RenderPicture(Viewer& viewer, std::span<const uint8_t> picture)
{
    try {
        // Inside the try so that a stop during the setup also becomes an exit code.
        BeginDrawingBytes(viewer);
        RunCommands(viewer, picture);
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
    return 0;
}

} // namespace ripshow
