/*
 * Tries dlopen on two paths built from the program's folder and returns the entry point from the
 * first module that has it.
 */
#include "module_loader.h"

#include <vector>

#include <dlfcn.h>

namespace frontends {

ModuleEntry LoadModuleEntry(const std::string& file_name,
                            const std::string& entry_name,
                            const std::string& program_path)
{
    ModuleEntry loaded;
    const std::size_t slash = program_path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : program_path.substr(0, slash);
    const std::vector<std::string> paths = {
            folder + "/" + file_name,
            folder + "/" RIPSHOW_MODULE_DIR_FROM_BIN "/" + file_name,
    };
    for (const std::string& path : paths) {
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            // A failed load does not replace an earlier message, so when neither file loads the
            // first path's reason is returned.
            if (loaded.error.empty()) {
                const char* reason = ::dlerror();
                loaded.error = reason != nullptr ? reason : path + ": cannot be loaded";
            }
            continue;
        }
        loaded.function = ::dlsym(module, entry_name.c_str());
        if (loaded.function == nullptr) {
            loaded.error = path + ": no " + entry_name;
            continue;
        }
        // A message left by the first path would make the second path's success look like a
        // failure.
        loaded.error.clear();
        return loaded;
    }
    return loaded;
}

} // namespace frontends
