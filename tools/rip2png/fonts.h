#pragma once

#include <optional>
#include <string>

namespace rip2png {

// A warning line when some of the ten stroked fonts cannot be read from any of the places where
// the graphics library looks for them (the FONTS folder beside the program, the data folder of
// an installed copy, the current folder), naming those places; nothing when all are there.
// Text in a missing font is drawn in the 8 x 8 bitmap font.
std::optional<std::string> MissingFontsWarning(const std::string& program_path);
// The folder the pictures' fonts are read from: FONTS beside the program, or the data folder of
// an installed copy when that holds them and the folder beside the program does not exist.
std::string FontFolder(const std::string& program_path);

} // namespace rip2png
