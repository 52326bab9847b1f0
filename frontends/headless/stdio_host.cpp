#include "stdio_host.h"

#include <string>

#include <termios.h>
#include <unistd.h>

#include "pc/keyboard.h"

namespace frontends {

StdioHost::StdioHost(std::FILE* input, std::FILE* output)
    : m_input(input)
    , m_output(output)
{}

void StdioHost::WaitForKey(pc::Machine& machine)
{
    std::fflush(m_output);
    const int fd = fileno(m_input);
    termios cooked{};
    if (fd >= 0 && isatty(fd) == 1 && tcgetattr(fd, &cooked) == 0) {
        // A terminal (one with TERM=dumb, say): one key, as it is typed, not echoed. Ctrl-C is
        // a byte like any other here and acts as Ctrl-Break, as in the terminal view.
        termios raw = cooked;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &raw);
        unsigned char key = 13;
        const ssize_t got = read(fd, &key, 1);
        // The rest of a key that sends several bytes (an arrow) would reach the shell.
        tcflush(fd, TCIFLUSH);
        tcsetattr(fd, TCSANOW, &cooked);
        if (got == 1 && key == 3) {
            machine.keyboard.PressCtrlBreak();
            return;
        }
        machine.keyboard.Push(pc::KeyForCharacter(got == 1 ? key : uint8_t{13}));
        return;
    }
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
