#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "render.h"

namespace ripshow {

// Stroked fonts read once for many pictures: the bytes of each font file found, by its name in
// capitals ("TRIP.CHR"), and the cache that every picture drawn with them parses them through,
// so that each font is parsed once however many pictures use it.
struct FontFiles {
    std::map<std::string, std::vector<uint8_t>, std::less<>> files;
    std::shared_ptr<graph::FontCache> cache = std::make_shared<graph::FontCache>();
};

// A font source handing out the files that fonts holds, the name taken without regard to case.
graph::FontSource FontSourceOf(std::shared_ptr<const FontFiles> fonts);

} // namespace ripshow
