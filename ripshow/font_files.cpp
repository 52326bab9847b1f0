// ripshow::ReadFontFiles: the stroked fonts of a folder read once, for every picture of a batch.
#include "font_files.h"

#include <optional>
#include <string_view>
#include <utility>

#include "builtin_fonts.h"
#include "startup.h"

namespace ripshow {

std::shared_ptr<const FontFiles> ReadFontFiles(const std::string& folder)
{
    auto fonts = std::make_shared<FontFiles>();
    // Whether a file holds a font is checked apart from the shared cache, which then holds only
    // the fonts that pictures use.
    graph::FontCache checked;
    // Where Render looks with font_dir = folder: the folder, then the current folder.
    const std::vector<std::string> folders{folder, std::string()};
    const graph::FontSource built_in = folder.empty() ? BuiltInFonts() : graph::FontSource();
    for (const std::string_view name : StrokedFontNames) {
        const std::string file = std::string(name) + ".CHR";
        std::optional<std::vector<uint8_t>> bytes =
                built_in ? built_in(file) : graph::FindFontFile(folders, file, checked);
        if (bytes) {
            fonts->files.emplace(file, std::move(*bytes));
        }
    }
    return fonts;
}

graph::FontSource FontSourceOf(std::shared_ptr<const FontFiles> fonts)
{
    return [fonts = std::move(fonts)](
                   std::string_view file_name) -> std::optional<std::vector<uint8_t>> {
        const auto found = fonts->files.find(UpperCase(file_name));
        if (found == fonts->files.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

} // namespace ripshow
