#pragma once

#include "graph/graph.h"

// The ten stroked fonts built into the library, for programs that embed the renderer and carry
// no FONTS folder (and for the web page, which has no files). They are the same files as the
// FONTS folder beside the programs, made by the same build.
namespace ripshow {

// A font source that hands out the built-in font files by name ("TRIP.CHR"), the name taken
// without regard to case; nothing for any other name.
graph::FontSource BuiltInFonts();

} // namespace ripshow
