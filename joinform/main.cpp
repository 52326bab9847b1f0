#include <string>
#include <vector>

#include "dos/dos.h"
#include "joinform/joinform.h"
#include "pc/machine.h"

#if JOINFORM_HAS_TERMINAL
#include "terminal/terminal_host.h"
#else
#include "headless/headless_host.h"
#endif

int main(int argc, char** argv)
{
    pc::Machine machine;
    std::vector<std::string> arguments(argv, argv + argc);
    const std::string program_path = dos::RunningProgramPath();
    if (!arguments.empty() && !program_path.empty()) {
        arguments[0] = program_path;
    }
    dos::SetCommandLine(arguments);
    auto program = [&machine]() { return joinform::Run(machine); };
#if JOINFORM_HAS_TERMINAL
    if (frontends::StandardStreamsAreTerminal()) {
        return frontends::RunInTerminal(machine, program);
    }
    return frontends::RunWithStandardInput(machine, program);
#else
    // Without a terminal front end nothing can be shown or typed: the program runs headless and
    // ends at its first key wait as by Ctrl-Break.
    frontends::HeadlessHost host;
    machine.host = &host;
    const int code = program();
    machine.host = nullptr;
    return code;
#endif
}
