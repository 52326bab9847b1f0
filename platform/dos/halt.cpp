#include <cstdio>

#include "dos/dos.h"

namespace dos {

namespace {

// The code location shown in the run-time error line. The programs have no segmented code
// addresses here, so one fixed location stands for every failing call.
constexpr unsigned ErrorSegment = 0x0000;
constexpr unsigned ErrorOffset = 0x01A3;

} // namespace

void RunTime::Halt(int exit_code)
{
    throw pc::ProgramExit{exit_code};
}

void RunTime::RunError(int error_number)
{
    char line[64] = {};
    std::snprintf(line,
                  sizeof line,
                  "Runtime error %03d at %04X:%04X.",
                  error_number & 0xFF,
                  ErrorSegment,
                  ErrorOffset);
    m_console.Writeln(line);
    Halt(error_number & 0xFF);
}

} // namespace dos
