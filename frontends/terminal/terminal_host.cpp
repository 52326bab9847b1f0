#include "terminal_host.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "terminal_caps.h"
#include "terminal_session.h"

namespace frontends {

bool StandardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

int RunInTerminal(pc::Machine& machine, const std::function<int()>& program)
{
    const TerminalCaps caps = DecideTerminalCaps(ReadTerminalEnvironment());
    if (isatty(STDOUT_FILENO) == 1) {
        return RunOnTerminal(machine, program, STDIN_FILENO, STDOUT_FILENO, caps);
    }
    // Standard output goes elsewhere (a file, a pipe): the screen is drawn on the terminal
    // that the keys come from, which the controlling terminal's name opens for writing too.
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        std::fputs("joinform: standard output is not a terminal, and the terminal cannot be "
                   "opened to draw on\n",
                   stderr);
        return 1;
    }
    const int code = RunOnTerminal(machine, program, terminal, terminal, caps);
    close(terminal);
    return code;
}

int RunWithStandardInput(pc::Machine& machine, const std::function<int()>& program)
{
    return RunOnInputStream(machine, program, STDIN_FILENO);
}

} // namespace frontends
