#pragma once

#include <array>
#include <cstdint>

namespace joinform {

// An 80 x 25 text screen as display memory holds it: 2000 cells of (character, attribute), row
// by row from the top-left cell.
using ScreenImage = std::array<uint8_t, 4000>;

// The program's built-in screens, generated at build time from the ANSI art in screens/.
// The title art, shown first.
extern const ScreenImage TitleImage;
// The role menu: markers (character 254 in 70h) at column 19 of rows 10, 12, ..., 22.
extern const ScreenImage MenuImage;
// The question frame: a clear field of spaces in 0Fh on rows 18 to 22.
extern const ScreenImage FrameImage;
// The closing screen: rows 1 to 5 blank in 0Fh, delivery instructions below.
extern const ScreenImage ClosingImage;
// A second copy of FrameImage, used to wipe the frame clean after each question.
extern const ScreenImage FrameImageCopy;

} // namespace joinform
