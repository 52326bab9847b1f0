#pragma once

#include <functional>
#include <memory>
#include <string>

#include "pc/host.h"

namespace frontends {

// A front end that shows the graphics screen in a desktop window (SDL2): the 640 x 350 frame in
// the colours of the palette registers, scaled with nearest-neighbour pixels to the window with
// the 4:3 shape of the EGA screen kept and black bars where the window's shape differs. The
// window appears at the first call in the graphics mode (or at a key wait), so that an error
// line before the graphics starts never flashes a window, and hides when the machine leaves
// that mode. A key in the window is a keystroke; closing the window is the Escape key. Console
// text goes to standard output as UTF-8 text.
//
// The window is made with title; when title_when_shown is given, it is asked once, as the window
// first appears, for a title that replaces it (an empty answer keeps title). Returns nullptr when
// no display can be opened.
std::unique_ptr<pc::Host> MakeWindowHost(std::string title,
                                         std::function<std::string()> title_when_shown = {});

} // namespace frontends
