#pragma once

#include "pc/machine.h"

namespace joinform {

// Runs the application generator on a machine: binds it, puts the console, the run time and
// the program's own state back to their start (keeping the command line the caller set), runs
// the program and returns its exit code. Safe to call many times in one process.
int Run(pc::Machine& machine);

} // namespace joinform
