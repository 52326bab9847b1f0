#pragma once

#include <cstdint>

#include "dac.h"

namespace pc {

// An EGA colour number holds, from bit 0 up: blue, green, red, then low-intensity blue, green,
// red. Each primary bit adds 42 of 63 to its channel and each secondary bit 21.
constexpr Rgb666 EgaColorToRgb666(uint8_t ega_color)
{
    auto channel = [ega_color](int primary_bit, int secondary_bit) {
        return static_cast<uint8_t>(((ega_color >> primary_bit) & 1) * 42 +
                                    ((ega_color >> secondary_bit) & 1) * 21);
    };
    return Rgb666{channel(2, 5), channel(1, 4), channel(0, 3)};
}

// 8-bit RGB of an EGA colour number: each primary bit adds 0xAA, each secondary bit 0x55.
struct Rgb888 {
    uint8_t red8 = 0;
    uint8_t green8 = 0;
    uint8_t blue8 = 0;
    friend bool operator==(const Rgb888&, const Rgb888&) = default;
};

constexpr Rgb888 EgaColorToRgb888(uint8_t ega_color)
{
    Rgb666 c = EgaColorToRgb666(ega_color);
    return Rgb888{Intensity6To8(c.red6), Intensity6To8(c.green6), Intensity6To8(c.blue6)};
}

constexpr Rgb888 Rgb666ToRgb888(Rgb666 c)
{
    return Rgb888{Intensity6To8(c.red6), Intensity6To8(c.green6), Intensity6To8(c.blue6)};
}

// The sixteen palette registers that mode 3 and mode 10h load: black, blue, green, cyan, red,
// magenta, brown (20), light grey, then the bright set 56 to 63.
inline constexpr uint8_t DefaultEgaPalette[16] = {
        0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

} // namespace pc
