#include "complete/complete.h"
#include "platform.h"
#include "playback.h"
#include "reader.h"
#include "ripshow.h"
#include "startup.h"

namespace ripshow {

namespace {

RenderOptions g_render_options;

// Every module back to its start, so that one process can run the viewer several times.
void ResetModules(pc::Machine& machine, std::vector<std::string> arguments)
{
    pc::Bind(&machine);
    dos::ResetRunTime();
    dos::SetCommandLine(std::move(arguments));
    console::ResetConsole();
    // FIXME: the graphics library offers no reset of its own; InitGraph puts its drawing state
    // back, and its font table only keeps fonts that were already read.
    ResetViewer();
    complete::ResetComplete();
}

} // namespace

const RenderOptions& ActiveRenderOptions()
{
    return g_render_options;
}

int Run(pc::Machine& machine, std::vector<std::string> arguments, const RenderOptions& options)
{
    ViewerOptions viewer;
    viewer.render = options;
    return Run(machine, std::move(arguments), viewer);
}

int Run(pc::Machine& machine, std::vector<std::string> arguments, const ViewerOptions& options)
{
    ResetModules(machine, std::move(arguments));
    g_render_options = options.render;
    try {
        console::InitConsole();
        OpenPicture();
        const ViewerPacing pacing(options.baud);
        if (options.render.command_set == CommandSet::Complete) {
            complete::RunCompleteCommands(dos::ResolvePath(PictureName));
        } else {
            RunCommands();
        }
        Finish();
        Halt(0);
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
}

int RenderPicture(pc::Machine& machine,
                  const std::string& program_path,
                  const std::string& picture_path,
                  const RenderOptions& options)
{
    ResetModules(machine, {program_path, picture_path});
    g_render_options = options;
    try {
        console::InitConsole();
        OpenPictureFile(picture_path, PictureNameKind::Linux);
        OpenGraphics(SplitPath(program_path).dir);
        if (options.command_set == CommandSet::Complete) {
            complete::RunCompleteCommands(picture_path);
        } else {
            RunCommands();
        }
        Close(PictureFile());
    } catch (const pc::ProgramExit& exit) {
        return exit.code;
    }
    return 0;
}

} // namespace ripshow
