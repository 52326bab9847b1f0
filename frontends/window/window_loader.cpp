/*
 * Decides from the environment whether a window is wanted and, if so, loads the window module and
 * has its entry point make the host.
 */
#include "window_loader.h"

#include <cstdlib>

namespace frontends {

bool DesktopDisplayNamed()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

LoadedHost LoadWindowHost(const std::string& title,
                          const std::string& program_path,
                          const std::function<std::string()>& title_when_shown)
{
    LoadedHost loaded;
    if (!DesktopDisplayNamed()) {
        return loaded;
    }
    const ModuleEntry entry = LoadModuleEntry(WindowModuleName, WindowModuleEntry, program_path);
    if (entry.function == nullptr) {
        loaded.error = entry.error;
        return loaded;
    }
    const auto make = reinterpret_cast<WindowModuleFunction>(entry.function);
    // The entry hands over a raw pointer, and loaded.host takes ownership of it here; an empty
    // title function crosses as null.
    loaded.host.reset(make(title.c_str(), title_when_shown ? &title_when_shown : nullptr));
    return loaded;
}

} // namespace frontends
