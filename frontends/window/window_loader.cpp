#include "window_loader.h"

#include <cstdlib>
#include <vector>

#include <dlfcn.h>

namespace frontends {

bool DesktopDisplayNamed()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

LoadedWindow LoadWindowHost(const std::string& title,
                            const std::string& program_path,
                            const std::function<std::string()>& title_when_shown)
{
    LoadedWindow loaded;
    if (!DesktopDisplayNamed()) {
        return loaded;
    }
    // Beside the program in the build tree; in an installed copy, in the library folder under
    // the same prefix (bin/../lib/ripshow), so that the install can be moved as a whole.
    const std::size_t slash = program_path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : program_path.substr(0, slash);
    const std::vector<std::string> paths = {
            folder + "/" + WindowModuleName,
            folder + "/" RIPSHOW_MODULE_DIR_FROM_BIN "/" + WindowModuleName,
    };
    for (const std::string& path : paths) {
        // Never closed: SDL leaves handlers and threads behind that need its code until exit.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            if (loaded.error.empty()) {
                const char* reason = ::dlerror();
                loaded.error = reason != nullptr ? reason : path + ": cannot be loaded";
            }
            continue;
        }
        auto make = reinterpret_cast<WindowModuleFunction>(::dlsym(module, WindowModuleEntry));
        if (make == nullptr) {
            loaded.error = path + ": no " + WindowModuleEntry;
            continue;
        }
        loaded.host.reset(make(title.c_str(), title_when_shown ? &title_when_shown : nullptr));
        loaded.error.clear();
        return loaded;
    }
    return loaded;
}

} // namespace frontends
