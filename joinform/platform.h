#pragma once

// The platform names that the application generator is written against, under their documented
// names: the console, the DOS run time, its text files and the register record of a software
// interrupt. The program reaches the console and the run time of its run through the objects
// its entry hands it.

#include "console/console.h"
#include "dos/dos.h"
#include "pc/machine.h"
#include "pc/registers.h"

namespace joinform {

using console::Console;
using dos::RunTime;
using dos::TextFile;
using pc::Registers;

} // namespace joinform
