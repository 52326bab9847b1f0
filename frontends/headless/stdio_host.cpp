#include "stdio_host.h"

#include <string>

#include "pc/keyboard.h"

namespace frontends {

StdioHost::StdioHost(std::FILE* input, std::FILE* output)
    : m_input(input)
    , m_output(output)
{}

void StdioHost::WaitForKey(pc::Machine& machine)
{
    std::fflush(m_output);
    const int byte = std::fgetc(m_input);
    const uint8_t character = byte == EOF ? uint8_t{13} : static_cast<uint8_t>(byte);
    machine.keyboard.Push(pc::KeyForCharacter(character));
}

void StdioHost::PollKeys(pc::Machine& machine)
{
    (void)machine;
}

void StdioHost::Delay(pc::Machine& machine, int delay_ms)
{
    machine.clock.Advance(static_cast<uint64_t>(delay_ms));
}

void StdioHost::ConsoleText(pc::Machine& machine, std::string_view text)
{
    (void)machine;
    // The console ends lines with CR LF; a Linux terminal or pipe wants LF alone. A CR that
    // ends one piece of text waits to see whether an LF begins the next.
    std::string out;
    out.reserve(text.size() + 1);
    for (char c : text) {
        if (m_pending_cr && c != '\n') {
            out.push_back('\r');
        }
        m_pending_cr = c == '\r';
        if (!m_pending_cr) {
            out.push_back(c);
        }
    }
    std::fwrite(out.data(), 1, out.size(), m_output);
    std::fflush(m_output);
}

} // namespace frontends
