// A small program over the window front end, for the tests under Xvfb: shows the known frame
// until a key and prints the keystroke, or writes an error line in text mode and waits without
// ever entering the graphics mode.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "../termgfx/test_frames.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "window/window_host.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: window_probe TITLE [--error-line]\n", stderr);
        return 2;
    }
    const bool error_line = argc > 2 && std::strcmp(argv[2], "--error-line") == 0;
    pc::Machine machine;
    std::unique_ptr<pc::Host> host = frontends::MakeWindowHost(argv[1]);
    if (!host) {
        std::fputs("no display\n", stderr);
        return 3;
    }
    machine.host = host.get();
    if (error_line) {
        machine.ConsoleText("Error: C:\\RIP\\\x80.RIP does not exist.\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        machine.host = nullptr;
        return 255;
    }
    DrawKnownFrame(machine);
    machine.ScreenChanged();
    machine.WaitForKey();
    const pc::KeyStroke key = machine.keyboard.Pop();
    pc::Registers regs;
    regs.ax = 0x0003;
    pc::VideoInterrupt(machine, regs);
    // Whatever else the key or the close left in the queue shows after the next look.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    machine.PollKeys();
    char line[64];
    std::snprintf(line,
                  sizeof line,
                  "key %02X %02X\r\nqueue %d\r\n",
                  key.character,
                  key.scan_code,
                  static_cast<int>(machine.keyboard.Size()));
    machine.ConsoleText(line);
    machine.host = nullptr;
    return 0;
}
