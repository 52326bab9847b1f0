#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace frontends {

// A front end that shows nothing: keys come from a script, Delay only advances the machine's
// clock, and console text is collected. Tests and rip2png run programs over it.
class HeadlessHost : public pc::Host {
public:
    // What a key wait gets once the script is used up.
    enum class EndOfInput {
        CtrlBreak, // the program ends as by Ctrl-Break (exit code 255), see Machine::InputEnded
        Enter,     // an Enter key, as when end of input counts as a key
    };

    explicit HeadlessHost(EndOfInput end_of_input = EndOfInput::CtrlBreak);

    // Keys handed out one at a time, each at a key wait that finds the queue empty.
    void Script(std::vector<pc::KeyStroke> keys);
    void ScriptText(std::string_view text);
    // Called at each key wait before a scripted key is handed out; it may look at the machine
    // or queue keys itself.
    std::function<void(pc::Machine&)> on_key_wait;

    void WaitForKey(pc::Machine& machine) override;
    void PollKeys(pc::Machine& machine) override;
    void Delay(pc::Machine& machine, int delay_ms) override;
    void ConsoleText(pc::Machine& machine, std::string_view text) override;

    const std::string& ConsoleOutput() const { return m_console_output; }
    int KeyWaits() const { return m_key_waits; }
    bool ScriptUsedUp() const { return m_next >= m_script.size(); }

private:
    EndOfInput m_end_of_input;
    std::vector<pc::KeyStroke> m_script;
    std::size_t m_next = 0;
    std::string m_console_output;
    int m_key_waits = 0;
};

} // namespace frontends
