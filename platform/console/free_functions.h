#pragma once

// FIXME: removed when every caller holds a Console. The console's procedures as free functions,
// acting on one Console bound to pc::Current(), for the callers not yet given a Console of their
// own.

#include <cstdint>
#include <string_view>

namespace console {

class Console;

// The console of the bound machine: made on first use, made again (fresh) when another machine
// has been bound since. Its address never changes, so a dos::RunTime may keep it.
Console& BoundConsole();

void InitConsole();
void ResetConsole();
void Window(int x1, int y1, int x2, int y2);
void GotoXY(int x, int y);
void Write(std::string_view text);
void Write(char character);
void Writeln(std::string_view text = {});
uint8_t ReadKey();
bool KeyPressed();
void Delay(int delay_ms);
void ClrScr();
void ClrEol();

} // namespace console
