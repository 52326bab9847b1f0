#include "terminal_host.h"

#include <unistd.h>

#include "terminal_caps.h"
#include "terminal_session.h"

namespace frontends {

bool StandardStreamsAreTerminal()
{
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

int RunInTerminal(pc::Machine& machine, const std::function<int()>& program)
{
    const TerminalCaps caps = DecideTerminalCaps(ReadTerminalEnvironment());
    return RunOnTerminal(machine, program, STDIN_FILENO, STDOUT_FILENO, caps);
}

int RunWithStandardInput(pc::Machine& machine, const std::function<int()>& program)
{
    return RunOnInputStream(machine, program, STDIN_FILENO);
}

} // namespace frontends
