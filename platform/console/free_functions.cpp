// FIXME: removed when every caller holds a Console.

#include "console/free_functions.h"

#include <optional>

#include "console/console.h"

namespace console {

namespace {

struct Bound {
    pc::Machine* machine = nullptr;
    // The optional stores the Console inside the static Bound, so making it again reuses the same
    // storage and references handed out earlier still point at the console.
    std::optional<Console> console;
};

Bound& TheBound()
{
    static Bound bound;
    return bound;
}

} // namespace

Console& BoundConsole()
{
    pc::Machine& machine = pc::Current();
    Bound& bound = TheBound();
    // Machines are told apart by address; a change discards the old console's window, kept scan
    // code and line buffer.
    if (!bound.console || bound.machine != &machine) {
        bound.console.reset();
        // Construction alone neither sets the machine's break action nor reads the attribute at
        // the cursor; that waits for a call to InitConsole.
        bound.console.emplace(machine);
        bound.machine = &machine;
    }
    return *bound.console;
}

void InitConsole()
{
    BoundConsole().InitConsole();
}

void ResetConsole()
{
    BoundConsole().ResetConsole();
}

void Window(int x1, int y1, int x2, int y2)
{
    BoundConsole().Window(x1, y1, x2, y2);
}

void GotoXY(int x, int y)
{
    BoundConsole().GotoXY(x, y);
}

void Write(std::string_view text)
{
    BoundConsole().Write(text);
}

void Write(char character)
{
    BoundConsole().Write(character);
}

void Writeln(std::string_view text)
{
    BoundConsole().Writeln(text);
}

uint8_t ReadKey()
{
    return BoundConsole().ReadKey();
}

bool KeyPressed()
{
    return BoundConsole().KeyPressed();
}

void Delay(int delay_ms)
{
    BoundConsole().Delay(delay_ms);
}

void ClrScr()
{
    BoundConsole().ClrScr();
}

void ClrEol()
{
    BoundConsole().ClrEol();
}

} // namespace console
