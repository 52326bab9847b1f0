/*
 * Checks that there is a terminal to draw in and only then loads the module, calls its entry point
 * with the options and passes the new host on.
 */
#include "termgfx_loader.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace frontends {

bool TerminalGraphicsWanted()
{
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
        return false;
    }
    // An unset TERM still counts as a usable terminal.
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

LoadedHost LoadTerminalGraphicsHost(const TerminalPictureOptions& options,
                                    const std::string& program_path)
{
    LoadedHost loaded;
    if (!TerminalGraphicsWanted()) {
        return loaded;
    }
    const ModuleEntry entry =
            LoadModuleEntry(TerminalModuleName, TerminalModuleEntry, program_path);
    if (entry.function == nullptr) {
        loaded.error = entry.error;
        return loaded;
    }
    // The entry point has released the host, so reset takes over its ownership here.
    loaded.host.reset(reinterpret_cast<TerminalModuleFunction>(entry.function)(&options));
    return loaded;
}

} // namespace frontends
