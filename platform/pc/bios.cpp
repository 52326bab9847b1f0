/*
 * Carries out the video and keyboard interrupt services directly on the machine model. Each entry
 * point switches on AH, takes its arguments from the caller's registers and puts results back into
 * them; a function with no case leaves the registers alone. Mode, cursor and page state is kept in
 * the BIOS data area, where later calls find it. Character output goes through one bounds-checked
 * cell writer, and teletype output reuses the window scroll with a register set of its own.
 * Changes to cells or pixels are announced through TextChanged or the graphics generation count.
 */
#include "bios.h"

#include <algorithm>

#include "machine.h"

namespace pc {

namespace {

constexpr int GraphicsCellWidth = 8;
constexpr int GraphicsCellHeight = 14;

// Bit 7 of the mode asks for display memory to be kept and is not stored: 83h sets mode 3 with the
// text left in place. Cursor positions, graphics registers and colours are reset either way.
void SetMode(Machine& machine, uint8_t mode)
{
    const uint8_t number = static_cast<uint8_t>(mode & 0x7F);
    const bool keep_memory = (mode & 0x80) != 0;
    const uint8_t known = (number == 7 || number == 0x10) ? number : 3;
    machine.SetDataByte(bios_data::VideoMode, known);
    machine.SetDataWord(bios_data::ScreenColumns, 80);
    machine.SetDataWord(bios_data::PageSize, known == 0x10 ? 0x8000 : 0x1000);
    for (int page = 0; page < 8; ++page) {
        machine.SetDataWord(bios_data::CursorPositions + 2 * page, 0);
    }
    machine.SetDataWord(bios_data::CursorShape, known == 7 ? 0x0B0C : CursorModeDefault);
    machine.SetDataByte(bios_data::ActivePage, 0);
    machine.SetDataWord(bios_data::CrtcBase, known == 7 ? 0x3B4 : 0x3D4);
    machine.SetDataByte(bios_data::ScreenRowsMinusOne, 24);
    machine.SetDataWord(bios_data::CharacterHeight, known == 0x10 ? 14 : 16);
    if (!keep_memory) {
        // Cells are pairs of character and attribute, hence the step of 2; each becomes a space
        // with attribute 07h. Mode 10h blanks the colour text buffer as well as its pixels.
        auto& text = known == 7 ? machine.mono_text : machine.color_text;
        for (size_t i = 0; i < text.size(); i += 2) {
            text[i] = 0x20;
            text[i + 1] = 0x07;
        }
        if (known == 0x10) {
            machine.ega.Clear(0);
        }
    }
    machine.ega.ResetRegisters();
    machine.dac.LoadDefaultPalette();
    if (known == 0x10) {
        machine.attribute.LoadGraphicsModeDefaults();
    } else {
        machine.attribute.LoadTextModeDefaults();
    }
    // Both kinds of change are announced whatever the mode, because a switch replaces one kind of
    // picture with the other even when memory was kept.
    machine.TextChanged();
    ++machine.graphics_generation;
}

// Corners beyond the screen are pulled back to its last row or column, but a window whose corners
// are crossed is left untouched. The registers are only read, so Teletype can pass a temporary
// set.
void ScrollWindow(Machine& machine, const Registers& regs, bool up)
{
    int top = std::min<int>(regs.Ch(), Machine::TextRows - 1);
    int left = std::min<int>(regs.Cl(), Machine::TextColumns - 1);
    int bottom = std::min<int>(regs.Dh(), Machine::TextRows - 1);
    int right = std::min<int>(regs.Dl(), Machine::TextColumns - 1);
    if (top > bottom || left > right) {
        return;
    }
    const int height = bottom - top + 1;
    // A count of 0, or one that reaches the window's height, blanks the whole window: for rows 5
    // to 9 the height is 5, so AL values 0, 5 and 200 all give 5 lines.
    const int lines = (regs.Al() == 0 || regs.Al() >= height) ? height : regs.Al();
    const uint8_t blank = regs.Bh();
    if (machine.InGraphicsMode()) {
        // Graphics mode: cells are 8 x 14 pixels; moved rows carry their pixels, blank rows take
        // the background colour of the blank attribute.
        auto& ega = machine.ega;
        const int x0 = left * GraphicsCellWidth;
        // The right and bottom cells belong to the window, so the pixel limits lie one cell
        // further on: row 24 ends at 25 * 14 = 350, the frame height. SetPixel does not check its
        // coordinates and relies on these limits.
        const int x1 = (right + 1) * GraphicsCellWidth;
        const int y_top = top * GraphicsCellHeight;
        const int y_bottom = (bottom + 1) * GraphicsCellHeight;
        const int shift = lines * GraphicsCellHeight;
        // Bits 4-6 of the attribute are the background, so 17h fills with colour 1; bit 7 is
        // dropped.
        const auto fill = static_cast<uint8_t>((blank >> 4) & 7);
        if (up) {
            // Rows are walked towards their source, so each one is read before it is overwritten.
            // Scrolling down therefore starts at the bottom.
            for (int y = y_top; y < y_bottom; ++y) {
                for (int x = x0; x < x1; ++x) {
                    int from = y + shift;
                    ega.SetPixel(x, y, from < y_bottom ? ega.Pixel(x, from) : fill);
                }
            }
        } else {
            for (int y = y_bottom - 1; y >= y_top; --y) {
                for (int x = x0; x < x1; ++x) {
                    int from = y - shift;
                    ega.SetPixel(x, y, from >= y_top ? ega.Pixel(x, from) : fill);
                }
            }
        }
        ++machine.graphics_generation;
        return;
    }
    auto& text = machine.ActiveText();
    auto cell = [&](int row, int column) -> uint8_t* {
        return &text[static_cast<size_t>((row * Machine::TextColumns + column) * 2)];
    };
    if (up) {
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                int from = row + lines;
                uint8_t* to = cell(row, column);
                if (from <= bottom) {
                    to[0] = cell(from, column)[0];
                    to[1] = cell(from, column)[1];
                } else {
                    to[0] = 0x20;
                    to[1] = blank;
                }
            }
        }
    } else {
        // With one line, row 24 takes row 23 before row 23 takes row 22. Starting at the top would
        // spread the first row over the whole window.
        for (int row = bottom; row >= top; --row) {
            for (int column = left; column <= right; ++column) {
                int from = row - lines;
                uint8_t* to = cell(row, column);
                if (from >= top) {
                    to[0] = cell(from, column)[0];
                    to[1] = cell(from, column)[1];
                } else {
                    to[0] = 0x20;
                    to[1] = blank;
                }
            }
        }
    }
    machine.TextChanged();
}

