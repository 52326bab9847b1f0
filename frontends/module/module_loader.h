#pragma once

#include <memory>
#include <string>

#include "pc/host.h"

namespace frontends {

// A front end made by a module, or why the module could not be loaded. error is empty when the
// front end was not wanted, or the module loaded (its host may still be nullptr when the module
// found nothing to show on); it says why when the front end was wanted but no module loaded.
struct LoadedHost {
    std::unique_ptr<pc::Host> host;
    std::string error;
};

// The entry point entry_name of the module file_name, from the first place it loads: beside the
// program in the build tree, then, in an installed copy, in the library folder under the same
// prefix (bin/../lib/ripshow), so that the install can be moved as a whole. program_path is the
// program's own path. The module is never closed: the libraries behind it may leave handlers
// and threads that need their code until exit.
struct ModuleEntry {
    void* function = nullptr; // null when no module loaded
    std::string error;        // why, then
};
ModuleEntry LoadModuleEntry(const std::string& file_name,
                            const std::string& entry_name,
                            const std::string& program_path);

} // namespace frontends
