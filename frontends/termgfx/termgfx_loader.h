#pragma once

#include <string>

#include "module/module_loader.h"
#include "pc/host.h"
#include "picture_modes.h"

namespace frontends {

// The file name of the terminal pictures module: the terminal front end (MakeTerminalGraphicsHost)
// built as a shared object, so that a run that does not draw in a terminal never loads libchafa,
// glib and libpng.
inline constexpr const char* TerminalModuleName = "ripshow-terminal.so";
// The C entry point of the module: makes the terminal host for the options, or returns nullptr
// (see MakeTerminalGraphicsHost). The caller owns the host.
inline constexpr const char* TerminalModuleEntry = "RipshowMakeTerminalHost";
using TerminalModuleFunction = pc::Host* (*)(const TerminalPictureOptions* options);

// True when the program can draw in a terminal: standard input and output are terminals and
// TERM is not "dumb".
bool TerminalGraphicsWanted();

// The terminal host from the module (see LoadModuleEntry), or nullptr. error is empty when no
// terminal is there to draw in or the module loaded; it says why when there is one but the
// module could not be loaded.
LoadedHost LoadTerminalGraphicsHost(const TerminalPictureOptions& options,
                                    const std::string& program_path);

} // namespace frontends
