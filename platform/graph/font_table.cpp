// The font table: font numbers and InstallUserFont, where fonts are read from (the font files,
// or a source given by the program), and the cache of parsed fonts.
//
// Font 0 is the bitmap font; 1 to 4 are "TRIP", "LITT", "SANS" and "GOTH"; InstallUserFont adds
// 5 to 10. A stroked font is read from NAME.CHR the first time it is selected: first in the
// directory given to InitGraph, then in the folders given to SetFontFolders, then in the
// current directory; the first file that holds a font wins. A font that cannot be read is drawn
// in the bitmap font.
#include <cctype>
#include <utility>

#include "dos/dos.h"
#include "graph/graph_state.h"

namespace graph {

namespace {

std::string UpperName(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// The DOS path of a file in a folder.
std::string InFolder(const std::string& folder, const std::string& file)
{
    if (folder.empty()) {
        return file;
    }
    const char last = folder.back();
    return folder + ((last == '\\' || last == '/') ? "" : "\\") + file;
}

FontCache& CacheOf(detail::Fonts& fonts)
{
    if (!fonts.cache) {
        fonts.cache = std::make_shared<FontCache>();
    }
    return *fonts.cache;
}

// The font in the file, from the context's source or else from the first of the font folders
// that holds it; nullptr when there is none.
std::shared_ptr<const StrokedFont> ReadFont(detail::Context& c, const std::string& file)
{
    FontCache& cache = CacheOf(c.fonts);
    if (c.fonts.source) {
        std::optional<std::vector<uint8_t>> bytes = c.fonts.source(file);
        return bytes ? cache.Parse(std::move(*bytes)) : nullptr;
    }
    std::vector<std::string> folders;
    if (!c.state.font_path.empty()) {
        folders.push_back(c.state.font_path);
    }
    for (const std::string& folder : c.fonts.folders) {
        if (!folder.empty()) {
            folders.push_back(folder);
        }
    }
    folders.emplace_back();
    std::optional<std::vector<uint8_t>> bytes = FindFontFile(folders, file, cache);
    return bytes ? cache.Parse(std::move(*bytes)) : nullptr;
}

} // namespace

std::shared_ptr<const StrokedFont> FontCache::Parse(std::vector<uint8_t> bytes)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto found = m_fonts.find(bytes); found != m_fonts.end()) {
            return found->second;
        }
    }
    // Parsed outside the lock, so that contexts reading different fonts do not wait on each
    // other; a font parsed twice at once is kept once.
    std::optional<StrokedFont> parsed = StrokedFont::Parse(bytes);
    if (!parsed) {
        return nullptr;
    }
    auto font = std::make_shared<const StrokedFont>(std::move(*parsed));
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_fonts.try_emplace(std::move(bytes), std::move(font)).first->second;
}

int FontCache::Size() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_fonts.size());
}

std::optional<std::vector<uint8_t>> FindFontFile(const std::vector<std::string>& dos_folders,
                                                 std::string_view file_name,
                                                 FontCache& cache)
{
    const std::string file(file_name);
    for (const std::string& folder : dos_folders) {
        std::optional<std::vector<uint8_t>> bytes =
                StrokedFont::ReadFile(dos::ResolvePath(InFolder(folder, file)));
        if (bytes && cache.Parse(*bytes)) {
            return bytes;
        }
    }
    return std::nullopt;
}

namespace detail {

void EnsureFontTable(Fonts& fonts)
{
    if (fonts.table.empty()) {
        for (const char* name : {"TRIP", "LITT", "SANS", "GOTH"}) {
            fonts.table.push_back(FontEntry{name, nullptr, false});
        }
    }
}

void ForgetFonts(Fonts& fonts)
{
    for (FontEntry& entry : fonts.table) {
        entry.font.reset();
        entry.tried = false;
    }
}

const StrokedFont* SelectedFont(const Context& c)
{
    const int font = c.state.font;
    if (font == DefaultFont || font > static_cast<int>(c.fonts.table.size())) {
        return nullptr;
    }
    return c.fonts.table[static_cast<std::size_t>(font - 1)].font.get();
}

void LoadSelectedFont(Context& c)
{
    State& s = c.state;
    if (s.font == DefaultFont) {
        return;
    }
    if (s.font > static_cast<int>(c.fonts.table.size())) {
        s.result = grFontNotFound;
        return;
    }
    FontEntry& entry = c.fonts.table[static_cast<std::size_t>(s.font - 1)];
    if (!entry.tried) {
        entry.tried = true;
        entry.font = ReadFont(c, entry.name + ".CHR");
    }
    if (!entry.font) {
        s.result = grFontNotFound;
    }
}

} // namespace detail

int Graph::InstallUserFont(std::string_view name)
{
    detail::Fonts& fonts = m_context->fonts;
    detail::EnsureFontTable(fonts);
    const std::string upper = UpperName(name);
    for (std::size_t i = 0; i < fonts.table.size(); ++i) {
        if (fonts.table[i].name == upper) {
            return static_cast<int>(i) + 1;
        }
    }
    if (upper.empty() || static_cast<int>(fonts.table.size()) >= detail::MaxFontNumber) {
        m_context->state.result = grError;
        return grError;
    }
    fonts.table.push_back(detail::FontEntry{upper, nullptr, false});
    return static_cast<int>(fonts.table.size());
}

void Graph::SetFontSource(FontSource source)
{
    m_context->fonts.source = std::move(source);
}

void Graph::SetFontFolders(std::vector<std::string> dos_folders)
{
    m_context->fonts.folders = std::move(dos_folders);
}

void Graph::SetFontCache(std::shared_ptr<FontCache> cache)
{
    m_context->fonts.cache = std::move(cache);
}

} // namespace graph
