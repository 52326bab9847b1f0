#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/machine.h"

// The text console that both programs write to and read keys from: an 80 x 25 colour screen
// (or the graphics screen's 80 x 25 cells of 8 x 14 pixels while the graphics mode is set), with
// one text window, the current attribute, line input and Ctrl-Break handling.
//
// Coordinates are 1-based and relative to the window, as on the DOS console. Values a byte
// parameter takes are used modulo 256, as a caller passing a 16-bit number gets on DOS.
namespace console {

// One console of one program run, over the machine it is given. Constructing it is what
// ResetConsole does; the screen and the machine are not touched until InitConsole.
class Console {
public:
    explicit Console(pc::Machine& machine);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The attribute of every console write: foreground in bits 0-3, background in bits 4-6,
    // blink in bit 7.
    uint8_t TextAttr = 0x07;

    // The console's start-up: puts the display in 80 x 25 colour text when the current mode is
    // neither 0 to 3 nor 7, takes TextAttr from the cell under the cursor, sets the window to the
    // whole screen, turns Ctrl-Break checking on and installs the machine's break action. Called
    // once by a program's entry before anything else.
    void InitConsole();
    // Puts the console's own state back to its start: the window covers the whole screen,
    // TextAttr is 07h, no scan code is kept back, the line buffer is empty and Ctrl-Break
    // checking is on. The screen and the machine are not touched. InitConsole does this first.
    void ResetConsole();

    // Sets the text window. Ignored unless 1 <= x1 <= x2 <= columns and 1 <= y1 <= y2 <= rows of
    // the screen. Moves the cursor to the window's top-left corner.
    void Window(int x1, int y1, int x2, int y2);
    // Moves the cursor within the window; ignored when the cell lies outside it.
    void GotoXY(int x, int y);
    int WhereX() const;
    int WhereY() const;

    // TextAttr := (TextAttr and 70h) or c, where a c above 15 becomes (c and 15) or 80h first.
    void TextColor(int color);
    // TextAttr := (TextAttr and 8Fh) or ((c and 7) * 16).
    void TextBackground(int color);

    // Writes at the cursor in TextAttr, acting on 7 (bell), 8 (back one column, not past the
    // window's left edge), 10 (down one row, scrolling the window at its bottom) and 13 (to the
    // window's left edge); every other code is shown as a character. Text past the window's
    // right edge wraps to the next row, and the window scrolls when the bottom row is passed.
    void Write(std::string_view text);
    void Write(char character);
    void Writeln(std::string_view text = {});

    // Line input as DOS's console gives it: at most 126 characters; Backspace or Ctrl-S removes
    // one, Esc or Ctrl-A removes all, Ctrl-D brings back one character and Ctrl-F the rest of
    // the previous, longer line still in the 128-byte line buffer (up to its first control
    // character); other control characters and extended keys are ignored; Enter ends the line,
    // echoed as a carriage return and line feed.
    std::string Readln();

    // One key: the character code, or 0 for an extended key, whose scan code is kept back and
    // returned by the next call.
    uint8_t ReadKey();
    // True when a key is waiting (a kept-back scan code counts).
    bool KeyPressed();
    // Waits delay_ms milliseconds.
    void Delay(int delay_ms);

    // Clears the window in TextAttr and puts the cursor at its top-left corner.
    void ClrScr();
    // Clears from the cursor to the window's right edge in TextAttr; the cursor stays.
    void ClrEol();

    // Checked at every key read and console write: when Ctrl-Break was pressed, discards the
    // pending keys, writes "^C" and a line end and ends the program with exit code 255.
    void CheckBreak();

private:
    static constexpr int ScreenColumns = pc::Machine::TextColumns;
    static constexpr int ScreenRows = pc::Machine::TextRows;
    // The line editor takes at most this many characters: the 128-byte buffer keeps room for
    // the carriage return and line feed that end the line.
    static constexpr int LineBufferBytes = 128;
    static constexpr int LineMaxCharacters = LineBufferBytes - 2;

    struct State {
        // The window, 0-based and inclusive, in screen cells.
        int left = 0;
        int top = 0;
        int right = ScreenColumns - 1;
        int bottom = ScreenRows - 1;
        // The scan code of the last extended key, handed out by the next ReadKey; 0 when none.
        uint8_t kept_scan_code = 0;
        // The line editor's buffer. It outlives each Readln, so that Ctrl-D and Ctrl-F can bring
        // back what an earlier, longer line left in it.
        std::array<uint8_t, LineBufferBytes> line_buffer{};
        bool break_checking = true;
    };

    // Puts bytes on the screen at the BIOS cursor, acting on the control characters, without
    // the Ctrl-Break check (the break itself writes through here).
    void WriteBytes(std::string_view text);
    // Blanks the cells of a rectangle (0-based, inclusive) in TextAttr through the BIOS scroll
    // service (AL = 0 clears, AL = 1 scrolls up a line), which also paints the cells in the
    // graphics mode.
    void ScrollCells(uint8_t lines, int left, int top, int right, int bottom);
    void EraseLast();

    pc::Machine& m_machine;
    State m_state;
    // What the machine's break action reaches the console through; the action finds it gone
    // once the console is destroyed, so a machine may outlive its console.
    std::shared_ptr<Console*> m_self;
};

} // namespace console
