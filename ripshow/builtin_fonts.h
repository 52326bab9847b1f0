#pragma once

#include "graph/graph.h"

// The stroked fonts built into the library, for programs that render without a FONTS folder
// (the embedding API's default).
namespace ripshow {

// A font source that serves NAME.CHR for each of the fonts built into the library.
graph::FontSource BuiltInFonts();

} // namespace ripshow
