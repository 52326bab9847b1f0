#pragma once

#include <string_view>

namespace pc {

struct Machine;

// What a front end offers the machine: it shows the model, feeds keys into it and lets time
// pass. Program code never sees this interface; the platform calls it.
class Host {
public:
    virtual ~Host() = default;

    // The program waits for a key and the queue is empty. Must leave at least one key in the
    // queue (or press Ctrl-Break) before it returns.
    virtual void WaitForKey(Machine& machine) = 0;
    // Moves whatever input has arrived into the queue without waiting.
    virtual void PollKeys(Machine& machine) = 0;
    // The program waits delay_ms milliseconds: show the model as it is now and let the time pass.
    // A front end that keeps real time counts the waits from one running deadline, from the
    // first wait after a wait for a key on, so that the time spent drawing and showing between
    // waits is taken out of the next wait and a run of waits lasts what they add up to.
    virtual void Delay(Machine& machine, int delay_ms) = 0;
    // The machine spent elapsed_ms working (console output, which costs time on the PC): a
    // front end that keeps real time lets it pass, so that what was drawn meanwhile shows.
    // Unlike Delay it is no wait of the program's. By default only the clock moves.
    virtual void Elapse(Machine& machine, int elapsed_ms);
    // The console wrote characters (code page 437, control characters included). Front ends
    // that show console output as a text stream, as the viewer's does, take it from here.
    virtual void ConsoleText(Machine& machine, std::string_view text)
    {
        (void)machine;
        (void)text;
    }
    // The screen changed without a wait; a front end may show it now or later.
    virtual void ScreenChanged(Machine& machine) { (void)machine; }
};

} // namespace pc
