#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace frontends {

// An 8-bit RGB picture, row by row from the top-left pixel, three bytes per pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The machine's 640 x 350 graphics frame in the colours its palette registers show now.
RgbImage FrameToRgb(const pc::Machine& machine);

// Writes the graphics frame as a 640 x 350 RGB PNG. On failure returns false and, when error
// is given, a sentence saying why.
bool WritePng(const pc::Machine& machine, const std::string& path, std::string* error);
bool WritePng(const RgbImage& image, const std::string& path, std::string* error);
// Reads a PNG of any colour type into 8-bit RGB; nothing (and the reason in error) on failure.
std::optional<RgbImage> ReadPng(const std::string& path, std::string* error);

} // namespace frontends
