/*
 * Feeds a program keys from a script: a key wait gives on_key_wait the first say, then pushes the
 * next scripted key, or falls back on the end-of-input choice.
 */
#include "headless_host.h"

namespace frontends {

HeadlessHost::HeadlessHost(EndOfInput end_of_input)
    : m_end_of_input(end_of_input)
{}

void HeadlessHost::Script(std::vector<pc::KeyStroke> keys)
{
    m_script.insert(m_script.end(), keys.begin(), keys.end());
}

void HeadlessHost::ScriptText(std::string_view text)
{
    for (char c : text) {
        m_script.push_back(pc::KeyForCharacter(static_cast<uint8_t>(c)));
    }
}

void HeadlessHost::WaitForKey(pc::Machine& machine)
{
    ++m_key_waits;
    if (on_key_wait) {
        on_key_wait(machine);
        // Keys that the callback queued answer this wait, so the script keeps its place.
        if (!machine.keyboard.Empty()) {
            return;
        }
    }
    if (m_next < m_script.size()) {
        // Used keys stay in m_script and m_next moves past them, so Script and ScriptText can add
        // more at a later time.
        machine.keyboard.Push(m_script[m_next++]);
        return;
    }
    if (m_end_of_input == EndOfInput::Enter) {
        machine.keyboard.Push(pc::KeyForCharacter(13));
    } else {
        machine.InputEnded();
    }
}

void HeadlessHost::PollKeys(pc::Machine& machine)
{
    (void)machine;
}

void HeadlessHost::Delay(pc::Machine& machine, int delay_ms)
{
    machine.clock.Advance(static_cast<uint64_t>(delay_ms));
}

void HeadlessHost::ConsoleText(pc::Machine& machine, std::string_view text)
{
    (void)machine;
    m_console_output.append(text);
}

} // namespace frontends
