#pragma once

#include <memory>

#include "pc/host.h"

namespace frontends {

// A front end that shows the graphics screen in the terminal that the program runs in: as a
// sixel image when the terminal reports sixel graphics, else as half-block characters in 24-bit
// colour, scaled to fit the terminal with the 4:3 shape of the EGA screen kept. Keys come from
// the terminal in raw mode; console text goes to standard output as UTF-8 text. The terminal is
// touched only once the machine is in the graphics mode, and it is given back (modes, cursor,
// colours, the prompt below the picture) on every way out, SIGINT, SIGTERM and SIGHUP included,
// which then end the program with 128 + the signal number.
//
// Returns nullptr when standard input or output is not a terminal, or TERM is "dumb".
std::unique_ptr<pc::Host> MakeTerminalGraphicsHost();

} // namespace frontends