// Cells outside the screen are dropped silently, as is everything in graphics mode, so callers may
// advance the cursor without checking whether anything was drawn.
void WriteCell(Machine& machine, int column, int row, uint8_t character, uint8_t attribute)
{
    if (machine.InGraphicsMode() || column < 0 || column >= Machine::TextColumns || row < 0 ||
        row >= Machine::TextRows) {
        return;
    }
    auto& text = machine.ActiveText();
    size_t at = static_cast<size_t>((row * Machine::TextColumns + column) * 2);
    text[at] = character;
    text[at + 1] = attribute;
    machine.TextChanged();
}

// Works on local copies of the cursor and stores them once at the end, after any scroll. Backspace
// moves left without erasing and stops at column 0; line feed keeps the column and carriage return
// keeps the row.
void Teletype(Machine& machine, uint8_t character)
{
    int column = machine.CursorColumn();
    int row = machine.CursorRow();
    switch (character) {
    case 7: break;
    case 8:
        if (column > 0) {
            --column;
        }
        break;
    case 10: ++row; break;
    case 13: column = 0; break;
    default: {
        uint8_t attribute = 0x07;
        if (!machine.InGraphicsMode()) {
            // The cell keeps the attribute it already has, so teletype output takes on the colours
            // that are on the screen.
            attribute = machine.ActiveText()[static_cast<size_t>(
                    (row * Machine::TextColumns + column) * 2 + 1)];
        }
        WriteCell(machine, column, row, character, attribute);
        // The wrap happens at once: a character in column 79 leaves the cursor at column 0 of the
        // next row, which on the last row scrolls the screen straight away.
        if (++column >= Machine::TextColumns) {
            column = 0;
            ++row;
        }
        break;
    }
    }
    if (row >= Machine::TextRows) {
        Registers scroll;
        scroll.ax = 0x0601;
        scroll.bx = 0x0700;
        scroll.cx = 0;
        // The bottom right corner goes in as row and column bytes: row 24 and column 79 give
        // 184Fh. AL is 1 and BH is 07h, so one row blanked with attribute 07h appears at the
        // bottom.
        scroll.dx =
                static_cast<uint16_t>(((Machine::TextRows - 1) << 8) | (Machine::TextColumns - 1));
        ScrollWindow(machine, scroll, true);
        row = Machine::TextRows - 1;
    }
    machine.SetCursor(column, row);
}

} // namespace

