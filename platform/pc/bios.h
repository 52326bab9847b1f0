#pragma once

#include <cstdint>

#include "registers.h"

namespace pc {

struct Machine;

// The video BIOS (interrupt 10h) and keyboard BIOS (interrupt 16h) services that the programs
// use, over the machine model.
//
//   int 10h  AH=00h  set video mode AL: 03h (80 x 25 colour text), 07h (mono text),
//                    10h (640 x 350, 16 colours); anything else is taken as 03h
//            AH=01h  set cursor type: CH start line (bits 5-6 = 01b hides it), CL end line
//            AH=02h  set cursor position of page BH: DH row, DL column (0-based)
//            AH=03h  get cursor position and type of page BH
//            AH=06h  scroll the window CH,CL .. DH,DL up by AL lines (0 = clear), blank with BH
//            AH=07h  the same, down
//            AH=08h  read character (AL) and attribute (AH) at the cursor of page BH
//            AH=09h  write AL with attribute BL CX times at the cursor (cursor stays)
//            AH=0Eh  teletype output of AL
//            AH=0Fh  get video mode: AL mode, AH columns, BH page
//            AH=12h BL=10h  EGA information: BH 0 (colour), BL 3 (256 KB), CX switches
//   int 16h  AH=00h/10h  wait for a key: AL character, AH scan code
//            AH=01h/11h  key waiting? ZF clear and AX the key when one is; ZF set when none
//
// In the graphics mode the scroll services paint the text cells (8 x 14 pixels each) in the
// background colour of the blank attribute, and character writes draw nothing.
void VideoInterrupt(Machine& machine, Registers& regs);
void KeyboardInterrupt(Machine& machine, Registers& regs);

// BIOS data area offsets in segment 0040h.
namespace bios_data {
inline constexpr int VideoMode = 0x49;          // byte
inline constexpr int ScreenColumns = 0x4A;      // word
inline constexpr int PageSize = 0x4C;           // word
inline constexpr int CursorPositions = 0x50;    // 8 words, low byte column, high byte row
inline constexpr int CursorShape = 0x60;        // word: low byte end line, high byte start line
inline constexpr int ActivePage = 0x62;         // byte
inline constexpr int CrtcBase = 0x63;           // word: 3D4h colour, 3B4h mono
inline constexpr int ScreenRowsMinusOne = 0x84; // byte
inline constexpr int CharacterHeight = 0x85;    // word
} // namespace bios_data

// Cursor shapes as the start and end scan lines in CH and CL.
inline constexpr uint16_t CursorHidden = 0x2607;
inline constexpr uint16_t CursorUnderline = 0x0506;
inline constexpr uint16_t CursorModeDefault = 0x0607;

} // namespace pc
