/*
 * Serves font files out of tables compiled into the program. BuiltInFonts returns a function that
 * searches the table by name and hands back a copy of the matching file's bytes, so callers need
 * no disk access.
 */
#include "builtin_fonts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ripshow::builtin {

// The name must end in a zero byte, since it is turned into a string_view; the data has its length
// in size.
struct EmbeddedFile {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};

// Made at build time from FONTS/*.CHR (cmake/EmbedFiles.cmake).
extern const EmbeddedFile EmbeddedFiles[];
// The array is declared without a bound, so its length has to come from here.
extern const std::size_t EmbeddedFileCount;

} // namespace ripshow::builtin

namespace ripshow {

namespace {

// Folds only a to z, independent of the locale: "trip.chr" matches "TRIP.CHR".
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto upper = [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        };
        if (upper(a[i]) != upper(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

graph::FontSource BuiltInFonts()
{
    return [](std::string_view file_name) -> std::optional<std::vector<uint8_t>> {
        const std::span<const builtin::EmbeddedFile> files(builtin::EmbeddedFiles,
                                                           builtin::EmbeddedFileCount);
        for (const builtin::EmbeddedFile& file : files) {
            if (SameName(file.name, file_name)) {
                // The caller owns this copy and may change it without touching the built-in data.
                return std::vector<uint8_t>(file.bytes, file.bytes + file.size);
            }
        }
        return std::nullopt;
    };
}

} // namespace ripshow
