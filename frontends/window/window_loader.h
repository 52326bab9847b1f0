#pragma once

#include <functional>
#include <string>

#include "module/module_loader.h"
#include "pc/host.h"

namespace frontends {

// The file name of the window module: the SDL2 window front end built as a shared object, so
// that a run without a window never loads SDL2 and the libraries it brings.
inline constexpr const char* WindowModuleName = "ripshow-window.so";
// The C entry point of the module: makes the window host (see MakeWindowHost) for a title and
// the title to take when the window first appears (may be null), or returns nullptr when no
// display can be opened. The caller owns the host. Program and module are built together, so
// the function object may cross.
inline constexpr const char* WindowModuleEntry = "RipshowMakeWindowHost";
using WindowModuleFunction = pc::Host* (*)(const char* title,
                                           const std::function<std::string()>* title_when_shown);

// True when the environment names a desktop display (DISPLAY or WAYLAND_DISPLAY, not empty):
// only then is a window wanted at all.
bool DesktopDisplayNamed();

// The window host from the module (see LoadModuleEntry), or nullptr. error is empty when no
// window was wanted (no display named) or the module loaded and its host was made or found no
// display; it says why when a display is named but no module could be loaded.
LoadedHost LoadWindowHost(const std::string& title,
                          const std::string& program_path,
                          const std::function<std::string()>& title_when_shown = {});

} // namespace frontends
