#pragma once

// The platform names that the application generator is written against, under their documented
// names: the console, the DOS run time and the register record of a software interrupt.

#include "console/console.h"
#include "dos/dos.h"
#include "pc/registers.h"

namespace joinform {

using console::Delay;
using console::GotoXY;
using console::ReadKey;
using console::Readln;
using console::TextAttr;
using console::TextBackground;
using console::TextColor;
using console::Write;
using console::Writeln;

using dos::Assign;
using dos::Close;
using dos::Intr;
using dos::Rewrite;
using dos::TextFile;
using dos::Write;
using dos::Writeln;

using pc::Registers;

} // namespace joinform
