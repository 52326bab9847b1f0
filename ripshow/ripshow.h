#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "options.h"
#include "pc/machine.h"

// The viewer's entry points, for its program, for rip2png and for tests that run it in-process.
namespace ripshow {

struct Viewer;

// Runs the viewer on the machine: arguments[0] is the program's path, arguments[1] the picture.
// Draws through a run of its own (console, run time and graphics on the machine) and returns
// the exit code. options choose the command set; the viewer proper never reads its further
// arguments.
int Run(pc::Machine& machine,
        std::vector<std::string> arguments,
        const RenderOptions& options = {});
// The same with the options that follow the picture name; a baud above 0 draws the picture at
// the pace at which it came over a modem of that speed, and a key skips to the end.
int Run(pc::Machine& machine, std::vector<std::string> arguments, const ViewerOptions& options);
// The same on a run made by the caller (a fresh one, whose overrides a test may have set).
int Run(Viewer& viewer, std::vector<std::string> arguments, long baud = 0);

// Draws the picture at the Linux path picture_path, taken as it is, on the machine in graphics
// mode through the viewer's reader and commands, and leaves the frame and palette as the drawing
// left them: no key wait, no return to text mode. program_path locates the FONTS directory.
// Returns 0, or the exit code of a run-time error (the error line goes to the console).
int RenderPicture(pc::Machine& machine,
                  const std::string& program_path,
                  const std::string& picture_path,
                  const RenderOptions& options = {});
// The same on a run made by the caller, for instance with a read observer.
int RenderPicture(Viewer& viewer, const std::string& program_path, const std::string& picture_path);
// The same on the bytes of a picture in memory, with the fonts and the picture folder of the
// run's render options.
int RenderPicture(Viewer& viewer, std::span<const uint8_t> picture);
// What RenderPicture does before the first byte: the console, graphics and the default palette,
// the picture's folder. A run-time error ends it with pc::ProgramExit.
void BeginDrawingBytes(Viewer& viewer);

} // namespace ripshow
