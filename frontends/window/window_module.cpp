// The window front end as a module that ripshow loads only when a desktop display is named.

#include <type_traits>

#include "window_host.h"
#include "window_loader.h"

extern "C" __attribute__((visibility("default"))) pc::Host*
RipshowMakeWindowHost(const char* title);
static_assert(std::is_same_v<decltype(&RipshowMakeWindowHost), frontends::WindowModuleFunction>);

pc::Host* RipshowMakeWindowHost(const char* title)
{
    return frontends::MakeWindowHost(title).release();
}
