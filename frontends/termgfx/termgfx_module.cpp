// The terminal front end as a module that ripshow loads only when it draws in a terminal.

#include <type_traits>

#include "termgfx_host.h"
#include "termgfx_loader.h"

extern "C" __attribute__((visibility("default"))) pc::Host*
RipshowMakeTerminalHost(const frontends::TerminalPictureOptions* options);
static_assert(
        std::is_same_v<decltype(&RipshowMakeTerminalHost), frontends::TerminalModuleFunction>);

pc::Host* RipshowMakeTerminalHost(const frontends::TerminalPictureOptions* options)
{
    return frontends::MakeTerminalGraphicsHost(*options).release();
}
