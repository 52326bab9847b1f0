#pragma once

#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "headless/headless_host.h"
#include "pc/bios.h"
#include "pc/machine.h"

// A headless machine with a console started on it.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        machine.host = &host;
        console.InitConsole();
    }

    // Cells by 1-based screen column and row.
    uint8_t CharAt(int x, int y) const
    {
        return machine.ActiveText()[static_cast<std::size_t>(((y - 1) * 80 + (x - 1)) * 2)];
    }
    uint8_t AttrAt(int x, int y) const
    {
        return machine.ActiveText()[static_cast<std::size_t>(((y - 1) * 80 + (x - 1)) * 2 + 1)];
    }
    // The characters of screen row y from column x1 to x2.
    std::string Text(int x1, int x2, int y) const
    {
        std::string text;
        for (int x = x1; x <= x2; ++x) {
            text += static_cast<char>(CharAt(x, y));
        }
        return text;
    }
    // The whole row without its trailing spaces.
    std::string Row(int y) const
    {
        std::string text = Text(1, 80, y);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    // The BIOS cursor, 1-based screen column and row.
    int CursorX() const { return machine.CursorColumn() + 1; }
    int CursorY() const { return machine.CursorRow() + 1; }

    void BiosGotoXY(int x, int y)
    {
        pc::Registers regs;
        regs.SetAh(0x02);
        regs.SetDl(static_cast<uint8_t>(x - 1));
        regs.SetDh(static_cast<uint8_t>(y - 1));
        pc::VideoInterrupt(machine, regs);
    }

    // Runs a console call that is expected to end the program, and gives its exit code.
    template<typename Call> int ExitCodeOf(Call call)
    {
        try {
            call();
        } catch (const pc::ProgramExit& exit) {
            return exit.code;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    pc::Machine machine;
    frontends::HeadlessHost host;
    console::Console console{machine};
};
