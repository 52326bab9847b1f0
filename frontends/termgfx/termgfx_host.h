#pragma once

#include <memory>

#include "pc/host.h"
#include "picture_modes.h"

namespace frontends {

// A front end that shows the graphics screen in the terminal that the program runs in, drawn by
// libchafa: as a kitty, iTerm2 or sixel image where the terminal speaks that protocol (from
// chafa's terminal database and the device attributes reply), else as coloured block symbols in
// as many colours as the terminal shows, scaled by area sampling with the 4:3 shape of the EGA
// screen kept. options can force the protocol and the size in cells.
//
// Keys come from the terminal in raw mode; Ctrl-C is the PC's Ctrl-Break. Console text goes to
// standard output as UTF-8 text. Output never holds the program up: it waits in a buffer while
// the terminal is slow, a picture that is overtaken before it was sent is never sent, and the
// newest one always is. The terminal is touched only once the machine is in the graphics mode,
// and it is given back (modes, cursor, colours, the prompt below the picture) on every way out:
// SIGINT, SIGTERM, SIGQUIT and SIGHUP end the program with 128 + the signal number, at once
// even while the terminal does not read, giving up what it has not taken; Ctrl-Z gives the
// terminal back, and SIGCONT takes it again and draws the picture anew.
//
// Returns nullptr when standard input or output is not a terminal, or TERM is "dumb".
std::unique_ptr<pc::Host> MakeTerminalGraphicsHost(const TerminalPictureOptions& options = {});

} // namespace frontends
