#include "builtin_fonts.h"

namespace ripshow {

// FIXME: the fonts are not built into the library yet; until they are, this source finds no
// font, and text in a stroked font is drawn in the 8 x 8 bitmap font.
graph::FontSource BuiltInFonts()
{
    return [](std::string_view) -> std::optional<std::vector<uint8_t>> { return std::nullopt; };
}

} // namespace ripshow