void VideoInterrupt(Machine& machine, Registers& regs)
{
    switch (regs.Ah()) {
    case 0x00: SetMode(machine, regs.Al()); break;
    case 0x01:
        machine.SetDataWord(bios_data::CursorShape, regs.cx);
        machine.TextChanged();
        break;
    case 0x02:
        // Page 0 moves the machine's cursor, pages 1 to 7 just have their position word stored,
        // and higher page numbers are ignored.
        if (regs.Bh() == 0) {
            machine.SetCursor(regs.Dl(), regs.Dh());
        } else if (regs.Bh() < 8) {
            machine.SetDataWord(bios_data::CursorPositions + 2 * regs.Bh(),
                                static_cast<uint16_t>(regs.dx));
        }
        break;
    case 0x03:
        // The page number is masked to 0-7 to stay within the eight position words. The shape is
        // one word shared by the pages.
        regs.dx = machine.DataWord(bios_data::CursorPositions + 2 * (regs.Bh() & 7));
        regs.cx = machine.DataWord(bios_data::CursorShape);
        break;
    case 0x06: ScrollWindow(machine, regs, true); break;
    case 0x07: ScrollWindow(machine, regs, false); break;
    case 0x08: {
        if (machine.InGraphicsMode() || regs.Bh() != 0) {
            regs.ax = 0;
            break;
        }
        int column = machine.CursorColumn();
        int row = machine.CursorRow();
        if (column >= Machine::TextColumns || row >= Machine::TextRows) {
            regs.ax = 0;
            break;
        }
        const auto& text = machine.ActiveText();
        size_t at = static_cast<size_t>((row * Machine::TextColumns + column) * 2);
        regs.SetAl(text[at]);
        regs.SetAh(text[at + 1]);
        break;
    }
    case 0x09: {
        int column = machine.CursorColumn();
        int row = machine.CursorRow();
        // The run continues onto following rows and stops at the end of the screen without
        // scrolling: from column 78 of row 0, a count of 4 fills columns 78 and 79, then 0 and 1
        // of row 1.
        for (int i = 0; i < regs.cx; ++i) {
            int at = row * Machine::TextColumns + column + i;
            if (at >= Machine::TextColumns * Machine::TextRows) {
                break;
            }
            WriteCell(machine,
                      at % Machine::TextColumns,
                      at / Machine::TextColumns,
                      regs.Al(),
                      regs.Bl());
        }
        break;
    }
    case 0x0E: Teletype(machine, regs.Al()); break;
    case 0x0F:
        regs.SetAl(machine.VideoMode());
        regs.SetAh(static_cast<uint8_t>(machine.DataWord(bios_data::ScreenColumns)));
        regs.SetBh(machine.DataByte(bios_data::ActivePage));
        break;
    case 0x12:
        if (regs.Bl() == 0x10) {
            regs.SetBh(0x00); // colour
            regs.SetBl(0x03); // 256 KB of display memory
            regs.cx = 0x0009; // feature bits 0, switches 9: enhanced colour display
        }
        break;
    default: break;
    }
}

void KeyboardInterrupt(Machine& machine, Registers& regs)
{
    switch (regs.Ah()) {
    case 0x00:
    case 0x10: {
        // Pop needs a queued key, so the wait has to come first. The key is removed and packed
        // with the scan code on top: "a" gives 1E61h.
        machine.WaitForKey();
        KeyStroke key = machine.keyboard.Pop();
        regs.ax = static_cast<uint16_t>((key.scan_code << 8) | key.character);
        break;
    }
    case 0x01:
    case 0x11:
        // Input that has arrived is moved into the queue before the test, so a program that loops
        // on this call sees new keys. The key is only peeked at and stays for the next AH=00h;
        // with none waiting, AX is unchanged.
        machine.PollKeys();
        if (machine.keyboard.Empty()) {
            regs.flags |= Registers::ZeroFlag;
        } else {
            regs.flags &= static_cast<uint16_t>(~Registers::ZeroFlag);
            const KeyStroke& key = machine.keyboard.Peek();
            regs.ax = static_cast<uint16_t>((key.scan_code << 8) | key.character);
        }
        break;
    default: break;
    }
}

} // namespace pc
