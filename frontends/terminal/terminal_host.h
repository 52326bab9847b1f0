#pragma once

#include <functional>

#include "pc/machine.h"

namespace frontends {

// True when standard input is a terminal, which keys are read from and the screen drawn on.
bool StandardInputIsTerminal();

// Runs program() with the machine shown in the terminal on standard input (on standard output
// when that is the terminal too, else on the controlling terminal, /dev/tty), in the colours
// and character set that TERM, COLORTERM, the locale and JOINFORM_COLORS call for; restores the
// terminal on every way out; returns the program's exit code, or prints a clear message and
// returns 1 without running when the terminal is smaller than 80 x 25 or cannot be opened.
int RunInTerminal(pc::Machine& machine, const std::function<int()>& program);

// Runs program() with no display and keys decoded from standard input (the same decoder); end
// of input acts as Ctrl-Break, and standard error says so.
int RunWithStandardInput(pc::Machine& machine, const std::function<int()>& program);

} // namespace frontends
