/*
 * Packs colours into TextAttr, each call keeping the other's bits: TextColor(28) on background 7
 * gives FCh, blinking.
 */
#include "console/console.h"

namespace console {

void Console::TextColor(int color)
{
    auto c = static_cast<uint8_t>(color & 0xFF);
    if (c > 15) {
        c = static_cast<uint8_t>((c & 0x0F) | 0x80);
    }
    TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | c);
}

void Console::TextBackground(int color)
{
    TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((color & 0x07) << 4));
}

} // namespace console
