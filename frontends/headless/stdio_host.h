#pragma once

#include <cstdio>
#include <string_view>

#include "pc/host.h"
#include "pc/machine.h"

namespace frontends {

// A front end without a screen for programs run from a shell: console text goes to standard
// output as it is written (CR LF line ends as LF), a key wait reads one byte from standard input
// (end of input counts as an Enter key; on a terminal, one key as typed, unechoed, with Ctrl-C as
// Ctrl-Break), and waits only advance the clock.
class StdioHost : public pc::Host {
public:
    explicit StdioHost(std::FILE* input = stdin, std::FILE* output = stdout);

    void WaitForKey(pc::Machine& machine) override;
    void PollKeys(pc::Machine& machine) override;
    void Delay(pc::Machine& machine, int delay_ms) override;
    void ConsoleText(pc::Machine& machine, std::string_view text) override;

private:
    std::FILE* m_input;
    std::FILE* m_output;
    bool m_pending_cr = false;
};

} // namespace frontends
