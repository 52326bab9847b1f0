// The window front end as a module that ripshow loads only when a desktop display is named.

#include <type_traits>

#include "window_host.h"
#include "window_loader.h"

extern "C" __attribute__((visibility("default"))) pc::Host*
RipshowMakeWindowHost(const char* title, const std::function<std::string()>* title_when_shown);
static_assert(std::is_same_v<decltype(&RipshowMakeWindowHost), frontends::WindowModuleFunction>);

pc::Host* RipshowMakeWindowHost(const char* title,
                                const std::function<std::string()>* title_when_shown)
{
    return frontends::MakeWindowHost(title,
                                     title_when_shown != nullptr ? *title_when_shown
                                                                 : std::function<std::string()>())
            .release();
}
